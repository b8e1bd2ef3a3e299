// The climb brain on a real avatar: the desired direction from the keys,
// the mode chosen at the end of each stage, probes answered by the real
// line-of-sight dispatcher over a test wall, climb commands, letting go and
// falling off, kinematic physics, and the human brain handing a starting
// climb over to it.
#include "AvatarTestSupport.h"
#include "PubUtilLib/voPhysX/PhysXTestSupport.h"

#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voWarpMsg.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voAnimStage.h"
#include "voAvatar/voAvBrainClimb.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDebugText.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voClimbMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voPhysX/voLOSDispatch.h"
#include "voPhysX/voSimulationMgr.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace avtest;

namespace {

using C = voAvBrainClimb;
using Msg = voClimbMsg;

const char* const kClimbClips[] = {
    "WallClimbUp",         "WallClimbDown",         "WallClimbLeft",         "WallClimbRight",
    "WallClimbMountUp",    "WallClimbMountDown",    "WallClimbMountLeft",    "WallClimbMountRight",
    "WallClimbDismountUp", "WallClimbDismountDown", "WallClimbDismountLeft", "WallClimbIdle",
    "WallClimbRelease",    "WallClimbFallOff",
};

// An avatar that counts the brain stack's requests to send its "Avatar"
// state.
class CountingAvatar : public voArmatureMod {
public:
    bool DirtySynchState(const ST::string& name, uint32_t flags) override {
        if (name == "Avatar")
            ++fAvatarDirties;
        return voArmatureMod::DirtySynchState(name, flags);
    }
    int fAvatarDirties = 0;
};

class ClimbBrainTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
    }
    void TearDown() override {
        fMgr->UnloadAll(); // the avatar and its capsule before the simulation
        fBodies.clear();
        fData.clear();
        voSimulationMgr::Shutdown();
        ArmatureFixture::TearDown();
    }

    // One frame, then the climber's transform brought up to date, as the
    // frame's transform pass does.
    double Frame(double seconds) {
        const double now = ArmatureFixture::Frame(seconds);
        if (fSO)
            fSO->GetVolatileCoordinateInterface()->FlushTransform();
        return now;
    }

    static voPXSimulation& Sim() { return *voSimulationMgr::GetInstance()->GetPhysX(); }

    // A one-second clip of the prefix "Male". A clip with handle motion
    // moves its "Handle" channel by it (the avatar's root channel), any
    // other plays a channel nobody listens to.
    voATCAnim* Clip(const std::string& base, const crVector3& handle = crVector3(),
                    const std::string& prefix = "Male") {
        const std::string name = prefix + base;
        if (handle.MagnitudeSquared() == 0.f)
            return DoorClip(name.c_str(), "Door");
        return MotionClip(name, "Handle", handle, false);
    }

    // The climber: every climbing clip (climbing up lifts the handle 5 feet,
    // climbing left moves it 2 feet along x), a root channel modifier for
    // the handle, a capsule standing at the origin, finalised.
    void MakeClimber(bool withClips = true) {
        fArm = AddArmature<CountingAvatar>("Climber", &fSO);
        Place(fSO, 0, 0, 0);
        AddChannelMod(fSO, "Handle");
        if (withClips) {
            for (const char* base : kClimbClips) {
                const std::string b(base);
                Clip(b, b == "WallClimbUp"     ? crVector3(0, 0, 5)
                        : b == "WallClimbLeft" ? crVector3(2, 0, 0)
                                               : crVector3());
            }
        }
        auto c = voPhysicalControllerCore::Create(fSO->GetKey(), 6.f, 2.f);
        ASSERT_NE(c, nullptr);
        c->SetGlobalLoc(fSO->GetLocalToWorld(), false);
        fArm->SetController(std::move(c));
        // One frame installs the root applicators; the rest is done.
        fArm->ClearWaitFlags(uint16_t(~voArmatureModBase::kNeedApplicator));
        Frame(0.1);
        ASSERT_TRUE(fArm->IsFinal());
        ASSERT_NE(fArm->GetRootAnimator(), nullptr);
    }

    // The climb brain pushed onto the climber's stack (which activates it).
    C* Push(C::Mode first) {
        auto* brain = new C(first);
        fArm->PushBrain(brain);
        return brain;
    }

    // A climb command, sent to the climber as a trigger sends it.
    void Command(Msg::Command cmd, Msg::Direction dir, bool status = true,
                 const voKey& target = voKey()) {
        (new Msg(voKey(), fArm->GetKey(), cmd, dir, status, target))->Send();
    }

    void Hold(std::initializer_list<int> codes, bool on = true) {
        for (int code : codes)
            fArm->SetInputFlag(code, on);
    }
    void ReleaseKeys() {
        Hold({B_CONTROL_MOVE_FORWARD, B_CONTROL_MOVE_BACKWARD, B_CONTROL_ROTATE_LEFT,
              B_CONTROL_ROTATE_RIGHT, B_CONTROL_STRAFE_LEFT},
             false);
    }

    // The brain on top of the climber as a climb brain, or null.
    C* Climb() const { return C::ConvertNoRef(fArm->GetCurrentBrain()); }

    // Mounts: the first frame enters the mount, the next two play it out to
    // its end, the last 0.125 s past it (where the next mode is chosen).
    void PlayOutMount() {
        Frame(0.1);
        Frame(0.5);
        Frame(0.5);
        Frame(0.125);
    }

    // A static box of a center and half extents, hit by rays of los.
    voPXRigidActor* Box(const crPoint3& center, const crPoint3& half,
                        uint32_t los = voSimDefs::kLOSDBCustom) {
        auto actor = phystest::MakeBody(
            Sim(), voPXGeometry::Box(btVector3(half.fX, half.fY, half.fZ)),
            phystest::At(center.fX, center.fY, center.fZ), kStaticActor, voSimDefs::kGroupStatic);
        EXPECT_NE(actor, nullptr);
        voPXFilterData filter = actor->GetFilterData();
        filter.fWord2 = los;
        actor->SetFilterData(filter);
        fData.push_back(std::make_unique<voPXActorData>(
            voKey(), static_cast<voPXPhysical*>(nullptr), ST::string("wall")));
        actor->SetUserData(fData.back().get());
        Sim().AddToWorld(actor.get(), voKey());
        fBodies.push_back(std::move(actor));
        return fBodies.back().get();
    }

    static std::string AnimOf(voAnimStage* stage) {
        voAGAnimInstance* inst = stage ? stage->GetAnimInstance() : nullptr;
        return inst ? std::string(inst->GetName().c_str()) : std::string("<none>");
    }

    CountingAvatar* fArm = nullptr;
    voSceneObject* fSO = nullptr;
    std::vector<std::unique_ptr<voPXRigidActor>> fBodies;
    std::vector<std::unique_ptr<voPXActorData>> fData;
};

