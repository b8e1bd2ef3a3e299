// The sitting modifier with test avatars on real capsules under the human
// brain: the side chosen to sit from, the seek and the sit brain the avatar
// is sent, clicks from a logic modifier, the seat taken and freed by the
// exit notification, remote sitters, the camera commands and the forward
// control of the local player, a whole sit from click to standing up, and
// the record.
#include "AvatarTestSupport.h"
#include "PubUtilLib/voModifier/LogicTestSupport.h"
#include "PubUtilLib/voPhysX/PhysXTestSupport.h"

#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voAvatar/voSittingModifier.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace avtest;

namespace {

using SM = voSittingModifier;

const char* const kHumanClips[] = {"Idle",         "Walk",          "Run",         "WalkBack",
                                   "StepLeft",     "StepRight",     "TurnLeft",    "TurnRight",
                                   "Fall",         "StandingJump",  "WalkingJump", "RunningJump",
                                   "GroundImpact", "RunningImpact", "BallPushWalk"};

// How a copy from another client arrives: sent there already, and kept so
// when delivered here.
constexpr uint32_t kFromNetwork =
    voMessage::kNetNonLocal | voMessage::kNetSent | voMessage::kNetStartCascade;

// What an avatar was sent by a seat: the seek and the sit brain.
struct Sent {
    std::string what; // "seek" or "brain"
    voKey sender;
    // seek
    voKey seekPoint;
    std::string anim;
    float duration = -1.f;
    bool smart = false;
    int align = -1;
    uint8_t flags = 0;
    // brain
    std::vector<std::string> stages;
    crRef<voAvTaskMsg> taskMsg; // holds the task, which holds the brain
};

// An avatar that notes the seeks and brain tasks it receives before its
// brains handle them.
class SeatAvatar : public voArmatureMod {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* seek = voAvSeekMsg::ConvertNoRef(msg)) {
            Sent s;
            s.what = "seek";
            s.sender = seek->GetSender();
            s.seekPoint = seek->fSeekPoint;
            s.anim = seek->fAnimName.c_str();
            s.duration = seek->fDuration;
            s.smart = seek->fSmartSeek;
            s.align = int(seek->fAlignType);
            s.flags = seek->fFlags;
            fSent.push_back(s);
        } else if (auto* taskMsg = voAvTaskMsg::ConvertNoRef(msg)) {
            if (auto* task = voAvTaskBrain::ConvertNoRef(taskMsg->GetTask<voCreatable>())) {
                Sent s;
                s.what = "brain";
                s.sender = taskMsg->GetSender();
                if (auto* brain = voAvBrainGeneric::ConvertNoRef(task->GetBrain())) {
                    for (size_t i = 0; i < brain->GetNumStages(); ++i)
                        s.stages.push_back(brain->GetStage(i)->GetAnimName().c_str());
                }
                taskMsg->Ref();
                s.taskMsg = crRef<voAvTaskMsg>(taskMsg, crStealRef);
                fSent.push_back(s);
            }
        }
        return voArmatureMod::MsgReceive(msg);
    }
    std::vector<Sent> fSent;
};

class SittingTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
        voAvatarMgr::SetInstance(fAvatars.Get());
        for (const char* base : kHumanClips)
            Clip(std::string("Male") + base, crVector3());
        // Seated at the origin, each sit-down starts 2 feet out on its side:
        // left at -x, right at +x, front at -y (where an avatar facing -y
        // stands in front of the seat).
        Clip("MaleSitLeft", crVector3(2, 0, 0));
        Clip("MaleSitRight", crVector3(-2, 0, 0));
        Clip("MaleSitFront", crVector3(0, 2, 0));
        for (const char* base : {"SitIdle", "StandUpLeft", "StandUpRight", "StandUpFront"})
            Clip(std::string("Male") + base, crVector3());
        fSeatObj = MakeObject("Seat");
        Place(fSeatObj, 0, 0, 0);
        fSeat = fMgr->AddLoaded<SM>("SeatSitting");
        LinkModifier(fSeatObj, fSeat);
        fResponder = fMgr->AddLoaded<test::RecordingReceiver>("Responder");
        fSeat->AddNotifyKey(fResponder->GetKey());
        fCamera = fMgr->AddLoaded<test::RecordingReceiver>("Camera");
        fCamera->fOnReceive = [this](voMessage* msg) {
            if (auto* cam = voCameraMsg::ConvertNoRef(msg)) {
                for (int cmd :
                     {voCameraMsg::kResetPanning, voCameraMsg::kPythonSetFirstPersonOverrideEnable,
                      voCameraMsg::kPythonUndoFirstPerson}) {
                    if (cam->Cmd(cmd))
                        fCams.push_back(std::to_string(cmd) +
                                        (cmd == voCameraMsg::kPythonSetFirstPersonOverrideEnable
                                             ? (cam->GetActivated() ? "+" : "-")
                                             : ""));
                }
            }
        };
        fMgr->Dispatch()->RegisterForExactType(voCameraMsg::Index(), fCamera->GetKey());
    }
    void TearDown() override {
        fInput.reset();
        fMgr->UnloadAll(); // avatars and their capsules before the simulation
        fBodies.clear();
        fData.clear();
        voAvatarMgr::SetInstance(nullptr);
        fApp->fLocalPlayer = voKey(); // keys go with the resource manager
        voSimulationMgr::Shutdown();
        ArmatureFixture::TearDown();
    }

    // A one-second clip whose "Handle" matrix channel moves by handle;
    // without a motion, a clip of a channel nobody listens to.
    void Clip(const std::string& name, const crVector3& handle) {
        if (handle.MagnitudeSquared() == 0.f) {
            DoorClip(name.c_str(), "Door");
            return;
        }
        MotionClip(name, "Handle", handle, false);
    }

    // The test avatar: clips of the prefix, a capsule at (x, y, 0) and the
    // human brain on its stack.
    SeatAvatar* MakeAvatar(const std::string& name, float x, float y, const char* prefix = "Male") {
        voSceneObject* so = nullptr;
        auto* arm = AddArmature<SeatAvatar>(name, &so);
        arm->SetAnimationPrefix(prefix);
        Place(so, x, y, 0);
        auto c = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        EXPECT_NE(c, nullptr);
        c->SetGlobalLoc(so->GetLocalToWorld(), false);
        arm->SetController(std::move(c));
        arm->PushBrain(new voAvBrainHuman); // the stack takes the reference
        return arm;
    }
    voKey ObjKey(voArmatureMod* arm) { return arm->GetTarget(0)->GetKey(); }
    void MakeLocal(voArmatureMod* arm) { fApp->fLocalPlayer = ObjKey(arm); }

    // A click on the seat by the avatar, sent as a remote client's copy when
    // remote is set.
    void Click(voArmatureMod* arm, bool remote = false) {
        auto* msg = new voNotifyMsg(voKey(), fSeat->GetKey());
        msg->SetState(1.f);
        msg->AddPickEvent(ObjKey(arm), fSeatObj->GetKey(), true, crPoint3());
        msg->AddActivateEvent(true);
        if (remote)
            msg->SetAllBCastFlags(msg->GetAllBCastFlags() | kFromNetwork);
        msg->Send();
    }
    // The exit notification of the seat's own key, from this client or
    // another.
    void Exit(bool remote) {
        auto* msg = new voNotifyMsg(fSeat->GetKey(), fSeat->GetKey());
        msg->SetState(0.f);
        if (remote)
            msg->SetAllBCastFlags(msg->GetAllBCastFlags() | kFromNetwork);
        msg->Send();
    }
    static std::vector<std::string> Kinds(const SeatAvatar* arm) {
        std::vector<std::string> out;
        for (const Sent& s : arm->fSent)
            out.push_back(s.what);
        return out;
    }
    static voAvBrainGeneric* SentBrain(const Sent& s) {
        auto* task = voAvTaskBrain::ConvertNoRef(s.taskMsg->GetTask<voCreatable>());
        return task ? voAvBrainGeneric::ConvertNoRef(task->GetBrain()) : nullptr;
    }
    std::vector<std::string> TakeCams() {
        std::vector<std::string> out;
        out.swap(fCams);
        return out;
    }

    crRef<voAvatarMgr> fAvatars{new voAvatarMgr, crStealRef};
    test::NetAppScope fApp;
    std::unique_ptr<voAvatarInputInterface> fInput;
    std::vector<std::unique_ptr<voPXRigidActor>> fBodies;
    std::vector<std::unique_ptr<voPXActorData>> fData;
    voSceneObject* fSeatObj = nullptr;
    SM* fSeat = nullptr;
    test::RecordingReceiver* fResponder = nullptr;
    test::RecordingReceiver* fCamera = nullptr;
    std::vector<std::string> fCams;
};

