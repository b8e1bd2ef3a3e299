// The animation and brain tasks: their records, attaching and fading an
// animation on a real avatar, pushing and popping brains, and the human
// brain's push-to-talk driving the talk animation through a task message.
#include "voAvatar/voAvTasks.h"
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "vnInputCore/voControlEventCodes.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voOneShotMsg.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using avtest::Log;
using avtest::TestBrain;
using avtest::TestTask;

class AvTasksTest : public avtest::ArmatureFixture {
protected:
    // Writes obj as a creatable and reads it back through the factory.
    voCreatable* RoundTrip(voCreatable* obj) {
        crRAMStream s;
        fMgr->WriteCreatable(&s, obj);
        s.Rewind();
        return fMgr->ReadCreatable(&s);
    }

    Log fLog;
};

TEST_F(AvTasksTest, AnimTaskRecordRoundTripsAndRefusesCutRecords) {
    voAvAnimTask task("MaleTalk", 0.25f, 1.f, 2.f, 0.5f, true, false, true);
    const std::vector<uint8_t> expected = scenetest::Rec(fMgr)
                                              .Safe("MaleTalk")
                                              .F32(0.25f)
                                              .F32(1.f)
                                              .F32(2.f)
                                              .F32(0.5f)
                                              .U8(1)
                                              .U8(0)
                                              .U8(1)
                                              .Get();
    EXPECT_EQ(test::Hex(Record(&task)), test::Hex(expected));

    crRef<voCreatable> back(RoundTrip(&task), crStealRef);
    auto* read = voAvAnimTask::ConvertNoRef(back.Get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetAnimName(), "MaleTalk");
    EXPECT_EQ(read->GetInitialBlend(), 0.25f);
    EXPECT_EQ(read->GetTargetBlend(), 1.f);
    EXPECT_EQ(read->GetFadeSpeed(), 2.f);
    EXPECT_EQ(read->GetSetTime(), 0.5f);
    EXPECT_TRUE(read->GetStart());
    EXPECT_FALSE(read->GetLoop());
    EXPECT_TRUE(read->GetAttach());

    // Every shorter record is refused with one line and sets nothing.
    for (size_t len = 0; len < expected.size(); ++len) {
        SCOPED_TRACE(len);
        const size_t refusals = test::RefusalLines().size();
        crRAMStream s;
        test::Fill(s, std::vector<uint8_t>(expected.begin(), expected.begin() + len));
        voAvAnimTask cut;
        cut.Read(&s, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        EXPECT_TRUE(cut.GetAnimName().empty());
        EXPECT_FALSE(cut.GetAttach());
    }
}

TEST_F(AvTasksTest, BrainTaskRecordCarriesItsBrainOrTheMissingIndex) {
    voAvTaskBrain pop;
    EXPECT_EQ(test::Hex(Record(&pop)), test::Hex(scenetest::Rec(fMgr).U16(0x8000).Get()));
    crRef<voCreatable> popBack(RoundTrip(&pop), crStealRef);
    ASSERT_NE(voAvTaskBrain::ConvertNoRef(popBack.Get()), nullptr);
    EXPECT_EQ(voAvTaskBrain::ConvertNoRef(popBack.Get())->GetBrain(), nullptr);

    voAvTaskBrain push(new TestBrain());
    EXPECT_EQ(
        test::Hex(Record(&push)),
        test::Hex(
            scenetest::Rec(fMgr).U16(avtest::TestBrainIDX).Raw(std::vector<uint8_t>(21, 0)).Get()));
    crRef<voCreatable> pushBack(RoundTrip(&push), crStealRef);
    auto* read = voAvTaskBrain::ConvertNoRef(pushBack.Get());
    ASSERT_NE(read, nullptr);
    EXPECT_NE(TestBrain::ConvertNoRef(read->GetBrain()), nullptr);

    // A creatable that is no brain is dropped, not handed on as one.
    crRAMStream s;
    fMgr->WriteCreatable(&s, &pop); // a task where a brain belongs
    s.Rewind();
    voAvTaskBrain wrong;
    wrong.Read(&s, fMgr);
    EXPECT_EQ(wrong.GetBrain(), nullptr);
}

// A brain task pushes its brain and gives it up; one without pops the top
// brain; one deleted before it started deletes the brain it holds.
TEST_F(AvTasksTest, BrainTaskPushesPopsAndOwnsItsBrainUntilStarted) {
    auto* arm = AddArmature("Avatar");
    arm->PushBrain(new TestBrain("base", &fLog));

    auto* pushed = new TestBrain("pushed", &fLog);
    auto* push = new voAvTaskBrain(pushed);
    EXPECT_TRUE(push->Start(arm, arm->GetCurrentBrain(), 0.0, 0.f));
    EXPECT_EQ(push->GetBrain(), nullptr);
    EXPECT_EQ(arm->GetCurrentBrain(), pushed);
    EXPECT_FALSE(push->Process(arm, pushed, 0.0, 0.f));
    push->UnRef();
    EXPECT_EQ(arm->GetBrainCount(), 2u);

    fLog.clear();
    voAvTaskBrain pop;
    EXPECT_TRUE(pop.Start(arm, pushed, 0.0, 0.f));
    EXPECT_EQ(arm->GetBrainCount(), 1u);
    // The popped brain may be the one running the task: it is let go on the
    // armature's next pass (or when the armature goes), not at once, and
    // not never (the leak check at the end of the test sees to that).
    EXPECT_EQ(std::count(fLog.begin(), fLog.end(), "pushed:deleted"), 0);

    fLog.clear();
    {
        crRef<TestBrain> queueOwner(new TestBrain("queue", nullptr), crStealRef);
        queueOwner->QueueTask(new TestTask("first", nullptr));
        queueOwner->QueueTask(new voAvTaskBrain(new TestBrain("held", &fLog)));
    }
    EXPECT_EQ(fLog, (Log{"held:deleted"}));
}

class AvAnimTaskTest : public AvTasksTest {
protected:
    void SetUp() override {
        AvTasksTest::SetUp();
        fArm = AddArmature("Avatar", &fSo);
        fBrain = new TestBrain("brain", nullptr);
        fArm->PushBrain(fBrain);
    }
    voArmatureMod* fArm = nullptr;
    voSceneObject* fSo = nullptr;
    TestBrain* fBrain = nullptr;
};

// Attach mode waits for a missing animation, then attaches it started,
// looping and fading towards the target blend.
TEST_F(AvAnimTaskTest, AttachWaitsForTheAnimationThenStartsIt) {
    voAvAnimTask attach("MaleTalk", 0.f, 1.f, 1.f, 0.f, true, true, true);
    EXPECT_FALSE(attach.Start(fArm, fBrain, 0.0, 0.f));
    EXPECT_EQ(fArm->FindAnimInstance("MaleTalk"), nullptr);

    DoorClip("MaleTalk", "Door");
    EXPECT_TRUE(attach.Start(fArm, fBrain, 0.0, 0.f));
    voAGAnimInstance* inst = fArm->FindAnimInstance("maletalk");
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetBlend(), 0.f);
    EXPECT_TRUE(inst->IsFadingBlend());
    EXPECT_FALSE(inst->IsFadeDetach());
    ASSERT_NE(inst->GetTimeConvert(), nullptr);
    EXPECT_FALSE(inst->GetTimeConvert()->IsStopped());
    EXPECT_TRUE(inst->GetTimeConvert()->IsLooped());
    EXPECT_FALSE(attach.Process(fArm, fBrain, 0.0, 0.f));

    // Attaching again re-blends the one instance rather than adding one.
    voAvAnimTask again("MaleTalk", 0.5f, 0.f, 0.f, 0.f, false, false, true);
    EXPECT_TRUE(again.Start(fArm, fBrain, 0.0, 0.f));
    EXPECT_EQ(fArm->FindAnimInstance("MaleTalk"), inst);
    EXPECT_EQ(inst->GetBlend(), 0.5f);
    EXPECT_FALSE(inst->GetTimeConvert()->IsLooped());
}

