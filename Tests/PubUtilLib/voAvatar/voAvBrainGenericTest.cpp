// The generic brain on a real armature: fading in and out, walking its
// stages, the messages and tasks that end it, and its checked record; the
// coop brain's relaying, click and record.
#include "voAvatar/voAvBrainGeneric.h"
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voNotifyMsg.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDebugText.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voTriggerMsg.h"

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <utility>
#include <vector>

namespace {

using avtest::Log;
using avtest::TestBrain;
using avtest::TestTask;
using G = voAvBrainGeneric;
using S = voAnimStage;

class GenericBrainTest : public avtest::ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        fArm = AddArmature("Avatar", &fSo);
        for (const char* clip : {"MaleA", "MaleB", "MaleC"})
            DoorClip(clip, "Door");
        fBase = new TestBrain("base", &fLog);
        fArm->PushBrain(fBase);
    }

    // A brain over auto-forward stages of the given animations, each
    // advancing at its end.
    static G* Brain(std::vector<const char*> anims, uint32_t exitFlags, float fadeIn,
                    float fadeOut) {
        voAnimStageVec stages;
        for (const char* anim : anims)
            stages.push_back(new S(anim, 0));
        return new G(std::move(stages), nullptr, nullptr, voKey(), exitFlags, fadeIn, fadeOut,
                     G::kMoveStandstill);
    }
    // One evaluation of the armature's top brain: popped and retired when
    // it answers false.
    bool Step(float seconds = 0.1f) {
        voArmatureBrain* top = fArm->GetCurrentBrain();
        const bool stay = top->Apply(fClock.Advance(seconds), seconds);
        if (!stay)
            fArm->PopAndRetireBrain();
        return stay;
    }
    void SendTask(voAvTask* task) {
        auto* msg = new voAvTaskMsg(voKey(), fArm->GetKey());
        msg->SetTask(task);
        task->UnRef();
        msg->Send();
    }
    void SendGeneric(voAvBrainGenericMsg::Type type, int32_t stage, bool setTime = false,
                     float time = 0.f) {
        (new voAvBrainGenericMsg(voKey(), fArm->GetKey(), type, stage, setTime, time, false, true,
                                 0.f))
            ->Send();
    }

    Log fLog;
    voArmatureMod* fArm = nullptr;
    voSceneObject* fSo = nullptr;
    TestBrain* fBase = nullptr;
};

// Fading in at 2 per second takes half a second; only then does the brain
// enter its normal mode.
TEST_F(GenericBrainTest, FadesInBeforePlaying) {
    auto* brain = Brain({"A"}, 0, 2.f, 0.f);
    fArm->PushBrain(brain);
    voAGAnimInstance* inst = brain->GetCurStage()->GetAnimInstance();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetBlend(), 0.f);
    EXPECT_EQ(brain->GetMode(), G::kEntering);
    EXPECT_TRUE(brain->IsRunningTask());

    float faded = 0.f;
    while (inst->GetBlend() < 1.f && faded < 2.f) {
        ASSERT_TRUE(Step(0.1f));
        faded += 0.1f;
        EXPECT_EQ(brain->GetMode(), G::kFadingIn);
    }
    EXPECT_NEAR(faded, 0.5f, 1e-4f);
    EXPECT_EQ(brain->GetCurStage()->GetLocalTime(), 0.f);
    ASSERT_TRUE(Step(0.1f));
    EXPECT_EQ(brain->GetMode(), G::kNormal);
    ASSERT_TRUE(Step(0.1f));
    EXPECT_NEAR(brain->GetCurStage()->GetLocalTime(), 0.1f, 1e-5f);
}

