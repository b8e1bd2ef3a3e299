// Set-up shared by the whole test program: registers the dispatcher and the
// message classes with the factory, and gives the program a user data
// directory of its own before the first test, so that the logs the readers
// write stay out of the user's own.
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnMessage/vnMessageCreatable.h"

#include "support/UserData.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
