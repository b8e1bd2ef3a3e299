// Set-up shared by the whole test program: the creators of the classes the
// client makes and the messages it sends, a user data directory of the
// program's own (the init folder the client writes), and OpenAL's null
// back-end should anything open an audio device.
#include "Apps/voClient/voClientCreatable.h"
#include "vfAudio/vfAudioCreatable.h"
#include "vfCamera/vfCameraCreatable.h"
#include "vfGLPipeline/vfGLPipelineCreatable.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "voAgeLoader/voAgeLoaderCreatable.h"
#include "voAudio/voAudioCreatable.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voGImage/voGImageCreatable.h"
#include "voInputCore/voInputCoreCreatable.h"
#include "voMessage/voInputMsgCreatable.h"
#include "voMessage/voLinkNetMsgCreatable.h"
#include "voMessage/voMessageCreatable.h"
#include "voMessage/voRenderMsgCreatable.h"
#include "voNetClient/voNetClientCreatable.h"
#include "voNucleusCreatable.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voScene/voSceneCreatable.h"

#include "support/UserData.h"

#include <cstdlib>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();
[[maybe_unused]] const int gNullAudio = setenv("ALSOFT_DRIVERS", "null", 1);

} // namespace
