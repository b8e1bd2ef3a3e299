// The glue between particle systems and the rest of the engine: animation
// applicators that drive a generator, and the state modifier that keeps a
// system's particle count in its state record.
#include "voParticleSystem/voParticleApplicator.h"
#include "voParticleSystem/voParticleSDLMod.h"

#include "PubUtilLib/voModifier/GlueTestSupport.h"
#include "support/TestResMgr.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGModifier.h"
#include "voAnimation/voScalarChannel.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

#include <gtest/gtest.h>

namespace {

class ParticleGlueTest : public gluetest::GlueFixture {
protected:
    void SetUp() override {
        GlueFixture::SetUp();
        // The descriptor has to be parsed before a test makes a voStateDataRecord of that name. It
        // holds one integer, the particle count.
        Parse("STATEDESC ParticleSystem\n{\n    VERSION 1\n    VAR int numParticles[1]\n}\n");
        voParticleRandom().SetSeed(1);
        fSO = fMgr->AddLoaded<voSceneObject>("so");
    }
    void TearDown() override {
        // Undoes both sides of the link, the object's modifier list and the system's target,
        // before the base class tears down. It goes through whatever fSO points to, so a test that
        // destroys its object has to put another in its place.
        for (voParticleSystem* sys : fSystems)
            fSO->RemoveModifier(sys), sys->RemoveTarget(fSO);
        GlueFixture::TearDown();
    }

    // A system of one emitter with a steady generator, added to the object.
    voParticleSystem* AddSystem(const char* name, uint32_t maxTotal = 8) {
        auto* sys = fMgr->AddLoaded<voParticleSystem>(name);
        sys->Init(1, 1, maxTotal, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        auto* gen = new voSimpleParticleGenerator;
        // A rate of 0 means no particle comes by itself, so the counts are the test's own doing. A
        // particle life of -1 makes particles immortal, and the one default source gives them a
        // place to start.
        gen->Init(-1.f, -1.f, -1.f, 0.f, {{}}, 0, 0, 0, 1, 1, 1, 1, 0, 0);
        auto* em = new voParticleEmitter;
        em->Init(sys, maxTotal, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1), gen);
        sys->AddEmitter(em);
        // This also makes the object the system's target and brings the system's state modifier
        // into being, so both exist once AddSystem returns.
        fSO->AddModifier(sys);
        fSystems.push_back(sys);
        return sys;
    }
    static voSimpleParticleGenerator* Gen(voParticleSystem* sys) {
        // The cast holds because AddSystem gives each system a simple generator.
        return static_cast<voSimpleParticleGenerator*>(sys->GetEmitter(0)->GetGenerator());
    }
    static int Stored(const voStateDataRecord& rec) {
        // Starting from -1, which is no possible count, keeps a value that was not read from
        // passing as one.
        int n = -1;
        rec.FindVar("numParticles")->Get(&n);
        return n;
    }

    voSceneObject* fSO = nullptr;
    std::vector<voParticleSystem*> fSystems;
};

TEST_F(ParticleGlueTest, ApplicatorsDriveTheFirstSystemsFirstGenerator) {
    voParticleSystem* first = AddSystem("first");
    voParticleSystem* second = AddSystem("second");
    auto* anim = fMgr->AddLoaded<voAGModifier>("anim");
    anim->SetTarget(fSO);

    // Scales arrive in percent, so 50 becomes 0.5, and the angle in degrees, so 90 becomes half of
    // pi; the rest pass unchanged. The expected values differ from what AddSystem sets, so an
    // applicator that also reached the second system would be noticed.
    struct Case {
        voParticleApplicator* app;
        float value;
        float (voSimpleParticleGenerator::*get)() const;
        float expect;
    } cases[] = {
        {new voParticleScaleMinApplicator, 50.f, &voSimpleParticleGenerator::GetScaleMin, 0.5f},
        {new voParticleScaleMaxApplicator, 150.f, &voSimpleParticleGenerator::GetScaleMax, 1.5f},
        {new voParticleAngleApplicator, 90.f, &voSimpleParticleGenerator::GetAngleRange,
         1.5707963f},
        {new voParticlePPSApplicator, 12.f, &voSimpleParticleGenerator::GetParticlesPerSecond,
         12.f},
        {new voParticleLifeMinApplicator, 2.f, &voSimpleParticleGenerator::GetPartLifeMin, 2.f},
        {new voParticleLifeMaxApplicator, 3.f, &voSimpleParticleGenerator::GetPartLifeMax, 3.f},
        {new voParticleVelMinApplicator, 4.f, &voSimpleParticleGenerator::GetVelMin, 4.f},
        {new voParticleVelMaxApplicator, 5.f, &voSimpleParticleGenerator::GetVelMax, 5.f},
    };
    for (Case& c : cases) {
        crRef<voScalarConstant> channel(new voScalarConstant("ch", c.value), crStealRef);
        c.app->SetChannel(channel.Get());
        c.app->IApply(anim, 0.0);
        EXPECT_NEAR((Gen(first)->*c.get)(), c.expect, 1e-6) << c.app->ClassName();
        EXPECT_NE((Gen(second)->*c.get)(), c.expect) << c.app->ClassName();
        // The concrete classes answer the applicator base, not their own base.
        EXPECT_TRUE(c.app->GetInterface(voAGApplicator::Index()));
        EXPECT_FALSE(c.app->GetInterface(voParticleApplicator::Index()));
        // The channel's reference ends with this pass of the loop, so the applicator lets go of it
        // first. UnRef then gives up the reference the applicator was created with.
        c.app->SetChannel(nullptr);
        c.app->UnRef();
    }
    anim->SetTarget(nullptr);
}

TEST_F(ParticleGlueTest, ApplicatorWithoutSystemOrChannelChangesNothing) {
    auto* anim = fMgr->AddLoaded<voAGModifier>("anim");
    anim->SetTarget(fSO);
    crRef<voParticlePPSApplicator> app(new voParticlePPSApplicator, crStealRef);
    crRef<voScalarConstant> channel(new voScalarConstant("ch", 3.f), crStealRef);
    app->SetChannel(channel.Get());
    app->IApply(anim, 0.0); // no particle system on the object: no crash
    voParticleSystem* sys = AddSystem("sys");
    // Now the system is there but the channel is gone, the other half of the pair an applicator
    // needs; the rate stays at its initial 0.
    app->SetChannel(nullptr);
    app->IApply(anim, 0.0);
    EXPECT_EQ(Gen(sys)->GetParticlesPerSecond(), 0.f);
    anim->SetTarget(nullptr);
}

TEST_F(ParticleGlueTest, StateKeepsTheImmortalCountAndRestoresWithinTheMaximum) {
    voParticleSystem* sys = AddSystem("sys", 5);
    voParticleSDLMod* mod = sys->GetParticleSDLMod();
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->GetTarget(), fSO);
    EXPECT_EQ(std::string(mod->GetSDLName()), "ParticleSystem");