// Detach mode fades the instance and detaches it once under 0.1; with
// nothing attached it ends at once.
TEST_F(AvAnimTaskTest, DetachFadesOutThenDetaches) {
    voAvAnimTask none("MaleTalk", 0.f, 0.f, -1.f, 0.f, false, false, false);
    EXPECT_TRUE(none.Start(fArm, fBrain, 0.0, 0.f));
    EXPECT_FALSE(none.Process(fArm, fBrain, 0.0, 0.f));

    DoorClip("MaleTalk", "Door");
    voAGAnimInstance* inst = fArm->AttachAnimationBlended(voAGAnim::FindAnim("MaleTalk"), 1.f);
    ASSERT_NE(inst, nullptr);
    voAvAnimTask detach("MaleTalk", 0.f, 0.f, -1.f, 0.f, false, false, false);
    EXPECT_TRUE(detach.Start(fArm, fBrain, 0.0, 0.f));
    EXPECT_TRUE(inst->IsFadingBlend());
    EXPECT_FALSE(inst->IsFadeDetach());
    EXPECT_TRUE(detach.Process(fArm, fBrain, 0.0, 0.f));
    inst->ProcessFade(0.5f);
    EXPECT_TRUE(detach.Process(fArm, fBrain, 0.0, 0.f));
    inst->ProcessFade(0.45f);
    EXPECT_FALSE(detach.Process(fArm, fBrain, 0.0, 0.f));
    EXPECT_EQ(fArm->FindAnimInstance("MaleTalk"), nullptr);

    // Leaving the age detaches at once.
    inst = fArm->AttachAnimationBlended(voAGAnim::FindAnim("MaleTalk"), 1.f);
    voAvAnimTask leaving("MaleTalk", 0.f, 0.f, -1.f, 0.f, false, false, false);
    EXPECT_TRUE(leaving.Start(fArm, fBrain, 0.0, 0.f));
    leaving.LeaveAge(fArm);
    EXPECT_EQ(fArm->FindAnimInstance("MaleTalk"), nullptr);
}

