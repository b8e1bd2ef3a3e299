// Particle systems: the per-frame update driven by render messages, the
// kill and effect operations, and the system's record with its emitters and
// generators.
#include "voParticleSystem/voParticleSystem.h"

#include "CoreLib/crRefCnt.h"
#include "CoreLib/crStream.h"
#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "support/GameClock.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voParticleSystem/voParticleEffect.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voPipeline/voNullPipeline.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records what the system hands the drawable.
class ParticleDrawable : public scenetest::TestDrawable {
public:
    // The fixed index 7 lets a test follow the value: the system has to store what it gets here as
    // the draw interface's mesh index and pass it back when it assigns emitters.
    uint32_t CreateParticleSystem(uint32_t spans, uint32_t particles, crGMaterial*) override {
        fCreated.push_back({spans, particles});
        return 7;
    }
    void ResetParticleSystem(uint32_t index) override { fResets.push_back(index); }
    void AssignEmitterToParticleSystem(uint32_t index, voParticleEmitter* em) override {
        fAssigned.push_back({index, em});
    }
    std::vector<std::pair<uint32_t, uint32_t>> fCreated;
    std::vector<uint32_t> fResets;
    std::vector<std::pair<uint32_t, voParticleEmitter*>> fAssigned;
};

// Stands in for the camera. fVisible decides the answer to the bounds test, so a test can move the
// system in and out of view without placing anything.
class ViewPipeline : public voNullPipeline {
public:
    ViewPipeline() : voNullPipeline(nullptr, 0, nullptr) {}
    using voNullPipeline::TestVisibleWorld;
    // Overriding one overload hides the others of that name in the base class, which is why the
    // using declaration stands beside it.
    bool TestVisibleWorld(const crBounds3Ext&) override { return fVisible; }
    bool fVisible = true;
};

// Counts its calls; a constraint that reports true removes every particle.
class CountingEffect : public voParticleEffect {
public:
    // Called per particle and step, so with a single live particle fApplied counts the steps that
    // reached this effect.
    bool ApplyEffect(const voEffectTargetInfo&, uint32_t) override {
        ++fApplied;
        return fRemove;
    }
    int fApplied = 0;
    bool fRemove = false;
};

// Builds a scene object with a draw interface and a recording drawable, then a system targeting it
// whose one emitter has no generator. No particles appear by themselves, so what a test sees comes
// from its own calls.
class ParticleSystemTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        // A fixed seed keeps the random numbers the particle code draws the same from run to run.
        voParticleRandom().SetSeed(1);
        fSO = fMgr->AddLoaded<voSceneObject>("so");
        fDI = fMgr->AddLoaded<voDrawInterface>("di");
        fDraw = new ParticleDrawable;
        fDraw->SetKey(fMgr->AddKey("draw", scenetest::TestDrawable::Index()));
        fDI->ICheckDrawableIndex(0);
        fDI->ISetDrawable(0, fDraw);
        // The interface reaches the scene object through a create notification, so the object
        // learns of it by message. It has to be linked before the system can find a drawable
        // through its target.
        fMgr->AddViaNotify(
            fDI->GetKey(),
            new voObjRefMsg(fSO->GetKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            voRefFlags::kActiveRef);
        fSys = fMgr->AddLoaded<voParticleSystem>("sys");
        // Room for 100 particles and 2 emitters; the tests below check how these two numbers reach
        // the drawable.
        fSys->Init(1, 1, 100, 2, nullptr, nullptr, nullptr, nullptr, nullptr);
        // With no acceleration the velocity stays at 1, so the particle's x equals the number of
        // seconds simulated so far.
        fSys->SetAccel(crVector3(0.f, 0.f, 0.f));
        fEm = new voParticleEmitter;
        fEm->Init(fSys, 8, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1), nullptr);
        fSys->AddEmitter(fEm);
        // One immortal particle moving 1 unit a second along x shows each step.
        fEm->AddParticle(crPoint3(0, 0, 0), crVector3(1, 0, 0), 0, 1, 1, 1, 1, -1,
                         crPoint3(0, 0, 0), 0, 0);
        fSys->AddTarget(fSO);
    }
    void TearDown() override {
        // The target is taken off while both the system and the scene object still exist; the base
        // TearDown comes last because it ends the manager that holds them.
        fSys->RemoveTarget(fSO);
        fPipe.reset();
        TestResMgrFixture::TearDown();
    }
    void Render() {
        // crStealRef hands the reference from new to the crRef, so the message is released at the
        // end of the function.
        crRef<voRenderMsg> msg(new voRenderMsg(fPipe.get()), crStealRef);
        EXPECT_TRUE(fSys->MsgReceive(msg.Get()));
    }
    // Reads slot 0, so it is meaningful only while the particle from SetUp, or one that took its
    // place, is alive.
    float X() const { return fEm->GetParticleArray()[0].fPos.fX; }

    std::unique_ptr<ViewPipeline> fPipe = std::make_unique<ViewPipeline>();
    voSceneObject* fSO = nullptr;
    voDrawInterface* fDI = nullptr;
    ParticleDrawable* fDraw = nullptr;
    voParticleSystem* fSys = nullptr;
    voParticleEmitter* fEm = nullptr;
};