// The side to sit from: the last allowed sit-down that starts strictly
// closer than the ones before; the stand-up follows it unless the front is
// allowed, which sends every stand-up to the front. Seats without a usable
// sit-down send nothing.
TEST_F(SittingTest, ApproachIsTheClosestAllowedSitDown) {
    const uint8_t L = SM::kApproachLeft, R = SM::kApproachRight, F = SM::kApproachFront;
    struct Case {
        const char* name;
        uint8_t flags;
        float x, y;
        const char* prefix;
        std::vector<std::string> stages; // empty: nobody sits
    } cases[] = {
        {"left only, far on the right", L, 30, 5, "Male", {"SitLeft", "SitIdle", "StandUpLeft"}},
        {"all three at equal distance",
         L | R | F,
         0,
         0,
         "Male",
         {"SitLeft", "SitIdle", "StandUpFront"}},
        {"left and right, right closer",
         L | R,
         3,
         0,
         "Male",
         {"SitRight", "SitIdle", "StandUpRight"}},
        {"right and front, front closer",
         R | F,
         0,
         -3,
         "Male",
         {"SitFront", "SitIdle", "StandUpFront"}},
        {"right and front, right closer",
         R | F,
         3,
         0,
         "Male",
         {"SitRight", "SitIdle", "StandUpFront"}},
        {"rear only", SM::kApproachRear, 0, -3, "Male", {}},
        {"no approach", SM::kDisableForward, 0, -3, "Male", {}},
        // An avatar of another prefix has only a right sit-down, and that
        // one without a handle channel.
        {"no usable sit-down", L | R | F, 3, 0, "Female", {}},
    };
    Clip("FemaleSitRight", crVector3());
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSeat->UnTrigger();
        fSeat->SetMiscFlags(c.flags);
        SeatAvatar* arm = MakeAvatar("Sitter" + std::to_string(++made), c.x, c.y, c.prefix);
        MakeLocal(arm);
        Click(arm);
        if (c.stages.empty()) {
            EXPECT_TRUE(arm->fSent.empty());
            EXPECT_FALSE(fSeat->GetTriggeredAvatarKey());
            continue;
        }
        ASSERT_EQ(Kinds(arm), (std::vector<std::string>{"seek", "brain"}));
        EXPECT_EQ(arm->fSent[0].anim, c.stages[0]);
        EXPECT_EQ(arm->fSent[1].stages, c.stages);
        EXPECT_EQ(fSeat->GetTriggeredAvatarKey(), arm->GetKey());
    }
}