// Push-to-talk queues one attaching talk task over the network; pressing
// again while the talk animation is attached sends none; releasing queues
// the detaching task.
TEST_F(AvTasksTest, PushToTalkDrivesTheTalkAnimation) {
    voSceneObject* so = nullptr;
    auto* arm = AddArmature("Avatar", &so);
    DoorClip("MaleTalk", "Door");
    auto* human = new voAvBrainHuman;
    arm->PushBrain(human);

    // Talk tasks reach every client: the network application sees them.
    test::NetAppScope app;
    size_t sent = 0;
    app->fOnGameMessage = [&](voMessage* msg) {
        if (voAvTaskMsg::ConvertNoRef(msg) && msg->HasBCastFlag(voMessage::kNetPropagate))
            ++sent;
    };
    auto press = [&](bool down) {
        auto* msg = new voControlEventMsg();
        msg->SetControlCode(S_PUSH_TO_TALK);
        msg->SetControlActivated(down);
        msg->AddReceiver(arm->GetKey());
        msg->Send();
    };

    press(true);
    ASSERT_EQ(human->GetNumQueuedTasks(), 1u);
    ASSERT_EQ(sent, 1u);
    human->Apply(fClock.Advance(1.0 / 30), 1.f / 30);
    voAGAnimInstance* talk = arm->FindAnimInstance("MaleTalk");
    ASSERT_NE(talk, nullptr);

    press(true);
    EXPECT_EQ(sent, 1u);
    EXPECT_EQ(human->GetNumQueuedTasks(), 0u);

    press(false);
    EXPECT_EQ(sent, 2u);
    // The attach task ends and the detach task starts its fade in one pass;
    // the blend is still under 0.1, so the next pass detaches.
    human->Apply(fClock.Advance(1.0 / 30), 1.f / 30);
    ASSERT_EQ(arm->FindAnimInstance("MaleTalk"), talk);
    EXPECT_LT(talk->GetBlend(), 0.1f);
    human->Apply(fClock.Advance(1.0 / 30), 1.f / 30);
    EXPECT_EQ(arm->FindAnimInstance("MaleTalk"), nullptr);
}

class AvSeekTaskTest : public AvTasksTest {
protected:
    void SetUp() override {
        AvTasksTest::SetUp();
        fArm = AddArmature("Avatar", &fSo);
        Place(fSo, 0.f, 0.f, 0.f);
        fPoint = MakeObject("SeekPoint");
        Place(fPoint, 3.f, 0.f, 0.f);
    }
    crPoint3 Where() {
        crPoint3 p;
        fArm->GetPositionAndRotationSim(&p, nullptr);
        return p;
    }
    voArmatureMod* fArm = nullptr;
    voSceneObject* fSo = nullptr;
    voSceneObject* fPoint = nullptr;
};

