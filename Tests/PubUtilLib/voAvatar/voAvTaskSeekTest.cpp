// The smart seek on a real capsule over a floor under the human brain: the
// movement flags it sets toward goals ahead, behind and to the side (also
// for a turned avatar, which pins the direction of the turns), walking to a
// goal and sliding onto it, the time-out's warp or abort, rotation-only
// seeks, the final sweep and the brains it refuses.
#include "AvatarTestSupport.h"
#include "PubUtilLib/voPhysX/PhysXTestSupport.h"

#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnInputCore/voControlEventCodes.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTaskSeek.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voMessage/voAvatarMsg.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace avtest;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kMoveCodes[] = {B_CONTROL_MOVE_FORWARD, B_CONTROL_MOVE_BACKWARD,
                              B_CONTROL_STRAFE_LEFT,  B_CONTROL_STRAFE_RIGHT,
                              B_CONTROL_ROTATE_LEFT,  B_CONTROL_ROTATE_RIGHT};

const char* const kClips[] = {"Idle",         "Walk",          "Run",         "WalkBack",
                              "StepLeft",     "StepRight",     "TurnLeft",    "TurnRight",
                              "Fall",         "StandingJump",  "WalkingJump", "RunningJump",
                              "GroundImpact", "RunningImpact", "BallPushWalk"};

// A heading about +Z (positive turns left).
crQuat Heading(float radians) {
    return crQuat(0.f, 0.f, std::sin(radians / 2.f), std::cos(radians / 2.f));
}

class SmartSeekTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
        Box(crPoint3(0, 0, -1), crPoint3(100, 100, 1), voSimDefs::kGroupStatic); // the floor
    }
    void TearDown() override {
        fBrain = nullptr;
        fMgr->UnloadAll(); // the avatar and its capsule before the simulation
        fRests.clear();
        fBodies.clear();
        fData.clear();
        voSimulationMgr::Shutdown();
        ArmatureFixture::TearDown();
    }

    // The avatar at the origin facing -Y, on its capsule, under the human
    // brain. Its walk clip moves the root 5 units a second forward; every
    // other clip stands still.
    void MakeAvatar(bool walks = true) {
        voSceneObject* so = nullptr;
        fArm = AddArmature("Seeker", &so);
        Place(so, 0, 0, 0.05f);
        AddRoot(so, "SeekerRoot");
        for (const char* base : kClips) {
            const std::string name = std::string("Male") + base;
            RootClip(name, walks && std::string(base) == "Walk" ? -5.f : 0.f);
        }
        auto c = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        ASSERT_NE(c, nullptr);
        c->SetGlobalLoc(so->GetLocalToWorld(), false);
        fArm->SetController(std::move(c));
        fBrain = crRef<voAvBrainHuman>(new voAvBrainHuman, crStealRef);
        fBrain->Ref();
        fArm->PushBrain(fBrain.Get());
        ASSERT_EQ(fBrain->GetNumBehaviors(), size_t(voAvBrainHuman::kHuBehaviorMax));
        // Settle on the floor.
        for (int i = 0; i < 5; ++i)
            Step();
    }
    // A static box of a center and half extents in one group; a key makes
    // it a physical of that name.
    void Box(const crPoint3& center, const crPoint3& half, uint32_t group,
             const char* physical = nullptr) {
        voPXSimulation& sim = *voSimulationMgr::GetInstance()->GetPhysX();
        auto actor =
            phystest::MakeBody(sim, voPXGeometry::Box(btVector3(half.fX, half.fY, half.fZ)),
                               phystest::At(center.fX, center.fY, center.fZ), kStaticActor, group);
        ASSERT_NE(actor, nullptr);
        voPXPhysical* phys = physical ? fMgr->AddLoaded<voPXPhysical>(physical) : nullptr;
        fData.push_back(std::make_unique<voPXActorData>(phys ? phys->GetKey() : voKey(), phys,
                                                        ST::string("box")));
        actor->SetUserData(fData.back().get());
        sim.AddToWorld(actor.get(), voKey());
        fBodies.push_back(std::move(actor));
    }
    // Turns and moves the avatar at once (capsule included).
    void Pose(const crPoint3& pos, float heading) {
        const crQuat q = Heading(heading);
        fArm->SetPositionAndRotationSim(&pos, &q);
        fArm->GetController()->SetGlobalLoc(fArm->GetTarget(0)->GetLocalToWorld(), true);
    }
    // One client frame: the brain (tasks, behaviours), then one simulation
    // step and the transform pass.
    void Step(float dt = 1.f / 60.f) {
        const double now = fClock.Advance(dt);
        fArm->GetCurrentBrain()->Apply(now, dt);
        voSimulationMgr::GetInstance()->Advance(dt);
        fArm->GetTarget(0)->GetVolatileCoordinateInterface()->FlushTransform();
    }
    crPoint3 Where() {
        crPoint3 p;
        fArm->GetPositionAndRotationSim(&p, nullptr);
        return p;
    }
    float HeadingNow() {
        crQuat q;
        fArm->GetPositionAndRotationSim(nullptr, &q);
        return 2.f * std::atan2(q.fZ, q.fW);
    }
    std::vector<int> Held() {
        std::vector<int> out;
        for (int code : kMoveCodes)
            if (fArm->GetInputFlag(code))
                out.push_back(code);
        return out;
    }
    // A seek message to a goal point facing a look-at point.
    crRef<voAvSeekMsg> Seek(const crPoint3& goal, const crPoint3& lookAt, uint8_t flags = 0,
                            const voKey& finishKey = voKey()) {
        crRef<voAvSeekMsg> msg(new voAvSeekMsg(voKey(), fArm->GetKey(), voKey(), 1.f, true,
                                               kAlignHandle, "", false, flags, finishKey),
                               crStealRef);
        msg->fTargetPos = goal;
        msg->fTargetLookAt = lookAt;
        return msg;
    }
    // Queues a smart seek as the human brain makes it and runs the frame
    // that starts it; the running task, or null.
    voAvTaskSeek* Queue(voAvSeekMsg* msg) {
        EXPECT_TRUE(fBrain->MsgReceive(msg));
        Step();
        return voAvTaskSeek::ConvertNoRef(fBrain->GetCurrentTask());
    }

    std::vector<std::unique_ptr<voPXRigidActor>> fBodies;
    std::vector<std::unique_ptr<voPXActorData>> fData;
    voArmatureMod* fArm = nullptr;
    crRef<voAvBrainHuman> fBrain;
};