// ---- Construction and tables ----

TEST_F(ClimbBrainTest, StagesAndModesMapBothWays) {
    C brain(C::kMountingUp);
    EXPECT_EQ(brain.GetCurMode(), uint32_t(C::kInactive));
    EXPECT_EQ(brain.GetNextMode(), uint32_t(C::kMountingUp));
    EXPECT_EQ(brain.GetDesiredDirection(), uint32_t(Msg::kUp));
    EXPECT_EQ(brain.GetAllowedDirections(), 15u);
    EXPECT_EQ(brain.GetAllowedDismounts(), 0u);

    const std::vector<std::pair<C::Mode, const char*>> table = {
        {C::kClimbingUp, "WallClimbUp"},
        {C::kClimbingDown, "WallClimbDown"},
        {C::kClimbingLeft, "WallClimbLeft"},
        {C::kClimbingRight, "WallClimbRight"},
        {C::kMountingUp, "WallClimbMountUp"},
        {C::kMountingDown, "WallClimbMountDown"},
        {C::kMountingLeft, "WallClimbMountLeft"},
        {C::kMountingRight, "WallClimbMountRight"},
        {C::kDismountingUp, "WallClimbDismountUp"},
        {C::kDismountingDown, "WallClimbDismountDown"},
        {C::kDismountingLeft, "WallClimbDismountLeft"},
        // No right dismount animation exists: the up one stands in.
        {C::kDismountingRight, "WallClimbDismountUp"},
        {C::kIdle, "WallClimbIdle"},
        {C::kReleasing, "WallClimbRelease"},
        {C::kFallingOff, "WallClimbFallOff"},
    };
    std::vector<voAnimStage*> seen;
    for (const auto& [mode, anim] : table) {
        SCOPED_TRACE(anim);
        voAnimStage* stage = brain.IGetStageFromMode(mode);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->GetAnimName(), anim);
        EXPECT_EQ(brain.IGetModeFromStage(stage), uint32_t(mode));
        const bool cycle = mode <= C::kClimbingRight;
        EXPECT_EQ(stage->GetRegressType(),
                  cycle ? voAnimStage::kRegressAuto : voAnimStage::kRegressNone);
        EXPECT_EQ(stage->GetAdvanceType(), voAnimStage::kAdvanceAuto);
        EXPECT_EQ(stage->GetForwardType(), voAnimStage::kForwardAuto);
        EXPECT_EQ(stage->GetNotify(), voAnimStage::kNotifyEnter);
        EXPECT_EQ(stage->GetNumLoops(), 0);
        for (voAnimStage* other : seen)
            EXPECT_NE(other, stage);
        seen.push_back(stage);
    }
    for (uint32_t mode : {0u, 1u, 2u, 3u, 19u, 0xFFFFFFFFu})
        EXPECT_EQ(brain.IGetStageFromMode(mode), nullptr) << mode;
    voAnimStage stranger("WallClimbUp", 0);
    EXPECT_EQ(brain.IGetModeFromStage(&stranger), uint32_t(C::kUnknown));
    EXPECT_EQ(brain.IGetModeFromStage(nullptr), uint32_t(C::kUnknown));
}

// ---- Activation ----

