// The human brain on a real capsule: the turn strength from keys, ramp and
// mouse, the behaviours its preconditions switch, landings, jumps, the first
// idle's random start, messages and leaving an age.
#include "AvatarTestSupport.h"
#include "PubUtilLib/voPhysX/PhysXTestSupport.h"

#include "CoreLib/voRandom.h"
#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnInputCore/voKeyDef.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voHumanBehaviors.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClimbMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

#include <functional>

using namespace avtest;

namespace {

using B = voAvBrainHuman;
using T = voHBehavior;

const char* const kClips[] = {"Idle",         "Walk",          "Run",         "WalkBack",
                              "StepLeft",     "StepRight",     "TurnLeft",    "TurnRight",
                              "Fall",         "StandingJump",  "WalkingJump", "RunningJump",
                              "GroundImpact", "RunningImpact", "BallPushWalk"};

class HumanBrainTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
    }
    void TearDown() override {
        fBrain = nullptr;
        fMgr->UnloadAll(); // the avatar and its capsule before the simulation
        fRests.clear();    // the rest poses after the avatars they served
        fBodies.clear();
        fData.clear();
        voSimulationMgr::Shutdown();
        ArmatureFixture::TearDown();
    }

    // The test avatar: every clip of the prefix "Male", a capsule at foot
    // height z, and the human brain activated on it.
    // With pushed, the brain goes onto the avatar's stack (which takes a
    // reference of its own) instead of being activated alone.
    void MakeAvatar(float z = 0.f, bool pushed = false) {
        voSceneObject* so = nullptr;
        fArm = AddArmature("Avatar" + std::to_string(++fMade), &so);
        Place(so, 0, 0, z);
        for (const char* base : kClips)
            DoorClip((std::string("Male") + base).c_str(), "Door");
        auto c = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        ASSERT_NE(c, nullptr);
        c->SetGlobalLoc(so->GetLocalToWorld(), false);
        fArm->SetController(std::move(c));
        fBrain = crRef<voAvBrainHuman>(new voAvBrainHuman, crStealRef);
        if (pushed) {
            fBrain->Ref();
            fArm->PushBrain(fBrain.Get());
        } else {
            fBrain->Activate(fArm);
        }
        ASSERT_EQ(fBrain->GetNumBehaviors(), size_t(B::kHuBehaviorMax));
        fS = fBrain->GetWalkingStrategy();
        ASSERT_NE(fS, nullptr);
    }
    // The test avatar with a root: its walk moves the root 5 units forward
    // (-Y) a second, every other clip stands still.
    void MakeWalker(float z) {
        voSceneObject* so = nullptr;
        fArm = AddArmature("Walker", &so);
        Place(so, 0, 0, z);
        AddRoot(so, "WalkerRoot");
        for (const char* base : kClips) {
            const std::string name = std::string("Male") + base;
            RootClip(name, std::string(base) == "Walk" ? -5.f : 0.f);
        }
        auto c = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        ASSERT_NE(c, nullptr);
        c->SetGlobalLoc(so->GetLocalToWorld(), false);
        fArm->SetController(std::move(c));
        fBrain = crRef<voAvBrainHuman>(new voAvBrainHuman, crStealRef);
        fBrain->Activate(fArm);
        fS = fBrain->GetWalkingStrategy();
        ASSERT_NE(fS, nullptr);
    }

    void Hold(std::initializer_list<int> codes, bool on = true) {
        for (int code : codes)
            fArm->GetMoveFlags().SetBit(uint32_t(code), on);
    }
    // One frame of the brain, the clock moved on first.
    double Apply(double seconds = 0.2) {
        const double now = fClock.Advance(seconds);
        fBrain->Apply(now, float(seconds));
        return now;
    }
    // The capsule in the air for the given seconds (no physics stepped).
    void Airborne(float seconds) { fS->Update(seconds); }
    float Strength(int index) { return fBrain->GetBehavior(index)->GetStrength(); }
    bool On(uint32_t type) { return (fBrain->GetPreconditions() & type) != 0; }

    // The floor: a static box whose top is at z = 0.
    void Floor() { Box(crPoint3(0, 0, -1), crPoint3(100, 100, 1)); }
    // A static box of a center and half extents.
    void Box(const crPoint3& center, const crPoint3& half) {
        voPXSimulation& sim = *voSimulationMgr::GetInstance()->GetPhysX();
        auto actor = phystest::MakeBody(
            sim, voPXGeometry::Box(btVector3(half.fX, half.fY, half.fZ)),
            phystest::At(center.fX, center.fY, center.fZ), kStaticActor, voSimDefs::kGroupStatic);
        ASSERT_NE(actor, nullptr);
        fData.push_back(std::make_unique<voPXActorData>(
            voKey(), static_cast<voPXPhysical*>(nullptr), ST::string("floor")));
        actor->SetUserData(fData.back().get());
        sim.AddToWorld(actor.get(), voKey());
        fBodies.push_back(std::move(actor));
    }

    std::vector<std::unique_ptr<voPXRigidActor>> fBodies;
    std::vector<std::unique_ptr<voPXActorData>> fData;
    voArmatureMod* fArm = nullptr;
    int fMade = 0; // avatars made by the test, for fresh names
    crRef<voAvBrainHuman> fBrain;
    voWalkingStrategy* fS = nullptr;
};

