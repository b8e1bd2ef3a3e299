// Set-up shared by the whole test program: registers the classes the tests
// stream through the factory, and gives the program a user data directory of
// its own (where status logs are written) before any test runs.
#include "voDrawable/voDrawableCreatable.h"
#include "voScene/voSceneCreatable.h"
#include "voParticleSystem/voParticleSystemCreatable.h"
#include "voSurface/voSurfaceCreatable.h"

#include "support/UserData.h"

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