// Expected x by render: the first step is the 0.3 clamp; the second has no time to cover and adds
// nothing; 0.5 s is cut to 0.3, giving 0.6; 0.2 s is below the clamp and counts in full, giving
// 0.8.
TEST_F(ParticleSystemTest, StepsAreClampedAndASecondRenderInAFrameDoesNothing) {
    test::GameClock clock;
    Render();
    EXPECT_NEAR(X(), 0.3f, 1e-5);
    ASSERT_EQ(fDraw->fCreated.size(), 1u);
    EXPECT_EQ(fDraw->fCreated[0], std::make_pair(3u, 100u)); // one spare emitter slot
    EXPECT_EQ(fDI->GetDrawableMeshIndex(0), 7u);
    ASSERT_EQ(fDraw->fAssigned.size(), 1u);
    EXPECT_EQ(fDraw->fAssigned[0], std::make_pair(7u, fEm));
    Render();
    EXPECT_NEAR(X(), 0.3f, 1e-5);
    // Two renders but one reset: the repeated render stops before it touches the drawable, so the
    // emitters assigned earlier in the frame stay in place.
    EXPECT_EQ(fDraw->fResets.size(), 1u);
    clock.Advance(0.5);
    Render();
    EXPECT_NEAR(X(), 0.6f, 1e-5);
    clock.Advance(0.2);
    Render();
    EXPECT_NEAR(X(), 0.8f, 1e-5);
    EXPECT_EQ(fDraw->fCreated.size(), 1u); // made once
}

// An unseen system skips renders until about a second has built up since its last update, then
// takes one clamped step and not the whole second.
TEST_F(ParticleSystemTest, UnseenSystemUpdatesAboutOnceASecond) {
    test::GameClock clock;
    Render(); // first update builds the bounds
    fPipe->fVisible = false;
    // Time since the last update is 0.4, 0.8, 1.2 and then 0.4 again. The third render passes the
    // one-second mark and adds the 0.3 clamp; the fourth starts counting anew.
    const float xs[] = {0.3f, 0.3f, 0.6f, 0.6f};
    for (float x : xs) {
        clock.Advance(0.4);
        Render();
        EXPECT_NEAR(X(), x, 1e-5);
    }
    // Seen again: the step covers the time since the last update, clamped.
    fPipe->fVisible = true;
    // The last update was two renders ago, at the third pass of the loop, so 0.4 + 0.2 = 0.6 s
    // have gone by and the clamp cuts them to 0.3.
    clock.Advance(0.2);
    Render();
    EXPECT_NEAR(X(), 0.9f, 1e-5);
    // Always-update systems ignore visibility.
    fPipe->fVisible = false;
    fSys->SetMiscFlags(voParticleSystem::kParticleSystemAlwaysUpdate);
    clock.Advance(0.2);
    Render();
    EXPECT_NEAR(X(), 1.1f, 1e-5);
}

// Each expected x includes the 0.3 clamp of the render's own step. Pre-simulation adds three steps
// of 0.1 for 0.25, and three as well for 0.2, where the exact multiple still gets a last step;
// zero adds none.
TEST_F(ParticleSystemTest, PreSimulationRunsTenthSecondStepsOnce) {
    struct Case {
        float preSim;
        float x;
    } cases[] = {{0.25f, 0.6f}, {0.2f, 0.6f}, {0.f, 0.3f}};
    for (const Case& c : cases) {
        test::GameClock clock;
        // The same particle serves all cases, so it goes back to the origin before each one.
        fEm->GetParticleArray()[0].fPos = crPoint3(0, 0, 0);
        fSys->SetPreSim(c.preSim);
        Render();
        EXPECT_NEAR(X(), c.x, 1e-5) << c.preSim;
        // The amount is cleared once spent; otherwise every later render would run the
        // pre-simulation again.
        EXPECT_EQ(fSys->GetPreSim(), 0.f);
    }
}

