// Set-up shared by the whole test program: a user data directory of its own
// (where refused records are logged) before any test runs.
#include "support/UserData.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