// A one-stage brain that runs off its end fades out for half a second and
// then leaves; the armature pops it and the base brain resumes.
TEST_F(GenericBrainTest, RunsOffItsLastStageAndFadesOut) {
    auto* brain = Brain({"A"}, 0, 0.f, 2.f);
    fArm->PushBrain(brain);
    voAGAnimInstance* inst = brain->GetCurStage()->GetAnimInstance();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetBlend(), 1.f);
    Step(); // entering
    Step(); // fading in: nothing to fade
    ASSERT_EQ(brain->GetMode(), G::kNormal);
    ASSERT_TRUE(Step(0.7f));
    ASSERT_TRUE(Step(0.7f)); // past the end
    EXPECT_EQ(brain->GetMode(), G::kExit);
    ASSERT_TRUE(Step(0.1f));
    EXPECT_EQ(brain->GetMode(), G::kFadingOut);
    EXPECT_EQ(inst->GetBlend(), 0.8f);
    int frames = 0;
    while (brain->GetMode() == G::kFadingOut && frames < 20) {
        ASSERT_TRUE(Step(0.1f));
        ++frames;
    }
    // 0.4 s to blend 0 (a frame more for the rounding of the steps), then
    // one frame to see it.
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
    EXPECT_EQ(brain->GetMode(), G::kAbort);
    EXPECT_EQ(fArm->FindAnimInstance("MaleA"), nullptr);
    EXPECT_FALSE(Step());
    EXPECT_EQ(fArm->GetCurrentBrain(), fBase);
    EXPECT_EQ(avtest::Take(fLog).back(), "base:Resume");
}

// Walking the stages: each advances at its end into the next, which starts
// at the overage's start (no time set); the last one leaves.
TEST_F(GenericBrainTest, AdvancesThroughItsStages) {
    auto* brain = Brain({"A", "B"}, 0, 0.f, 0.f);
    fArm->PushBrain(brain);
    Step();
    Step();
    ASSERT_TRUE(Step(1.2f));
    EXPECT_EQ(brain->GetCurStageNum(), 1);
    EXPECT_EQ(fArm->FindAnimInstance("MaleA"), nullptr);
    EXPECT_NE(fArm->FindAnimInstance("MaleB"), nullptr);
    EXPECT_FALSE(brain->GetStage(0)->GetIsAttached());
    ASSERT_TRUE(Step(1.2f));
    EXPECT_EQ(brain->GetMode(), G::kExit);
    // No fade out: detached at once, and gone the frame after.
    ASSERT_TRUE(Step());
    EXPECT_EQ(brain->GetMode(), G::kAbort);
    EXPECT_EQ(fArm->FindAnimInstance("MaleB"), nullptr);
    EXPECT_FALSE(Step());
}

// Key-driven stages move only while their key is held, and back while the
// back key is.
TEST_F(GenericBrainTest, KeysDriveKeyStages) {
    voAnimStageVec stages{
        new S("A", 0, S::kForwardKey, S::kBackKey, S::kAdvanceNone, S::kRegressNone, 0)};
    auto* brain =
        new G(std::move(stages), nullptr, nullptr, voKey(), 0, 0.f, 0.f, G::kMoveStandstill);
    fArm->PushBrain(brain);
    Step();
    Step();
    Step(0.3f);
    EXPECT_EQ(brain->GetCurStage()->GetLocalTime(), 0.f);
    fArm->SetInputFlag(B_CONTROL_MOVE_FORWARD, true);
    Step(0.3f);
    EXPECT_NEAR(brain->GetCurStage()->GetLocalTime(), 0.3f, 1e-5f);
    EXPECT_TRUE(brain->GetForward());
    fArm->SetInputFlag(B_CONTROL_MOVE_FORWARD, false);
    fArm->SetInputFlag(B_CONTROL_MOVE_BACKWARD, true);
    Step(0.1f);
    EXPECT_NEAR(brain->GetCurStage()->GetLocalTime(), 0.2f, 1e-5f);
    EXPECT_FALSE(brain->GetForward());

    // With the ladder's reversal, the inverted control swaps the keys.
    brain->SetReverseFBControlsOnRelease(true);
    fArm->SetInputFlag(B_CONTROL_LADDER_INVERTED, true);
    Step(0.1f);
    EXPECT_NEAR(brain->GetCurStage()->GetLocalTime(), 0.3f, 1e-5f);
}