// The flags of the first frames toward a goal, for an avatar facing -Y and
// for one turned a quarter left (facing +X, its right toward -Y): ahead
// walks forward with a turn, near behind walks back without turning, far
// behind turns first, a near side goal strafes, and a goal reached in
// position but not in heading turns in place.
TEST_F(SmartSeekTest, FlagsTowardGoalsAroundTheAvatar) {
    struct Case {
        const char* name;
        float heading;
        crPoint3 goal;
        float goalHeading; // of the look-at direction
        std::vector<int> flags;
    } cases[] = {
        {"2 ahead", 0.f, {0, -2, 0}, 0.f, {B_CONTROL_MOVE_FORWARD, B_CONTROL_ROTATE_LEFT}},
        {"2 behind", 0.f, {0, 2, 0}, 0.f, {B_CONTROL_MOVE_BACKWARD}},
        {"10 behind", 0.f, {0, 10, 0}, 0.f, {B_CONTROL_ROTATE_LEFT}},
        {"1 right", 0.f, {-1, 0, 0}, 0.f, {B_CONTROL_STRAFE_RIGHT}},
        {"1 left", 0.f, {1, 0, 0}, 0.f, {B_CONTROL_STRAFE_LEFT}},
        {"ahead, a little right",
         0.f,
         {-0.2f, -2, 0},
         0.f,
         {B_CONTROL_MOVE_FORWARD, B_CONTROL_ROTATE_RIGHT}},
        {"turned: 2 ahead",
         kPi / 2,
         {2, 0, 0},
         kPi / 2,
         {B_CONTROL_MOVE_FORWARD, B_CONTROL_ROTATE_LEFT}},
        {"turned: 2 behind", kPi / 2, {-2, 0, 0}, kPi / 2, {B_CONTROL_MOVE_BACKWARD}},
        {"turned: 1 right", kPi / 2, {0, -1, 0}, kPi / 2, {B_CONTROL_STRAFE_RIGHT}},
        {"here, facing left of it", 0.f, {0, 0, 0}, kPi / 2, {B_CONTROL_ROTATE_LEFT}},
        {"here, facing right of it", 0.f, {0, 0, 0}, -kPi / 2, {B_CONTROL_ROTATE_RIGHT}},
        {"turned: here, facing back",
         kPi / 2,
         {0, 0, 0},
         -kPi / 2 + 0.3f,
         {B_CONTROL_ROTATE_RIGHT}},
    };
    MakeAvatar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pose(crPoint3(0, 0, Where().fZ), c.heading);
        crPoint3 goal = c.goal;
        goal.fZ = Where().fZ;
        // Looking from the goal along the goal heading's forward.
        const crPoint3 lookAt(goal.fX + std::sin(c.goalHeading), goal.fY - std::cos(c.goalHeading),
                              goal.fZ);
        crRef<voAvSeekMsg> msg = Seek(goal, lookAt);
        voAvTaskSeek task(msg.Get());
        ASSERT_TRUE(task.Start(fArm, fBrain.Get(), fClock.Now(), 1.f / 60));
        EXPECT_TRUE(task.Process(fArm, fBrain.Get(), fClock.Now(), 1.f / 60));
        EXPECT_EQ(Held(), c.flags);
        task.Finish(fArm, fBrain.Get(), fClock.Now(), 1.f / 60);
        EXPECT_FALSE(fArm->IsInputSuspended());
    }
}