TEST_F(ClimbBrainTest, ProbesReachAsFarAsOneClimbingCycle) {
    struct Case {
        const char* name;
        bool up, upHandle, left, leftHandle;
        float vertical, horizontal;
    } cases[] = {
        {"both with handles", true, true, true, true, 5.f, 2.f},
        {"no climbing clips", false, false, false, false, 4.f, 3.f},
        {"clips without handles", true, false, true, false, 4.f, 3.f},
        {"only the up clip", true, true, false, false, 5.f, 3.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's avatar has clips of a prefix of its own.
        const std::string prefix = std::string("P") + std::to_string(&c - cases);
        voSceneObject* so = nullptr;
        auto* arm = AddArmature(std::string("Avatar") + prefix, &so);
        arm->SetAnimationPrefix(prefix.c_str());
        if (c.up)
            Clip("WallClimbUp", c.upHandle ? crVector3(0, 0, 5) : crVector3(), prefix);
        if (c.left)
            Clip("WallClimbLeft", c.leftHandle ? crVector3(2, 0, 0) : crVector3(), prefix);
        C brain(C::kMountingUp);
        brain.Activate(arm);
        EXPECT_FLOAT_EQ(brain.GetVerticalProbeLength(), c.vertical);
        EXPECT_FLOAT_EQ(brain.GetHorizontalProbeLength(), c.horizontal);
        brain.Deactivate();
    }
}

// While the brain is active the animation moves the avatar: the root
// animator runs and the capsule is off; afterwards the capsule comes back
// only when nothing else holds it off.
TEST_F(ClimbBrainTest, TheAvatarIsKinematicWhileTheBrainIsActive) {
    MakeClimber();
    voPhysicalControllerCore* capsule = fArm->GetController();
    ASSERT_TRUE(capsule->IsEnabled());

    C* brain = Push(C::kMountingUp);
    EXPECT_TRUE(fArm->GetRootAnimator()->IsEnabled());
    EXPECT_FALSE(capsule->IsEnabled());
    EXPECT_EQ(fArm->GetDisabledPhysics() & voArmatureModBase::kDisableReasonKinematic,
              voArmatureModBase::kDisableReasonKinematic);

    brain->Deactivate();
    EXPECT_FALSE(fArm->GetRootAnimator()->IsEnabled());
    EXPECT_TRUE(capsule->IsEnabled());
    EXPECT_EQ(fArm->GetDisabledPhysics(), 0);

    // Linking holds the capsule off on its own account.
    brain->Activate(fArm);
    fArm->EnablePhysics(false, voArmatureModBase::kDisableReasonLinking);
    brain->Deactivate();
    EXPECT_FALSE(capsule->IsEnabled());
    EXPECT_EQ(fArm->GetDisabledPhysics(), voArmatureModBase::kDisableReasonLinking);
    fArm->EnablePhysics(true, voArmatureModBase::kDisableReasonLinking);
    EXPECT_TRUE(capsule->IsEnabled());
}

// ---- Keys and modes ----

TEST_F(ClimbBrainTest, KeysGiveTheDesiredDirection) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    struct Case {
        std::vector<int> keys;
        Msg::Direction dir;
    } cases[] = {
        {{B_CONTROL_MOVE_FORWARD, B_CONTROL_MOVE_BACKWARD}, Msg::kUp},
        {{B_CONTROL_MOVE_BACKWARD}, Msg::kDown},
        {{B_CONTROL_ROTATE_LEFT}, Msg::kLeft},
        {{B_CONTROL_ROTATE_RIGHT}, Msg::kRight},
        {{B_CONTROL_ROTATE_LEFT, B_CONTROL_ROTATE_RIGHT}, Msg::kLeft},
        {{B_CONTROL_MOVE_BACKWARD, B_CONTROL_ROTATE_LEFT}, Msg::kDown},
        {{B_CONTROL_STRAFE_LEFT}, Msg::kCenter},
        {{}, Msg::kCenter},
    };
    for (const Case& c : cases) {
        ReleaseKeys();
        for (int key : c.keys)
            Hold({key});
        Frame(0.01);
        EXPECT_EQ(brain->GetDesiredDirection(), uint32_t(c.dir)) << c.keys.size();
    }
}

// At the end of the mount the keys, the allowed directions and dismounts
// choose what comes next.
struct NextModeCase {
    const char* name;
    std::vector<std::pair<Msg::Command, std::pair<Msg::Direction, bool>>> commands;
    int key; // -1: none
    C::Mode next;
    const char* anim;
};

const NextModeCase kNextModeCases[] = {
    {"ForwardClimbsUp", {}, B_CONTROL_MOVE_FORWARD, C::kClimbingUp, "MaleWallClimbUp"},
    {"RotateRightClimbsRight", {}, B_CONTROL_ROTATE_RIGHT, C::kClimbingRight, "MaleWallClimbRight"},
    {"DismountingGoesFirst",
     {{Msg::kEnableDismount, {Msg::kUp, true}}},
     B_CONTROL_MOVE_FORWARD,
     C::kDismountingUp,
     "MaleWallClimbDismountUp"},
    {"DismountingRightPlaysTheUpDismount",
     {{Msg::kEnableDismount, {Msg::kRight, true}}},
     B_CONTROL_ROTATE_RIGHT,
     C::kDismountingRight,
     "MaleWallClimbDismountUp"},
    {"NoKeyNeverDismounts",
     {{Msg::kEnableDismount, {Msg::kCenter, true}}, {Msg::kEnableDismount, {Msg::kUp, true}}},
     -1,
     C::kIdle,
     "MaleWallClimbIdle"},
    {"ADisabledDirectionIdles",
     {{Msg::kEnableClimb, {Msg::kLeft, false}}},
     B_CONTROL_ROTATE_LEFT,
     C::kIdle,
     "MaleWallClimbIdle"},
    {"ADismountSwitchedOffAgainClimbs",
     {{Msg::kEnableDismount, {Msg::kDown, true}}, {Msg::kEnableDismount, {Msg::kDown, false}}},
     B_CONTROL_MOVE_BACKWARD,
     C::kClimbingDown,
     "MaleWallClimbDown"},
};

class ClimbNextModeTest : public ClimbBrainTest,
                          public ::testing::WithParamInterface<NextModeCase> {};

TEST_P(ClimbNextModeTest, TheEndOfAStageChoosesTheNextMode) {
    const NextModeCase& c = GetParam();
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    for (const auto& [cmd, arg] : c.commands)
        Command(cmd, arg.first, arg.second);
    Frame(0.1);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kMountingUp));
    EXPECT_EQ(AnimOf(brain->GetCurStage()), "MaleWallClimbMountUp");
    if (c.key >= 0)
        Hold({c.key});
    Frame(0.5);
    Frame(0.5);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kMountingUp));
    Frame(0.125);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(c.next));
    EXPECT_EQ(AnimOf(brain->GetCurStage()), c.anim);
    EXPECT_EQ(brain->GetNextMode(), uint32_t(C::kUnknown));
    EXPECT_FLOAT_EQ(brain->GetCurStage()->GetLocalTime(), 0.125f);
    // The mount's animation is gone.
    EXPECT_EQ(fArm->FindAnimInstance("MaleWallClimbMountUp"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClimbNextModeTest, ::testing::ValuesIn(kNextModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A cycle that ends and goes on in the same mode keeps its animation and
// starts again at the time it ran over, without a state update.
TEST_F(ClimbBrainTest, TheSameModeGoesOnWithTheOverage) {
    MakeClimber();
    C* brain = Push(C::kMountingLeft);
    Hold({B_CONTROL_ROTATE_LEFT});
    PlayOutMount();
    ASSERT_EQ(brain->GetCurMode(), uint32_t(C::kClimbingLeft));
    voAGAnimInstance* inst = brain->GetCurStage()->GetAnimInstance();
    ASSERT_NE(inst, nullptr);
    const int dirties = fArm->fAvatarDirties;

    Frame(0.875); // to the cycle's end, exactly
    EXPECT_FLOAT_EQ(brain->GetCurStage()->GetLocalTime(), 1.f);
    Frame(0.1);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kClimbingLeft));
    EXPECT_EQ(brain->GetCurStage()->GetAnimInstance(), inst);
    EXPECT_NEAR(brain->GetCurStage()->GetLocalTime(), 0.1f, 1e-5f);
    EXPECT_NEAR(inst->GetTimeConvert()->CurrentAnimTime(), 0.1f, 1e-5f);
    EXPECT_EQ(fArm->fAvatarDirties, dirties);

    // A change of mode is sent.
    ReleaseKeys();
    Frame(0.9);
    Frame(0.1);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kIdle));
    EXPECT_EQ(fArm->fAvatarDirties, dirties + 1);
}

