// The riding brain: a human brain whose walking strategy rides what the
// capsule stands on, that answers only as a brain (not as a human brain) and
// ends itself when the avatar leaves the riding region. On a real capsule
// over a kinematic platform it stands, walks and jumps while carried.
#include "AvatarTestSupport.h"
#include "PubUtilLib/voPhysX/ControllerTestSupport.h"

#include "support/AvatarDoubles.h"
#include "vnFactory/voFactory.h"
#include "vnInputCore/voControlEventCodes.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voAvBrainRideAnimatedPhysical.h"
#include "voAvatar/voHumanBehaviors.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

using namespace avtest;

namespace {

using Ride = voAvBrainRideAnimatedPhysical;
using T = voHBehavior;

const char* const kClips[] = {"Idle",         "Walk",          "Run",         "WalkBack",
                              "StepLeft",     "StepRight",     "TurnLeft",    "TurnRight",
                              "Fall",         "StandingJump",  "WalkingJump", "RunningJump",
                              "GroundImpact", "RunningImpact", "BallPushWalk"};

class RideBrainTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
    }
    void TearDown() override {
        fMgr->UnloadAll(); // the avatars and their capsules before the simulation
        fRests.clear();
        voSimulationMgr::Shutdown();
        ArmatureFixture::TearDown();
    }

    // An avatar of foot height z with every human clip, whose walk moves
    // its root 5 units forward (-Y) a second, a capsule, and the brain
    // pushed onto its stack (which owns it).
    voArmatureMod* MakeAvatar(const std::string& name, float z, voArmatureBrain* brain) {
        voSceneObject* so = nullptr;
        voArmatureMod* arm = AddArmature(name, &so);
        Place(so, 0, 0, z);
        AddRoot(so, name + "Root");
        if (!fClipsMade) {
            fClipsMade = true;
            for (const char* base : kClips)
                RootClip(std::string("Male") + base, std::string(base) == "Walk" ? -5.f : 0.f);
        }
        auto c = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        EXPECT_NE(c, nullptr);
        c->SetGlobalLoc(so->GetLocalToWorld(), false);
        arm->SetController(std::move(c));
        arm->PushBrain(brain);
        return arm;
    }
    static crPoint3 Foot(voArmatureMod* arm) {
        crPoint3 foot;
        arm->GetController()->GetPositionSim(foot);
        return foot;
    }
    void Message(voArmatureBrain* brain, bool entering) {
        crRef<voRideAnimatedPhysMsg> msg(
            new voRideAnimatedPhysMsg(voKey(), voKey(), entering, voKey()), crStealRef);
        EXPECT_FALSE(brain->MsgReceive(msg.Get())) << "left for the armature";
    }

    bool fClipsMade = false;
};

// The class answers as a brain and as itself, never as a human brain, for
// lookups and for the factory alike.
TEST_F(RideBrainTest, NotTakenForAHumanBrain) {
    crRef<voCreatable> made(voFactory::Create(voAvBrainRideAnimatedPhysicalIDX), crStealRef);
    ASSERT_NE(Ride::ConvertNoRef(made.Get()), nullptr);
    EXPECT_EQ(voAvBrainHuman::ConvertNoRef(made.Get()), nullptr);
    EXPECT_NE(voArmatureBrain::ConvertNoRef(made.Get()), nullptr);
    EXPECT_FALSE(voFactory::DerivesFrom(voAvBrainHumanIDX, voAvBrainRideAnimatedPhysicalIDX));
    EXPECT_TRUE(voFactory::DerivesFrom(voArmatureBrainIDX, voAvBrainRideAnimatedPhysicalIDX));
    EXPECT_EQ(Ride::ConvertNoRef(made.Get())->GetMode(), Ride::kWalking);
}

// Activation builds the human behaviours and a riding strategy that a
// second activation keeps (rebuilding the behaviours over clips that only
// the first ones held); entering changes nothing, leaving ends the brain at
// its next frame; control messages are not its, task messages are. The
// queued pop task retires the brain in its own frame, and unloading the
// avatar right after must let it go before the avatar's animations.
TEST_F(RideBrainTest, RidesUntilTheAvatarLeaves) {
    auto* brain = new Ride;
    voArmatureMod* arm = MakeAvatar("Avatar", 0.f, brain);
    ASSERT_EQ(brain->GetNumBehaviors(), size_t(voAvBrainHuman::kHuBehaviorMax));
    voWalkingStrategy* strategy = brain->GetWalkingStrategy();
    ASSERT_NE(strategy, nullptr);
    EXPECT_EQ(strategy->GetFlags(), uint32_t(voWalkingStrategy::kRidePlatform));
    EXPECT_EQ(arm->GetController()->GetMovementStrategy(), strategy);

    brain->Activate(arm);
    EXPECT_EQ(brain->GetWalkingStrategy(), strategy);
    EXPECT_EQ(brain->GetNumBehaviors(), size_t(voAvBrainHuman::kHuBehaviorMax));

    crRef<voControlEventMsg> talk(new voControlEventMsg, crStealRef);
    talk->SetControlCode(S_PUSH_TO_TALK);
    talk->SetControlActivated(true);
    EXPECT_FALSE(brain->MsgReceive(talk.Get()));
    crRef<voAvPopBrainMsg> task(new voAvPopBrainMsg(voKey(), arm->GetKey()), crStealRef);
    crRef<voAvTask> popTask(new voAvTaskBrain, crStealRef);
    task->SetTask(popTask.Get());
    EXPECT_TRUE(brain->MsgReceive(task.Get()));
    EXPECT_EQ(brain->GetNumQueuedTasks(), 1u);

    Message(brain, true);
    EXPECT_EQ(brain->GetMode(), Ride::kWalking);
    EXPECT_TRUE(strategy->IsRiding());
    EXPECT_TRUE(brain->Apply(fClock.Advance(0.2), 0.2f));

    Message(brain, false);
    EXPECT_EQ(brain->GetMode(), Ride::kAbort);
    EXPECT_FALSE(brain->Apply(fClock.Advance(0.2), 0.2f));
}