// Disabling stops both the movement and the hand-over of emitters, though the drawable is still
// reset. The always-update flag brings back the movement alone: x advances while fAssigned stays
// empty.
TEST_F(ParticleSystemTest, DisabledDrawInterfaceResetsAndSkipsOrHandsNothing) {
    test::GameClock clock;
    fDI->SetProperty(voObjInterface::kDisable, true);
    Render();
    EXPECT_EQ(X(), 0.f);
    EXPECT_EQ(fDraw->fResets.size(), 1u);
    EXPECT_TRUE(fDraw->fAssigned.empty());
    fSys->SetMiscFlags(voParticleSystem::kParticleSystemAlwaysUpdate);
    clock.Advance(0.2);
    Render(); // no update has happened yet, so the step is the clamp
    EXPECT_NEAR(X(), 0.3f, 1e-5);
    EXPECT_TRUE(fDraw->fAssigned.empty());
}

// A kill doesn't remove particles at once: it gives them the remaining life passed in, here 0.5 s.
// Immortal ones thereby stop counting as immortal while the total stays at 3. The percentage is
// held to 0 through 1, so 1.5 takes all three and -1 none; a negative plain count takes none
// either.
TEST_F(ParticleSystemTest, KillTakesParticlesOfTheFirstEmitter) {
    struct Case {
        float num;
        uint8_t flags;
        uint32_t immortalLeft;
    } cases[] = {
        {1.5f, voParticleKillMsg::kParticleKillPercentage, 0},
        {-1.f, voParticleKillMsg::kParticleKillPercentage, 2},
        {1.f, 0, 1},
        {-3.f, 0, 2},
        {5.f, voParticleKillMsg::kParticleKillImmortalOnly, 0},
    };
    for (const Case& c : cases) {
        // Init empties the emitter, so each case starts with exactly the three particles added
        // next.
        fEm->Init(fSys, 8, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1), nullptr);
        // A life of -1 marks an immortal particle. The order matters: a kill of one takes the
        // first slot, an immortal, leaving 1, and a kill of five immortals skips the middle
        // particle.
        for (float life : {-1.f, 5.f, -1.f})
            fEm->AddParticle(crPoint3(), crVector3(), 0, 1, 1, 1, 1, life, crPoint3(), 0, 0);
        fSys->KillParticles(c.num, 0.5f, c.flags);
        EXPECT_EQ(fSys->GetNumValidParticles(true), c.immortalLeft) << c.num << " " << int(c.flags);
        EXPECT_EQ(fSys->GetNumValidParticles(), 3u);
    }
    // Taken particles age out in the next steps.
    fEm->IUpdateParticles(0.6f);
    EXPECT_EQ(fSys->GetNumValidParticles(), 1u);
}

// The effects are locals, so both must be off the system's lists before the test returns, since
// TearDown still works with the system.
TEST_F(ParticleSystemTest, EffectsJoinAndLeaveTheirListsByReferenceMessages) {
    CountingEffect force, constraint;
    // The context says whether the effect joins or leaves, and the type picks the force or the
    // constraint list.
    auto send = [&](CountingEffect& e, uint8_t context, int8_t type) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(fSys->GetKey(), context, 0, type), crStealRef);
        msg->SetRef(&e);
        EXPECT_TRUE(fSys->MsgReceive(msg.Get()));
    };
    send(constraint, voRefMsg::kOnCreate, voParticleSystem::kEffectConstraint);
    send(force, voRefMsg::kOnCreate, voParticleSystem::kEffectForce);
    // The constraint was sent first, yet the force is found: the lookup goes through the forces
    // before the constraints.
    EXPECT_EQ(fSys->GetEffect(voParticleEffect::Index()), &force);
    fEm->IUpdateParticles(0.1f);
    EXPECT_EQ(force.fApplied, 1);
    EXPECT_EQ(constraint.fApplied, 1);

    // A constraint that removes the last particle ends the loop.
    constraint.fRemove = true;
    fEm->IUpdateParticles(0.1f);
    EXPECT_EQ(fEm->GetNumValidParticles(), 0u);
    // Forces run before constraints within a step, so the force still saw the particle that the
    // constraint then removed.
    EXPECT_EQ(force.fApplied, 2);

    // Once released, the system no longer reaches the effect.
    send(force, voRefMsg::kOnDestroy, voParticleSystem::kEffectForce);
    // Leaving works through kOnDestroy as well as kOnRemove. The constraint still has fRemove set,
    // so the new particle below surviving a step shows that it is no longer asked.
    send(constraint, voRefMsg::kOnRemove, voParticleSystem::kEffectConstraint);
    EXPECT_EQ(fSys->GetEffect(voParticleEffect::Index()), nullptr);
    fEm->AddParticle(crPoint3(), crVector3(), 0, 1, 1, 1, 1, -1, crPoint3(), 0, 0);
    fEm->IUpdateParticles(0.1f);
    EXPECT_EQ(force.fApplied, 2);
    EXPECT_EQ(fEm->GetNumValidParticles(), 1u);
}

