// Set-up shared by the whole test program: registers the real classes the
// tests use with the factory, and gives the program a user data directory of
// its own (where status logs are written) before any test runs.
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/vnMessageSceneCreatable.h"
#include "vnMessage/voNotifyMsgCreatable.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voMessage/voAgeMsgCreatable.h"
#include "voMessage/voAvatarMsgCreatable.h"
#include "voMessage/voInputMsgCreatable.h"
#include "voMessage/voLinkNetMsgCreatable.h"
#include "voMessage/voLogicMsgCreatable.h"
#include "voMessage/voMessageCreatable.h"
#include "voNetClient/voNetClientCreatable.h"
#include "voNetMessage/voNetMessageCreatable.h"
#include "voSDL/voSDLCreatable.h"

#include "support/UserData.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
