// The ladder modifier with the test avatar on a real capsule under the human
// brain: the region's collision messages from the simulation, the facing
// and walking test every frame while inside, the mount request and the
// ladder brain it builds, requests from other clients, enabling, and the
// record.
#include "AvatarTestSupport.h"
#include "PubUtilLib/voPhysX/PhysXTestSupport.h"

#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvLadderMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voMessage/voAvatarMsg.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace avtest;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// How a copy from another client arrives: sent there already, and kept so
// when delivered here.
constexpr uint32_t kFromNetwork =
    voMessage::kNetNonLocal | voMessage::kNetSent | voMessage::kNetStartCascade;

const char* const kHumanClips[] = {"Idle",         "Walk",          "Run",         "WalkBack",
                                   "StepLeft",     "StepRight",     "TurnLeft",    "TurnRight",
                                   "Fall",         "StandingJump",  "WalkingJump", "RunningJump",
                                   "GroundImpact", "RunningImpact", "BallPushWalk"};

// A heading about +Z (positive turns left); at 0 the avatar faces -Y.
crQuat Heading(float radians) {
    return crQuat(0.f, 0.f, std::sin(radians / 2.f), std::cos(radians / 2.f));
}

// A mount as the avatar was sent it: the seek, then the brain.
struct Mount {
    voKey seekPoint;
    float duration = -1.f;
    bool smart = true;
    int align = -1;
    uint8_t flags = 0;
    std::string anim;
    bool seekSender = true;
    bool pushSender = true;
    crRef<voArmatureBrain> brain; // taken from the push message
};

// An avatar that takes the ladder's seeks and brains for the test instead
// of its brains, so that a mount is seen on the frame it is sent.
class LadderAvatar : public voArmatureMod {
public:
    bool MsgReceive(voMessage* msg) override {
        if (fPassOn)
            return voArmatureMod::MsgReceive(msg);
        if (auto* push = voAvPushBrainMsg::ConvertNoRef(msg)) {
            if (fMounts.empty() || fMounts.back().brain)
                fMounts.emplace_back();
            fMounts.back().pushSender = bool(push->GetSender());
            fMounts.back().brain = crRef<voArmatureBrain>(push->GetBrain());
            return true;
        }
        if (auto* seek = voAvSeekMsg::ConvertNoRef(msg)) {
            Mount m;
            m.seekPoint = seek->fSeekPoint;
            m.duration = seek->fDuration;
            m.smart = seek->fSmartSeek;
            m.align = int(seek->fAlignType);
            m.flags = seek->fFlags;
            m.anim = seek->fAnimName.c_str();
            m.seekSender = bool(seek->GetSender());
            fMounts.push_back(m);
            return true;
        }
        return voArmatureMod::MsgReceive(msg);
    }
    std::vector<Mount> fMounts;
    bool fPassOn = false; // the brains get everything
};

class LadderTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
        voAvatarMgr::SetInstance(fAvatars.Get());
        for (const char* base : kHumanClips)
            DoorClip((std::string("Male") + base).c_str(), "Door");
        // The floor: top at z = 0.
        Body(crPoint3(0, 0, -1), crPoint3(100, 100, 1), voSimDefs::kGroupStatic, voKey());
        // The ladder's region: a detector around the origin.
        fRegionObj = MakeObject("LadderFoot");
        Place(fRegionObj, 0, 0, 0);
        voPXRigidActor* region = Body(crPoint3(0, 0, 3), crPoint3(3, 3, 3),
                                      voSimDefs::kGroupDetector, fRegionObj->GetKey());
        region->SetFilterData(
            phystest::Filter(voSimDefs::kGroupDetector, 1u << voSimDefs::kGroupAvatar));
        region->SetTrigger(true);
        fLadder = fMgr->AddLoaded<voAvLadderMod>("LadderFootMod");
        fLadder->SetLadderView(crVector3(0, -1, 0));
        LinkModifier(fRegionObj, fLadder);
    }
    void TearDown() override {
        fMgr->UnloadAll(); // the avatars and their capsules before the simulation
        fBodies.clear();
        fData.clear();
        voAvatarMgr::SetInstance(nullptr);
        fApp->fLocalPlayer = voKey(); // keys go with the resource manager
        voSimulationMgr::Shutdown();
        ArmatureFixture::TearDown();
    }

    voPXRigidActor* Body(const crPoint3& center, const crPoint3& half, uint32_t group,
                         const voKey& key) {
        voPXSimulation& sim = *voSimulationMgr::GetInstance()->GetPhysX();
        auto actor =
            phystest::MakeBody(sim, voPXGeometry::Box(btVector3(half.fX, half.fY, half.fZ)),
                               phystest::At(center.fX, center.fY, center.fZ), kStaticActor, group);
        EXPECT_NE(actor, nullptr);
        fData.push_back(std::make_unique<voPXActorData>(key, static_cast<voPXPhysical*>(nullptr),
                                                        ST::string("body")));
        actor->SetUserData(fData.back().get());
        sim.AddToWorld(actor.get(), voKey());
        fBodies.push_back(std::move(actor));
        return fBodies.back().get();
    }

    // The local player's avatar: the human clips, a capsule standing at
    // (x, 0, 0) with the heading, the human brain, finalised and settled.
    void MakeAvatar(float x, float heading) {
        voSceneObject* so = nullptr;
        fArm = AddArmature<LadderAvatar>("Climber" + std::to_string(++fMade), &so);
        fSO = so;
        Place(so, x, 0, 0);
        AddChannelMod(so, "Handle");
        auto c = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        ASSERT_NE(c, nullptr);
        c->SetGlobalLoc(so->GetLocalToWorld(), false);
        fArm->SetController(std::move(c));
        fArm->ClearWaitFlags(uint16_t(~voArmatureModBase::kNeedApplicator));
        fArm->PushBrain(new voAvBrainHuman); // the stack takes the reference
        fApp->fLocalPlayer = so->GetKey();
        Pose(x, heading);
        for (int i = 0; i < 5; ++i)
            Step();
        ASSERT_TRUE(fArm->IsFinal());
    }
    // The avatar placed at (x, 0) on the floor, facing heading.
    void Pose(float x, float heading) {
        crPoint3 pos(x, 0, 0);
        const crQuat q = Heading(heading);
        fArm->SetPositionAndRotationSim(&pos, &q);
        fArm->GetController()->SetGlobalLoc(fSO->GetLocalToWorld(), true);
        fSO->GetVolatileCoordinateInterface()->FlushTransform();
    }
    void Walk(bool on) { fArm->SetInputFlag(B_CONTROL_MOVE_FORWARD, on); }
    // One client frame: the evaluation (brains, the ladder), one simulation
    // step with its collision messages, and the transform pass.
    void Step() {
        Frame(1.f / 30.f);
        voSimulationMgr::GetInstance()->Advance(1.f / 30.f);
        fSO->GetVolatileCoordinateInterface()->FlushTransform();
    }
    // Frames until a mount is sent, at most n; the frames it took, or -1.
    int StepsToMount(int n) {
        const size_t before = fArm->fMounts.size();
        for (int i = 1; i <= n; ++i) {
            Step();
            if (fArm->fMounts.size() > before)
                return i;
        }
        return -1;
    }
    bool Registered() const {
        const std::vector<voKey> keys = fMgr->GetDispatch()->GetRegistered(voEvalMsg::Index());
        return std::find(keys.begin(), keys.end(), fLadder->GetKey()) != keys.end();
    }
    // The ladder brain's start notification, as the brain sends it.
    void BrainStarted() {
        auto* msg = new voNotifyMsg(fLadder->GetKey(), fLadder->GetKey());
        msg->fID = 1;
        msg->Send();
    }
    // A mount request for the avatar, from this client or another.
    void Request(const voKey& avatar, bool remote) {
        auto* msg = new voNotifyMsg(avatar, fLadder->GetKey());
        if (remote)
            msg->SetAllBCastFlags(msg->GetAllBCastFlags() | kFromNetwork);
        msg->Send();
    }

    crRef<voAvatarMgr> fAvatars{new voAvatarMgr, crStealRef};
    test::NetAppScope fApp;
    std::vector<std::unique_ptr<voPXRigidActor>> fBodies;
    std::vector<std::unique_ptr<voPXActorData>> fData;
    voSceneObject* fRegionObj = nullptr;
    voAvLadderMod* fLadder = nullptr;
    LadderAvatar* fArm = nullptr;
    voSceneObject* fSO = nullptr;
    int fMade = 0;
};

