// Set-up shared by the whole test program: the logs of refused net
// messages go to a user data directory of the program's own.
#include "support/UserData.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