// Leaving an age keeps the brain's strategy (the human brain would make a
// fresh one that no longer rides) and drops the queued tasks.
TEST_F(RideBrainTest, LeaveAgeIsTheBrainBases) {
    auto* brain = new Ride;
    voArmatureMod* arm = MakeAvatar("Avatar", 0.f, brain);
    voWalkingStrategy* strategy = brain->GetWalkingStrategy();
    brain->QueueTask(new voAvTaskBrain);
    EXPECT_TRUE(brain->LeaveAge()) << "it leaves with the age";
    EXPECT_EQ(brain->GetWalkingStrategy(), strategy);
    EXPECT_TRUE(strategy->IsRiding());
    EXPECT_EQ(brain->GetNumQueuedTasks(), 0u);
    EXPECT_TRUE(arm->IsPhysicsEnabled());
}

// On a kinematic platform moving 2 units a second along x the riding avatar
// is carried while it stands, walks forward across the platform while
// still carried, and can jump from it; an avatar of the plain human brain
// is left behind.
TEST_F(RideBrainTest, CarriedByAMovingPlatform) {
    ctrltest::PhysRec rec = ctrltest::StaticBox({0, 0, -1}, {20, 20, 1});
    rec.mass = 1; // a static group with mass: moved by the engine
    voPXPhysical* lift = ctrltest::MakePhysical(fMgr, "Lift", rec);
    ASSERT_EQ(lift->GetActor()->GetType(), kKinematicActor);

    auto* ride = new Ride;
    auto* human = new voAvBrainHuman;
    voArmatureMod* rider = MakeAvatar("Rider", 0.05f, ride);
    voArmatureMod* walker = MakeAvatar("Walker", 0.05f, human);
    walker->GetController()->SetPositionSim(crPoint3(10, 10, 0.05f));
    walker->GetTarget(0)->GetVolatileCoordinateInterface()->FlushTransform();

    int frames = 0;
    auto step = [&] {
        // A brain frame, one simulation step with the platform moved on.
        const double now = fClock.Advance(0.2);
        ride->Apply(now, 0.2f);
        human->Apply(now, 0.2f);
        ++frames;
        lift->GetActor()->SetGlobalPose(phystest::At(frames / 60.f, 0, -1));
        // One simulation step a frame: the capsule rides with the velocity
        // that the platform's last step gave it.
        voSimulationMgr::GetInstance()->Advance(voPXSimulation::kDefaultStepSize);
        for (voArmatureMod* arm : {rider, walker})
            arm->GetTarget(0)->GetVolatileCoordinateInterface()->FlushTransform();
    };
    for (int i = 0; i < 120; ++i)
        step();
    crPoint3 foot = Foot(rider);
    EXPECT_GT(foot.fX, 1.8f);
    EXPECT_NEAR(foot.fY, 0.f, 0.05f);
    EXPECT_NEAR(foot.fZ, 0.f, 0.1f);
    EXPECT_TRUE(ride->GetWalkingStrategy()->IsOnGround());
    EXPECT_NEAR(Foot(walker).fX, 10.f, 0.05f) << "the plain human brain does not ride";

    // Walking: forward across the platform, and still carried along x.
    rider->SetInputFlag(B_CONTROL_MOVE_FORWARD, true);
    for (int i = 0; i < 120; ++i)
        step();
    EXPECT_TRUE(ride->IsBehaviorPlaying(voAvBrainHuman::kWalk));
    foot = Foot(rider);
    EXPECT_LT(foot.fY, -2.f);
    EXPECT_GT(foot.fX, 3.6f);
    EXPECT_NEAR(foot.fZ, 0.f, 0.1f);

    // Jumping from the platform.
    rider->SetInputFlag(B_CONTROL_MOVE_FORWARD, false);
    for (int i = 0; i < 10; ++i)
        step();
    rider->SetInputFlag(B_CONTROL_JUMP, true);
    rider->SetInputFlag(B_CONTROL_CONSUMABLE_JUMP, true);
    step();
    EXPECT_NE(ride->GetPreconditions() & T::kBehaviorTypeStandingJump, 0u);
    EXPECT_TRUE(ride->GetWalkingStrategy()->IsControlledFlight());
}

} // namespace
