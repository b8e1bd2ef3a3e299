// Animation stages on a real avatar: time moving forward and backward over
// the ends with and without loops, the notifications each move sends to a
// generic brain's recipient, and the stage's records.
#include "voAvatar/voAnimStage.h"
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voNotifyMsg.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voInterp/voAnimTimeConvert.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using S = voAnimStage;
using Event = std::pair<int32_t, int32_t>; // stage index, event

constexpr uint8_t kAllNotify =
    S::kNotifyEnter | S::kNotifyLoop | S::kNotifyAdvance | S::kNotifyRegress;

class AnimStageTest : public avtest::ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        fArm = AddArmature("Avatar", &fSo);
        DoorClip("MaleStage", "Door"); // one second long
        fRecv = fMgr->AddLoaded<test::RecordingReceiver>("Recv");
        fRecv->fOnReceive = [this](voMessage* msg) {
            auto* notify = voNotifyMsg::ConvertNoRef(msg);
            if (!notify)
                return;
            fSenders.push_back(notify->GetSender());
            fNet.push_back(notify->HasBCastFlag(voMessage::kNetPropagate));
            fForced.push_back(notify->HasBCastFlag(voMessage::kNetForce));
            if (auto* ev = static_cast<proMultiStageEventData*>(
                    notify->FindEventRecord(proEventData::kMultiStage)))
                fEvents.emplace_back(ev->fStage, ev->fEvent);
        };
    }
    void TearDown() override {
        fBrain = nullptr;
        fSenders.clear(); // the keys go with the manager
        ArmatureFixture::TearDown();
    }

    // A brain holding a filler stage and then the stage under test (index
    // 1), its notifications going to the recording receiver; the stage is
    // attached at full blend.
    S* Make(uint8_t notify, S::ForwardType fwd, S::AdvanceType adv, S::RegressType reg,
            int32_t loops, const char* anim = "Stage") {
        voAnimStageVec stages{new S("Filler", 0),
                              new S(anim, notify, fwd, S::kBackNone, adv, reg, loops)};
        fBrain = crRef<voAvBrainGeneric>(new voAvBrainGeneric(std::move(stages), nullptr, nullptr,
                                                              fRecv->GetKey(), 0, 0.f, 0.f,
                                                              voAvBrainGeneric::kMoveStandstill),
                                         crStealRef);
        S* stage = fBrain->GetStage(1);
        stage->Attach(fArm, fBrain.Get(), 1.f, 0.0);
        return stage;
    }
    bool Move(S* stage, float delta) {
        fOverage = -99.f;
        return stage->MoveRelative(fClock.Advance(0.0), delta, fOverage, fArm);
    }
    std::vector<Event> TakeEvents() { return std::exchange(fEvents, {}); }

    voArmatureMod* fArm = nullptr;
    voSceneObject* fSo = nullptr;
    test::RecordingReceiver* fRecv = nullptr;
    crRef<voAvBrainGeneric> fBrain;
    std::vector<Event> fEvents;
    std::vector<voKey> fSenders;
    std::vector<bool> fNet;
    std::vector<bool> fForced;
    float fOverage = 0.f;
};

constexpr int32_t kEnter = proEventData::kEnterStage;
constexpr int32_t kAdvance = proEventData::kAdvanceNextStage;
constexpr int32_t kRegress = proEventData::kRegressPrevStage;

TEST_F(AnimStageTest, AttachStopsTheConverterAndTakesTheLength) {
    S* stage = Make(0, S::kForwardAuto, S::kAdvanceAuto, S::kRegressNone, 0);
    voAGAnimInstance* inst = stage->GetAnimInstance();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(fArm->FindAnimInstance("MaleStage"), inst);
    EXPECT_EQ(inst->GetBlend(), 1.f);
    ASSERT_NE(inst->GetTimeConvert(), nullptr);
    EXPECT_TRUE(inst->GetTimeConvert()->IsStopped());
    EXPECT_EQ(stage->GetLength(), 1.f);
    EXPECT_TRUE(stage->GetIsAttached());
    EXPECT_FALSE(stage->GetAnimatedHandle());

    // The stage sets the animation's time itself.
    EXPECT_FALSE(Move(stage, 0.25f));
    EXPECT_FLOAT_EQ(inst->GetTimeConvert()->CurrentAnimTime(), 0.25f);

    // Attached again, the same instance is re-blended, not a second one.
    EXPECT_EQ(stage->Attach(fArm, fBrain.Get(), 0.5f, 0.0), inst);
    EXPECT_EQ(inst->GetBlend(), 0.5f);
    EXPECT_EQ(fArm->GetNumAnimations(), 1u);
}