// With kAlignHandleAnimEnd the goal lies back from the seek point by the
// handle's motion over the animation, so that playing it ends on the point.
TEST_F(AvSeekTaskTest, HandleAnimEndAllowsForTheHandleMotion) {
    // A clip whose "Handle" matrix channel moves 2 along x.
    auto* clip = fMgr->AddLoaded<voATCAnim>("MaleStep");
    clip->SetName("MaleStep");
    clip->SetStart(0.f);
    clip->SetEnd(1.f);
    auto* compound = new voCompoundController;
    compound->SetPosController(animtest::XTrack({{0.f, 0.f}, {1.f, 2.f}}));
    crAffineParts rest;
    rest.fQ = crQuat(0, 0, 0, 1);
    rest.fU = crQuat(0, 0, 0, 1);
    auto* channel = new voMatrixControllerChannel(compound, rest);
    channel->SetName("Handle");
    clip->AddApplicator(new voMatrixChannelApplicator(channel, "Handle"));
    voAGAnim::AddAnim("MaleStep", clip);

    voAvSeekTask task(fPoint->GetKey(), kAlignHandleAnimEnd, "Step");
    ASSERT_TRUE(task.Start(fArm, nullptr, 0.0, 0.f));
    EXPECT_NEAR(task.GetTargetPosition().fX, 1.f, 1e-5f);

    // Without that animation the handle goes to the seek point itself.
    voAvSeekTask missing(fPoint->GetKey(), kAlignHandleAnimEnd, "Nothing");
    ASSERT_TRUE(missing.Start(fArm, nullptr, 0.0, 0.f));
    EXPECT_NEAR(missing.GetTargetPosition().fX, 3.f, 1e-5f);
}

// At 60 frames per second the default 0.25 s slide moves the avatar a
// growing share of the remaining way each frame, snaps it onto the seek
// point once under 0.01 s remain, and ends one pass later with physics back.
TEST_F(AvSeekTaskTest, SlidesThenSnapsThenEndsAPassLater) {
    const float dt = 1.f / 60;
    voAvSeekMsg msg(voKey(), fArm->GetKey(), fPoint->GetKey(), 3.f, false);
    voAvSeekTask task(&msg);
    EXPECT_EQ(task.GetDuration(), 0.25);
    double now = 10.0;
    ASSERT_TRUE(task.Start(fArm, nullptr, now, dt));
    EXPECT_FALSE(fArm->IsPhysicsEnabled());
    EXPECT_EQ(task.GetTargetPosition().fX, 3.f);

    float last = Where().fX;
    EXPECT_GT(last, 0.f);
    int frames = 0;
    while (!task.IsCleaningUp() && frames < 100) {
        now += dt;
        ASSERT_TRUE(task.Process(fArm, nullptr, now, dt));
        const float x = Where().fX;
        EXPECT_GE(x, last - 1e-4f);
        EXPECT_LE(x, 3.f + 1e-4f);
        last = x;
        ++frames;
    }
    // Snapped once less than 0.01 s of the 0.25 s remained.
    EXPECT_NEAR(now + dt, 10.25, 0.01 + dt);
    EXPECT_NEAR(Where().fX, 3.f, 1e-5f);
    EXPECT_FALSE(fArm->IsPhysicsEnabled());
    EXPECT_FALSE(task.Process(fArm, nullptr, now + dt, dt));
    EXPECT_TRUE(fArm->IsPhysicsEnabled());
}

