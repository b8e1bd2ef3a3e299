// The character test program's process-wide set-up: the creatable classes
// its pages and messages need, and a user data directory of its own for
// the logs.
#include "support/UserData.h"
#include "vfCharacter/vfCharacterCreatable.h"
#include "vfGameGUIMgr/vfGameGUIMgrCreatable.h"
#include "vfMessage/vfMessageCreatable.h"
#include "voDrawable/voDrawableCreatable.h"
#include "voGImage/voGImageCreatable.h"
#include "voMessage/voMessageCreatable.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voScene/voSceneCreatable.h"
#include "voSurface/voSurfaceCreatable.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