// The first idle start of the process draws the generator's first value.
TEST_F(HumanBrainTest, FirstIdleStartsAtTheGeneratorsFirstDraw) {
    // Earlier avatars of this process have drawn from the shared generator.
    voHumanBehaviors::IdleRandom().SetSeed(1);
    MakeAvatar();
    voAGAnimInstance* idle = fBrain->GetBehavior(B::kIdle)->GetAnimInstance();
    ASSERT_NE(idle, nullptr);
    // 1 * 1664525 + 1013904223 = 1015568748; its top 23 bits over 2^23.
    EXPECT_NEAR(idle->GetTimeConvert()->CurrentAnimTime(), 0.23646f, 1e-5f);
    EXPECT_EQ(Strength(B::kIdle), 1.f);
}

// Moving with a turn key, the turn ramps as (t / ramp)^2 * max from the
// moment the moving turn started, then holds the maximum.
TEST_F(HumanBrainTest, MovingTurnRamps) {
    struct Case {
        const char* name;
        bool fast;
        float maxTurn, ramp;
    } cases[] = {{"run", true, 1.7f, 0.1f}, {"walk", false, 2.0f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeAvatar();
        Hold({B_CONTROL_MOVE_FORWARD, B_CONTROL_ROTATE_LEFT});
        Hold({B_CONTROL_MODIFIER_FAST}, c.fast);
        Apply();
        const double start = fBrain->GetStartedTurning();
        ASSERT_GT(start, 0.0);
        EXPECT_TRUE(On(T::kBehaviorTypeMovingTurnLeft));
        fClock.Advance(0.2); // the moving turn has faded in a little
        for (float t : {c.ramp / 2, c.ramp, c.ramp + 0.05f, 1.f}) {
            fBrain->Apply(start + t, 0.02f);
            const float ramp = std::min(t / c.ramp, 1.f);
            EXPECT_NEAR(fS->GetTurnStrength(), c.maxTurn * ramp * ramp, 1e-4f) << t;
        }
        fBrain = nullptr;
    }
}

// Standing with only the mouse: its rate times the walk maximum, no ramp.
TEST_F(HumanBrainTest, MouseTurnsAStandingAvatar) {
    MakeAvatar();
    fClock.Advance(0.2);
    ASSERT_NEAR(crTimer::GetDelSysSeconds(), 0.2f, 1e-5f);
    fArm->AddMouseFrameTurnStrength(0.1f);
    fBrain->Apply(test::GameClock::Now(), 0.2f);
    EXPECT_NEAR(fS->GetTurnStrength(), 0.5f * 2.0f, 1e-4f);
    EXPECT_FALSE(On(T::kBehaviorTypeMovingTurnLeft));
    // The strafe modifier takes the mouse out.
    Hold({B_CONTROL_MODIFIER_STRAFE});
    fBrain->Apply(test::GameClock::Now(), 0.2f);
    EXPECT_EQ(fS->GetTurnStrength(), 0.f);
}

// In the air the keys turn the avatar; in a jump's controlled flight
// neither keys nor mouse do. The standing turn plays in the air.
TEST_F(HumanBrainTest, AirTurns) {
    MakeAvatar(100.f);
    Hold({B_CONTROL_ROTATE_LEFT});
    Airborne(0.05f);
    Apply();
    EXPECT_EQ(fS->GetTurnStrength(), 0.f) << "0.05 s up still counts as ground";
    Airborne(0.1f);
    ASSERT_FALSE(fS->IsOnGround());
    Apply();
    EXPECT_NEAR(fS->GetTurnStrength(), 2.0f, 1e-5f);
    EXPECT_TRUE(On(T::kBehaviorTypeTurnLeft));
    EXPECT_GT(Strength(B::kStandingTurnLeft), 0.f);

    fS->EnableControlledFlight(true);
    fArm->AddMouseFrameTurnStrength(0.1f);
    Apply();
    EXPECT_EQ(fS->GetTurnStrength(), 0.f);
}

// Which behaviour the keys pick on the ground.
TEST_F(HumanBrainTest, KeysPickBehaviors) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        uint32_t on;  // must hold
        uint32_t off; // must not
    } cases[] = {
        {"forward walks", {B_CONTROL_MOVE_FORWARD}, T::kBehaviorTypeWalk, T::kBehaviorTypeRun},
        {"fast runs",
         {B_CONTROL_MOVE_FORWARD, B_CONTROL_MODIFIER_FAST},
         T::kBehaviorTypeRun,
         T::kBehaviorTypeWalk},
        {"always-run runs",
         {B_CONTROL_MOVE_FORWARD, B_CONTROL_ALWAYS_RUN},
         T::kBehaviorTypeRun,
         T::kBehaviorTypeWalk},
        {"always-run and fast cancel",
         {B_CONTROL_MOVE_FORWARD, B_CONTROL_ALWAYS_RUN, B_CONTROL_MODIFIER_FAST},
         T::kBehaviorTypeWalk,
         T::kBehaviorTypeRun},
        {"strafe with turn-left steps",
         {B_CONTROL_MODIFIER_STRAFE, B_CONTROL_ROTATE_LEFT},
         T::kBehaviorTypeSidestepLeft,
         T::kBehaviorTypeTurnLeft | T::kBehaviorTypeMovingTurnLeft},
        {"turn-left turns", {B_CONTROL_ROTATE_LEFT}, T::kBehaviorTypeTurnLeft, 0},
        {"back", {B_CONTROL_MOVE_BACKWARD}, T::kBehaviorTypeWalkBack, T::kBehaviorTypeWalk},
        {"nothing", {}, T::kBehaviorTypeIdle, T::kBehaviorTypeNeedsRecalcMask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeAvatar();
        for (int key : c.keys)
            Hold({key});
        Apply();
        EXPECT_EQ(fBrain->GetPreconditions() & c.on, c.on);
        EXPECT_EQ(fBrain->GetPreconditions() & c.off, 0u);
        // Root motion is used exactly while a moving behaviour holds.
        const bool moving = !c.keys.empty();
        EXPECT_EQ(On(T::kBehaviorTypeNeedsRecalcMask), moving);
        fClock.Advance(0.2);
        EXPECT_EQ(fBrain->IsMovementZeroBlend(), !moving);
        fBrain = nullptr;
    }
}

