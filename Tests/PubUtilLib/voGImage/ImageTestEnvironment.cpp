// The image test program's process-wide set-up: the image library's
// creatable classes (registered once for the whole program) and a user data
// directory of its own, so that the log lines written by refused records
// land in a temporary folder.
#include "support/UserData.h"
#include "voGImage/voGImageCreatable.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