// Walking forward into the region mounts within 45 degrees of the ladder
// view and not beyond; turning within 45 degrees while still walking in the
// region mounts then. A view of (0, 0, 0) never mounts.
TEST_F(LadderTest, WalkingInFacingTheLadderMounts) {
    struct Case {
        const char* name;
        crVector3 view;
        float degrees;
        bool mounts;
    } cases[] = {
        {"straight on", {0, -1, 0}, 0.f, true},        {"44 degrees left", {0, -1, 0}, 44.f, true},
        {"44 degrees right", {0, -1, 0}, -44.f, true}, {"46 degrees", {0, -1, 0}, 46.f, false},
        {"facing away", {0, -1, 0}, 180.f, false},     {"a view of nothing", {0, 0, 0}, 0.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fLadder->SetLadderView(c.view);
        MakeAvatar(20.f, c.degrees * kPi / 180.f);
        Walk(true);
        for (int i = 0; i < 5; ++i)
            Step(); // walking in place: the test clips do not move the avatar
        Pose(0.f, c.degrees * kPi / 180.f);
        const int steps = StepsToMount(10);
        if (c.mounts) {
            EXPECT_GT(steps, 0);
        } else {
            EXPECT_EQ(steps, -1);
            EXPECT_TRUE(Registered()) << "tested again every frame";
            if (c.view.MagnitudeSquared() > 0.f) {
                // Turned within 45 degrees, still walking in the region.
                Pose(0.f, 30.f * kPi / 180.f);
                EXPECT_EQ(StepsToMount(2), 1);
            }
        }
        // Out of the region and ready for the next avatar.
        Walk(false);
        Pose(-30.f - 10.f * float(fMade), 0.f);
        Step();
        Step();
        EXPECT_FALSE(Registered());
        EXPECT_FALSE(fLadder->IsAvatarInBox());
        BrainStarted();
    }
}

// Standing still facing the ladder in the region does not mount; starting
// to walk forward mounts on the frame after the walk begins, and only once:
// the request waits for the ladder brain to start.
TEST_F(LadderTest, StandingStillWaitsForTheFirstStep) {
    MakeAvatar(0.f, 0.f);
    // The request goes to the other clients too, from the avatar.
    std::vector<voKey> propagated;
    fApp->fOnGameMessage = [&](voMessage* msg) {
        if (auto* notify = voNotifyMsg::ConvertNoRef(msg); notify && notify->fID == 0)
            propagated.push_back(msg->GetSender());
    };
    EXPECT_EQ(StepsToMount(20), -1);
    EXPECT_TRUE(fLadder->IsAvatarInBox());
    EXPECT_TRUE(Registered());
    EXPECT_TRUE(propagated.empty());
    // The first frame with the key held starts the walk; the next mounts.
    Walk(true);
    EXPECT_EQ(StepsToMount(3), 2);
    EXPECT_TRUE(fLadder->IsAvatarMounting());
    EXPECT_EQ(propagated, std::vector<voKey>{fSO->GetKey()});

    EXPECT_EQ(StepsToMount(10), -1) << "one walk into the ladder, one mount";
    BrainStarted();
    EXPECT_FALSE(fLadder->IsAvatarMounting());
    EXPECT_EQ(StepsToMount(2), 1);
    fApp->fOnGameMessage = nullptr;
}

// The whole mount on the real brains: the human brain seeks the avatar to
// the ladder and pushes the ladder brain, whose start notification ends the
// request; while on the ladder no new request is made.
TEST_F(LadderTest, TheHumanBrainClimbsOnAndTheBrainStartEndsTheRequest) {
    for (const char* base : {"LadderUpOn", "LadderUp", "LadderUpOff"})
        DoorClip((std::string("Male") + base).c_str(), "Door");
    fLadder->SetLoops(2);
    MakeAvatar(20.f, 0.f);
    fArm->fPassOn = true;
    Walk(true);
    Step();
    Pose(2.f, 0.f);
    auto onLadder = [&] {
        auto* g = voAvBrainGeneric::ConvertNoRef(fArm->GetCurrentBrain());
        return g && g->GetType() == voAvBrainGeneric::kLadder ? g : nullptr;
    };
    for (int i = 0; i < 120 && !onLadder(); ++i)
        Step();
    voAvBrainGeneric* ladder = onLadder();
    ASSERT_NE(ladder, nullptr);
    EXPECT_EQ(ladder->GetNumStages(), 3u);
    EXPECT_FALSE(fLadder->IsAvatarMounting());
    for (int i = 0; i < 10; ++i) {
        Step();
        EXPECT_FALSE(fLadder->IsAvatarMounting()) << i;
    }
    Walk(false);
}

// Disabling stops new mounts, enabling allows them again; leaving the region
// ends the evaluations.
TEST_F(LadderTest, EnableMessagesAndLeavingTheRegion) {
    MakeAvatar(20.f, 0.f);
    Walk(true);
    auto enable = [&](int cmd) {
        auto* msg = new voEnableMsg;
        msg->SetCmd(cmd);
        msg->AddReceiver(fLadder->GetKey());
        msg->Send();
    };
    enable(voEnableMsg::kDisable);
    EXPECT_FALSE(fLadder->GetEnabled());
    Pose(0.f, 0.f);
    EXPECT_EQ(StepsToMount(10), -1);
    enable(voEnableMsg::kEnable);
    EXPECT_TRUE(fLadder->GetEnabled());
    EXPECT_EQ(StepsToMount(2), 1);

    BrainStarted();
    Pose(40.f, 0.f);
    Step();
    Step();
    EXPECT_FALSE(fLadder->IsAvatarInBox());
    EXPECT_FALSE(Registered());
    EXPECT_EQ(StepsToMount(10), -1);
}

// The brain of a mount request: two or three stages by the loop count, the
// direction's animations, and the seek to the modifier's target.
TEST_F(LadderTest, MountBuildsTheLadderBrain) {
    struct Case {
        const char* name;
        bool up;
        int32_t loops;
        std::vector<std::string> anims;
        std::vector<int32_t> stageLoops;
    } cases[] = {
        {"up, no climb", true, 0, {"LadderUpOn", "LadderUpOff"}, {0, 0}},
        {"up, three cycles", true, 3, {"LadderUpOn", "LadderUp", "LadderUpOff"}, {0, 2, 0}},
        {"down, one cycle", false, 1, {"LadderDownOn", "LadderDown", "LadderDownOff"}, {0, 0, 0}},
    };
    MakeAvatar(40.f, 0.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fArm->fMounts.clear();
        fLadder->SetGoingUp(c.up);
        fLadder->SetLoops(c.loops);
        Request(fSO->GetKey(), false);
        ASSERT_EQ(fArm->fMounts.size(), 1u);
        const Mount& m = fArm->fMounts[0];
        EXPECT_EQ(m.seekPoint, fRegionObj->GetKey());
        EXPECT_EQ(m.duration, 1.f);
        EXPECT_FALSE(m.smart);
        EXPECT_EQ(m.align, int(kAlignHandle));
        EXPECT_EQ(m.flags, voAvSeekMsg::kSeekFlagForce3rdPersonOnStart);
        EXPECT_EQ(m.anim, "");
        EXPECT_FALSE(m.seekSender);
        EXPECT_FALSE(m.pushSender);
        auto* brain = voAvBrainGeneric::ConvertNoRef(m.brain.Get());
        ASSERT_NE(brain, nullptr);
        EXPECT_EQ(brain->GetType(), voAvBrainGeneric::kLadder);
        EXPECT_EQ(brain->GetReverseFBControlsOnRelease(), !c.up);
        EXPECT_EQ(brain->GetFadeIn(), 6.f);
        EXPECT_EQ(brain->GetMoveMode(), voAvBrainGeneric::kMoveRelative);
        EXPECT_FALSE(brain->GetRecipient());
        EXPECT_EQ(brain->GetEndMessage(), nullptr);
        auto* start = voNotifyMsg::ConvertNoRef(brain->GetStartMessage());
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->fID, 1);
        EXPECT_EQ(start->GetSender(), fLadder->GetKey());
        ASSERT_EQ(brain->GetNumStages(), c.anims.size());
        for (size_t i = 0; i < c.anims.size(); ++i) {
            const voAnimStage* stage = brain->GetStage(i);
            const bool climb = c.anims.size() == 3 && i == 1;
            EXPECT_EQ(stage->GetAnimName(), c.anims[i].c_str());
            EXPECT_EQ(stage->GetNumLoops(), c.stageLoops[i]);
            EXPECT_EQ(stage->GetForwardType(),
                      climb ? voAnimStage::kForwardKey : voAnimStage::kForwardAuto);
            EXPECT_EQ(stage->GetBackType(), climb ? voAnimStage::kBackKey : voAnimStage::kBackAuto);
            EXPECT_EQ(stage->GetAdvanceType(), voAnimStage::kAdvanceAuto);
            EXPECT_EQ(stage->GetRegressType(), voAnimStage::kRegressAuto);
            EXPECT_EQ(stage->GetReverseOnIdle(), !c.up);
        }
    }
}