// A fall of 0.6 s ending at v.z -12: the forward speed picks the landing.
TEST_F(HumanBrainTest, LandingsFollowTheImpact) {
    struct Case {
        float vy, vz;
        bool running, ground;
    } cases[] = {
        {-3.f, -12.f, true, false}, {-0.5f, -12.f, false, true}, {-3.f, -9.f, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vy << " " << c.vz);
        MakeAvatar(100.f);
        fArm->GetController()->OverrideAchievedLinearVelocity(crVector3(0, c.vy, c.vz));
        Airborne(0.6f);
        ASSERT_NEAR(fS->GetImpactTime(), 0.6f, 1e-5f);
        fS->ResetAirTime(); // the frame of landing
        Apply();
        EXPECT_EQ(On(T::kBehaviorTypeRunningImpact), c.running);
        EXPECT_EQ(On(T::kBehaviorTypeGroundImpact), c.ground);
        if (c.running || c.ground) {
            // Held for 1/6 s, then fading out.
            const int index = c.running ? B::kRunningImpact : B::kGroundImpact;
            fClock.Advance(0.16);
            EXPECT_GT(Strength(index), 0.9f);
            Apply(0.17);
            EXPECT_FALSE(
                On(c.running ? T::kBehaviorTypeRunningImpact : T::kBehaviorTypeGroundImpact));
        }
        fBrain = nullptr;
    }
}