// Idle looks at the keys every frame, and holds its stage at its start.
TEST_F(ClimbBrainTest, IdleLeavesAsSoonAsAKeyAllowsIt) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    PlayOutMount();
    ASSERT_EQ(brain->GetCurMode(), uint32_t(C::kIdle));
    Frame(0.3);
    Frame(0.3);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kIdle));
    EXPECT_FLOAT_EQ(brain->GetCurStage()->GetLocalTime(), 0.f);
    EXPECT_FLOAT_EQ(brain->GetControlDir(), 1.f);

    Hold({B_CONTROL_MOVE_BACKWARD});
    Frame(0.3);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kClimbingDown));
    EXPECT_EQ(AnimOf(brain->GetCurStage()), "MaleWallClimbDown");
}

// A brain made without a start mode has nothing to play.
TEST_F(ClimbBrainTest, WithoutAStartModeTheBrainEndsOnItsSecondFrame) {
    MakeClimber();
    fArm->PushBrain(new C);
    ASSERT_EQ(fArm->GetBrainCount(), 1u);
    Frame(0.1);
    EXPECT_EQ(fArm->GetBrainCount(), 1u);
    Frame(0.1);
    EXPECT_EQ(fArm->GetBrainCount(), 0u);
    EXPECT_TRUE(fArm->GetController()->IsEnabled());
}

// A mode whose animation the avatar lacks ends the brain.
TEST_F(ClimbBrainTest, AMissingAnimationEndsTheBrain) {
    MakeClimber(false);
    Clip("WallClimbMountUp");
    fArm->PushBrain(new C(C::kMountingUp));
    Frame(0.1);
    ASSERT_NE(Climb(), nullptr);
    Hold({B_CONTROL_MOVE_FORWARD}); // climbing up has no animation
    Frame(0.5);
    Frame(0.5);
    Frame(0.125);
    EXPECT_EQ(fArm->GetBrainCount(), 0u);
    EXPECT_EQ(fArm->FindAnimInstance("MaleWallClimbMountUp"), nullptr);
    EXPECT_TRUE(fArm->GetController()->IsEnabled());
}

// ---- Probes ----

// Four probes a frame from 3 feet above the avatar, one climbing cycle
// long, answered by the line-of-sight dispatcher; only custom blockers
// count.
TEST_F(ClimbBrainTest, ProbesFindWhatBlocksEachDirection) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    ASSERT_FLOAT_EQ(brain->GetVerticalProbeLength(), 5.f);
    ASSERT_FLOAT_EQ(brain->GetHorizontalProbeLength(), 2.f);
    // Probes start at (0, 0, 3): up reaches z 8, down z -2, left (+x) x 2
    // and right (-x) x -2.
    Box(crPoint3(0, 0, 7.5f), crPoint3(1, 1, 0.25f));  // overhead, in reach
    Box(crPoint3(-2.5f, 0, 3), crPoint3(0.25f, 1, 1)); // right, out of reach
    Box(crPoint3(1.75f, 0, 3), crPoint3(0.1f, 1, 1), voSimDefs::kLOSDBCameraBlockers); // left
    Frame(0.1);

    const auto& requests = voSimulationMgr::GetInstance()->GetLOSDispatch()->GetRequests();
    ASSERT_GE(requests.size(), 4u);
    const std::vector<std::pair<const char*, uint32_t>> expected = {
        {"Ladder Brain: Climb Up", 1},
        {"Ladder Brain: Climb Down", 2},
        {"Ladder Brain: Climb Left", 4},
        {"Ladder Brain: Climb Right", 8},
    };
    for (size_t i = 0; i < 4; ++i) {
        const auto& r = requests[requests.size() - 4 + i];
        EXPECT_EQ(r.fName, expected[i].first);
        EXPECT_EQ(r.fID, expected[i].second);
    }
    EXPECT_EQ(brain->GetPhysicallyBlockedDirections(), uint32_t(Msg::kUp));

    // Left comes into reach of a custom blocker; the floor under the
    // avatar blocks down.
    Box(crPoint3(1.75f, 0, 3), crPoint3(0.1f, 1, 1));
    Box(crPoint3(0, 0, -1), crPoint3(10, 10, 1));
    Frame(0.1);
    EXPECT_EQ(brain->GetOldPhysicallyBlockedDirections(), uint32_t(Msg::kUp));
    EXPECT_EQ(brain->GetPhysicallyBlockedDirections(),
              uint32_t(Msg::kUp | Msg::kDown | Msg::kLeft));
}