// Generic-brain messages move between stages; one out of range is ignored;
// -1 and running off either end exit.
TEST_F(GenericBrainTest, GenericMessagesChooseTheStage) {
    auto* brain = Brain({"A", "B", "C"}, 0, 0.f, 0.f);
    fArm->PushBrain(brain);
    using M = voAvBrainGenericMsg;
    struct Case {
        M::Type type;
        int32_t which;
        bool setTime;
        int32_t stage;
        G::Mode mode;
    } cases[] = {
        {M::kGotoStage, 2, true, 2, G::kEntering},     {M::kGotoStage, 3, false, 2, G::kEntering},
        {M::kNextStage, 0, false, 2, G::kExit},        {M::kPrevStage, 0, false, 1, G::kEntering},
        {M::kGotoStage, 0, false, 0, G::kEntering},    {M::kPrevStage, 0, false, 0, G::kExit},
        {M::kSetLoopCount, 0, false, 0, G::kEntering},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type) * 10 + c.which);
        SendGeneric(c.type, c.which, c.setTime, 0.5f);
        EXPECT_EQ(brain->GetCurStageNum(), c.stage);
        EXPECT_EQ(brain->GetMode(), c.mode);
        brain->SetMode(G::kEntering);
        if (c.setTime && c.stage == 2) {
            EXPECT_EQ(brain->GetStage(2)->GetLocalTime(), 0.5f);
            EXPECT_EQ(fArm->FindAnimInstance("MaleA"), nullptr);
            EXPECT_NE(fArm->FindAnimInstance("MaleC"), nullptr);
        }
    }
    SendGeneric(M::kGotoStage, -1);
    EXPECT_EQ(brain->GetMode(), G::kExit);
    EXPECT_EQ(brain->GetCurStageNum(), 0);
}

// A push arriving at an emote-like brain (exit flags 7) ends it; the brain
// below queues the push and performs it once the emote brain is gone.
TEST_F(GenericBrainTest, PushEndsAnEmoteAndTheBrainBelowPerformsIt) {
    auto* emote = Brain({"A"}, G::kExitAnyTask | G::kExitNewBrain | G::kExitAnyInput, 0.f, 2.f);
    fArm->PushBrain(emote);
    Step();
    Step();
    auto* pushed = new TestBrain("pushed", &fLog);
    SendTask(new voAvTaskBrain(pushed));
    EXPECT_EQ(emote->GetMode(), G::kExit);
    EXPECT_EQ(emote->GetNumQueuedTasks(), 0u);
    EXPECT_EQ(fBase->GetNumQueuedTasks(), 1u);
    for (int i = 0; i < 20 && fArm->GetCurrentBrain() == emote; ++i)
        Step();
    ASSERT_EQ(fArm->GetCurrentBrain(), fBase);
    Step(); // the base brain starts the push
    EXPECT_EQ(fArm->GetCurrentBrain(), pushed);
    EXPECT_EQ(fArm->GetBrainCount(), 2u);
}

// An upper-body brain pushed onto a lower-body one is queued on it and
// ends on top of it; one of the same body usage is refused.
TEST_F(GenericBrainTest, ComplementaryBrainIsPushedOnTop) {
    auto* lower = Brain({"A"}, 0, 0.f, 0.f);
    lower->SetBodyUsage(voAGAnim::kBodyLower);
    fArm->PushBrain(lower);
    Step();

    auto* same = Brain({"B"}, 0, 0.f, 0.f);
    same->SetBodyUsage(voAGAnim::kBodyLower);
    SendTask(new voAvTaskBrain(same));
    EXPECT_EQ(lower->GetNumQueuedTasks(), 0u);
    EXPECT_EQ(fBase->GetNumQueuedTasks(), 0u);

    auto* upper = Brain({"B"}, 0, 0.f, 0.f);
    upper->SetBodyUsage(voAGAnim::kBodyUpper);
    SendTask(new voAvTaskBrain(upper));
    EXPECT_EQ(lower->GetNumQueuedTasks(), 1u);
    Step();
    EXPECT_EQ(fArm->GetCurrentBrain(), upper);
    EXPECT_EQ(fArm->GetBrain(1), lower);
    EXPECT_NE(fArm->FindAnimInstance("MaleB"), nullptr);
}