TEST_F(ParticleSystemTest, UpdateMessageReachesEveryGenerator) {
    auto* gen = new voSimpleParticleGenerator;
    gen->Init(1.f, 1, 1, 0.f, {{}}, 0, 0, 0, 1, 1, 1, 1, 0, 0);
    // A second Init gives the emitter the generator it lacked in SetUp. The message is addressed
    // to the system, which has to pass the new rate of 12 on through its emitters.
    fEm->Init(fSys, 8, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1), gen);
    crRef<voParticleUpdateMsg> msg(
        new voParticleUpdateMsg(voKey(), fSys->GetKey(), nullptr,
                                voParticleUpdateMsg::kParamParticlesPerSecond, 12.f),
        crStealRef);
    EXPECT_TRUE(fSys->MsgReceive(msg.Get()));
    EXPECT_EQ(gen->GetParticlesPerSecond(), 12.f);
}

// ---- Records ----

std::vector<uint8_t> WriteCreatable(crResMgr* mgr, voCreatable* c) {
    // Writing through the manager puts the class index in front of the fields, which ReadCreatable
    // needs to pick the class.
    crRAMStream s;
    mgr->WriteCreatable(&s, c);
    return test::StreamBytes(s);
}

// Writing leaves the stream at its end, hence the rewind. The result is null if the record holds
// another class, so callers check it before use.
template <class T>
crRef<T> ReadBack(crResMgr* mgr, const std::vector<uint8_t>& bytes) {
    crRAMStream s;
    s.Write(uint32_t(bytes.size()), bytes.data());
    s.Rewind();
    return crRef<T>(T::ConvertNoRef(mgr->ReadCreatable(&s)), crStealRef);
}

// A burst emitter borrows the first emitter's generator and capacity, takes
// its colour from the bottom layer of the system's material (the ambient
// colour for an emissive layer) and its share of the particle budget, and
// is refused once the budget or the slots run out.
TEST_F(ParticleSystemTest, BurstEmittersBorrowAndSpendTheBudget) {
    auto* sys = fMgr->AddLoaded<voParticleSystem>("bursts");
    // A budget of 25 particles and 4 emitter slots: the slots outlast the budget, so the refusal
    // at the end comes from the budget.
    sys->Init(1, 1, 25, 4, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(sys->IAddBurstEmitter(), nullptr) << "no first emitter to borrow from";
    auto* gen = new voSimpleParticleGenerator;
    auto* first = new voParticleEmitter;
    // The first emitter's capacity of 10 is what each burst emitter copies. Adding it this way
    // doesn't draw on the budget: after one burst 25 - 10 = 15 are left.
    first->Init(sys, 10, 0, voParticleEmitter::kNormalUp, crColorRGBA(), gen);
    ASSERT_TRUE(sys->AddEmitter(first));

    auto* mat = fMgr->AddLoaded<crGMaterial>("mat");
    auto* top = voLayer::ConvertNoRef(mat->MakeBaseLayer());
    auto* bottom = fMgr->AddLoaded<voLayer>("bottom");
    top->Attach(bottom);
    // Runtime and ambient colours differ in every channel, so the red value alone tells which one
    // was taken. The alpha comes from the layer's opacity, 0.5, and not from the colour's 1.
    bottom->SetRuntimeColor(crColorRGBA(0.1f, 0.2f, 0.3f, 1.f));
    bottom->SetAmbientColor(crColorRGBA(0.7f, 0.8f, 0.9f, 1.f));
    bottom->SetOpacity(0.5f);
    voGenRefMsg ref(sys->GetKey(), voRefMsg::kOnCreate, 0, 0);
    ref.SetRef(mat);
    sys->MsgReceive(&ref);

    voParticleEmitter* lit = sys->IAddBurstEmitter();
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->GetGenerator(), gen);
    EXPECT_EQ(lit->GetMaxParticles(), 10u);
    EXPECT_EQ(lit->GetSpanIndex(), 1u);
    EXPECT_EQ(lit->GetTimeToLive(), -1.f);
    // kNormalUp is copied from the first emitter; the other two are added for a burst.
    // kBorrowedGenerator records that the generator belongs to another emitter.
    EXPECT_EQ(lit->GetMiscFlags(), voParticleEmitter::kNormalUp | voParticleEmitter::kNeedsUpdate |
                                       voParticleEmitter::kBorrowedGenerator);
    EXPECT_EQ(lit->GetColor().r, 0.1f);
    EXPECT_EQ(lit->GetColor().a, 0.5f);
    EXPECT_EQ(sys->GetMaxTotalParticlesLeft(), 15u);

    // The shading is read when an emitter is made, so the same material now gives the next burst
    // the ambient colour.
    bottom->SetShadeFlags(crGMatState::kShadeEmissive);
    voParticleEmitter* glow = sys->IAddBurstEmitter();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->GetColor().r, 0.7f);
    EXPECT_NE(glow->GetMiscFlags() & voParticleEmitter::kMatIsEmissive, 0u);
    EXPECT_EQ(sys->GetMaxTotalParticlesLeft(), 5u);

    // 5 left, 10 needed: nothing is taken, the budget does not wrap.
    EXPECT_EQ(sys->IAddBurstEmitter(), nullptr);
    EXPECT_EQ(sys->GetNumValidEmitters(), 3u);
    EXPECT_EQ(sys->GetMaxTotalParticlesLeft(), 5u);
    top->Detach(bottom);
}