// A blocked direction is not climbed; a hit counts for the next frame only.
TEST_F(ClimbBrainTest, AHitBlocksItsDirectionForOneFrame) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    PlayOutMount();
    ASSERT_EQ(brain->GetCurMode(), uint32_t(C::kIdle));

    // A hit for probe 2 arrives between two frames, as the dispatcher's
    // answers do.
    auto* hit = new voLOSHitMsg;
    hit->fRequestID = Msg::kDown;
    hit->AddReceiver(fArm->GetKey());
    hit->Send();
    EXPECT_EQ(brain->GetPhysicallyBlockedDirections(), uint32_t(Msg::kDown));
    Hold({B_CONTROL_MOVE_BACKWARD});
    Frame(0.1);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kIdle));
    EXPECT_EQ(brain->GetOldPhysicallyBlockedDirections(), uint32_t(Msg::kDown));
    EXPECT_EQ(brain->GetPhysicallyBlockedDirections(), 0u);
    Frame(0.1);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kClimbingDown));
}

TEST_F(ClimbBrainTest, OnlyTheFourProbeAnswersAreTaken) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    struct Case {
        uint32_t id;
        bool taken;
    } cases[] = {{1, true}, {2, true}, {4, true}, {8, true}, {0, false}, {3, false}, {16, false}};
    for (const Case& c : cases) {
        crRef<voLOSHitMsg> hit(new voLOSHitMsg, crStealRef);
        hit->fRequestID = c.id;
        const uint32_t before = brain->GetPhysicallyBlockedDirections();
        EXPECT_EQ(brain->MsgReceive(hit.Get()), c.taken) << c.id;
        EXPECT_EQ(brain->GetPhysicallyBlockedDirections(), c.taken ? (before | c.id) : before);
    }
}

// ---- Commands ----

TEST_F(ClimbBrainTest, EnableCommandsSwitchDirectionsAndUnknownOnesAreSwallowed) {
    C brain(C::kMountingUp);
    struct Case {
        Msg::Command cmd;
        Msg::Direction dir;
        bool status;
        uint32_t allowed, dismounts;
    } cases[] = {
        {Msg::kEnableClimb, Msg::kLeft, false, 11, 0},
        {Msg::kEnableClimb, Msg::kLeft, false, 11, 0},
        {Msg::kEnableDismount, Msg::kUp, true, 11, 1},
        {Msg::kEnableClimb, Msg::kCenter, true, 27, 1},
        {Msg::kEnableDismount, Msg::kUp, false, 27, 0},
        {Msg::kNoCommand, Msg::kDown, false, 27, 0},
        {Msg::Command(16), Msg::kDown, false, 27, 0},
    };
    for (const Case& c : cases) {
        crRef<Msg> msg(new Msg(voKey(), voKey(), c.cmd, c.dir, c.status), crStealRef);
        EXPECT_TRUE(brain.MsgReceive(msg.Get()));
        EXPECT_EQ(brain.GetAllowedDirections(), c.allowed);
        EXPECT_EQ(brain.GetAllowedDismounts(), c.dismounts);
    }
    EXPECT_EQ(brain.GetCurMode(), uint32_t(C::kInactive));
}

class ClimbEventTest : public ClimbBrainTest {
protected:
    void SetUp() override {
        ClimbBrainTest::SetUp();
        auto* r = fMgr->AddLoaded<test::RecordingReceiver>("Listener", &fListenerKey);
        fListener = r;
        fMgr->GetDispatch()->RegisterForExactType(voClimbEventMsg::Index(), fListenerKey);
        fWall = MakeObject("Wall");
    }
    void TearDown() override {
        fMgr->GetDispatch()->UnRegisterForExactType(voClimbEventMsg::Index(), fListenerKey);
        fListenerKey = voKey();
        ClimbBrainTest::TearDown();
    }
    size_t Events() const { return fListener->Count(voClimbEventMsg::Index()); }

    voKey fListenerKey;
    test::RecordingReceiver* fListener = nullptr;
    voSceneObject* fWall = nullptr;
};

// Falling off tells every client; letting go tells nobody, and a brain that
// is already leaving the wall ignores both.
TEST_F(ClimbEventTest, FallingOffIsAnnouncedOnceAndNotWhileLeaving) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    PlayOutMount();

    Command(Msg::kFallOff, Msg::kCenter, true, fWall->GetKey());
    ASSERT_EQ(Events(), 1u);
    const auto& got = fListener->fReceived.back();
    EXPECT_EQ(got.fSender, fWall->GetKey());
    const uint32_t flags = voMessage::kBCastByExactType | voMessage::kNetPropagate |
                           voMessage::kNetForce | voMessage::kLocalPropagate;
    EXPECT_EQ(got.fFlags & flags, flags);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kFallingOff));
    EXPECT_EQ(brain->GetExitStage(), brain->IGetStageFromMode(C::kFallingOff));
    EXPECT_EQ(brain->GetNextMode(), uint32_t(C::kFinishing));

    Command(Msg::kFallOff, Msg::kCenter, true, fWall->GetKey());
    Command(Msg::kRelease, Msg::kCenter, true, fWall->GetKey());
    EXPECT_EQ(Events(), 1u);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kFallingOff));
}

TEST_F(ClimbEventTest, AFallOffWhileReleasingSendsNothing) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    PlayOutMount();
    Command(Msg::kRelease, Msg::kCenter);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kReleasing));
    EXPECT_EQ(brain->GetExitStage(), brain->IGetStageFromMode(C::kReleasing));
    Command(Msg::kFallOff, Msg::kCenter, true, fWall->GetKey());
    EXPECT_EQ(Events(), 0u);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kReleasing));
}

