// A particle system on a page of its own, listed by a scene object of
// another page: whichever page goes first, the system's state modifier
// leaves the object's list with the system.
#include "voParticleSystem/voParticleSystem.h"

#include "support/ModifierPages.h"
#include "voParticleSystem/voParticleSDLMod.h"

#include <gtest/gtest.h>

namespace {

class ParticlePageTest : public test::ModifierPageFixture {};

TEST_F(ParticlePageTest, EitherPageMayGoFirst) {
    auto* sys = new voParticleSystem;
    sys->Init(1, 1, 8, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    WritePages(sys);
    CheckEitherPageMayGoFirst([](voModifier* mod) -> voModifier* {
        return voParticleSystem::ConvertNoRef(mod)->GetParticleSDLMod();
    });
}

} // namespace