class ParticleRecordTest : public test::TestResMgrFixture {};

// The two emitters differ in generator class, flags and span, and one of the three slots stays
// empty, so the record covers used and spare slots alike.
TEST_F(ParticleRecordTest, EveryClassRoundTrips) {
    crRef<voParticleSystem> sys(new voParticleSystem, crStealRef);
    sys->Init(4, 2, 300, 3, nullptr, nullptr, nullptr, nullptr, nullptr);
    sys->SetPreSim(0.5f);
    sys->SetDrag(-0.25f);
    sys->SetWindMult(2.f);
    auto* simple = new voSimpleParticleGenerator;
    simple->Init(3.f, 1.f, 2.f, 10.f, {{crPoint3(1, 2, 3), 0.5f, 0.25f}, {crPoint3(4, 5, 6), 1, 2}},
                 0.1f, 1.f, 2.f, 0.5f, 0.75f, 1.f, 1.5f, 1.f, 0.2f);
    auto* once = new voOneTimeParticleGenerator;
    once->Init({{1, 1, 1}, {2, 2, 2}}, {{0, 0, 1}, {0, 1, 0}}, 1.f, 2.f, 0.5f, 1.f, 0.3f);
    auto* a = new voParticleEmitter;
    a->Init(sys.Get(), 100, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, .5f, .25f, 1),
            simple);
    auto* b = new voParticleEmitter;
    b->Init(sys.Get(), 50, 1, voParticleEmitter::kOnReserve, crColorRGBA(0, 1, 0, .5f), once);
    sys->AddEmitter(a);
    sys->AddEmitter(b);

    const std::vector<uint8_t> bytes = WriteCreatable(fMgr, sys.Get());
    crRef<voParticleSystem> back = ReadBack<voParticleSystem>(fMgr, bytes);
    ASSERT_NE(back.Get(), nullptr);
    // Comparing the bytes of a second write checks every written field at once: a value lost or
    // changed while reading shows up as a difference.
    EXPECT_EQ(WriteCreatable(fMgr, back.Get()), bytes);
    EXPECT_EQ(back->GetNumValidEmitters(), 2u);
    EXPECT_EQ(back->GetMaxEmitters(), 3u);
    // The emitter's link back to its system must name the copy that was read, not the system it
    // was written from.
    EXPECT_EQ(back->GetEmitter(1)->GetSystem(), back.Get());
    EXPECT_EQ(back->GetEmitter(1)->GetTimeToLive(), -1.f);
    EXPECT_EQ(back->GetEmitter(0)->GetMaxParticles(), 100u);
    EXPECT_FLOAT_EQ(back->GetWindMult(), 2.f);

    // Each piece also stands alone as a creatable.
    for (voCreatable* c : std::initializer_list<voCreatable*>{a, simple, once}) {
        const std::vector<uint8_t> one = WriteCreatable(fMgr, c);
        crRAMStream in;
        in.Write(uint32_t(one.size()), one.data());
        in.Rewind();
        crRef<voCreatable> again(fMgr->ReadCreatable(&in), crStealRef);
        ASSERT_NE(again.Get(), nullptr) << c->ClassName();
        EXPECT_EQ(WriteCreatable(fMgr, again.Get()), one) << c->ClassName();
    }
}

