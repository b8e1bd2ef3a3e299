// Set-up shared by the whole test program: registers the real classes the
// tests use with the factory, and gives the program a user data directory of
// its own (where status logs are written) before any test runs.
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "voNetMessage/voNetMessageCreatable.h"
#include "voSDL/voSDLCreatable.h"

#include "support/UserData.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
