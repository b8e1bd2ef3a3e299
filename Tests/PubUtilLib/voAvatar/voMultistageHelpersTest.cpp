// The multistage helpers on a human avatar standing on a real floor: when a
// generic brain may be pushed, the sitting brain and the emote brain they
// send over the network, and what ends them.
#include "voAvatar/voMultistageHelpers.h"
#include "AvatarTestSupport.h"
#include "PubUtilLib/voPhysX/PhysXTestSupport.h"

#include "support/NetAppDouble.h"
#include "vnInputCore/voControlEventCodes.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvBrainSwim.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

using namespace avtest;

namespace {

using G = voAvBrainGeneric;

const char* const kHumanClips[] = {
    "Idle",          "Walk",          "Run",           "WalkBack",      "StepLeft",
    "StepRight",     "TurnLeft",      "TurnRight",     "Fall",          "StandingJump",
    "WalkingJump",   "RunningJump",   "GroundImpact",  "RunningImpact", "BallPushWalk",
    "SitDownGround", "SitIdleGround", "SitStandGround"};

class HelpersTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
        fApp = std::make_unique<test::NetAppScope>();
        (*fApp)->fOnGameMessage = [this](voMessage* msg) {
            auto* task = voAvTaskMsg::ConvertNoRef(msg);
            if (task && task->HasBCastFlag(voMessage::kNetPropagate) &&
                voAvTaskBrain::ConvertNoRef(task->GetTask<voCreatable>()))
                ++fSent;
        };
    }
    void TearDown() override {
        fApp.reset();
        fBrain = nullptr;
        fMgr->UnloadAll(); // the avatar and its capsule before the simulation
        fBodies.clear();
        fData.clear();
        voSimulationMgr::Shutdown();
        ArmatureFixture::TearDown();
    }

    // The avatar with its human brain pushed, landed on the floor.
    void MakeGroundedAvatar() {
        Floor();
        voSceneObject* so = nullptr;
        fArm = AddArmature("Avatar", &so);
        Place(so, 0, 0, 0.1f);
        for (const char* base : kHumanClips)
            DoorClip((std::string("Male") + base).c_str(), "Door");
        auto c = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        ASSERT_NE(c, nullptr);
        c->SetGlobalLoc(so->GetLocalToWorld(), false);
        fArm->SetController(std::move(c));
        fBrain = crRef<voAvBrainHuman>(new voAvBrainHuman, crStealRef);
        fBrain->Ref();
        fArm->PushBrain(fBrain.Get());
        ASSERT_EQ(fBrain->GetNumBehaviors(), size_t(voAvBrainHuman::kHuBehaviorMax));
        fS = fBrain->GetWalkingStrategy();
        for (int i = 0; i < 10 && !fS->HitGroundInThisAge(); ++i) {
            Apply();
            voSimulationMgr::GetInstance()->Advance(0.2f);
        }
        ASSERT_TRUE(fS->HitGroundInThisAge());
        ASSERT_TRUE(fS->IsOnGround());
        ASSERT_TRUE(fArm->IsPhysicsEnabled());
    }
    // One frame of the avatar's top brain.
    void Apply(double seconds = 0.1) {
        const double now = fClock.Advance(seconds);
        if (!fArm->GetCurrentBrain()->Apply(now, float(seconds)))
            fArm->PopAndRetireBrain();
    }
    G* TopGeneric() const { return G::ConvertNoRef(fArm->GetCurrentBrain()); }
    voEmoteAnim* EmoteClip(const char* name, voAGAnim::BodyUsage usage) {
        auto* clip = fMgr->AddLoaded<voEmoteAnim>(name);
        clip->SetName(name);
        clip->SetStart(0.f);
        clip->SetEnd(1.f);
        clip->SetAutoStart(false);
        clip->SetBodyUsage(usage);
        clip->AddApplicator(animtest::PositionApp("Door", animtest::XTrack({{0, 0}, {1, 1}})));
        voAGAnim::AddAnim(name, clip);
        return clip;
    }
    void Floor() {
        voPXSimulation& sim = *voSimulationMgr::GetInstance()->GetPhysX();
        auto actor =
            phystest::MakeBody(sim, voPXGeometry::Box(btVector3(100, 100, 1)),
                               phystest::At(0, 0, -1), kStaticActor, voSimDefs::kGroupStatic);
        ASSERT_NE(actor, nullptr);
        fData.push_back(std::make_unique<voPXActorData>(
            voKey(), static_cast<voPXPhysical*>(nullptr), ST::string("floor")));
        actor->SetUserData(fData.back().get());
        sim.AddToWorld(actor.get(), voKey());
        fBodies.push_back(std::move(actor));
    }
    bool Sit(bool autoExit = true, G::BrainType type = G::kSitOnGround) {
        return PushSimpleMultiStage(fArm, "SitDownGround", "SitIdleGround", "SitStandGround",
                                    autoExit, voAGAnim::kBodyFull, type);
    }

    std::unique_ptr<test::NetAppScope> fApp;
    int fSent = 0;
    std::vector<std::unique_ptr<voPXRigidActor>> fBodies;
    std::vector<std::unique_ptr<voPXActorData>> fData;
    voArmatureMod* fArm = nullptr;
    crRef<voAvBrainHuman> fBrain;
    voWalkingStrategy* fS = nullptr;
};