TEST_F(ParticleRecordTest, OversizedCountsAreRefusedBeforeAllocating) {
    // More emitters in use than slots.
    crRef<voParticleSystem> sys(new voParticleSystem, crStealRef);
    sys->Init(1, 1, 100, 2, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 2; ++i) {
        auto* em = new voParticleEmitter;
        // Two capacities of 3000 make 6000 together. The reader then keeps neither emitter, not
        // just the first, but still returns a usable system.
        em->Init(sys.Get(), 3000, 0, 0, crColorRGBA(), nullptr);
        sys->AddEmitter(em);
    }
    std::vector<uint8_t> bytes = WriteCreatable(fMgr, sys.Get());
    // Emitters together above what the drawable's one set holds.
    crRef<voParticleSystem> back = ReadBack<voParticleSystem>(fMgr, bytes);
    ASSERT_NE(back.Get(), nullptr);
    EXPECT_EQ(back->GetNumValidEmitters(), 0u);

    // fMaxEmitters (field after tiles and total) lowered below the count.
    // Layout after the synched header, key and five empty creatables.
    crRef<voParticleSystem> empty(new voParticleSystem, crStealRef);
    empty->Init(1, 1, 100, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<uint8_t> head = WriteCreatable(fMgr, empty.Get());
    // numValid is the last u32 before the three list counts and the light
    // count (4 words).
    const size_t numValidAt = head.size() - 5 * 4;
    // The numbers are little-endian, so this sets numValid to 1 while the record declares 0 slots.
    head[numValidAt] = 1;
    crRef<voParticleSystem> refused = ReadBack<voParticleSystem>(fMgr, head);
    ASSERT_NE(refused.Get(), nullptr);
    EXPECT_EQ(refused->GetNumValidEmitters(), 0u);

    // Empty slots beyond the bound are refused too, however short the record.
    std::vector<uint8_t> slots = WriteCreatable(fMgr, empty.Get());
    // fMaxEmitters lies seven words before numValid. Setting its fourth byte, the highest, to 0x7F
    // makes the count 0x7F000000, over two billion slots.
    const size_t maxEmittersAt = slots.size() - 5 * 4 - 7 * 4;
    slots[maxEmittersAt + 3] = 0x7F;
    crRef<voParticleSystem> tooMany = ReadBack<voParticleSystem>(fMgr, slots);
    ASSERT_NE(tooMany.Get(), nullptr);
    EXPECT_EQ(tooMany->GetMaxEmitters(), 0u);
    // A few empty slots in a short record are fine.
    slots[maxEmittersAt + 3] = 0;
    // With the high byte cleared, the low byte alone makes the count 40.
    slots[maxEmittersAt] = 40;
    crRef<voParticleSystem> spare = ReadBack<voParticleSystem>(fMgr, slots);
    EXPECT_EQ(spare->GetMaxEmitters(), 40u);

    // A huge total is cut to one particle set.
    voParticleSystem big;
    big.Init(1, 1, 100000, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(big.GetMaxTotalParticles(), voParticleSystem::kMaxParticlesPerSet);

    // A generator whose source count runs past the record.
    voSimpleParticleGenerator gen;
    gen.Init(1, 1, 1, 1, {{}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    std::vector<uint8_t> g = WriteCreatable(fMgr, &gen);
    // Two bytes of class index and four 4-byte fields come before the source count. Changing its
    // lowest and highest bytes turns 1 into 0x7F0000FF, far more sources than the record has bytes
    // for; the generator comes back with none.
    g[2 + 16] = 0xFF;
    g[2 + 19] = 0x7F;
    crRef<voSimpleParticleGenerator> gb = ReadBack<voSimpleParticleGenerator>(fMgr, g);
    ASSERT_NE(gb.Get(), nullptr);
    EXPECT_EQ(gb->GetNumSources(), 0u);
}

} // namespace