// A missing animation leaves the stage unattached, and its first move
// ends it so that the brain moves on.
TEST_F(AnimStageTest, MissingAnimationEndsTheStageAtOnce) {
    S* stage = Make(0, S::kForwardAuto, S::kAdvanceAuto, S::kRegressNone, 0, "Nothing");
    EXPECT_EQ(stage->GetAnimInstance(), nullptr);
    EXPECT_FALSE(stage->GetIsAttached());
    EXPECT_TRUE(Move(stage, 0.1f));
}

// Forward over the end: the first pass ends a stage without loops, with the
// time beyond the end and one advance notification.
TEST_F(AnimStageTest, ForwardPastTheEndWithoutLoops) {
    S* stage = Make(kAllNotify, S::kForwardAuto, S::kAdvanceAuto, S::kRegressNone, 0);
    EXPECT_FALSE(Move(stage, 0.6f));
    EXPECT_EQ(fOverage, 0.f);
    EXPECT_TRUE(Move(stage, 0.6f));
    EXPECT_NEAR(fOverage, 0.2f, 1e-6f);
    EXPECT_TRUE(stage->IsDone());
    EXPECT_EQ(stage->GetLocalTime(), 1.f);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{1, kEnter}, {1, kAdvance}}));
    // Sender: the avatar's scene object; neither sent over the network.
    ASSERT_EQ(fSenders.size(), 2u);
    EXPECT_EQ(fSenders[0], fSo->GetKey());
    EXPECT_FALSE(fNet[0]);

    // Past the end again: the advance notification went once per attach.
    EXPECT_TRUE(Move(stage, 0.1f));
    EXPECT_TRUE(TakeEvents().empty());
}

