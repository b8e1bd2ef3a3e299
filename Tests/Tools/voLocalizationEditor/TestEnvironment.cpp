// Set-up shared by the whole test program: the resource manager's classes
// known to the factory, a user data directory of the program's own (status
// logs, Qt's settings) and the display with the Qt application.
#include "EditorTestSupport.h"

#include "support/UserData.h"
#include "voResMgr/voResMgrCreatable.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();
[[maybe_unused]] testing::Environment* const gEditor =
    testing::AddGlobalTestEnvironment(new test::QtTestApp("voLocalizationEditor"));
// The editor's icon, compiled into its window library.
[[maybe_unused]] const bool gResources = (EditDialog::InitResources(), true);

} // namespace