// Other tasks: a pop is consumed and ends the brain; with any-task the brain
// exits and the brain below takes the task; without, it is refused and
// nobody queues it.
TEST_F(GenericBrainTest, TasksEndTheBrainAsItsFlagsSay) {
    auto* plain = Brain({"A"}, 0, 0.f, 0.f);
    fArm->PushBrain(plain);
    SendTask(new TestTask("refused", &fLog));
    EXPECT_EQ(plain->GetMode(), G::kEntering);
    EXPECT_EQ(plain->GetNumQueuedTasks() + fBase->GetNumQueuedTasks(), 0u);
    SendTask(new voAvTaskBrain());
    EXPECT_EQ(plain->GetMode(), G::kExit);
    EXPECT_EQ(plain->GetNumQueuedTasks() + fBase->GetNumQueuedTasks(), 0u);
    while (Step())
        ;
    EXPECT_EQ(fArm->GetCurrentBrain(), fBase);

    auto* anyTask = Brain({"A"}, G::kExitAnyTask, 0.f, 0.f);
    fArm->PushBrain(anyTask);
    SendTask(new TestTask("taken", &fLog));
    EXPECT_EQ(anyTask->GetMode(), G::kExit);
    EXPECT_EQ(fBase->GetNumQueuedTasks(), 1u);
}

// With any-input, the first control ends the brain and goes on to the
// brain below and then the avatar, which notes the control.
TEST_F(GenericBrainTest, AnyInputEndsTheBrainAndHandsTheControlOn) {
    auto* brain = Brain({"A"}, G::kExitAnyInput, 0.f, 0.f);
    fArm->PushBrain(brain);
    auto* ctrl = new voControlEventMsg();
    ctrl->SetControlCode(B_CONTROL_JUMP);
    ctrl->SetControlActivated(true);
    ctrl->AddReceiver(fArm->GetKey());
    ctrl->Send();
    EXPECT_EQ(brain->GetMode(), G::kExit);
    EXPECT_TRUE(fArm->GetInputFlag(B_CONTROL_JUMP));
}

// Leaving the age aborts the brain at once.
TEST_F(GenericBrainTest, LeaveAgeAborts) {
    auto* brain = Brain({"A"}, 0, 0.f, 0.f);
    fArm->PushBrain(brain);
    EXPECT_TRUE(brain->LeaveAge());
    EXPECT_EQ(brain->GetMode(), G::kAbort);
    EXPECT_FALSE(Step());
}

// Physics is off while a brain that moves the avatar plays; the start and
// end messages go once each.
TEST_F(GenericBrainTest, MovingBrainHoldsPhysicsAndSendsItsMessages) {
    auto* recv = fMgr->AddLoaded<test::RecordingReceiver>("Recv");
    auto* start = new test::TestMsg("start");
    start->AddReceiver(recv->GetKey());
    auto* end = new test::TestMsg("end");
    end->AddReceiver(recv->GetKey());
    voAnimStageVec stages{new S("A", 0)};
    auto* brain = new G(std::move(stages), start, end, voKey(), 0, 0.f, 0.f, G::kMoveRelative);
    fArm->PushBrain(brain);
    EXPECT_EQ(fArm->GetDisabledPhysics() & voArmatureModBase::kDisableReasonKinematic,
              voArmatureModBase::kDisableReasonKinematic);
    EXPECT_EQ(recv->fReceived.size(), 1u);
    brain->SetMode(G::kAbort);
    EXPECT_FALSE(Step());
    EXPECT_EQ(fArm->GetDisabledPhysics() & voArmatureModBase::kDisableReasonKinematic, 0);
    ASSERT_EQ(recv->fReceived.size(), 2u);
}