// A jump starts on a request once the last jump has faded out; a press and
// release inside one frame during the fade leaves the request pending but
// starts nothing until the key is held again.
TEST_F(HumanBrainTest, JumpWaitsForAHeldPress) {
    MakeAvatar();
    Hold({B_CONTROL_JUMP, B_CONTROL_CONSUMABLE_JUMP});
    Apply();
    EXPECT_TRUE(On(T::kBehaviorTypeStandingJump));
    EXPECT_TRUE(fS->IsControlledFlight());
    EXPECT_FALSE(fArm->GetMoveFlags().IsBitSet(B_CONTROL_CONSUMABLE_JUMP));
    Hold({B_CONTROL_JUMP}, false);

    // Play the clip (one second) to its end: the jump ends and fades.
    Apply(0.5);
    Apply(0.6);
    EXPECT_FALSE(On(T::kBehaviorTypeStandingJump));
    EXPECT_FALSE(fS->IsControlledFlight());
    voAGAnimInstance* clip = fBrain->GetBehavior(B::kStandingJump)->GetAnimInstance();

    // Pressed and released while the blend is still above 0.
    fArm->ApplyAnimations(test::GameClock::Now(), 0.f);
    Hold({B_CONTROL_CONSUMABLE_JUMP});
    Apply(0.16);
    EXPECT_FALSE(On(T::kBehaviorTypeStandingJump));
    Apply(0.5);
    fArm->ApplyAnimations(test::GameClock::Now(), 0.5f);
    ASSERT_EQ(clip->GetBlend(), 0.f);
    Apply();
    EXPECT_FALSE(On(T::kBehaviorTypeStandingJump)) << "the key is no longer held";
    EXPECT_TRUE(fArm->GetMoveFlags().IsBitSet(B_CONTROL_CONSUMABLE_JUMP));
    Hold({B_CONTROL_JUMP});
    Apply();
    EXPECT_TRUE(On(T::kBehaviorTypeStandingJump));
}

// Messages the brain consumes without acting, and riding.
TEST_F(HumanBrainTest, MessagesConsumed) {
    MakeAvatar();
    crRef<voSwimMsg> swim(new voSwimMsg(voKey(), fArm->GetKey(), false, voKey()), crStealRef);
    EXPECT_TRUE(fBrain->MsgReceive(swim.Get()));
    EXPECT_EQ(fArm->GetBrainCount(), 0u);
    crRef<voClimbMsg> climb(new voClimbMsg(voKey(), fArm->GetKey(), voClimbMsg::kEnableClimb,
                                           voClimbMsg::kUp, true, voKey()),
                            crStealRef);
    EXPECT_TRUE(fBrain->MsgReceive(climb.Get()));
    EXPECT_EQ(fArm->GetBrainCount(), 0u);
    crRef<voRideAnimatedPhysMsg> ride(
        new voRideAnimatedPhysMsg(voKey(), fArm->GetKey(), true, voKey()), crStealRef);
    EXPECT_TRUE(fBrain->MsgReceive(ride.Get()));
    EXPECT_TRUE(fS->IsRiding());
}

// Leaving the age keeps the brain with a fresh strategy that has not yet
// touched ground, so the fall cannot start before the next age's ground.
TEST_F(HumanBrainTest, LeaveAgeKeepsTheBrain) {
    Floor();
    MakeAvatar(0.1f);
    for (int i = 0; i < 10; ++i) {
        Apply();
        voSimulationMgr::GetInstance()->Advance(0.2f);
    }
    ASSERT_TRUE(fS->HitGroundInThisAge());
    EXPECT_FALSE(fBrain->LeaveAge());
    fS = fBrain->GetWalkingStrategy();
    ASSERT_NE(fS, nullptr);
    EXPECT_FALSE(fS->HitGroundInThisAge());
    EXPECT_EQ(fS->GetAirTime(), 0.f);
    EXPECT_EQ(fArm->GetDisabledPhysics(), voArmatureModBase::kDisableReasonUnknown);
    Airborne(1.f);
    Apply();
    EXPECT_FALSE(On(T::kBehaviorTypeFall));
}

} // namespace