// Walking to a goal 2 units ahead: forward with a turn flag every frame
// until within 0.5, then (the heading being close enough) the slide at 3
// units a second onto the goal, which ends the task with the goal's heading.
TEST_F(SmartSeekTest, WalksToAGoalAheadThenSlidesOntoIt) {
    MakeAvatar();
    const float z = Where().fZ;
    crRef<voAvSeekMsg> msg = Seek(crPoint3(0, -2, z), crPoint3(0, -3, z));
    voAvTaskSeek* task = Queue(msg.Get());
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(fArm->GetController()->IsSeeking());

    int walking = 0;
    while (!task->GetPosGoalHit() && walking < 300) {
        Step();
        if (task->GetPosGoalHit())
            break;
        ++walking;
        EXPECT_TRUE(fArm->GetInputFlag(B_CONTROL_MOVE_FORWARD));
        EXPECT_NE(fArm->GetInputFlag(B_CONTROL_ROTATE_LEFT),
                  fArm->GetInputFlag(B_CONTROL_ROTATE_RIGHT));
    }
    ASSERT_TRUE(task->GetPosGoalHit());
    EXPECT_GT(walking, 10);
    EXPECT_LE(task->GetDistance(), 0.5f);

    // The slide: 3 units a second (0.05 a frame at 60) until the last step.
    float before = std::hypot(Where().fX, Where().fY + 2.f);
    int frames = 0;
    bool slid = false;
    while (fBrain->GetCurrentTask() == task && frames < 600) {
        Step();
        ++frames;
        const float after = std::hypot(Where().fX, Where().fY + 2.f);
        if (after > 0.06f && before > 0.06f && before - after > 0.01f) {
            EXPECT_NEAR(before - after, 0.05f, 0.01f);
            slid = true;
        }
        before = after;
    }
    EXPECT_TRUE(slid);
    EXPECT_EQ(fBrain->GetCurrentTask(), nullptr);
    EXPECT_NEAR(Where().fX, 0.f, 0.02f);
    EXPECT_NEAR(Where().fY, -2.f, 0.02f);
    EXPECT_NEAR(HeadingNow(), 0.f, 0.02f);
    EXPECT_FALSE(fArm->GetController()->IsSeeking());
    EXPECT_FALSE(fArm->IsInputSuspended());
}