    voParticleEmitter* em = sys->GetEmitter(0);
    // Two of these three are immortal and just those are stored, so the record holds 2.
    for (float life : {-1.f, 4.f, -1.f})
        em->AddParticle(crPoint3(), crVector3(), 0, 1, 1, 1, 1, life, crPoint3(), 0, 0);
    voStateDataRecord rec("ParticleSystem");
    mod->IPutCurrentStateIn(&rec);
    EXPECT_EQ(Stored(rec), 2);

    // The cases run in turn on one system: 3 gives 3, 50 is cut to the maximum of 5, -1 still
    // shows 5 and 0 removes them all. The stored number sets the total; it is not added to what is
    // there.
    struct Case {
        int stored;
        uint32_t expect;
    } cases[] = {{3, 3}, {50, 5}, {-1, 5}, {0, 0}};
    for (const Case& c : cases) {
        voStateDataRecord in("ParticleSystem");
        in.FindVar("numParticles")->Set(c.stored);
        mod->ISetCurrentStateFrom(&in);
        EXPECT_EQ(sys->GetNumValidParticles(), c.expect) << c.stored;
    }
}

TEST_F(ParticleGlueTest, AvatarSystemsSendAvatarStateThatIsNotPersisted) {
    voParticleSystem* sys = AddSystem("sys");
    voParticleSDLMod* mod = sys->GetParticleSDLMod();
    // Flags pass through unchanged until the system belongs to an avatar; then two bits are added
    // and the caller's 0x1 is kept.
    EXPECT_EQ(mod->IApplyModFlags(0x1), 0x1u);
    sys->SetAttachedToAvatar(true);
    EXPECT_EQ(mod->IApplyModFlags(0x1),
              0x1u | voSynchedObject::kDontPersistOnServer | voSynchedObject::kIsAvatarState);
    // A new target makes a new modifier that keeps the flag.
    sys->AddTarget(fSO);
    ASSERT_NE(sys->GetParticleSDLMod(), nullptr);
    EXPECT_TRUE(sys->GetParticleSDLMod()->GetAttachedToAvatar());
}

// Unloading destroys the object while its system stays: the system loses
// its target while the object is still walking its list of modifiers, the
// state modifier included, so that modifier must outlive the walk. A later
// target gets a fresh one.
TEST_F(ParticleGlueTest, DestroyingTheTargetFirstKeepsTheStateModifierForTheWalk) {
    voParticleSystem* sys = AddSystem("sys");
    ASSERT_NE(sys->GetParticleSDLMod(), nullptr);
    EXPECT_EQ(fSO->GetModifier(1), sys->GetParticleSDLMod()) << "the glue follows the system";

    // Unregistering the key destroys the object, so fSO is cleared at once and the checks go
    // through the system alone.
    test::Imp(fSO->GetKey())->UnRegister();
    fSO = nullptr;
    EXPECT_EQ(sys->GetTarget(0), nullptr);
    EXPECT_EQ(sys->GetParticleSDLMod(), nullptr);

    // TearDown works through fSO, so a live object has to stand there again before the test ends.
    fSO = fMgr->AddLoaded<voSceneObject>("other");
    fSO->AddModifier(sys);
    ASSERT_NE(sys->GetParticleSDLMod(), nullptr);
    EXPECT_EQ(sys->GetParticleSDLMod()->GetTarget(), fSO);
    EXPECT_EQ(fSO->GetModifier(1), sys->GetParticleSDLMod());
}

} // namespace
