// Emitters and generators: how particles are made, aged, moved and dropped,
// and how the generators decide how many are due.
#include "voParticleSystem/voParticleEmitter.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voParticleSystem/voParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A system with 4 x 2 tiles and one emitter slot, no gravity by default so
// that positions are easy to follow.
struct Rig {
    voParticleSystem sys;
    voParticleEmitter* em = nullptr;

    explicit Rig(uint32_t maxParticles = 16, voParticleGenerator* gen = nullptr,
                 uint32_t flags = voParticleEmitter::kNeedsUpdate, uint32_t xTiles = 4,
                 uint32_t yTiles = 2) {
        // Init comes first; SetAccel then clears gravity, which is -32 along z in a system left at
        // its defaults.
        sys.Init(xTiles, yTiles, 1000, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        sys.SetAccel(crVector3(0.f, 0.f, 0.f));
        em = new voParticleEmitter;
        em->Init(&sys, maxParticles, 0, flags, crColorRGBA(1.f, 0.5f, 0.25f, 1.f), gen);
        sys.AddEmitter(em);
        // Generators draw from one shared random source, so each rig restarts it and a test's
        // particles don't depend on the tests run before it.
        voParticleRandom().SetSeed(1);
    }
    // The numbers after the tile are a width of 1, a height of 2 and a scale of 3, so a particle
    // comes out 3 by 6.
    void Add(float life, uint32_t tile = 0, crVector3 vel = crVector3(0.f, 0.f, 0.f)) {
        em->AddParticle(crPoint3(0.f, 0.f, 0.f), vel, tile, 1.f, 2.f, 3.f, 1.f, life,
                        crPoint3(0.f, 0.f, 0.f), 0, 0.f);
    }
};

// One source at (1, 2, 3). A negative genLife lets the generator run without end, and passing the
// same lifeMin and lifeMax fixes the life of its particles whatever the random source gives.
voSimpleParticleGenerator* MakeSimple(float rate, float lifeMin, float lifeMax,
                                      float genLife = -1.f) {
    auto* gen = new voSimpleParticleGenerator;
    gen->Init(genLife, lifeMin, lifeMax, rate, {{crPoint3(1.f, 2.f, 3.f), 0.f, 0.f}}, 0.f, 1.f, 1.f,
              1.f, 1.f, 1.f, 1.f, 0.f, 0.f);
    return gen;
}

TEST(ParticleEmitter, NewParticleTakesTileColourSizeAndImmortality) {
    Rig rig;
    // Tile 5 of a 4 by 2 sheet is column 1 (5 % 4) of row 1 (5 / 4), so u runs from 1/4 to 2/4 and
    // v from 1/2 to 1. The corners start at the high v.
    rig.Add(2.f, 5);
    rig.Add(0.f);
    rig.Add(-1.f);
    ASSERT_EQ(rig.em->GetNumValidParticles(), 3u);
    const voParticleCore& c = rig.em->GetParticleArray()[0];
    const crPoint3 uv[4] = {
        {0.25f, 1.f, 1.f}, {0.5f, 1.f, 1.f}, {0.5f, 0.5f, 1.f}, {0.25f, 0.5f, 1.f}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(c.fUVCoords[k], uv[k]) << "corner " << k;
    // Channels are truncated: 0.5 -> 127, 0.25 -> 63.
    EXPECT_EQ(c.fColor, 0xFFFF7F3Fu);
    EXPECT_FLOAT_EQ(c.fHSize, 3.f);
    EXPECT_FLOAT_EQ(c.fVSize, 6.f);
    EXPECT_EQ(c.fNormal, crVector3(0.f, 0.f, 1.f));
    const voParticleExt* ext = rig.em->GetParticleExts();
    EXPECT_EQ(ext[0].fMiscFlags, 0u);
    EXPECT_EQ(ext[1].fMiscFlags, uint32_t(voParticleExt::kImmortal));
    EXPECT_EQ(ext[2].fMiscFlags, uint32_t(voParticleExt::kImmortal));
    // Passing true counts just the immortal particles. A life of 0 makes a particle immortal at
    // birth as a negative one does, so two of the three qualify.
    EXPECT_EQ(rig.em->GetNumValidParticles(true), 2u);
}

TEST(ParticleEmitter, FullOrZeroCapacityOrNoTilesMakesNothing) {
    struct Case {
        // The second case asks for five particles with room for two: the extra ones are dropped
        // without harm to the first two. The last two cases have room for eight, so their zero
        // comes from the missing tiles alone.
        uint32_t max, xTiles, yTiles, adds, expect;
    } cases[] = {{0, 4, 2, 3, 0}, {2, 4, 2, 5, 2}, {8, 0, 2, 3, 0}, {8, 4, 0, 3, 0}};
    for (const Case& k : cases) {
        Rig rig(k.max, nullptr, voParticleEmitter::kNeedsUpdate, k.xTiles, k.yTiles);
        for (uint32_t i = 0; i < k.adds; ++i)
            rig.Add(1.f);
        EXPECT_EQ(rig.em->GetNumValidParticles(), k.expect) << k.max << " " << k.xTiles;
    }
}

// Removing a particle moves the last one into its slot; that one must still
// age in the same pass, so every survivor ages exactly once.
TEST(ParticleEmitter, AgeingAgesEverySurvivorOnceAndKeepsImmortals) {
    Rig rig;
    // Lives of 0.05 end within the 0.1-s step. Slot 0 dies and takes in the particle from slot 3,
    // slot 1 ages to 0.9, then slot 2 dies as the last one. Skipping the refilled slot 0 would
    // leave the immortal's life at -1 instead of -1.1.
    rig.Add(0.05f);
    rig.Add(1.f, 0, crVector3(10.f, 0.f, 0.f));
    rig.Add(0.05f);
    rig.Add(-1.f, 0, crVector3(0.f, 10.f, 0.f));
    rig.em->IUpdateParticles(0.1f);
    ASSERT_EQ(rig.em->GetNumValidParticles(), 2u);
    std::vector<float> lives;
    for (uint32_t i = 0; i < 2; ++i)
        lives.push_back(rig.em->GetParticleExts()[i].fLife);
    // Removal reorders the array, so the lives are sorted and the test does not rest on slots. An
    // immortal's life still counts down; its flag is what keeps it.
    std::sort(lives.begin(), lives.end());
    EXPECT_NEAR(lives[0], -1.1f, 1e-6);
    EXPECT_NEAR(lives[1], 0.9f, 1e-6);
    // The immortal one still moves and keeps its creation colour.
    for (uint32_t i = 0; i < 2; ++i) {
        const voParticleCore& c = rig.em->GetParticleArray()[i];
        EXPECT_NEAR(c.fPos.fX + c.fPos.fY, 1.f, 1e-6);
        EXPECT_EQ(c.fColor, 0xFFFF7F3Fu);
    }
}

TEST(ParticleEmitter, DragGravityAndVelocityOrientation) {
    Rig rig(4, nullptr,
            voParticleEmitter::kNeedsUpdate | voParticleEmitter::kOrientationVelocityBased);
    rig.sys.SetAccel(crVector3(0.f, 0.f, -32.f));
    rig.sys.SetDrag(-0.5f);
    rig.Add(5.f, 0, crVector3(2.f, 0.f, 0.f));
    rig.Add(5.f);
    // Gravity adds -32 * 0.5 = -16 to z. The orientation is the step's movement at the velocity
    // held before drag and gravity: (2, 0, 0) * 0.5 = (1, 0, 0). So the second particle, at rest
    // when the step began, gets a zero orientation although it is now falling.
    rig.em->IUpdateParticles(0.5f);
    const voParticleExt& e = rig.em->GetParticleExts()[0];
    EXPECT_FLOAT_EQ(e.fVelocity.fX, 1.5f); // 2 * (1 - 0.5 * 0.5)
    EXPECT_FLOAT_EQ(e.fVelocity.fZ, -16.f);
    EXPECT_EQ(rig.em->GetParticleArray()[0].fOrientation, crPoint3(1.f, 0.f, 0.f));
    EXPECT_EQ(rig.em->GetParticleArray()[1].fOrientation, crPoint3(0.f, 0.f, 0.f));
}

TEST(ParticleGenerator, RateAccumulatesFractionsAcrossSteps) {
    auto* gen = MakeSimple(10.f, 5.f, 5.f);
    Rig rig(16, gen);
    // 10 per second over 0.05 s makes 0.5 due, too little for a particle, so it stays in the sum.
    // The next step brings the sum to 1, which pays for one particle.
    rig.em->IUpdateParticles(0.05f);
    EXPECT_EQ(rig.em->GetNumValidParticles(), 0u);
    EXPECT_FLOAT_EQ(gen->GetParticleSum(), 0.5f);
    rig.em->IUpdateParticles(0.05f);
    EXPECT_EQ(rig.em->GetNumValidParticles(), 1u);
    EXPECT_FLOAT_EQ(gen->GetParticleSum(), 0.f);
}

// Four particles due in a 0.1-s step have already lived 0, 0.025, 0.05 and
// 0.075 s of it; with a life of 0.01 s only the first is still alive.
TEST(ParticleGenerator, ParticlesThatDiedWithinTheStepAreSkipped) {
    auto* gen = MakeSimple(40.f, 0.01f, 0.01f);
    Rig rig(16, gen);
    // Called straight on the generator, so the emitter's own ageing has no part in the count.
    gen->AddAutoParticles(rig.em, 0.1f);
    EXPECT_EQ(rig.em->GetNumValidParticles(), 1u);
    // A negative life range makes every particle immortal instead.
    auto* immortal = MakeSimple(40.f, -1.f, -1.f);
    Rig rig2(16, immortal);
    immortal->AddAutoParticles(rig2.em, 0.1f);
    EXPECT_EQ(rig2.em->GetNumValidParticles(), 4u);
    EXPECT_EQ(rig2.em->GetNumValidParticles(true), 4u);
}

TEST(ParticleGenerator, ForcedParticlesIgnoreRateAndEnableAndComeFromTheSources) {
    auto* gen = MakeSimple(0.f, 5.f, 5.f);
    Rig rig(16, gen);
    rig.em->IUpdateParticles(1.f);
    EXPECT_EQ(rig.em->GetNumValidParticles(), 0u);
    gen->UpdateParam(voParticleUpdateMsg::kParamEnabled, 0.f);
    rig.sys.GenerateParticles(5, 0.f);
    ASSERT_EQ(rig.em->GetNumValidParticles(), 5u);
    // Forced particles are taken off the sum as well, and with nothing accrued it goes below zero:
    // 0 - 5.
    EXPECT_FLOAT_EQ(gen->GetParticleSum(), -5.f);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(rig.em->GetParticleArray()[i].fPos, crPoint3(1.f, 2.f, 3.f));
}

TEST(ParticleGenerator, ParametersChangeTheSimpleGenerator) {
    // UpdateParam works on a generator with no emitter. Pitch and yaw share one angle range, so
    // those two cases write the same field in turn. The -1 of the genLife case sets the immortal
    // flag that is checked after the loop.
    voSimpleParticleGenerator gen;
    gen.Init(1.f, 0, 0, 0, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    struct Case {
        uint32_t id;
        float value;
        float (voSimpleParticleGenerator::*get)() const;
    } cases[] = {
        {voParticleUpdateMsg::kParamParticlesPerSecond, 7.f,
         &voSimpleParticleGenerator::GetParticlesPerSecond},
        {voParticleUpdateMsg::kParamInitPitchRange, 0.3f,
         &voSimpleParticleGenerator::GetAngleRange},
        {voParticleUpdateMsg::kParamInitYawRange, 0.4f, &voSimpleParticleGenerator::GetAngleRange},
        {voParticleUpdateMsg::kParamVelMin, 2.f, &voSimpleParticleGenerator::GetVelMin},
        {voParticleUpdateMsg::kParamVelMax, 3.f, &voSimpleParticleGenerator::GetVelMax},
        {voParticleUpdateMsg::kParamScaleMin, 4.f, &voSimpleParticleGenerator::GetScaleMin},
        {voParticleUpdateMsg::kParamScaleMax, 5.f, &voSimpleParticleGenerator::GetScaleMax},
        {voParticleUpdateMsg::kParamPartLifeMin, 6.f, &voSimpleParticleGenerator::GetPartLifeMin},
        {voParticleUpdateMsg::kParamPartLifeMax, 8.f, &voSimpleParticleGenerator::GetPartLifeMax},
        {voParticleUpdateMsg::kParamGenLife, -1.f, &voSimpleParticleGenerator::GetGenLife},
    };
    for (const Case& k : cases) {
        gen.UpdateParam(k.id, k.value);
        EXPECT_FLOAT_EQ((gen.*k.get)(), k.value) << k.id;
    }
    EXPECT_TRUE(gen.GetMiscFlags() & voSimpleParticleGenerator::kImmortal);
    gen.UpdateParam(voParticleUpdateMsg::kParamGenLife, 2.f);
    EXPECT_FALSE(gen.GetMiscFlags() & voSimpleParticleGenerator::kImmortal);
    gen.UpdateParam(voParticleUpdateMsg::kParamEnabled, 0.f);
    EXPECT_TRUE(gen.GetMiscFlags() & voSimpleParticleGenerator::kDisabled);
    gen.UpdateParam(voParticleUpdateMsg::kParamEnabled, 1.f);
    EXPECT_FALSE(gen.GetMiscFlags() & voSimpleParticleGenerator::kDisabled);
}

// A generator without sources, or a system without tiles, has nowhere to put
// a particle: it makes none and keeps running.
TEST(ParticleGenerator, NoSourcesOrNoTilesMakeNothing) {
    auto* noSources = new voSimpleParticleGenerator;
    noSources->Init(-1.f, 1, 1, 100.f, {}, 0, 0, 0, 1, 1, 1, 1, 0, 0);
    Rig a(16, noSources);
    // 100 * 0.1 = 10 particles are due here, so the zero comes from the empty source list and not
    // from the rate.
    a.em->IUpdateParticles(0.1f);
    EXPECT_EQ(a.em->GetNumValidParticles(), 0u);
    EXPECT_EQ(a.em->GetGenerator(), noSources);

    Rig b(16, MakeSimple(100.f, 1, 1), voParticleEmitter::kNeedsUpdate, 0, 0);
    b.em->IUpdateParticles(0.1f);
    EXPECT_EQ(b.em->GetNumValidParticles(), 0u);
}

TEST(ParticleGenerator, OneTimeGeneratorFiresOnceAndIsDropped) {
    auto* gen = new voOneTimeParticleGenerator;
    gen->Init({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, 1.f, 1.f, 1.f,
              1.f, 0.f);
    Rig rig(16, gen);
    rig.em->IUpdateParticles(0.1f);
    EXPECT_EQ(rig.em->GetNumValidParticles(), 3u);
    EXPECT_EQ(rig.em->GetNumValidParticles(true), 3u);
    // The emitter lets go of the generator once it has fired, so gen must not be used from here
    // on. With the update flag cleared too, the second step leaves the three particles as they
    // are.
    EXPECT_EQ(rig.em->GetGenerator(), nullptr);
    EXPECT_FALSE(rig.em->GetMiscFlags() & voParticleEmitter::kNeedsUpdate);
    rig.em->IUpdateParticles(0.1f);
    EXPECT_EQ(rig.em->GetNumValidParticles(), 3u);
    EXPECT_EQ(rig.em->GetParticleArray()[2].fPos, crPoint3(2.f, 0.f, 0.f));
}

TEST(ParticleEmitter, TimeToLiveCountsDownThenStopsGeneration) {
    Rig rig(64, MakeSimple(10.f, 50.f, 50.f));
    rig.em->SetTimeToLive(0.25f);
    rig.em->IUpdateParticles(0.2f);
    EXPECT_FLOAT_EQ(rig.em->GetTimeToLive(), 0.05f);
    // This step takes the time past zero, where it is set to exactly -1 and not left at -0.15.
    rig.em->IUpdateParticles(0.2f);
    EXPECT_FLOAT_EQ(rig.em->GetTimeToLive(), -1.f);
    // With lives of 50 s and room for 64, neither deaths nor a full emitter can hide new
    // particles; a generator still running would add two in the last step.
    const uint32_t made = rig.em->GetNumValidParticles();
    rig.em->IUpdateParticles(0.2f);
    EXPECT_EQ(rig.em->GetNumValidParticles(), made);
}

} // namespace