// The debug display: a title, then one line per stage, the current one in
// green, attached ones in white, the rest in yellow.
TEST_F(GenericBrainTest, DebugDisplayListsTheStages) {
    class Lines : public voDebugText {
    public:
        void DrawString(uint16_t, uint16_t y, const ST::string& text, uint32_t color,
                        uint8_t) override {
            fLines.push_back(std::to_string(y) + ":" + text.c_str());
            fColors.push_back(color);
        }
        std::vector<std::string> fLines;
        std::vector<uint32_t> fColors;
    } text;
    auto* brain = Brain({"A", "B", "C"}, 0, 0.f, 0.f);
    brain->GetStage(2)->SetNumLoops(2);
    brain->GetStage(2)->SetLoopValue(1);
    brain->SetCurStageNum(1);
    brain->SetCurStageNum(3); // outside: ignored
    fArm->PushBrain(brain);
    brain->GetStage(2)->Attach(fArm, brain, 1.f, 0.0);
    int x = 0, y = 10;
    brain->DumpToDebugDisplay(x, y, 12, text);
    EXPECT_EQ(y, 10 + 4 * 12);
    EXPECT_EQ(text.fLines, (std::vector<std::string>{
                               "10:Brain type: Generic AKA Multistage",
                               "22:A time: (0.00/0.00)",
                               "34:B time: (0.00/1.00)",
                               "46:C loop(1/2) time: (0.00/1.00)",
                           }));
    EXPECT_EQ(text.fColors, (std::vector<uint32_t>{voDebugText::kColorWhite, 0xFFFFFF00, 0xFF00FF00,
                                                   voDebugText::kColorWhite}));
}

// ---- Records --------------------------------------------------------------------

class GenericRecordTest : public GenericBrainTest {
protected:
    voCreatable* RoundTrip(voCreatable* obj) {
        crRAMStream s;
        fMgr->WriteCreatable(&s, obj);
        s.Rewind();
        return fMgr->ReadCreatable(&s);
    }
    std::vector<uint8_t> CreatableBytes(voCreatable* obj) {
        crRAMStream s;
        fMgr->WriteCreatable(&s, obj);
        return test::StreamBytes(s);
    }
    // A generic record; fields may be changed by the test before Get.
    struct Fields {
        uint32_t count = 1;
        uint32_t curStage = 0, type = G::kEmote, exitFlags = 7;
        uint8_t mode = G::kNormal, moveMode = G::kMoveRelative, bodyUsage = 1;
        bool badStageRule = false; // the stage's forward type one past the last
        float localTime = 0.25f, length = 1.f, fadeIn = 2.f, fadeOut = 3.f;
    };
    scenetest::Rec GenericBytes(const Fields& f, voCreatable* stageOrOther) {
        scenetest::Rec rec(fMgr);
        rec.Raw(std::vector<uint8_t>(21, 0)).U32(f.count);
        for (uint32_t i = 0; i < f.count && i < 2; ++i) {
            std::vector<uint8_t> entry = CreatableBytes(stageOrOther);
            if (f.badStageRule)
                entry[2 + 2 + 4 + 1] = S::kForwardMax; // class, name "Wave", notify
            rec.Raw(entry).F32(f.localTime).F32(f.length).I32(0).U8(1);
        }
        rec.U32(f.curStage).U32(f.type).U32(f.exitFlags).U8(f.mode).U8(1).U8(0).U8(0);
        rec.F32(f.fadeIn).F32(f.fadeOut).U8(f.moveMode).U8(f.bodyUsage).Key(fSo->GetKey());
        return rec;
    }
};