// Two loops: three plays; each later play starts at the pass's time modulo
// the length.
TEST_F(AnimStageTest, LoopsPlayAgainFromTheWrappedTime) {
    S* stage = Make(0, S::kForwardAuto, S::kAdvanceAuto, S::kRegressNone, 2);
    struct Step {
        float delta;
        bool done;
        float time;
        int32_t loop;
    } steps[] = {
        {0.7f, false, 0.7f, 0}, {0.5f, false, 0.2f, 1}, {0.7f, false, 0.9f, 1},
        {0.4f, false, 0.3f, 2}, {0.6f, false, 0.9f, 2}, {0.3f, true, 1.0f, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        EXPECT_EQ(Move(stage, s.delta), s.done);
        EXPECT_NEAR(stage->GetLocalTime(), s.time, 1e-5f);
        EXPECT_EQ(stage->GetLoopValue(), s.loop);
    }
    EXPECT_NEAR(fOverage, 0.2f, 1e-5f);
}

// Looping for ever: forward never finishes; backward wraps to the end with
// the loop count held at 0.
TEST_F(AnimStageTest, EndlessLoopNeverFinishes) {
    S* stage = Make(0, S::kForwardAuto, S::kAdvanceAuto, S::kRegressNone, -1);
    for (int i = 0; i < 20; ++i)
        ASSERT_FALSE(Move(stage, 0.7f)) << i;
    EXPECT_GT(stage->GetLoopValue(), 10);

    stage->SetLocalTime(0.3f);
    stage->SetLoopValue(0);
    EXPECT_FALSE(Move(stage, -0.5f));
    EXPECT_NEAR(stage->GetLocalTime(), 0.8f, 1e-5f);
    EXPECT_EQ(stage->GetLoopValue(), 0);
    EXPECT_FALSE(stage->IsDone());
}

// Without advancing, the stage holds at its end.
TEST_F(AnimStageTest, AdvanceNoneHoldsAtTheEnd) {
    S* stage = Make(0, S::kForwardAuto, S::kAdvanceNone, S::kRegressNone, 0);
    EXPECT_FALSE(Move(stage, 1.5f));
    EXPECT_EQ(stage->GetLocalTime(), 1.f);
    EXPECT_FALSE(Move(stage, 0.5f));
    EXPECT_EQ(stage->GetLocalTime(), 1.f);
    EXPECT_FLOAT_EQ(stage->GetAnimInstance()->GetTimeConvert()->CurrentAnimTime(), 1.f);
}

// Backward past the start of the first play: the regress notification goes
// whenever asked for; only auto-regress ends the stage.
TEST_F(AnimStageTest, BackwardPastTheStart) {
    struct Case {
        S::RegressType regress;
        bool result;
    } cases[] = {{S::kRegressAuto, true}, {S::kRegressNone, false}, {S::kRegressOnMove, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regress);
        S* stage = Make(S::kNotifyRegress, S::kForwardAuto, S::kAdvanceAuto, c.regress, 0);
        stage->SetLocalTime(0.3f);
        EXPECT_EQ(Move(stage, -0.5f), c.result);
        EXPECT_NEAR(fOverage, -0.2f, 1e-5f);
        EXPECT_TRUE(stage->IsDone());
        EXPECT_EQ(stage->GetLocalTime(), 0.f);
        EXPECT_EQ(TakeEvents(), (std::vector<Event>{{1, kRegress}}));
        // Held at the start, a stage that does not regress no longer moves.
        if (c.regress == S::kRegressNone) {
            EXPECT_FALSE(Move(stage, -0.5f));
            EXPECT_TRUE(TakeEvents().empty());
        }
    }

    // With a loop done, backward wraps into the previous play.
    S* stage = Make(0, S::kForwardAuto, S::kAdvanceAuto, S::kRegressAuto, 2);
    stage->SetLocalTime(0.2f);
    stage->SetLoopValue(1);
    EXPECT_FALSE(Move(stage, -0.5f));
    EXPECT_NEAR(stage->GetLocalTime(), 0.7f, 1e-5f);
    EXPECT_EQ(stage->GetLoopValue(), 0);
}

// Advance on move: any movement control held ends the stage at once, even
// without a time step; other controls do not.
TEST_F(AnimStageTest, AdvanceOnMoveEndsWhileAMovementControlIsHeld) {
    S* stage = Make(kAllNotify, S::kForwardAuto, S::kAdvanceOnMove, S::kRegressNone, 0);
    fArm->SetInputFlag(B_CONTROL_JUMP, true);
    EXPECT_FALSE(Move(stage, 0.f));
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{1, kEnter}}));
    for (int code :
         {B_CONTROL_STRAFE_LEFT, B_CONTROL_MOVE_FORWARD, A_CONTROL_TURN, B_CONTROL_EXIT_MODE}) {
        SCOPED_TRACE(code);
        fArm->SetInputFlag(code, true);
        EXPECT_TRUE(Move(stage, 0.f));
        EXPECT_EQ(TakeEvents(), (std::vector<Event>{{1, kAdvance}}));
        fArm->SetInputFlag(code, false);
    }
}

// The enter notification: once per attach, only on a forward or zero move
// at time 0.
TEST_F(AnimStageTest, EnterIsSentOncePerAttach) {
    S* stage = Make(kAllNotify, S::kForwardAuto, S::kAdvanceAuto, S::kRegressAuto, 0);
    stage->SetLocalTime(0.f);
    EXPECT_FALSE(Move(stage, 0.f));
    EXPECT_FALSE(Move(stage, 0.f));
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{1, kEnter}}));

    stage->Attach(fArm, fBrain.Get(), 1.f, 0.0);
    EXPECT_TRUE(Move(stage, -0.1f)); // regresses; no enter on a backward move
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{1, kRegress}}));
    EXPECT_FALSE(Move(stage, 0.1f));
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{1, kEnter}}));
}