// After 5 seconds without reaching the goal (this avatar's walk does not
// move it): a warp onto the goal, or with kSeekFlagNoWarpOnTimeout an abort
// reported through the seek-done message.
TEST_F(SmartSeekTest, TimeOutWarpsOrAborts) {
    struct Case {
        const char* name;
        uint8_t flags;
        bool aborted;
    } cases[] = {{"warp", 0, false}, {"no warp", voAvSeekMsg::kSeekFlagNoWarpOnTimeout, true}};
    MakeAvatar(false);
    auto* receiver = fMgr->AddLoaded<test::RecordingReceiver>("SeekDone");
    std::vector<bool> reports;
    receiver->fOnReceive = [&](voMessage* m) {
        if (auto* done = voAvTaskSeekDoneMsg::ConvertNoRef(m))
            reports.push_back(done->fAborted);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        Pose(crPoint3(0, 0, Where().fZ), 0.f);
        const float z = Where().fZ;
        crRef<voAvSeekMsg> msg =
            Seek(crPoint3(0, -20, z), crPoint3(1, -20, z), c.flags, receiver->GetKey());
        voAvTaskSeek* task = Queue(msg.Get());
        ASSERT_NE(task, nullptr);
        const double start = fClock.Now();
        // Up to the last frame before the 5 seconds are over.
        while (fClock.Now() - start < 4.98)
            Step();
        ASSERT_EQ(fBrain->GetCurrentTask(), task);
        EXPECT_GT(Where().fY, -1.f); // has not walked there
        EXPECT_TRUE(reports.empty());
        // The frames across the 5 seconds: the warp is at once, and the
        // avatar stays on the goal from there on.
        Step();
        Step();
        if (!c.aborted) {
            EXPECT_NEAR(Where().fY, -20.f, 0.05f);
        }
        for (int i = 0; i < 600 && fBrain->GetCurrentTask() == task; ++i) {
            Step();
            if (!c.aborted) {
                EXPECT_NEAR(Where().fY, -20.f, 0.05f);
            }
        }
        EXPECT_EQ(fBrain->GetCurrentTask(), nullptr);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], c.aborted);
        if (c.aborted) {
            EXPECT_GT(Where().fY, -1.f);
        } else {
            EXPECT_NEAR(Where().fY, -20.f, 0.05f);
            EXPECT_NEAR(HeadingNow(), kPi / 2, 0.02f); // facing +X
        }
        EXPECT_FALSE(fArm->GetController()->IsSeeking());
    }
}

// A rotation-only seek turns the avatar onto the goal's heading and never
// moves it, however far the goal point is.
TEST_F(SmartSeekTest, RotationOnlyNeverMoves) {
    MakeAvatar();
    const crPoint3 start = Where();
    crRef<voAvSeekMsg> msg = Seek(crPoint3(30, 30, start.fZ), crPoint3(30, 29, start.fZ),
                                  voAvSeekMsg::kSeekFlagRotationOnly);
    msg->fTargetPos = start; // as turning toward a point sends it
    msg->fTargetLookAt = crPoint3(start.fX + 1.f, start.fY, start.fZ);
    voAvTaskSeek* task = Queue(msg.Get());
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->GetPosGoalHit());
    for (int i = 0; i < 600 && fBrain->GetCurrentTask() == task; ++i) {
        Step();
        EXPECT_NEAR(Where().fX, start.fX, 0.01f);
        EXPECT_NEAR(Where().fY, start.fY, 0.01f);
    }
    EXPECT_EQ(fBrain->GetCurrentTask(), nullptr);
    EXPECT_NEAR(std::fabs(HeadingNow()), kPi / 2, 0.11f);
}

// Another avatar's body standing on the nearby goal: the final sweep hits
// it, the avatar is put onto the goal, and the hit is logged once.
TEST_F(SmartSeekTest, SweepHitWarpsOntoTheGoalAndLogsOnce) {
    ASSERT_TRUE(voAvatarMgr::Init());
    MakeAvatar(false);
    const float z = Where().fZ;
    // A thin body in the avatar group just ahead of the capsule (radius 1),
    // in the way of its last 0.4 to the goal; walking passes through it.
    Box(crPoint3(0, -1.2f, 3), crPoint3(2, 0.01f, 3), voSimDefs::kGroupAvatar, "Blocker");
    crRef<voAvSeekMsg> msg = Seek(crPoint3(0, -0.4f, z), crPoint3(0, -1.4f, z));
    voAvTaskSeek* task = Queue(msg.Get());
    ASSERT_NE(task, nullptr);
    crRef<voAvTaskSeek> held(task); // read after the brain lets it go
    // Both goals hold at the first pass; the sweep runs from the next.
    for (int i = 0; i < 3 && !task->GetSweepTestHit(); ++i)
        Step();
    EXPECT_TRUE(task->GetSweepTestHit());
    for (int i = 0; i < 600 && fBrain->GetCurrentTask() == task; ++i)
        Step();
    EXPECT_EQ(fBrain->GetCurrentTask(), nullptr);
    EXPECT_NEAR(Where().fY, -0.4f, 0.02f);
    const std::string log = test::ReadLog("Avatar.0.log");
    const std::string line = "Warping avatar to position due to SMART SEEK sweep hit 'Blocker'";
    size_t hits = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++hits;
    EXPECT_EQ(hits, 1u) << log;
    voAvatarMgr::ShutDown();
}