// Letting go: physics comes back at once, the climbing animation gives way
// to the release, which fades out over half a second while it plays; at
// its end the brain is popped.
TEST_F(ClimbBrainTest, LettingGoPlaysTheReleaseAndEndsTheBrain) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    PlayOutMount();
    ASSERT_EQ(brain->GetCurMode(), uint32_t(C::kIdle));

    Command(Msg::kRelease, Msg::kUp);
    EXPECT_TRUE(fArm->GetController()->IsEnabled());
    EXPECT_FALSE(fArm->GetRootAnimator()->IsEnabled());
    voAGAnimInstance* exit = fArm->FindAnimInstance("MaleWallClimbRelease");
    ASSERT_NE(exit, nullptr);
    EXPECT_FLOAT_EQ(exit->GetBlend(), 1.f);
    EXPECT_NE(fArm->FindAnimInstance("MaleWallClimbIdle"), nullptr); // until the next frame

    Frame(0.25);
    EXPECT_EQ(fArm->FindAnimInstance("MaleWallClimbIdle"), nullptr);
    EXPECT_EQ(brain->GetCurStage(), nullptr);
    EXPECT_TRUE(exit->IsFadingBlend());
    // Keys change nothing any more.
    Hold({B_CONTROL_MOVE_FORWARD});
    Frame(0.25);
    Frame(0.25);
    ASSERT_EQ(fArm->GetCurrentBrain(), brain);
    EXPECT_LT(exit->GetBlend(), 0.01f);
    Frame(0.25);
    ASSERT_EQ(fArm->GetCurrentBrain(), brain); // at its end, faded: this frame ends it
    Frame(0.25);
    EXPECT_EQ(fArm->GetBrainCount(), 0u);
    EXPECT_EQ(fArm->FindAnimInstance("MaleWallClimbRelease"), nullptr);
    EXPECT_TRUE(fArm->GetController()->IsEnabled());
}

// A brain let go before its first frame (a second start, which reads as a
// release, right behind the first) still fades its exit out and ends.
TEST_F(ClimbBrainTest, LettingGoBeforeTheFirstFrameStillEndsTheBrain) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    Command(Msg::kRelease, Msg::kUp);
    ASSERT_EQ(brain->GetCurMode(), uint32_t(C::kReleasing));
    voAGAnimInstance* exit = fArm->FindAnimInstance("MaleWallClimbRelease");
    ASSERT_NE(exit, nullptr);
    Frame(0.25);
    EXPECT_TRUE(exit->IsFadingBlend());
    EXPECT_EQ(fArm->FindAnimInstance("MaleWallClimbMountUp"), nullptr);
    for (int i = 0; i < 8 && fArm->GetBrainCount() != 0; ++i)
        Frame(0.25);
    EXPECT_EQ(fArm->GetBrainCount(), 0u);
    EXPECT_EQ(fArm->FindAnimInstance("MaleWallClimbRelease"), nullptr);
}

// Without its exit animation the avatar does not hang on the wall.
TEST_F(ClimbBrainTest, AMissingExitAnimationStillEndsTheBrain) {
    MakeClimber(false);
    Clip("WallClimbMountUp");
    Clip("WallClimbIdle");
    Push(C::kMountingUp);
    PlayOutMount();
    ASSERT_EQ(Climb()->GetCurMode(), uint32_t(C::kIdle));
    Command(Msg::kFallOff, Msg::kCenter);
    Frame(0.1);
    EXPECT_EQ(fArm->GetBrainCount(), 0u);
    EXPECT_EQ(fArm->FindAnimInstance("MaleWallClimbIdle"), nullptr);
}

// ---- Debug display ----

class LinesText : public voDebugText {
public:
    void DrawString(uint16_t, uint16_t y, const ST::string& text, uint32_t, uint8_t) override {
        fLines.push_back(std::to_string(y) + ":" + text.c_str());
    }
    std::vector<std::string> fLines;
};

TEST_F(ClimbBrainTest, DebugDisplayShowsModeAndDirectionSets) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    Command(Msg::kEnableClimb, Msg::kRight, false);
    Hold({B_CONTROL_ROTATE_LEFT});
    Box(crPoint3(0, 0, -1), crPoint3(10, 10, 1)); // the floor blocks down
    Frame(0.1);
    Frame(0.1); // the floor's hit is now the old set

    LinesText text;
    int x = 0, y = 10;
    brain->DumpToDebugDisplay(x, y, 12, text);
    ASSERT_EQ(text.fLines.size(), 5u + 15u);
    EXPECT_EQ(text.fLines[0], "10:Brain type: Climb");
    EXPECT_EQ(text.fLines[1], "22:direction: Left mode: MountingUp controlDir: 1");
    EXPECT_EQ(text.fLines[2], "34:Allowed directions: UP DOWN LEFT ");
    EXPECT_EQ(text.fLines[3], "46:Enabled dismounts: - NONE -");
    EXPECT_EQ(text.fLines[4], "58:Physically blocked: DOWN ");
    EXPECT_EQ(text.fLines[5].rfind("70:WallClimbUp", 0), 0u);
    EXPECT_EQ(text.fLines[19].rfind("238:WallClimbFallOff", 0), 0u);
    EXPECT_EQ(y, 10 + 20 * 12);
}

// ---- State records ----

// The climb-brain state as the client's state files would describe it.
const char* const kClimbSDLText = R"(
STATEDESC ClimbBrain
{
    VERSION 1
    VAR INT   curMode[1]
    VAR INT   nextMode[1]
    VAR INT   allowedDirections[1]
    VAR INT   allowedDismounts[1]
    VAR FLOAT vertProbeLength[1]
    VAR FLOAT horizProbeLength[1]
    VAR BOOL  curStageAttached[1]
    VAR INT   curStage[1]
    VAR FLOAT curStageTime[1]
    VAR FLOAT curStageStrength[1]
    VAR BOOL  exitStageAttached[1]
    VAR INT   exitStage[1]
    VAR FLOAT exitStageTime[1]
    VAR FLOAT exitStageStrength[1]
}
)";

