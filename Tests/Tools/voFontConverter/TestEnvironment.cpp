// Set-up shared by the whole test program: a user data directory of the
// program's own (status logs) and the display with the Qt application.
#include "Tools/voFontConverter/voFontConverter.h"
#include "support/QtTestApp.h"
#include "support/UserData.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();
[[maybe_unused]] testing::Environment* const gApp =
    testing::AddGlobalTestEnvironment(new test::QtTestApp("voFontConverter"));
// The converter's icon, compiled into its window library.
[[maybe_unused]] const bool gResources = (voFontConverter::InitResources(), true);

} // namespace
