// The GUI test program's process-wide set-up: the creatable classes it
// reads and makes, and a user data directory of its own for the log lines
// of refused records.
#include "GUITestSupport.h"
#include "support/UserData.h"
#include "vfGameGUIMgr/vfGameGUIMgrCreatable.h"
#include "vfMessage/vfMessageCreatable.h"
#include "voDrawable/voDrawableCreatable.h"
#include "voGImage/voGImageCreatable.h"
#include "voMessage/voMessageCreatable.h"
#include "voMessage/voRenderMsgCreatable.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voScene/voSceneCreatable.h"
#include "voSurface/voSurfaceCreatable.h"

namespace guitest {
VO_REGISTER_CREATABLE(TestGUICtrl);
} // namespace guitest

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