// Notifications go only through a generic brain that holds the stage, and
// only when that brain has somebody to send them to.
TEST_F(AnimStageTest, NotificationsNeedAGenericBrainWithARecipient) {
    S* stage = Make(kAllNotify, S::kForwardAuto, S::kAdvanceAuto, S::kRegressNone, 0);
    fBrain->SetRecipient(voKey());
    EXPECT_FALSE(Move(stage, 0.1f));

    avtest::TestBrain other;
    S loose("Stage", kAllNotify);
    loose.Attach(fArm, &other, 1.f, 0.0);
    EXPECT_FALSE(loose.MoveRelative(0.0, 0.1f, fOverage, fArm));
    loose.Detach(fArm);
    EXPECT_TRUE(TakeEvents().empty());
}

// A stage of no length has reached its end at once instead of wrapping by
// a modulo of zero, forward and backward.
TEST_F(AnimStageTest, ZeroLengthStageReachesItsEnd) {
    DoorClip("MaleFlat", "Door", 0.f, 0.f)->SetEnd(0.f);
    S* stage = Make(0, S::kForwardAuto, S::kAdvanceAuto, S::kRegressAuto, 2, "Flat");
    ASSERT_NE(stage->GetAnimInstance(), nullptr);
    EXPECT_EQ(stage->GetLength(), 0.f);
    EXPECT_TRUE(Move(stage, 0.1f));
    EXPECT_NEAR(fOverage, 0.1f, 1e-6f);
    EXPECT_EQ(stage->GetLocalTime(), 0.f);

    S* endless = Make(0, S::kForwardAuto, S::kAdvanceAuto, S::kRegressAuto, -1, "Flat");
    endless->SetLocalTime(0.f);
    EXPECT_TRUE(Move(endless, 0.1f));
    endless->SetLocalTime(0.f);
    endless->SetDone(false);
    EXPECT_TRUE(Move(endless, -0.1f));
    EXPECT_EQ(endless->GetLocalTime(), 0.f);
}

// A stage of a trigger sends in the trigger's name, over the network as
// the trigger's flags say when the notification goes; once the trigger is
// gone its key still names the sender and its last flags stand.
TEST_F(AnimStageTest, TriggerStageSendsAsItsTrigger) {
    auto* mod = fMgr->AddLoaded<voMultistageBehMod>("Trigger");
    const voKey modKey = mod->GetKey();
    struct Case {
        bool netProp, netForce;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.netProp * 2 + c.netForce);
        S* stage = Make(S::kNotifyEnter, S::kForwardAuto, S::kAdvanceAuto, S::kRegressNone, 0);
        // Set before and changed after the stage learns its trigger.
        mod->SetNetProp(!c.netProp);
        mod->SetNetForce(!c.netForce);
        stage->SetMod(mod);
        EXPECT_EQ(stage->GetMod(), mod);
        mod->SetNetProp(c.netProp);
        mod->SetNetForce(c.netForce);
        fSenders.clear();
        fNet.clear();
        EXPECT_FALSE(Move(stage, 0.1f));
        ASSERT_EQ(fSenders.size(), 1u);
        EXPECT_EQ(fSenders[0], modKey);
        EXPECT_EQ(fNet[0], c.netProp);
        EXPECT_EQ(fForced.back(), c.netForce);
    }

    S* stage = Make(S::kNotifyEnter, S::kForwardAuto, S::kAdvanceAuto, S::kRegressNone, 0);
    mod->SetNetProp(true);
    mod->SetNetForce(true);
    stage->SetMod(mod);
    test::Imp(modKey)->UnRegister(); // the trigger goes, its key stays
    fSenders.clear();
    fNet.clear();
    EXPECT_FALSE(Move(stage, 0.1f));
    ASSERT_EQ(fSenders.size(), 1u);
    EXPECT_EQ(fSenders[0], modKey);
    EXPECT_TRUE(fNet[0]);
    EXPECT_TRUE(fForced.back());
}

