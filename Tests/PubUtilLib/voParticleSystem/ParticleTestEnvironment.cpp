// The particle test program's process-wide set-up: the creatable classes it
// reads and makes, and a user data directory of its own so that the lines of
// refused records land in a temporary folder.
#include "support/UserData.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnModifier/vnModifierCreatable.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "voInterp/voInterpCreatable.h"
#include "voNucleusCreatable.h"
#include "voParticleSystem/voParticleSystemCreatable.h"
#include "voSurface/voSurfaceCreatable.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