// The seek and the brain in full, for the local player: a smart seek onto
// the seat by the sit-down's handle at its end, and a sit brain of three
// stages that tells the seat's receivers as it starts and, as it ends,
// frees the seat on every client with the exit notification.
TEST_F(SittingTest, LocalPlayerGetsSeekSitBrainCameraAndExitNotify) {
    fSeat->SetMiscFlags(SM::kApproachLeft | SM::kDisableForward);
    fInput = std::make_unique<voAvatarInputInterface>();
    SeatAvatar* arm = MakeAvatar("Local", -2, 0);
    MakeLocal(arm);

    // The click as the seat's logic modifier sends it.
    auto* logic = fMgr->AddLoaded<logictest::TestLogicModifier>("SeatLogic");
    logic->AddReceiver(fSeat->GetKey());
    logic->GetNotify()->AddPickEvent(ObjKey(arm), fSeatObj->GetKey(), true, crPoint3(1, 2, 3));
    fApp->SetFlagsBit(voNetClientApp::kLocalTriggers);
    logic->RequestTrigger();

    ASSERT_EQ(Kinds(arm), (std::vector<std::string>{"seek", "brain"}));
    const Sent& seek = arm->fSent[0];
    EXPECT_EQ(seek.sender, fSeat->GetKey());
    EXPECT_EQ(seek.seekPoint, fSeatObj->GetKey());
    EXPECT_EQ(seek.anim, "SitLeft");
    EXPECT_EQ(seek.duration, 0.f);
    EXPECT_TRUE(seek.smart);
    EXPECT_EQ(seek.align, int(kAlignHandleAnimEnd));
    EXPECT_EQ(seek.flags, voAvSeekMsg::kSeekFlagForce3rdPersonOnStart);
    EXPECT_EQ(arm->fSent[1].sender, fSeat->GetKey());

    voAvBrainGeneric* brain = SentBrain(arm->fSent[1]);
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->GetType(), voAvBrainGeneric::kSit);
    EXPECT_EQ(brain->GetRecipient(), fSeat->GetKey());
    EXPECT_EQ(brain->GetMode(), voAvBrainGeneric::kEntering);
    EXPECT_EQ(brain->GetExitFlags(), uint32_t(voAvBrainGeneric::kExitNormal));
    EXPECT_EQ(brain->GetFadeIn(), 6.f);
    EXPECT_EQ(brain->GetFadeOut(), 0.f);
    EXPECT_EQ(brain->GetMoveMode(), voAvBrainGeneric::kMoveRelative);
    EXPECT_FALSE(brain->GetReverseFBControlsOnRelease());
    struct StageRule {
        uint8_t notify;
        voAnimStage::AdvanceType advance;
        int32_t loops;
    } rules[] = {{0, voAnimStage::kAdvanceAuto, 0},
                 {voAnimStage::kNotifyEnter, voAnimStage::kAdvanceOnMove, -1},
                 {0, voAnimStage::kAdvanceAuto, 0}};
    ASSERT_EQ(brain->GetNumStages(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const voAnimStage* stage = brain->GetStage(i);
        EXPECT_EQ(stage->GetNotify(), rules[i].notify);
        EXPECT_EQ(stage->GetForwardType(), voAnimStage::kForwardAuto);
        EXPECT_EQ(stage->GetBackType(), voAnimStage::kBackNone);
        EXPECT_EQ(stage->GetAdvanceType(), rules[i].advance);
        EXPECT_EQ(stage->GetRegressType(), voAnimStage::kRegressNone);
        EXPECT_EQ(stage->GetNumLoops(), rules[i].loops);
    }

    // Enter: the click's events, to the seat's receivers, from the seat.
    auto* enter = voNotifyMsg::ConvertNoRef(brain->GetStartMessage());
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->fState, 1.f);
    EXPECT_EQ(enter->GetSender(), fSeat->GetKey());
    EXPECT_EQ(enter->GetReceivers(), std::vector<voKey>{fResponder->GetKey()});
    EXPECT_EQ(enter->GetAvatarKey(), ObjKey(arm));
    EXPECT_TRUE(enter->HasBCastFlag(voMessage::kNetStartCascade));
    EXPECT_TRUE(enter->HasBCastFlag(voMessage::kNetPropagate));
    // Exit: the same, also to the seat itself, forced over the network.
    auto* exit = voNotifyMsg::ConvertNoRef(brain->GetEndMessage());
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->fState, 0.f);
    EXPECT_EQ(exit->GetSender(), fSeat->GetKey());
    EXPECT_EQ(exit->GetReceivers(), (std::vector<voKey>{fResponder->GetKey(), fSeat->GetKey()}));
    EXPECT_FALSE(exit->HasBCastFlag(voMessage::kNetStartCascade));
    EXPECT_TRUE(exit->HasBCastFlag(voMessage::kNetPropagate));
    EXPECT_TRUE(exit->HasBCastFlag(voMessage::kNetForce));
    ASSERT_EQ(exit->GetEventCount(), enter->GetEventCount());
    auto* pick = dynamic_cast<proPickedEventData*>(exit->GetEventRecord(0));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->fHitPoint, crPoint3(1, 2, 3));

    // The local player's camera and forward control.
    EXPECT_EQ(TakeCams(), (std::vector<std::string>{"35", "28-", "29"}));
    EXPECT_FALSE(fInput->IControlCodeEnabled(B_CONTROL_MOVE_FORWARD));
    EXPECT_EQ(fSeat->GetTriggeredAvatarKey(), arm->GetKey());

    // The exit notification gives both back.
    Exit(false);
    EXPECT_FALSE(fSeat->GetTriggeredAvatarKey());
    EXPECT_EQ(TakeCams(), (std::vector<std::string>{"35", "28+"}));
    EXPECT_TRUE(fInput->IControlCodeEnabled(B_CONTROL_MOVE_FORWARD));
}

