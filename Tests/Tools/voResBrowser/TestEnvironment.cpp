// Set-up shared by the whole test program: the classes of the test pages and
// of the resource manager known to the factory, a user data directory of the
// program's own (status logs), and the display with the Qt application.
#include "BrowserTestSupport.h"

#include "support/UserData.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "voAudioCore/voAudioCoreCreatable.h"
#include "voResMgr/voResMgrCreatable.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();
[[maybe_unused]] testing::Environment* const gBrowser =
    testing::AddGlobalTestEnvironment(new test::QtTestApp("voResBrowser"));
// The browser's icon, compiled into its window library.
[[maybe_unused]] const bool gResources = (voResBrowser::InitResources(), true);

} // namespace