// Requests that mount nobody: a disabled ladder, an avatar already on a
// ladder brain, a key that is no avatar, and another client's request for
// this client's player. Another client's request for its own player mounts
// that avatar here.
TEST_F(LadderTest, RequestsThatMountNobody) {
    MakeAvatar(40.f, 0.f);
    voSceneObject* otherObj = nullptr;
    auto* other = AddArmature<LadderAvatar>("Remote", &otherObj);

    Request(fSO->GetKey(), true);
    EXPECT_TRUE(fArm->fMounts.empty());
    Request(otherObj->GetKey(), true);
    EXPECT_EQ(other->fMounts.size(), 1u);

    Request(MakeObject("Plain")->GetKey(), false);
    Request(voKey(), false);
    fLadder->SetEnabled(false);
    Request(fSO->GetKey(), false);
    EXPECT_TRUE(fArm->fMounts.empty());
    fLadder->SetEnabled(true);

    // On a ladder already (a ladder brain of any modifier).
    auto* onLadder = new voAvBrainGeneric(voAnimStageVec{}, nullptr, nullptr, voKey(), 0, 0.f, 0.f,
                                          voAvBrainGeneric::kMoveStandstill);
    onLadder->SetType(voAvBrainGeneric::kLadder);
    fArm->PushBrain(onLadder); // the stack takes the reference
    Request(fSO->GetKey(), false);
    EXPECT_TRUE(fArm->fMounts.empty());
    fArm->PopAndRetireBrain();
    Request(fSO->GetKey(), false);
    EXPECT_EQ(fArm->fMounts.size(), 1u);
}