// The sitting brain goes out as a network brain task; the human brain
// pushes it: three stages as tabled, leaving on a task or a new brain.
TEST_F(HelpersTest, SimpleMultiStageIsSentAndPushed) {
    MakeGroundedAvatar();
    ASSERT_TRUE(Sit(true, G::kSitOnGround));
    EXPECT_EQ(fSent, 1);
    EXPECT_EQ(fBrain->GetNumQueuedTasks(), 1u);
    Apply();
    G* sit = TopGeneric();
    ASSERT_NE(sit, nullptr);
    EXPECT_EQ(sit->GetType(), G::kSitOnGround);
    EXPECT_EQ(sit->GetExitFlags(), uint32_t(G::kExitAnyTask | G::kExitNewBrain));
    EXPECT_EQ(sit->GetFadeIn(), 2.f);
    EXPECT_EQ(sit->GetFadeOut(), 2.f);
    EXPECT_EQ(sit->GetMoveMode(), G::kMoveStandstill);
    EXPECT_EQ(sit->GetBodyUsage(), voAGAnim::kBodyFull);
    EXPECT_EQ(sit->GetMode(), G::kEntering);
    EXPECT_EQ(sit->GetRecipient(), voKey());
    ASSERT_EQ(sit->GetNumStages(), 3u);
    struct Want {
        const char* name;
        voAnimStage::AdvanceType advance;
        int32_t loops;
    } want[] = {{"SitDownGround", voAnimStage::kAdvanceAuto, 0},
                {"SitIdleGround", voAnimStage::kAdvanceOnMove, -1},
                {"SitStandGround", voAnimStage::kAdvanceAuto, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const voAnimStage* stage = sit->GetStage(i);
        EXPECT_EQ(stage->GetAnimName(), want[i].name);
        EXPECT_EQ(stage->GetForwardType(), voAnimStage::kForwardAuto);
        EXPECT_EQ(stage->GetBackType(), voAnimStage::kBackNone);
        EXPECT_EQ(stage->GetAdvanceType(), want[i].advance);
        EXPECT_EQ(stage->GetRegressType(), voAnimStage::kRegressNone);
        EXPECT_EQ(stage->GetNumLoops(), want[i].loops);
        EXPECT_EQ(stage->GetNotify(), 0);
    }
    // A second identical request while the first brain plays is refused.
    EXPECT_FALSE(Sit());
    EXPECT_EQ(fSent, 1);
}

// The conditions for pushing, one at a time from a grounded avatar.
TEST_F(HelpersTest, CanPushGenericBrainRefusesAsTabled) {
    MakeGroundedAvatar();
    const std::vector<ST::string> names{"A", "B"};
    EXPECT_TRUE(CanPushGenericBrain(fArm, names, G::kGeneric));

    // The same stages already on the stack (exact names); other stages do not
    // count.
    auto* same = new G({new voAnimStage("A", 0), new voAnimStage("B", 0)}, nullptr, nullptr,
                       voKey(), 0, 0.f, 0.f, G::kMoveStandstill);
    fArm->PushBrain(same);
    EXPECT_FALSE(CanPushGenericBrain(fArm, names, G::kGeneric));
    EXPECT_TRUE(CanPushGenericBrain(fArm, {"a", "B"}, G::kGeneric));
    EXPECT_TRUE(CanPushGenericBrain(fArm, {"A"}, G::kGeneric));
    fArm->PopAndRetireBrain();

    fArm->EnablePhysics(false, voArmatureModBase::kDisableReasonQSA);
    EXPECT_FALSE(CanPushGenericBrain(fArm, names, G::kGeneric));
    fArm->EnablePhysics(true, voArmatureModBase::kDisableReasonQSA);

    fBrain->QueueTask(new TestTask("busy", nullptr));
    EXPECT_FALSE(CanPushGenericBrain(fArm, names, G::kGeneric));
    EXPECT_FALSE(Sit());
    for (int i = 0; i < 3; ++i)
        Apply();
    ASSERT_FALSE(fBrain->IsRunningTask());
    EXPECT_TRUE(CanPushGenericBrain(fArm, names, G::kGeneric));

    // In the air for 0.1 s or more, neither kind starts.
    EmoteClip("MaleWave", voAGAnim::kBodyUpper);
    fS->Update(0.15f);
    ASSERT_FALSE(fS->IsOnGround());
    EXPECT_FALSE(CanPushGenericBrain(fArm, names, G::kGeneric));
    EXPECT_FALSE(Sit());
    EXPECT_FALSE(AvatarEmote(fArm, "Wave"));
    EXPECT_EQ(fSent, 0);
}

TEST_F(HelpersTest, NoHumanBrainNoPush) {
    auto* arm = AddArmature("Bare");
    arm->PushBrain(new TestBrain("base", nullptr));
    EXPECT_FALSE(CanPushGenericBrain(arm, {"A"}, G::kGeneric));
    EXPECT_FALSE(CanPushGenericBrain(nullptr, {"A"}, G::kGeneric));
    EXPECT_FALSE(AvatarEmote(arm, "Wave"));
}

// The emote brain: one stage named without the prefix, every way out set,
// the emote's body usage; a plain or already playing animation is refused.
TEST_F(HelpersTest, EmoteIsPushedAndEndsOnAnyControl) {
    MakeGroundedAvatar();
    EmoteClip("MaleWave", voAGAnim::kBodyUpper);
    EXPECT_FALSE(AvatarEmote(fArm, "Idle")) << "a plain animation is no emote";
    EXPECT_FALSE(AvatarEmote(fArm, "Nothing"));

    EmoteClip("MaleBow", voAGAnim::kBodyFull);
    ASSERT_NE(fArm->AttachAnimationBlended(voAGAnim::FindAnim("MaleBow"), 1.f), nullptr);
    EXPECT_FALSE(AvatarEmote(fArm, "Bow")) << "already playing";
    EXPECT_EQ(fSent, 0);

    ASSERT_TRUE(AvatarEmote(fArm, "Wave"));
    EXPECT_EQ(fSent, 1);
    Apply();
    G* emote = TopGeneric();
    ASSERT_NE(emote, nullptr);
    EXPECT_EQ(emote->GetType(), G::kEmote);
    EXPECT_EQ(emote->GetExitFlags(), 7u);
    EXPECT_EQ(emote->GetBodyUsage(), voAGAnim::kBodyUpper);
    EXPECT_EQ(emote->GetMoveMode(), G::kMoveStandstill);
    ASSERT_EQ(emote->GetNumStages(), 1u);
    EXPECT_EQ(emote->GetStage(0)->GetAnimName(), "Wave");
    EXPECT_EQ(emote->GetStage(0)->GetAdvanceType(), voAnimStage::kAdvanceOnMove);
    EXPECT_NE(fArm->FindAnimInstance("MaleWave"), nullptr);

    auto* ctrl = new voControlEventMsg();
    ctrl->SetControlCode(B_CONTROL_JUMP);
    ctrl->SetControlActivated(true);
    ctrl->AddReceiver(fArm->GetKey());
    ctrl->Send();
    EXPECT_EQ(emote->GetMode(), G::kExit);
    for (int i = 0; i < 20 && fArm->GetCurrentBrain() == emote; ++i)
        Apply();
    EXPECT_EQ(fArm->GetCurrentBrain(), fBrain.Get());
}

// A push arriving while the emote plays ends the emote; the human brain
// below queues the push and performs it once the emote brain is gone.
TEST_F(HelpersTest, PushEndsAnEmoteAndTheHumanBrainPerformsIt) {
    MakeGroundedAvatar();
    EmoteClip("MaleWave", voAGAnim::kBodyUpper);
    ASSERT_TRUE(AvatarEmote(fArm, "Wave"));
    Apply();
    G* emote = TopGeneric();
    ASSERT_NE(emote, nullptr);
    Apply();

    auto* next = new G({new voAnimStage("SitIdleGround", 0)}, nullptr, nullptr, voKey(), 0, 0.f,
                       0.f, G::kMoveStandstill);
    auto* msg = new voAvTaskMsg(voKey(), fArm->GetKey());
    auto* task = new voAvTaskBrain(next);
    msg->SetTask(task);
    task->UnRef();
    msg->Send();
    EXPECT_EQ(emote->GetMode(), G::kExit);
    EXPECT_EQ(fBrain->GetNumQueuedTasks(), 1u);
    for (int i = 0; i < 20 && fArm->GetCurrentBrain() == emote; ++i)
        Apply();
    ASSERT_EQ(fArm->GetCurrentBrain(), fBrain.Get());
    Apply();
    EXPECT_EQ(fArm->GetCurrentBrain(), next);
    EXPECT_EQ(fArm->GetBrainCount(), 2u);
}

// An actor's emote moves it by its animation.
TEST_F(HelpersTest, ActorEmoteMovesRelative) {
    MakeGroundedAvatar();
    EmoteClip("MaleBow", voAGAnim::kBodyFull);
    fBrain->IsActor(true);
    ASSERT_TRUE(AvatarEmote(fArm, "Bow"));
    Apply();
    ASSERT_NE(TopGeneric(), nullptr);
    EXPECT_EQ(TopGeneric()->GetMoveMode(), G::kMoveRelative);
}

} // namespace

