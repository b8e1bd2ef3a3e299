// The surface feature test program's process-wide set-up: the creatable
// classes it reads and makes, and a user data directory of its own for the
// log lines of refused records.
#include "support/UserData.h"
#include "vfSurface/vfSurfaceCreatable.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/vnMessageSceneCreatable.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "voDrawable/voDrawableCreatable.h"
#include "voGImage/voGImageCreatable.h"
#include "voMessage/voAvatarMsgCreatable.h"
#include "voMessage/voRenderMsgCreatable.h"
#include "voNucleusCreatable.h"
#include "voScene/voSceneCreatable.h"
#include "voSurface/voSurfaceCreatable.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
