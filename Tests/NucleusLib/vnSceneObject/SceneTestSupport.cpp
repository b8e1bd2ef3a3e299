// Set-up shared by the scene-object and modifier test programs: a user data
// directory of their own, made before the first test, so that the lines of
// refused records land there (RefusalLines reads them back).
#include "SceneTestSupport.h"

namespace scenetest {

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace

} // namespace scenetest