namespace {

// A pushed object standing at a chosen place.
class PushedPhysical : public scenetest::TestPhysical {
public:
    void GetPositionSim(crPoint3& pos) const override { pos = fPos; }
    crPoint3 fPos;
};

// Push-walking turns the avatar toward the pushed object: not at all when
// it is dead ahead, toward it when it stands to one side (the avatar faces
// -Y, so +X is on its left and a left turn is positive); a frame of no
// length gives no turn.
TEST_F(HumanBrainTest, PushWalkTurnsTowardTheObject) {
    struct Case {
        const char* name;
        crPoint3 pos;
        float elapsed;
        float turn;
    } cases[] = {
        {"ahead", {0, -5, 0}, 0.2f, 0.f},
        {"left", {5, 0, 0}, 0.2f, 3.f},
        {"right", {-5, 0, 0}, 0.2f, -3.f},
        {"slightly left", {0.5f, -5, 0}, 1.f, 0.f}, // set below from the angle
        {"no frame time", {5, 0, 0}, 0.f, 0.f},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeAvatar();
        crRef<PushedPhysical> pushed(new PushedPhysical, crStealRef);
        pushed->fPos = c.pos;
        fArm->GetController()->SetPushingPhysical(pushed.Get());
        fArm->GetController()->SetFacingPushingPhysical(true);
        Hold({B_CONTROL_MOVE_FORWARD});
        const double now = fClock.Advance(0.2);
        fBrain->Apply(now, c.elapsed);
        EXPECT_TRUE(On(T::kBehaviorTypePushWalk));
        EXPECT_FALSE(On(T::kBehaviorTypeWalk));
        float expected = c.turn;
        if (std::string(c.name) == "slightly left")
            // acos of the quaternions' dot product: half the heading angle,
            // well below 3 rad/s over a frame of one second.
            expected = std::atan2(0.5f, 5.f) / 2.f;
        EXPECT_NEAR(fS->GetTurnStrength(), expected, 1e-4f);
        EXPECT_FALSE(std::isnan(fS->GetTurnStrength()));
        fArm->GetController()->SetPushingPhysical(nullptr);
        fBrain = nullptr;
    }
}

} // namespace

namespace {

// Activated on the local avatar, the brain sets always-run to the Caps Lock
// state; on any other avatar it leaves always-run alone.
TEST_F(HumanBrainTest, LocalAvatarTakesAlwaysRunFromCapsLock) {
    voKeyboardDevice keyboard;
    keyboard.HandleKeyEvent(KEY_CAPSLOCK, true, false, 0);
    ASSERT_TRUE(keyboard.IsCapsLockKeyOn());
    crRef<voAvatarInputInterface> layer(new voAvatarInputInterface, crStealRef);
    voCtrlCmdQueue queue;
    layer->SetMessageQueue(&queue);
    test::TestAvatarMgr avatars;

    MakeAvatar(); // not the local avatar
    EXPECT_TRUE(queue.empty());

    voSceneObject* so = nullptr;
    auto* local = AddArmature("Local", &so);
    avatars.fLocal = local;
    crRef<voAvBrainHuman> brain(new voAvBrainHuman, crStealRef);
    brain->Activate(local);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]->fControlCode, B_CONTROL_ALWAYS_RUN);
    EXPECT_TRUE(queue[0]->fControlActivated);
    layer->SetMessageQueue(nullptr);
}

} // namespace

