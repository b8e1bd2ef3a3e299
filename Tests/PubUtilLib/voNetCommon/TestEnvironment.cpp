// Set-up shared by the whole test program: registers the session-record
// classes with the factory, and keeps the logs of refused records in a user
// data directory of the program's own.
#include "support/UserData.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "voNetCommon/voNetCommonCreatable.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