// The missing animation is noted in the avatar log.
TEST_F(AnimStageTest, MissingAnimationIsNotedInTheAvatarLog) {
    test::NetAppScope app;
    ASSERT_NE(voAvatarMgr::Init(), nullptr);
    S stage("Nothing", 0);
    EXPECT_EQ(stage.Attach(fArm, nullptr, 1.f, 0.0), nullptr);
    voAvatarMgr::ShutDown();
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_NE(test::ReadLog("Avatar.0.log")
                  .find("Can't find animation <Nothing> for animation stage. Anything could "
                        "happen."),
              std::string::npos);
}

TEST_F(AnimStageTest, NextAndPreviousStage) {
    S stage("Stage", 0);
    EXPECT_EQ(stage.GetNextStage(3), 4);
    EXPECT_EQ(stage.GetPrevStage(3), 2);
    stage.SetAdvanceTo(true, 7);
    stage.SetRegressTo(true, 1);
    EXPECT_EQ(stage.GetNextStage(3), 7);
    EXPECT_EQ(stage.GetPrevStage(3), 1);
}

// The stage record in field order, read back; every cut record and every
// rule out of range is refused and leaves the stage as it was.
TEST_F(AnimStageTest, RecordRoundTripsAndRefusesBadRecords) {
    S stage("Sit", S::kNotifyAdvance | S::kNotifyEnter, S::kForwardKey, S::kBackAuto,
            S::kAdvanceOnMove, S::kRegressAuto, -1);
    stage.SetAdvanceTo(true, 3);
    stage.SetRegressTo(false, 9);
    const auto expected = test::ExpectedBytes()
                              .Safe("Sit")
                              .U8(5)
                              .U32(1)
                              .U32(2)
                              .U32(1)
                              .U32(2)
                              .I32(-1)
                              .U8(1)
                              .U32(3)
                              .U8(0)
                              .U32(9)
                              .Get();
    EXPECT_EQ(test::Hex(Record(&stage)), test::Hex(expected));

    crRAMStream s;
    test::Fill(s, expected);
    S back;
    back.Read(&s, fMgr);
    EXPECT_EQ(test::Hex(Record(&back)), test::Hex(expected));

    for (size_t len = 0; len < expected.size(); ++len) {
        SCOPED_TRACE(len);
        const size_t refusals = test::RefusalLines().size();
        crRAMStream cut;
        test::Fill(cut, std::vector<uint8_t>(expected.begin(), expected.begin() + len));
        S read;
        read.Read(&cut, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        EXPECT_TRUE(read.GetAnimName().empty());
    }

    // Each of the four rules one past its last value.
    for (size_t field = 0; field < 4; ++field) {
        SCOPED_TRACE(field);
        std::vector<uint8_t> bad = expected;
        const size_t at = 2 + 3 + 1 + 4 * field; // after name and notify
        bad[at] = field < 2 ? 3 : 4;
        const size_t refusals = test::RefusalLines().size();
        crRAMStream in;
        test::Fill(in, bad);
        S read;
        read.Read(&in, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        EXPECT_EQ(read.GetForwardType(), S::kForwardNone);
    }
}

TEST_F(AnimStageTest, RunningStateRoundTrips) {
    S stage("Sit", 0);
    stage.SetLocalTime(0.75f);
    stage.SetLength(2.5f);
    stage.SetLoopValue(4);
    stage.SetIsAttached(true);
    crRAMStream s;
    stage.SaveAux(&s, fMgr);
    EXPECT_EQ(test::Hex(s),
              test::Hex(test::ExpectedBytes().F32(0.75f).F32(2.5f).I32(4).U8(1).Get()));
    s.Rewind();
    S back;
    EXPECT_TRUE(back.LoadAux(&s, fMgr, 123.0));
    EXPECT_EQ(back.GetLocalTime(), 0.75f);
    EXPECT_EQ(back.GetLength(), 2.5f);
    EXPECT_EQ(back.GetLoopValue(), 4);
    EXPECT_TRUE(back.GetIsAttached());

    crRAMStream cut;
    test::Fill(cut, test::ExpectedBytes().F32(0.75f).F32(2.5f).Get());
    S none;
    EXPECT_FALSE(none.LoadAux(&cut, fMgr, 0.0));
    EXPECT_EQ(none.GetLocalTime(), 0.f);
}

} // namespace