class ClimbStateTest : public ClimbBrainTest {
protected:
    void SetUp() override {
        ClimbBrainTest::SetUp();
        // Beside the animation description the fixture parsed.
        AddFile("climb.sdl", kClimbSDLText);
        voSDLMgr::GetInstance()->DeInit();
        voSDLMgr::GetInstance()->Init();
        ASSERT_NE(Find("ClimbBrain"), nullptr);
    }
    template <class T>
    static T Get(const voStateDataRecord& rec, const char* name) {
        T value{};
        const voSimpleStateVariable* var = rec.FindVar(name);
        EXPECT_NE(var, nullptr) << name;
        if (var)
            var->Get(&value);
        return value;
    }
    template <class T>
    static void Set(voStateDataRecord& rec, const char* name, T value) {
        voSimpleStateVariable* var = rec.FindVar(name);
        ASSERT_NE(var, nullptr) << name;
        var->Set(value);
    }
    // A second avatar sharing the climber's clips.
    voArmatureMod* Other() {
        voSceneObject* so = nullptr;
        return AddArmature("Other", &so);
    }
};

TEST_F(ClimbStateTest, AClimbTravelsThroughTheRecord) {
    MakeClimber();
    C* brain = Push(C::kMountingLeft);
    Command(Msg::kEnableDismount, Msg::kDown, true);
    Hold({B_CONTROL_ROTATE_LEFT});
    PlayOutMount();
    Frame(0.25);
    ASSERT_EQ(brain->GetCurMode(), uint32_t(C::kClimbingLeft));

    voStateDataRecord rec(Find("ClimbBrain"));
    brain->SaveToSDL(&rec);
    EXPECT_EQ(Get<int>(rec, "curMode"), int(C::kClimbingLeft));
    EXPECT_EQ(Get<int>(rec, "nextMode"), int(C::kUnknown));
    EXPECT_EQ(Get<int>(rec, "allowedDirections"), 15);
    EXPECT_EQ(Get<int>(rec, "allowedDismounts"), int(Msg::kDown));
    EXPECT_FLOAT_EQ(Get<float>(rec, "vertProbeLength"), 5.f);
    EXPECT_FLOAT_EQ(Get<float>(rec, "horizProbeLength"), 2.f);
    EXPECT_TRUE(Get<bool>(rec, "curStageAttached"));
    EXPECT_EQ(Get<int>(rec, "curStage"), int(C::kClimbingLeft));
    EXPECT_FLOAT_EQ(Get<float>(rec, "curStageTime"), 0.375f);
    EXPECT_FLOAT_EQ(Get<float>(rec, "curStageStrength"), 1.f);
    EXPECT_FALSE(Get<bool>(rec, "exitStageAttached"));

    voArmatureMod* other = Other();
    C copy;
    copy.Activate(other);
    copy.LoadFromSDL(&rec);
    EXPECT_EQ(copy.GetCurMode(), uint32_t(C::kClimbingLeft));
    EXPECT_EQ(copy.GetNextMode(), uint32_t(C::kUnknown));
    EXPECT_EQ(copy.GetAllowedDismounts(), uint32_t(Msg::kDown));
    ASSERT_EQ(copy.GetCurStage(), copy.IGetStageFromMode(C::kClimbingLeft));
    EXPECT_FLOAT_EQ(copy.GetCurStage()->GetLocalTime(), 0.375f);
    voAGAnimInstance* inst = other->FindAnimInstance("MaleWallClimbLeft");
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(copy.GetCurStage()->GetAnimInstance(), inst);
    EXPECT_FLOAT_EQ(inst->GetBlend(), 1.f);
    EXPECT_FLOAT_EQ(inst->GetTimeConvert()->CurrentAnimTime(), 0.375f);
    EXPECT_EQ(copy.GetExitStage(), nullptr);

    // Leaving the wall: the exit stage travels too, the climbing stage
    // still attached until the next frame.
    Command(Msg::kRelease, Msg::kCenter);
    voStateDataRecord leaving(Find("ClimbBrain"));
    brain->SaveToSDL(&leaving);
    EXPECT_EQ(Get<int>(leaving, "curMode"), int(C::kReleasing));
    EXPECT_TRUE(Get<bool>(leaving, "exitStageAttached"));
    EXPECT_EQ(Get<int>(leaving, "exitStage"), int(C::kReleasing));
    EXPECT_FLOAT_EQ(Get<float>(leaving, "exitStageStrength"), 1.f);
    copy.LoadFromSDL(&leaving);
    EXPECT_EQ(copy.GetExitStage(), copy.IGetStageFromMode(C::kReleasing));
    EXPECT_NE(other->FindAnimInstance("MaleWallClimbRelease"), nullptr);
    copy.Deactivate();
}

// A record naming a mode without a stage restores none, and what played
// before gives way; the brain goes on from the record's mode.
TEST_F(ClimbStateTest, AModeWithoutAStageRestoresNoStage) {
    MakeClimber();
    C* brain = Push(C::kMountingUp);
    Frame(0.1);
    ASSERT_NE(fArm->FindAnimInstance("MaleWallClimbMountUp"), nullptr);
    for (int mode : {int(C::kFinishing), 99, -1}) {
        voStateDataRecord rec(Find("ClimbBrain"));
        Set(rec, "curMode", int(C::kIdle));
        Set(rec, "nextMode", int(C::kUnknown));
        Set(rec, "allowedDirections", 15);
        Set(rec, "curStageAttached", true);
        Set(rec, "curStage", mode);
        Set(rec, "exitStageAttached", true);
        Set(rec, "exitStage", mode);
        brain->LoadFromSDL(&rec);
        EXPECT_EQ(brain->GetCurStage(), nullptr) << mode;
        EXPECT_EQ(brain->GetExitStage(), nullptr) << mode;
        EXPECT_EQ(fArm->FindAnimInstance("MaleWallClimbMountUp"), nullptr);
    }
    // Idle without a stage waits for a key, which climbs on.
    Frame(0.1);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kIdle));
    Hold({B_CONTROL_MOVE_FORWARD});
    Frame(0.1);
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kClimbingUp));
    EXPECT_NE(fArm->FindAnimInstance("MaleWallClimbUp"), nullptr);
}