TEST_F(GenericRecordTest, GenericRecordRoundTripsInFieldOrder) {
    S* stage = new S("Wave", S::kNotifyAdvance);
    stage->SetLocalTime(0.25f);
    stage->SetLength(1.f);
    stage->SetIsAttached(true);
    auto* start = new voAvBrainGenericMsg(voKey(), voKey(), voAvBrainGenericMsg::kGotoStage, 1,
                                          false, 0.f, false, true, 0.f);
    crRef<G> brain(new G({stage}, start, nullptr, fSo->GetKey(), 7, 2.f, 3.f, G::kMoveRelative),
                   crStealRef);
    brain->SetType(G::kEmote);
    brain->SetMode(G::kNormal);
    brain->SetBodyUsage(voAGAnim::kBodyUpper);

    const auto expected = scenetest::Rec(fMgr)
                              .Raw(std::vector<uint8_t>(21, 0))
                              .U32(1)
                              .Raw(CreatableBytes(stage))
                              .F32(0.25f)
                              .F32(1.f)
                              .I32(0)
                              .U8(1)
                              .U32(0)
                              .U32(G::kEmote)
                              .U32(7)
                              .U8(G::kNormal)
                              .U8(1)
                              .U8(1)
                              .Raw(CreatableBytes(start))
                              .U8(0)
                              .F32(2.f)
                              .F32(3.f)
                              .U8(G::kMoveRelative)
                              .U8(voAGAnim::kBodyUpper)
                              .Key(fSo->GetKey())
                              .Get();
    EXPECT_EQ(test::Hex(Record(brain.Get())), test::Hex(expected));

    crRef<voCreatable> back(RoundTrip(brain.Get()), crStealRef);
    auto* read = G::ConvertNoRef(back.Get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(test::Hex(Record(read)), test::Hex(expected));
    ASSERT_EQ(read->GetNumStages(), 1u);
    EXPECT_EQ(read->GetStage(0)->GetAnimName(), "Wave");
    EXPECT_EQ(read->GetStage(0)->GetLocalTime(), 0.25f);
    EXPECT_NE(voAvBrainGenericMsg::ConvertNoRef(read->GetStartMessage()), nullptr);
    EXPECT_EQ(read->GetRecipient(), fSo->GetKey());
}

// A brain from outside is checked as it is read: each bad record is refused
// with a line and leaves a brain with no stages, which leaves at once.
TEST_F(GenericRecordTest, BadGenericRecordsAreRefused) {
    crRef<S> stage(new S("Wave", 0), crStealRef);
    crRef<TestTask> notStage(new TestTask(), crStealRef);
    struct Case {
        const char* name;
        std::function<void(Fields&)> change;
        bool useOther;
    } cases[] = {
        {"current stage past the list", [](Fields& f) { f.curStage = 1; }, false},
        {"empty list", [](Fields& f) { f.count = 0; }, false},
        {"type", [](Fields& f) { f.type = G::kNumBrainTypes; }, false},
        {"exit flags", [](Fields& f) { f.exitFlags = G::kExitMaxFlag; }, false},
        {"mode", [](Fields& f) { f.mode = G::kMaxMode; }, false},
        {"move mode", [](Fields& f) { f.moveMode = G::kMaxMoveMode; }, false},
        {"body usage", [](Fields& f) { f.bodyUsage = 4; }, false},
        {"no stage in the list", [](Fields&) {}, true},
        {"stage rule out of range", [](Fields& f) { f.badStageRule = true; }, false},
        {"huge count", [](Fields& f) { f.count = 0xFFFFFFFF; }, false},
        {"stage time NaN", [](Fields& f) { f.localTime = std::nanf(""); }, false},
        {"stage length infinite", [](Fields& f) { f.length = INFINITY; }, false},
        {"fade-in NaN", [](Fields& f) { f.fadeIn = std::nanf(""); }, false},
        {"fade-out infinite", [](Fields& f) { f.fadeOut = -INFINITY; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fields f;
        c.change(f);
        const auto bytes =
            GenericBytes(f, c.useOther ? static_cast<voCreatable*>(notStage.Get()) : stage.Get())
                .Get();
        const size_t refusals = test::RefusalLines().size();
        crRAMStream s;
        test::Fill(s, bytes);
        crRef<G> brain(new G, crStealRef);
        brain->Read(&s, fMgr);
        EXPECT_GT(test::RefusalLines().size(), refusals);
        EXPECT_EQ(brain->GetNumStages(), 0u);
    }

    // The good record is taken; every cut of it is refused.
    const auto good = GenericBytes(Fields(), stage.Get()).Get();
    {
        crRAMStream s;
        test::Fill(s, good);
        crRef<G> brain(new G, crStealRef);
        brain->Read(&s, fMgr);
        EXPECT_EQ(brain->GetNumStages(), 1u);
        EXPECT_EQ(brain->GetType(), G::kEmote);
    }
    // The recipient key's bytes at the end are not checked here: a cut key
    // reads as none.
    const size_t keySize = scenetest::Rec(fMgr).Key(fSo->GetKey()).Get().size();
    for (size_t len = 0; len < good.size() - keySize; ++len) {
        SCOPED_TRACE(len);
        const size_t refusals = test::RefusalLines().size();
        crRAMStream s;
        test::Fill(s, std::vector<uint8_t>(good.begin(), good.begin() + len));
        crRef<G> brain(new G, crStealRef);
        brain->Read(&s, fMgr);
        EXPECT_GT(test::RefusalLines().size(), refusals);
        EXPECT_EQ(brain->GetNumStages(), 0u);
    }
}

// ---- Coop brain -----------------------------------------------------------------

TEST_F(GenericRecordTest, CoopRecordRoundTrips) {
    voSceneObject* guest = MakeObject("Guest");
    crRef<voAvBrainCoop> coop(new voAvBrainCoop({new S("Hug", 0)}, nullptr, nullptr, fSo->GetKey(),
                                                0, 0.f, 0.f, G::kMoveStandstill, 77, 5, voKey(),
                                                guest->GetKey()),
                              crStealRef);
    coop->SetRecipient(guest->GetKey());
    coop->EnableGuestClick();
    crRAMStream generic;
    coop->voAvBrainGeneric::Write(&generic, fMgr);
    const auto expected = scenetest::Rec(fMgr)
                              .Raw(test::StreamBytes(generic))
                              .U32(77)
                              .U16(5)
                              .U8(0)
                              .U8(1)
                              .Key(guest->GetKey())
                              .U8(1)
                              .U16(2)
                              .Key(fSo->GetKey())
                              .Key(guest->GetKey())
                              .Get();
    EXPECT_EQ(test::Hex(Record(coop.Get())), test::Hex(expected));

    crRef<voCreatable> back(RoundTrip(coop.Get()), crStealRef);
    auto* read = voAvBrainCoop::ConvertNoRef(back.Get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(test::Hex(Record(read)), test::Hex(expected));
    EXPECT_EQ(read->GetRecipient(), fSo->GetKey());

    // A recipient count beyond the record is refused before anything grows.
    auto bad = expected;
    const size_t countAt = test::StreamBytes(generic).size() + 4 + 2 + 1 + 1 +
                           scenetest::Rec(fMgr).Key(guest->GetKey()).Get().size() + 1;
    bad[countAt] = 0xFF;
    bad[countAt + 1] = 0xFF;
    const size_t refusals = test::RefusalLines().size();
    crRAMStream s;
    test::Fill(s, bad);
    crRef<voAvBrainCoop> refused(new voAvBrainCoop, crStealRef);
    refused->Read(&s, fMgr);
    EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
    EXPECT_TRUE(refused->GetRecipients().empty());
    EXPECT_EQ(refused->GetNumStages(), 0u);
}

// The coop brain tags its stages' notifications with the cooperation and
// sends them to every recipient; without one it declines.
TEST_F(GenericBrainTest, CoopRelaysToEveryRecipient) {
    auto* a = fMgr->AddLoaded<test::RecordingReceiver>("A");
    auto* b = fMgr->AddLoaded<test::RecordingReceiver>("B");
    std::vector<std::pair<uint32_t, uint16_t>> coopEvents;
    a->fOnReceive = [&](voMessage* msg) {
        auto* n = voNotifyMsg::ConvertNoRef(msg);
        auto* ev =
            n ? static_cast<proCoopEventData*>(n->FindEventRecord(proEventData::kCoop)) : nullptr;
        if (ev)
            coopEvents.emplace_back(ev->fID, ev->fSerial);
    };
    auto* coop = new voAvBrainCoop({new S("A", S::kNotifyEnter)}, nullptr, nullptr, voKey(), 0, 0.f,
                                   0.f, G::kMoveStandstill, 9, 3, voKey(), voKey());
    fArm->PushBrain(coop);
    Step();
    Step();
    Step(); // enter: no recipient yet, dropped
    EXPECT_TRUE(a->fReceived.empty());

    coop->SetRecipient(a->GetKey());
    coop->SetRecipient(voKey());
    coop->SetRecipient(b->GetKey());
    coop->GetCurStage()->Attach(fArm, coop, 1.f, 0.0);
    coop->GetCurStage()->SetLocalTime(0.f);
    {
        test::NetAppScope app;
        ASSERT_NE(voAvatarMgr::Init(), nullptr);
        Step();
        voAvatarMgr::ShutDown();
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
    EXPECT_EQ(a->fReceived.size(), 1u);
    EXPECT_EQ(b->fReceived.size(), 1u);
    EXPECT_EQ(coopEvents, (std::vector<std::pair<uint32_t, uint16_t>>{{9, 3}}));
    EXPECT_NE(test::ReadLog("Avatar.0.log")
                  .find("COOP: Relaying multi-stage event to 3 recipients (via voAvBrainCoop)"),
              std::string::npos);
}

// A click while the host waits accepts for the guest, only on the guest's
// own client; the wait ends either way.
TEST_F(GenericBrainTest, GuestClickAcceptsTheCooperation) {
    voSceneObject* guest = MakeObject("Guest");
    test::NetAppScope app;
    std::vector<std::pair<uint32_t, uint16_t>> accepted;
    app->fOnGameMessage = [&](voMessage* msg) {
        auto* coop = voAvCoopMsg::ConvertNoRef(msg);
        if (coop && coop->fCommand == voAvCoopMsg::kGuestAccepted &&
            coop->HasBCastFlag(voMessage::kNetPropagate))
            accepted.emplace_back(coop->fInitiatorID, coop->fInitiatorSerial);
    };
    for (bool isGuest : {false, true}) {
        SCOPED_TRACE(isGuest);
        app->fLocalPlayer = isGuest ? guest->GetKey() : fSo->GetKey();
        crRef<voAvBrainCoop> coop(new voAvBrainCoop({new S("A", 0)}, nullptr, nullptr, voKey(), 0,
                                                    0.f, 0.f, G::kMoveStandstill, 4, 2,
                                                    fSo->GetKey(), guest->GetKey()),
                                  crStealRef);
        coop->EnableGuestClick();
        crRef<voPickedMsg> click(new voPickedMsg, crStealRef);
        coop->MsgReceive(click.Get());
        EXPECT_FALSE(coop->IsWaitingForClick());
        coop->MsgReceive(click.Get());
    }
    app->fLocalPlayer = voKey();
    EXPECT_EQ(accepted, (std::vector<std::pair<uint32_t, uint16_t>>{{4, 2}}));
}

} // namespace