// The record: type, loops, two flag bytes (any non-zero reads as true,
// written as 1) and the view; a record cut short is refused.
TEST_F(LadderTest, Records) {
    auto head = [&] { return scenetest::Rec(fMgr).Synched(voKey()).U32(0).Get(); };
    auto write = [&](voAvLadderMod* mod) {
        crRAMStream out;
        mod->Write(&out, fMgr);
        return test::StreamBytes(out);
    };
    auto read = [&](voAvLadderMod* mod, const std::vector<uint8_t>& bytes) {
        crRAMStream in;
        test::Fill(in, bytes);
        mod->Read(&in, fMgr);
    };
    crRef<voAvLadderMod> defaults(new voAvLadderMod, crStealRef);
    EXPECT_EQ(
        write(defaults.Get()),
        test::ExpectedBytes().Raw(head()).U32(0).U32(0).U8(1).U8(1).F32(0).F32(0).F32(0).Get());

    struct Case {
        uint32_t type, loops;
        uint8_t up, enabled;
        float x, y, z;
    } cases[] = {{2, 3, 0, 7, 0.f, -1.f, 0.f},
                 {1, 0xFFFFFFFFu, 0x80, 0, 1.5f, 2.5f, -3.f},
                 {0, 0x80000000u, 1, 1, 0.f, 0.f, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        crRef<voAvLadderMod> mod(new voAvLadderMod, crStealRef);
        auto bytes = [&](uint8_t up, uint8_t enabled) {
            return test::ExpectedBytes()
                .Raw(head())
                .U32(c.type)
                .U32(c.loops)
                .U8(up)
                .U8(enabled)
                .F32(c.x)
                .F32(c.y)
                .F32(c.z)
                .Get();
        };
        read(mod.Get(), bytes(c.up, c.enabled));
        EXPECT_EQ(mod->GetType(), int32_t(c.type));
        EXPECT_EQ(mod->GetLoops(), int32_t(c.loops));
        EXPECT_EQ(mod->GetGoingUp(), c.up != 0);
        EXPECT_EQ(mod->GetEnabled(), c.enabled != 0);
        EXPECT_EQ(mod->GetLadderView(), crVector3(c.x, c.y, c.z));
        EXPECT_EQ(write(mod.Get()), bytes(c.up ? 1 : 0, c.enabled ? 1 : 0));
    }
    // Cut anywhere after the modifier part: refused, nothing changes.
    const std::vector<uint8_t> full =
        test::ExpectedBytes().Raw(head()).U32(2).U32(4).U8(0).U8(0).F32(1).F32(2).F32(3).Get();
    for (size_t cut = head().size(); cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        crRef<voAvLadderMod> mod(new voAvLadderMod, crStealRef);
        read(mod.Get(), std::vector<uint8_t>(full.begin(), full.begin() + cut));
        EXPECT_EQ(write(mod.Get()), write(defaults.Get()));
    }
    // The lowest loop count still builds a climb stage without overflow.
    MakeAvatar(40.f, 0.f);
    fLadder->SetLoops(int32_t(0x80000000u));
    Request(fSO->GetKey(), false);
    ASSERT_EQ(fArm->fMounts.size(), 1u);
    auto* brain = voAvBrainGeneric::ConvertNoRef(fArm->fMounts[0].brain.Get());
    ASSERT_NE(brain, nullptr);
    ASSERT_EQ(brain->GetNumStages(), 3u);
    EXPECT_EQ(brain->GetStage(1)->GetNumLoops(), 0x7FFFFFFF);
}

} // namespace