// ---- The human brain's hand-over ----

class ClimbHandOverTest : public ClimbBrainTest {
protected:
    void SetUp() override {
        ClimbBrainTest::SetUp();
        fApp->fOnGameMessage = [this](voMessage* msg) {
            if (auto* warp = voWarpMsg::ConvertNoRef(msg))
                fWarps.push_back(warp->GetTransform().GetTranslate());
        };
    }
    // The climber standing on its human brain (which lacks its walking
    // clips and so has no behaviours; it needs none here).
    voAvBrainHuman* Human() {
        auto* human = new voAvBrainHuman;
        fArm->PushBrain(human);
        return human;
    }

    void TearDown() override {
        fApp->fLocalPlayer = voKey(); // before the key records go
        ClimbBrainTest::TearDown();
    }

    std::vector<crVector3> fWarps;
};

TEST_F(ClimbHandOverTest, AStartPushesAClimbBrainMountingFromTheDirection) {
    struct Case {
        Msg::Direction dir;
        C::Mode first;
    } cases[] = {
        {Msg::kLeft, C::kMountingLeft}, {Msg::kRight, C::kMountingRight},
        {Msg::kDown, C::kMountingDown}, {Msg::kUp, C::kMountingUp},
        {Msg::kCenter, C::kMountingUp},
    };
    MakeClimber();
    voAvBrainHuman* human = Human();
    for (const Case& c : cases) {
        Command(Msg::kStartClimbing, c.dir);
        ASSERT_EQ(fArm->GetBrainCount(), 2u);
        C* climb = Climb();
        ASSERT_NE(climb, nullptr);
        EXPECT_EQ(climb->GetNextMode(), uint32_t(c.first));
        EXPECT_EQ(climb->GetCurMode(), uint32_t(C::kInactive));
        EXPECT_FALSE(fArm->GetController()->IsEnabled()); // activated: kinematic
        fArm->PopBrain();
        climb->UnRef();
        ASSERT_EQ(fArm->GetCurrentBrain(), human);
    }
    // Any other command is the human brain's and does nothing.
    for (Msg::Command cmd :
         {Msg::kEnableClimb, Msg::kEnableDismount, Msg::kFallOff, Msg::kNoCommand}) {
        crRef<Msg> msg(new Msg(voKey(), fArm->GetKey(), cmd, Msg::kUp, true), crStealRef);
        EXPECT_TRUE(human->MsgReceive(msg.Get()));
        EXPECT_EQ(fArm->GetBrainCount(), 1u);
    }
    EXPECT_TRUE(fWarps.empty()); // not the local avatar
}

// The local avatar is put at the climb's target on every client first.
TEST_F(ClimbHandOverTest, TheLocalAvatarIsWarpedToTheTarget) {
    MakeClimber();
    Human();
    test::TestAvatarMgr avatars;
    avatars.fLocal = fArm;
    fApp->fLocalPlayer = fSO->GetKey();
    voSceneObject* mount = MakeObject("MountPoint");
    Place(mount, 4, -2, 1);

    Command(Msg::kStartClimbing, Msg::kUp, true, mount->GetKey());
    ASSERT_EQ(fWarps.size(), 1u);
    EXPECT_EQ(fWarps[0], crVector3(4, -2, 1));
    EXPECT_EQ(fSO->GetLocalToWorld().GetTranslate(), crVector3(4, -2, 1));
    ASSERT_NE(Climb(), nullptr);

    // A target that is not loaded: no warp, the climb starts where it is.
    C* first = Climb();
    fArm->PopBrain();
    first->UnRef();
    const voKey gone = fMgr->AddKey("Gone", voSceneObject::Index());
    Command(Msg::kStartClimbing, Msg::kUp, true, gone);
    EXPECT_EQ(fWarps.size(), 1u);
    EXPECT_NE(Climb(), nullptr);
}

// ---- End to end ----

// A trigger's climb message mounts the avatar onto a wall; it climbs one
// cycle up until the ledge above blocks its probe, idles, and lets go back
// onto its human brain.
TEST_F(ClimbHandOverTest, AClimbMessageMountsTheAvatarOntoAWall) {
    MakeClimber();
    voAvBrainHuman* human = Human();
    Box(crPoint3(0, -1.5f, 10), crPoint3(5, 0.5f, 10)); // the wall in front
    Box(crPoint3(0, 0, 12.5f), crPoint3(5, 5, 0.5f));   // the ledge above, bottom at z 12
    Command(Msg::kStartClimbing, Msg::kUp);
    ASSERT_NE(Climb(), nullptr);
    C* brain = Climb();

    Hold({B_CONTROL_MOVE_FORWARD});
    PlayOutMount();
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kClimbingUp));
    EXPECT_NEAR(fSO->GetLocalToWorld().GetTranslate().fZ, 0.f, 1e-3f);
    // The cycle began 0.125 s in, where the root animator was reset: the
    // rest of it lifts the avatar 5 x 0.875 feet.
    Frame(0.875);
    EXPECT_NEAR(fSO->GetLocalToWorld().GetTranslate().fZ, 4.375f, 1e-3f);
    // From there the up probe reaches z 12.375: the ledge blocks the next
    // cycle.
    Frame(0.125);
    EXPECT_EQ(brain->GetOldPhysicallyBlockedDirections() & Msg::kUp, uint32_t(Msg::kUp));
    EXPECT_EQ(brain->GetCurMode(), uint32_t(C::kIdle));

    Command(Msg::kRelease, Msg::kUp);
    for (int i = 0; i < 10 && fArm->GetCurrentBrain() != human; ++i)
        Frame(0.25);
    EXPECT_EQ(fArm->GetCurrentBrain(), human);
    EXPECT_TRUE(fArm->GetController()->IsEnabled());
}

} // namespace