// A frame longer than the whole slide snaps at once; a seek point that is
// not loaded ends the task on its first pass, physics as it was.
TEST_F(AvSeekTaskTest, LongFramesSnapAndMissingPointsEndAtOnce) {
    voAvSeekTask task(fPoint->GetKey(), kAlignHandle, "");
    ASSERT_TRUE(task.Start(fArm, nullptr, 0.0, 0.5f));
    EXPECT_TRUE(task.IsCleaningUp());
    EXPECT_NEAR(Where().fX, 3.f, 1e-5f);
    EXPECT_FALSE(task.Process(fArm, nullptr, 0.5, 0.5f));

    struct Case {
        const char* what;
        bool physicsBefore;
    } cases[] = {{"physical", true}, {"already off", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fArm->EnablePhysics(c.physicsBefore, voArmatureModBase::kDisableReasonLinking);
        voAvSeekTask missing(voKey(), kAlignHandle, "");
        ASSERT_TRUE(missing.Start(fArm, nullptr, 0.0, 0.f));
        EXPECT_TRUE(missing.IsCleaningUp());
        EXPECT_FALSE(missing.Process(fArm, nullptr, 0.0, 0.f));
        EXPECT_EQ(fArm->IsPhysicsEnabled(), c.physicsBefore);
        fArm->EnablePhysics(true, voArmatureModBase::kDisableReasonLinking);
    }
}

// A seek task started on the local avatar hides the cursor; however it
// ends, the cursor comes back: at its clean-up, when its avatar leaves the
// age and the task never runs again, when its brain goes while it runs, and
// when it is let go with no avatar left to clean up for. Another limit held
// meanwhile stays.
TEST_F(AvSeekTaskTest, InputLimitIsUndoneHoweverTheTaskEnds) {
    crRef<voInputInterfaceMgr> input(new voInputInterfaceMgr(), crStealRef);
    test::TestAvatarMgr avatars;
    avatars.fLocal = fArm;
    enum End { kCleanUp, kLeaveAge, kBrainGoes, kAvatarGone };
    const struct {
        const char* name;
        End end;
    } cases[] = {{"clean-up", kCleanUp},
                 {"leaves the age", kLeaveAge},
                 {"brain goes", kBrainGoes},
                 {"avatar gone", kAvatarGone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestTask other; // a limit of its own, held throughout
        other.ILimitPlayersInput(fArm);
        {
            crRef<TestBrain> brain(new TestBrain("b", nullptr), crStealRef);
            brain->Activate(fArm);
            auto* task = new voAvSeekTask(fPoint->GetKey(), kAlignHandle, "");
            task->Ref(); // the test's own
            brain->QueueTask(task);
            brain->Apply(0.0, 0.f); // starts it
            ASSERT_EQ(brain->GetCurrentTask(), task);
            other.IUndoLimitPlayersInput(fArm);
            EXPECT_TRUE(input->IsCursorForceHidden()) << "the seek's limit";
            other.ILimitPlayersInput(fArm);
            switch (c.end) {
            case kCleanUp:
                while (brain->GetCurrentTask())
                    brain->Apply(1.0, 0.5f);
                break;
            case kLeaveAge:
                brain->LeaveAge();
                break;
            case kBrainGoes:
                break;
            case kAvatarGone:
                brain->Activate(nullptr);
                brain->Apply(1.0, 0.5f);
                EXPECT_EQ(brain->GetCurrentTask(), nullptr);
                break;
            }
            task->UnRef();
        }
        // Only the other task's limit is left.
        EXPECT_TRUE(input->IsCursorForceHidden());
        other.IUndoLimitPlayersInput(fArm);
        EXPECT_FALSE(input->IsCursorForceHidden());
    }
}

class AvOneShotTaskTest : public AvAnimTaskTest {};

// The one-shot plays its clip at full blend with physics off, installs a
// physics-enable callback and the marker callbacks (kTime at a marker,
// kStop without), holds the final pose two passes after the stop, then
// detaches it and hands physics back through the callback.
TEST_F(AvOneShotTaskTest, PlaysOnceWithCallbacksThenDetaches) {
    AddChannelMod(fSo, "Door"); // the avatar's part that the clip moves
    voATCAnim* clip = DoorClip("MaleWave", "Door");
    clip->AddMarker("Wave", 0.5f);
    auto* receiver = fMgr->AddLoaded<test::RecordingReceiver>("Receiver");
    crRef<voOneShotCallbacks> callbacks(new voOneShotCallbacks, crStealRef);
    callbacks->AddCallback("Wave", receiver->GetKey(), 7);
    callbacks->AddCallback("", receiver->GetKey(), 8);

    voAvOneShotTask task("MaleWave", false, false, callbacks.Get());
    double now = fClock.Advance(0.1);
    ASSERT_TRUE(task.Start(fArm, fBrain, now, 0.f));
    EXPECT_FALSE(task.HasCallbacks());
    voAGAnimInstance* inst = task.GetAnimInstance();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetBlend(), 1.f);
    EXPECT_TRUE(task.GetEnablePhysicsAtEnd());
    EXPECT_FALSE(task.GetMoveHandle());
    EXPECT_FALSE(fArm->IsPhysicsEnabled());

    std::vector<std::pair<int, float>> installed; // event, time
    voAnimTimeConvert* atc = inst->GetTimeConvert();
    for (size_t i = 0; i < atc->GetNumCallbacks(); ++i) {
        voEventCallbackMsg* cb = atc->GetCallback(i);
        if (!voAvatarPhysicsEnableCallbackMsg::ConvertNoRef(cb))
            installed.emplace_back(cb->GetEvent(), cb->GetEventTime());
    }
    // The clip's own callbacks come first; ours are the last two.
    ASSERT_GE(installed.size(), 2u);
    installed.erase(installed.begin(), installed.end() - 2);
    EXPECT_EQ(installed, (std::vector<std::pair<int, float>>{{voEventCallbackMsg::kTime, 0.5f},
                                                             {voEventCallbackMsg::kStop, 0.f}}));

    int passes = 0;
    bool more = true;
    while (more && passes < 200) {
        now = Frame(1.0 / 30);
        more = task.Process(fArm, fBrain, now, 1.f / 30);
        ++passes;
    }
    EXPECT_FALSE(more);
    EXPECT_EQ(fArm->FindAnimInstance("MaleWave"), nullptr);
    EXPECT_TRUE(fArm->IsPhysicsEnabled());
    // Both marker callbacks reached their receiver.
    EXPECT_EQ(receiver->Count(voEventCallbackMsg::Index()), 2u);
}

// Physics already off for another reason: nothing to hand back at the end.
// A missing clip ends after one pass without touching physics.
TEST_F(AvOneShotTaskTest, PhysicsAlreadyOffAndMissingClips) {
    DoorClip("MaleWave", "Door");
    fArm->EnablePhysics(false, voArmatureModBase::kDisableReasonLinking);
    voAvOneShotTask task("MaleWave", false, false, nullptr);
    ASSERT_TRUE(task.Start(fArm, fBrain, 0.0, 0.f));
    EXPECT_FALSE(task.GetEnablePhysicsAtEnd());
    voAnimTimeConvert* atc = task.GetAnimInstance()->GetTimeConvert();
    for (size_t i = 0; i < atc->GetNumCallbacks(); ++i)
        EXPECT_EQ(voAvatarPhysicsEnableCallbackMsg::ConvertNoRef(atc->GetCallback(i)), nullptr);
    task.LeaveAge(fArm);
    EXPECT_FALSE(fArm->IsPhysicsEnabled());
    fArm->EnablePhysics(true, voArmatureModBase::kDisableReasonLinking);
    fArm->EnablePhysics(true, voArmatureModBase::kDisableReasonUnknown);

    voAvOneShotTask missing("MaleNothing", false, false, nullptr);
    ASSERT_TRUE(missing.Start(fArm, fBrain, 0.0, 0.f));
    EXPECT_EQ(missing.GetAnimInstance(), nullptr);
    EXPECT_TRUE(fArm->IsPhysicsEnabled());
    EXPECT_FALSE(missing.Process(fArm, fBrain, 0.0, 0.f));
}

// A human brain whose queue the test can read.
class QueueView : public voAvBrainHuman {
public:
    std::vector<uint16_t> Kinds() const {
        std::vector<uint16_t> out;
        for (voAvTask* task : fTaskQueue)
            out.push_back(task->ClassIndex());
        return out;
    }
};

// The human brain turns seek, one-shot, push and pop messages into tasks,
// and a pushed brain passes from the message to its task.
TEST_F(AvTasksTest, HumanBrainMakesTasksFromMessages) {
    auto* arm = AddArmature("Avatar");
    auto* human = new QueueView;
    arm->PushBrain(human);
    const voKey point = fMgr->AddKey("SeekPoint");

    voAvSeekMsg plain(voKey(), arm->GetKey(), point, 3.f, false);
    voAvSeekMsg noSeek(voKey(), arm->GetKey(), point, 3.f, false, kAlignHandle, "", true);
    voAvOneShotMsg oneShot(voKey(), arm->GetKey(), point, 1.f, false, "MaleWave", false, false);
    voAvPushBrainMsg push(voKey(), arm->GetKey());
    crRef<TestBrain> pushed(new TestBrain("pushed", &fLog), crStealRef);
    push.SetBrain(pushed.Get());
    voAvPopBrainMsg pop(voKey(), arm->GetKey());
    for (voMessage* msg : std::initializer_list<voMessage*>{&plain, &noSeek, &oneShot, &push, &pop})
        EXPECT_TRUE(human->MsgReceive(msg));
    EXPECT_EQ(push.GetBrain(), pushed.Get()) << "the message keeps its own reference";

    // seek; (none); seek + one-shot; push; pop
    EXPECT_EQ(human->Kinds(),
              (std::vector<uint16_t>{voAvSeekTask::Index(), voAvSeekTask::Index(),
                                     voAvOneShotTask::Index(), voAvTaskBrain::Index(),
                                     voAvTaskBrain::Index()}));
}

} // namespace