// While somebody sits, clicks are ignored until the seat's own exit
// notification; a state-0 notification of any other sender frees nothing.
// A sitter whose avatar went away frees the seat at the next click.
TEST_F(SittingTest, TakenSeatIgnoresClicksUntilItsExit) {
    fSeat->SetMiscFlags(SM::kApproachFront);
    SeatAvatar* first = MakeAvatar("First", 0, -2);
    SeatAvatar* second = MakeAvatar("Second", 0, -4);
    MakeLocal(first);
    Click(first);
    ASSERT_EQ(fSeat->GetTriggeredAvatarKey(), first->GetKey());

    Click(second);
    EXPECT_TRUE(second->fSent.empty());
    auto* other = new voNotifyMsg(fResponder->GetKey(), fSeat->GetKey());
    other->SetState(0.f);
    other->Send();
    EXPECT_EQ(fSeat->GetTriggeredAvatarKey(), first->GetKey());
    Click(second);
    EXPECT_TRUE(second->fSent.empty());

    Exit(true); // the copy from the sitter's client
    EXPECT_FALSE(fSeat->GetTriggeredAvatarKey());
    Click(second);
    EXPECT_EQ(Kinds(second), (std::vector<std::string>{"seek", "brain"}));
    EXPECT_EQ(fSeat->GetTriggeredAvatarKey(), second->GetKey());

    // The sitter unloads: the next click frees the seat and proceeds (the
    // first avatar's brain is done with its earlier tasks).
    first->GetCurrentBrain()->LeaveAge();
    const voKey gone = second->GetKey();
    test::Imp(gone)->UnRegister();
    ASSERT_EQ(gone->ObjectIsLoaded(), nullptr);
    Click(first);
    EXPECT_EQ(Kinds(first), (std::vector<std::string>{"seek", "brain", "seek", "brain"}));
    EXPECT_EQ(fSeat->GetTriggeredAvatarKey(), first->GetKey());
}

// Another client's player sits on this client's copy of the seat with no
// exit notification of its own: the seat stays taken until the exit from
// the sitter's client arrives, and the camera and controls of the local
// player are left alone throughout. A remote click that names the local
// player moves nobody.
TEST_F(SittingTest, RemoteSitterHoldsTheSeatUntilItsClientsExit) {
    fSeat->SetMiscFlags(SM::kApproachFront | SM::kDisableForward);
    fInput = std::make_unique<voAvatarInputInterface>();
    SeatAvatar* local = MakeAvatar("Local", 0, -4);
    SeatAvatar* remote = MakeAvatar("Remote", 0, -2);
    MakeLocal(local);

    Click(local, true);
    EXPECT_TRUE(local->fSent.empty());
    EXPECT_FALSE(fSeat->GetTriggeredAvatarKey());

    Click(remote, true);
    ASSERT_EQ(Kinds(remote), (std::vector<std::string>{"seek", "brain"}));
    voAvBrainGeneric* brain = SentBrain(remote->fSent[1]);
    ASSERT_NE(brain, nullptr);
    EXPECT_NE(brain->GetStartMessage(), nullptr);
    EXPECT_EQ(brain->GetEndMessage(), nullptr);
    EXPECT_EQ(fSeat->GetTriggeredAvatarKey(), remote->GetKey());
    EXPECT_TRUE(TakeCams().empty());
    EXPECT_TRUE(fInput->IControlCodeEnabled(B_CONTROL_MOVE_FORWARD));

    Click(local);
    EXPECT_TRUE(local->fSent.empty());
    EXPECT_EQ(fSeat->GetTriggeredAvatarKey(), remote->GetKey());

    Exit(true);
    EXPECT_FALSE(fSeat->GetTriggeredAvatarKey());
    EXPECT_TRUE(TakeCams().empty());
    Click(local);
    EXPECT_EQ(Kinds(local), (std::vector<std::string>{"seek", "brain"}));
}

