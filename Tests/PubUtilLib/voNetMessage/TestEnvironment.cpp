// Set-up shared by the whole test program: registers the net message
// classes, their records and the engine messages they carry with the
// factory, and keeps the logs of refused records in a user data directory
// of the program's own.
#include "support/UserData.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "voNetCommon/voNetCommonCreatable.h"
#include "voNetMessage/voNetMessageCreatable.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