// Under a brain that is not the human brain the seek never starts: it
// neither logs nor marks the capsule as seeking, however often it is asked.
TEST_F(SmartSeekTest, OtherBrainsNeverStartIt) {
    ASSERT_TRUE(voAvatarMgr::Init());
    MakeAvatar();
    auto* other = new TestBrain("other", nullptr);
    fArm->PushBrain(other);
    crRef<voAvSeekMsg> msg = Seek(crPoint3(0, -2, 0), crPoint3(0, -3, 0));
    voAvTaskSeek task(msg.Get());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(task.Start(fArm, other, fClock.Now(), 1.f / 60));
    EXPECT_FALSE(task.Process(fArm, other, fClock.Now(), 1.f / 60));
    EXPECT_FALSE(fArm->GetController()->IsSeeking());
    EXPECT_FALSE(fArm->IsInputSuspended());
    const std::string log = test::ReadLog("Avatar.0.log");
    EXPECT_NE(log.find("Initalized avatar mgr"), std::string::npos);
    EXPECT_EQ(log.find("SMART SEEK"), std::string::npos);
    voAvatarMgr::ShutDown();
}

} // namespace

namespace {

// The finish message passes from the seek message to the task, which sends
// it when it finishes, or releases it unsent when it goes unfinished;
// leaving the age ends the seek as aborted.
TEST_F(SmartSeekTest, FinishMessageAndLeavingTheAge) {
    MakeAvatar(false);
    auto* receiver = fMgr->AddLoaded<test::RecordingReceiver>("Finish");
    std::vector<std::string> got;
    receiver->fOnReceive = [&](voMessage* m) {
        if (auto* done = voAvTaskSeekDoneMsg::ConvertNoRef(m))
            got.push_back(done->fAborted ? "aborted" : "done");
        else
            got.push_back(test::LabelOf(m));
    };
    const int alive = test::TestMsg::sAlive;
    {
        crRef<voAvSeekMsg> msg =
            Seek(crPoint3(0, -20, 0), crPoint3(0, -21, 0), 0, receiver->GetKey());
        auto* finish = new test::TestMsg("finish");
        finish->AddReceiver(receiver->GetKey());
        msg->fFinishMsg = finish;
        voAvTaskSeek* task = Queue(msg.Get());
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(msg->fFinishMsg, nullptr);
        Step();
        task->LeaveAge(fArm);
        Step();
        EXPECT_EQ(fBrain->GetCurrentTask(), nullptr);
        EXPECT_EQ(got, (std::vector<std::string>{"aborted", "finish"}));
        EXPECT_FALSE(fArm->IsInputSuspended());
    }
    {
        crRef<voAvSeekMsg> msg = Seek(crPoint3(0, -20, 0), crPoint3(0, -21, 0));
        msg->fFinishMsg = new test::TestMsg("never sent");
        crRef<voAvTaskSeek> task(new voAvTaskSeek(msg.Get()), crStealRef);
    }
    EXPECT_EQ(test::TestMsg::sAlive, alive);
    EXPECT_EQ(got.size(), 2u);
}

} // namespace

namespace {

// A seek point gives the goal when it is loaded; one that is not loaded
// leaves the goal at the origin, the message's points unused.
TEST_F(SmartSeekTest, GoalFromTheSeekPoint) {
    MakeAvatar(false);
    voSceneObject* point = MakeObject("SeekPoint");
    Place(point, 3.f, -4.f, 0.f);
    const voKey unloaded = fMgr->AddKey("UnloadedPoint");
    struct Case {
        const char* name;
        voKey key;
        crPoint3 goal;
    } cases[] = {{"loaded", point->GetKey(), {3.f, -4.f, 0.f}},
                 {"not loaded", unloaded, {0.f, 0.f, 0.f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crRef<voAvSeekMsg> msg(new voAvSeekMsg(voKey(), fArm->GetKey(), c.key, 1.f, true),
                               crStealRef);
        msg->fTargetPos = crPoint3(7.f, 7.f, 0.f);
        msg->fTargetLookAt = crPoint3(8.f, 7.f, 0.f);
        voAvTaskSeek task(msg.Get());
        ASSERT_TRUE(task.Start(fArm, fBrain.Get(), fClock.Now(), 1.f / 60));
        EXPECT_EQ(task.GetSeekPos(), c.goal);
        EXPECT_EQ(task.GetSeekRot().fW, 1.f);
        task.Finish(fArm, fBrain.Get(), fClock.Now(), 1.f / 60);
    }
}

} // namespace