// Clicks that seat nobody: no avatar, an avatar with no human brain on top,
// and one whose brain is busy with a task.
TEST_F(SittingTest, ClicksByAvatarsThatCannotSitAreConsumed) {
    fSeat->SetMiscFlags(SM::kApproachFront);
    SeatAvatar* busy = MakeAvatar("Busy", 0, -2);
    SeatAvatar* swimming = MakeAvatar("Swimming", 0, -2);
    swimming->PushBrain(new TestBrain); // the stack takes the reference
    voSceneObject* plain = MakeObject("Plain");

    auto* human = voAvBrainHuman::ConvertNoRef(busy->GetCurrentBrain());
    ASSERT_NE(human, nullptr);
    human->QueueTask(new TestTask);
    ASSERT_TRUE(human->IsRunningTask());

    for (voKey key : {voKey(), plain->GetKey(), ObjKey(busy), ObjKey(swimming)}) {
        crRef<voNotifyMsg> msg(new voNotifyMsg, crStealRef);
        msg->SetState(1.f);
        if (key)
            msg->AddPickEvent(key, fSeatObj->GetKey(), true, crPoint3());
        EXPECT_TRUE(fSeat->MsgReceive(msg.Get()));
    }
    EXPECT_TRUE(busy->fSent.empty());
    EXPECT_TRUE(swimming->fSent.empty());
    EXPECT_FALSE(fSeat->GetTriggeredAvatarKey());
}

// The whole sit on the local player: the seek brings the avatar onto the
// start point, the sit brain sits it down and keeps it seated, walking
// forward stands it up, and the brain's exit notification frees the seat.
TEST_F(SittingTest, ClickSitsAndWalkingStandsUp) {
    // The floor: a static box whose top is at z = 0.
    auto actor = phystest::MakeBody(*voSimulationMgr::GetInstance()->GetPhysX(),
                                    voPXGeometry::Box(btVector3(100, 100, 1)),
                                    phystest::At(0, 0, -1), kStaticActor, voSimDefs::kGroupStatic);
    ASSERT_NE(actor, nullptr);
    fData.push_back(std::make_unique<voPXActorData>(voKey(), static_cast<voPXPhysical*>(nullptr),
                                                    ST::string("floor")));
    actor->SetUserData(fData.back().get());
    voSimulationMgr::GetInstance()->GetPhysX()->AddToWorld(actor.get(), voKey());
    fBodies.push_back(std::move(actor));

    fSeat->SetMiscFlags(SM::kApproachFront);
    SeatAvatar* arm = MakeAvatar("Local", 0, -2); // on the front start point, facing -y
    MakeLocal(arm);
    auto step = [&] {
        const double now = fClock.Advance(0.1);
        voArmatureBrain* top = arm->GetCurrentBrain();
        if (!top->Apply(now, 0.1f))
            arm->PopAndRetireBrain();
        voSimulationMgr::GetInstance()->Advance(0.1f);
        arm->GetTarget(0)->GetVolatileCoordinateInterface()->FlushTransform();
    };
    Click(arm);
    ASSERT_EQ(fSeat->GetTriggeredAvatarKey(), arm->GetKey());

    auto sitting = [&] {
        auto* g = voAvBrainGeneric::ConvertNoRef(arm->GetCurrentBrain());
        return g && g->GetType() == voAvBrainGeneric::kSit ? g : nullptr;
    };
    for (int i = 0; i < 100 && !sitting(); ++i)
        step();
    voAvBrainGeneric* sit = sitting();
    ASSERT_NE(sit, nullptr);
    // The enter notification reached the seat's receivers.
    EXPECT_GT(fResponder->Count(voNotifyMsg::Index()), 0u);
    for (int i = 0; i < 100 && sit->GetCurStageNum() < 1; ++i)
        step();
    ASSERT_EQ(sit->GetCurStageNum(), 1);
    for (int i = 0; i < 20; ++i)
        step();
    EXPECT_EQ(sitting(), sit) << "seated for as long as nobody moves";
    EXPECT_EQ(fSeat->GetTriggeredAvatarKey(), arm->GetKey());

    arm->SetInputFlag(B_CONTROL_MOVE_FORWARD, true);
    for (int i = 0; i < 100 && sitting(); ++i) {
        step();
        arm->SetInputFlag(B_CONTROL_MOVE_FORWARD, false);
    }
    EXPECT_EQ(sitting(), nullptr);
    EXPECT_FALSE(fSeat->GetTriggeredAvatarKey());
}