namespace {

// Root motion: with a walk clip that moves the root 5 units forward (-Y) a
// second, the strategy takes the root's velocity while the walk holds and
// none while only idle does.
TEST_F(HumanBrainTest, RootMotionOnlyWhileAMovingBehaviorHolds) {
    MakeWalker(0.f);
    Apply(0.25);
    EXPECT_EQ(fS->GetAnimLinearVelocity(), crVector3(0, 0, 0));
    Hold({B_CONTROL_MOVE_FORWARD});
    Apply(0.25); // the walk starts
    Apply(0.25); // its blend has reached 0.75 of the root's motion
    ASSERT_TRUE(On(T::kBehaviorTypeWalk));
    EXPECT_NEAR(fS->GetAnimLinearVelocity().fY, -3.75f, 0.05f);
    Apply(0.25); // fully faded in
    EXPECT_NEAR(fS->GetAnimLinearVelocity().fY, -5.f, 0.05f);
    EXPECT_NEAR(fArm->GetController()->GetLinearVelocity().fY, -5.f, 0.05f);
    Hold({B_CONTROL_MOVE_FORWARD}, false);
    Apply(0.25);
    EXPECT_FALSE(On(T::kBehaviorTypeNeedsRecalcMask));
    EXPECT_EQ(fS->GetAnimLinearVelocity(), crVector3(0, 0, 0));
}

} // namespace

namespace {

// End to end: with forward held the test avatar walks off a ledge, falls,
// lands on the ground 10 units below and, forward released, stands idle.
TEST_F(HumanBrainTest, WalksOffALedgeFallsLandsAndIdles) {
    Box(crPoint3(0, 4, -1), crPoint3(20, 6, 1));     // the ledge: top z 0, edge at y -2
    Box(crPoint3(0, 0, -11), crPoint3(100, 100, 1)); // the ground: top z -10
    MakeWalker(0.05f);
    auto step = [&] {
        // The brain's frame, then one simulation step: the strategy asks
        // for its velocity afresh each frame and the step uses it once.
        Apply(0.2);
        voSimulationMgr::GetInstance()->Advance(1.f / 60.f);
        // The frame's transform pass brings the moved object up to date.
        fArm->GetTarget(0)->GetVolatileCoordinateInterface()->FlushTransform();
    };
    for (int i = 0; i < 3; ++i)
        step();
    ASSERT_TRUE(fS->HitGroundInThisAge());
    Hold({B_CONTROL_MOVE_FORWARD});
    bool fell = false, landed = false;
    crPoint3 foot;
    for (int i = 0; i < 200 && !landed; ++i) {
        step();
        fell = fell || On(T::kBehaviorTypeFall);
        landed = fell && (On(T::kBehaviorTypeAnyImpact) || fS->IsOnGround());
        fArm->GetController()->GetPositionSim(foot);
    }
    EXPECT_TRUE(fell);
    EXPECT_TRUE(landed);
    EXPECT_LT(foot.fY, -2.f);
    Hold({B_CONTROL_MOVE_FORWARD}, false);
    for (int i = 0; i < 60; ++i)
        step();
    fArm->GetController()->GetPositionSim(foot);
    EXPECT_NEAR(foot.fZ, -10.f, 0.1f);
    EXPECT_TRUE(fS->IsOnGround());
    EXPECT_TRUE(fBrain->IsMovementZeroBlend());
    EXPECT_FALSE(On(T::kBehaviorTypeFall));
    EXPECT_EQ(Strength(B::kIdle), 1.f);
}

} // namespace