// Water decides too: sitting on the ground is refused unless the swim brain
// on top walks, and no emote starts while it swims; other brains go on.
TEST_F(HelpersTest, SwimBrainRefusesSittingAndEmotesInWater) {
    MakeGroundedAvatar();
    EmoteClip("MaleWave", voAGAnim::kBodyUpper);
    (new voSwimMsg(voKey(), fArm->GetKey(), true, voKey()))->Send();
    auto* swim = voAvBrainSwim::ConvertNoRef(fArm->GetCurrentBrain());
    ASSERT_NE(swim, nullptr);
    ASSERT_TRUE(swim->IsWalking());
    const std::vector<ST::string> sit{"SitDownGround", "SitIdleGround", "SitStandGround"};
    EXPECT_TRUE(CanPushGenericBrain(fArm, sit, G::kSitOnGround));

    // The surface probe's answer: water 6 feet above the feet.
    swim->GetSurfaceProbe()->ClearReceivers();
    crRef<voLOSHitMsg> hit(new voLOSHitMsg, crStealRef);
    hit->fRequestID = 1;
    hit->fDistance = 100.f - 6.f;
    ASSERT_TRUE(swim->MsgReceive(hit.Get()));
    const double now = fClock.Advance(0.1);
    swim->Apply(now, 0.1f);
    ASSERT_TRUE(swim->IsSwimming());
    EXPECT_FALSE(CanPushGenericBrain(fArm, sit, G::kSitOnGround));
    EXPECT_TRUE(CanPushGenericBrain(fArm, sit, G::kGeneric));
    EXPECT_FALSE(AvatarEmote(fArm, "Wave"));
    EXPECT_EQ(fSent, 0);
}