// The sit brain entering its idle stage on the local player asks for the
// avatar's physical state to go out at once; other stage notifications and
// other avatars' do not.
TEST_F(SittingTest, SeatedLocalPlayerSendsItsPlaceAtOnce) {
    voSynchedObject::SynchDisabledScope synching(false);
    fApp->fOwned = voSynchedObject::kYes;
    SeatAvatar* local = MakeAvatar("Local", 0, -2);
    SeatAvatar* other = MakeAvatar("Other", 0, -4);
    MakeLocal(local);
    struct Case {
        const char* name;
        SeatAvatar* who;
        int32_t stage, event;
        bool sends;
    } cases[] = {
        {"local enters the idle stage", local, 1, proEventData::kEnterStage, true},
        {"local enters the sit-down", local, 0, proEventData::kEnterStage, false},
        {"local loops in the idle stage", local, 1, proEventData::kBeginingOfLoop, false},
        {"another avatar enters the idle stage", other, 1, proEventData::kEnterStage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<voSynchedObject::StateDefn> none;
        voSynchedObject::ClearDirtyState(none);
        // As the stage sends it: from the avatar, state 0.
        crRef<voNotifyMsg> msg(new voNotifyMsg(ObjKey(c.who), fSeat->GetKey()), crStealRef);
        msg->AddMultiStageEvent(c.stage, c.event, ObjKey(c.who));
        fSeat->MsgReceive(msg.Get());
        bool sent = false;
        for (size_t i = 0; i < voSynchedObject::GetNumDirtyStates(); ++i) {
            const voSynchedObject::StateDefn& d = voSynchedObject::GetDirtyState(i);
            sent = sent || (d.fObjKey == ObjKey(local) && d.fSDLName == "AvatarPhysical" &&
                            (d.fSendFlags & voSynchedObject::kUseRelevanceRegions));
        }
        EXPECT_EQ(sent, c.sends);
    }
    std::vector<voSynchedObject::StateDefn> none;
    voSynchedObject::ClearDirtyState(none);
}

// The record: flags byte and the notify keys behind a u32 count, which a
// record too short for it refuses before anything is read.
TEST_F(SittingTest, Records) {
    const voKey a = fResponder->GetKey();
    const voKey b = fCamera->GetKey();
    auto head = [&] { return scenetest::Rec(fMgr).Synched(voKey()).U32(0).Get(); };
    struct Case {
        const char* name;
        uint8_t flags;
        std::vector<voKey> keys;
    } cases[] = {{"none", 0, {}},
                 {"one", SM::kApproachFront, {a}},
                 {"two and a null", SM::kApproachLeft | SM::kDisableForward, {a, voKey(), b}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crRef<SM> mod(new SM, crStealRef);
        mod->SetMiscFlags(c.flags);
        for (const voKey& k : c.keys)
            mod->AddNotifyKey(k);
        crRAMStream out;
        mod->Write(&out, fMgr);
        scenetest::Rec expected(fMgr);
        expected.Raw(head()).U8(c.flags).U32(uint32_t(c.keys.size()));
        for (const voKey& k : c.keys)
            expected.Key(k);
        const std::vector<uint8_t> bytes = test::StreamBytes(out);
        EXPECT_EQ(bytes, expected.Get());

        crRef<SM> back(new SM, crStealRef);
        crRAMStream in;
        test::Fill(in, bytes);
        back->Read(&in, fMgr);
        EXPECT_EQ(back->GetMiscFlags(), c.flags);
        EXPECT_EQ(back->GetNotifyKeys(), c.keys);
        EXPECT_FALSE(back->GetTriggeredAvatarKey());
    }
    for (uint32_t count : {2u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        crRef<SM> back(new SM, crStealRef);
        crRAMStream in;
        test::Fill(in, test::ExpectedBytes().Raw(head()).U8(3).U32(count).U8(0).Get());
        back->Read(&in, fMgr);
        EXPECT_TRUE(back->GetNotifyKeys().empty());
        EXPECT_EQ(back->GetMiscFlags(), 0);
    }
    // The constructor's three approaches.
    EXPECT_EQ(SM(true, false, true).GetMiscFlags(), SM::kApproachFront | SM::kApproachRight);
}

} // namespace