namespace {

// Turning toward a clicked point: a rotation-only smart seek for every
// client, sent only while the avatar stands idle under its human brain with
// no task.
TEST_F(HumanBrainTest, TurnToPointOnlyWhileStandingIdle) {
    test::NetAppScope app;
    struct Seek {
        crPoint3 pos, lookAt;
        float duration;
        bool smart;
        uint8_t flags;
        int align;
        bool sender;
    };
    std::vector<Seek> seeks;
    app->fOnGameMessage = [&](voMessage* msg) {
        if (auto* seek = voAvSeekMsg::ConvertNoRef(msg))
            seeks.push_back({seek->fTargetPos, seek->fTargetLookAt, seek->fDuration,
                             seek->fSmartSeek, seek->fFlags, int(seek->fAlignType),
                             bool(seek->GetSender())});
    };
    Floor();
    MakeAvatar(0.f, true);
    ASSERT_EQ(fArm->GetCurrentBrain(), fBrain.Get());

    fArm->TurnToPoint(crPoint3(5, 1, 0));
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0].lookAt, crPoint3(5, 1, 0));
    EXPECT_EQ(seeks[0].pos, crPoint3(0, 0, 0));
    EXPECT_EQ(seeks[0].duration, 1.f);
    EXPECT_TRUE(seeks[0].smart);
    EXPECT_EQ(seeks[0].flags,
              voAvSeekMsg::kSeekFlagNoWarpOnTimeout | voAvSeekMsg::kSeekFlagRotationOnly);
    EXPECT_EQ(seeks[0].align, int(kAlignHandle));
    EXPECT_FALSE(seeks[0].sender);
    // The seek reached this client's avatar too: the turn runs as a task
    // (no simulation steps here, so it gives up after its time-out).
    ASSERT_TRUE(fBrain->IsRunningTask());
    for (int i = 0; i < 40 && fBrain->IsRunningTask(); ++i)
        Apply();
    ASSERT_FALSE(fBrain->IsRunningTask());

    // Walking.
    Hold({B_CONTROL_MOVE_FORWARD});
    Apply();
    Apply();
    ASSERT_FALSE(fBrain->IsMovementZeroBlend());
    ASSERT_TRUE(fS->IsOnGround());
    fArm->TurnToPoint(crPoint3(5, 1, 0));
    EXPECT_EQ(seeks.size(), 1u);

    // Standing again, but with a task queued.
    Hold({B_CONTROL_MOVE_FORWARD}, false);
    for (int i = 0; i < 20 && !fBrain->IsMovementZeroBlend(); ++i)
        Apply();
    ASSERT_TRUE(fBrain->IsMovementZeroBlend());
    // Unlogged: the task goes with the brain, after the test's locals.
    fBrain->QueueTask(new TestTask("task", nullptr));
    fArm->TurnToPoint(crPoint3(5, 1, 0));
    EXPECT_EQ(seeks.size(), 1u);
    app->fOnGameMessage = nullptr;
}

} // namespace

namespace {

using avtest::OtherClientRefusals;

// Another client may move its own player's avatar, never this client's: a
// seek, a one-shot, a brain to push or pop and any other task sent from
// there to the local avatar queue nothing and each write one line; the
// same messages from this client, or from there to another avatar, queue
// their tasks.
TEST_F(HumanBrainTest, TaskMessagesFromAnotherClientLeaveTheLocalAvatarAlone) {
    test::TestAvatarMgr avatars;
    avtest::EmptyAvatarLogDisplay();
    MakeAvatar();
    struct Case {
        const char* name;
        std::function<voAvTaskMsg*()> make;
        size_t queued; // tasks a message that is taken queues
    };
    const voKey to = fArm->GetKey();
    const Case cases[] = {
        {"seek",
         [&]() -> voAvTaskMsg* { return new voAvSeekMsg(voKey(), to, voKey(), 1.f, false); }, 1},
        {"one-shot",
         [&]() -> voAvTaskMsg* {
             return new voAvOneShotMsg(voKey(), to, voKey(), 1.f, true, "Wave", false, false);
         },
         2},
        {"push brain",
         [&]() -> voAvTaskMsg* {
             auto* push = new voAvPushBrainMsg(voKey(), to);
             auto* brain = new TestBrain("pushed", nullptr);
             push->SetBrain(brain);
             brain->UnRef();
             return push;
         },
         1},
        {"pop brain", [&]() -> voAvTaskMsg* { return new voAvPopBrainMsg(voKey(), to); }, 1},
        {"task",
         [&]() -> voAvTaskMsg* {
             auto* msg = new voAvTaskMsg(voKey(), to);
             auto* task = new TestTask("t", nullptr);
             msg->SetTask(task);
             task->UnRef();
             return msg;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool local : {true, false}) {
            for (bool fromOtherClient : {true, false}) {
                avatars.fLocal = local ? fArm : nullptr;
                const size_t before = OtherClientRefusals();
                crRef<voAvTaskMsg> msg(c.make(), crStealRef);
                msg->SetBCastFlag(voMessage::kNetNonLocal, fromOtherClient);
                EXPECT_TRUE(fBrain->MsgReceive(msg.Get()));
                const bool refused = local && fromOtherClient;
                EXPECT_EQ(fBrain->GetNumQueuedTasks(), refused ? 0u : c.queued);
                EXPECT_EQ(OtherClientRefusals() - before, refused ? 1u : 0u);
                fBrain->voArmatureBrain::LeaveAge(); // empties the queue
            }
        }
    }
}

} // namespace
