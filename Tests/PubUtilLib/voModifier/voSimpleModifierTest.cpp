// The simple modifier's play life and the animation-event modifier's
// notifications, on the test scene with real message delivery.

#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"

#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voInterp/voInterpCreatable.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voAvatarMsgCreatable.h"
#include "voModifier/voModifierCreatable.h"

#include <gtest/gtest.h>

namespace {

using scenetest::Rec;

inline constexpr uint16_t TestSimpleModIDX = 0x05A0;

// Counts the times it is given a new animation time.
class TestSimpleMod : public voSimpleModifier {
    VO_CREATABLE(TestSimpleMod, voSimpleModifier)
public:
    int fApplied = 0;
    std::vector<float> fTimes;

protected:
    void IApplyDynamic() override {
        ++fApplied;
        fTimes.push_back(fCurrentTime);
    }
};
VO_REGISTER_CREATABLE(TestSimpleMod);

class SimpleModTest : public scenetest::SceneFixture {
protected:
    size_t EvalRegistered() const {
        return fMgr->GetDispatch()->GetNumRegistered(voEvalMsg::Index());
    }

    // A modifier read from the record its own writer makes of a converter
    // over 0..10 s, saved running or stopped.
    TestSimpleMod* ReadSaved(const char* name, bool stopped) {
        voAnimTimeConvert atc;
        atc.SetEnd(10.f);
        atc.SetLoopEnd(10.f);
        atc.SetFlags(stopped ? uint32_t{voAnimTimeConvert::kStopped} : 0u);
        crRAMStream atcBytes;
        atc.Write(&atcBytes, fMgr);
        const voKey key = fMgr->AddKey(name, TestSimpleMod::Index());
        const auto record = Rec(fMgr).Key(key).U32(0).Raw(test::StreamBytes(atcBytes)).Get();

        auto* mod = new TestSimpleMod;
        crRAMStream bytes;
        bytes.Write(record.size(), record.data());
        bytes.Rewind();
        mod->Read(&bytes, fMgr);
        EXPECT_TRUE(bytes.AtEnd());
        // The modifier's writer gives the same record back.
        crRAMStream out;
        mod->Write(&out, fMgr);
        EXPECT_EQ(test::Hex(test::StreamBytes(out)), test::Hex(record));
        return mod;
    }

    static void Command(voSimpleModifier* mod, std::initializer_list<int> cmds, float speed = 0) {
        auto* msg = new voAnimCmdMsg(voKey(), mod->GetKey());
        for (int c : cmds)
            msg->SetCmd(c);
        msg->fSpeed = speed;
        msg->Send();
    }
};

TEST_F(SimpleModTest, SavedRunningBeginsWithItsTargetAndSavedStoppedWaitsForACommand) {
    struct Case {
        bool stopped;
        size_t registeredAfterTarget;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
        TestSimpleMod* mod = ReadSaved(c.stopped ? "Stopped" : "Running", c.stopped);
        EXPECT_EQ(EvalRegistered(), 0u) << "reading alone begins nothing without a target";
        EXPECT_EQ(mod->GetNumTargets(), 0u);

        auto* so = fMgr->AddLoaded<voSceneObject>(c.stopped ? "LampS" : "LampR");
        mod->AddTarget(so);
        EXPECT_EQ(mod->GetNumTargets(), 1u);
        EXPECT_EQ(mod->GetTarget(5), so);
        EXPECT_EQ(EvalRegistered(), c.registeredAfterTarget) << c.stopped;
        EXPECT_EQ(mod->GetTimeConvert().IsStopped(), c.stopped);

        // A command that starts it begins it; one that stops it ends it.
        Command(mod, {voAnimCmdMsg::kContinue});
        EXPECT_FALSE(mod->GetTimeConvert().IsStopped());
        EXPECT_EQ(EvalRegistered(), 1u);
        Command(mod, {voAnimCmdMsg::kStop});
        EXPECT_TRUE(mod->GetTimeConvert().IsStopped());
        EXPECT_EQ(EvalRegistered(), 0u);
    }
}

TEST_F(SimpleModTest, ASpeedChangeNeitherBeginsNorEnds) {
    TestSimpleMod* mod = ReadSaved("Running", false);
    mod->AddTarget(fMgr->AddLoaded<voSceneObject>("Lamp"));
    ASSERT_EQ(EvalRegistered(), 1u);
    Command(mod, {voAnimCmdMsg::kSetSpeed}, 2.f);
    EXPECT_EQ(EvalRegistered(), 1u) << "still running: no second registration, no end";
    EXPECT_FALSE(mod->GetTimeConvert().IsStopped());

    // The same while stopped: it stays idle.
    Command(mod, {voAnimCmdMsg::kStop});
    ASSERT_EQ(EvalRegistered(), 0u);
    Command(mod, {voAnimCmdMsg::kSetSpeed}, 3.f);
    EXPECT_EQ(EvalRegistered(), 0u);
    EXPECT_TRUE(mod->GetTimeConvert().IsStopped());
}

TEST_F(SimpleModTest, EvaluationAppliesOnlyANewAnimationTime) {
    test::GameClock clock;
    // Saved stopped and started by a command, so that play begins now.
    TestSimpleMod* mod = ReadSaved("Idle", true);
    const double start = test::GameClock::Now();

    // Without a target: true, and nothing converted.
    EXPECT_TRUE(mod->IEval(start + 1.0, 0.f, 0));
    EXPECT_EQ(mod->fApplied, 0);

    mod->AddTarget(fMgr->AddLoaded<voSceneObject>("Lamp"));
    Command(mod, {voAnimCmdMsg::kContinue});
    const double secs = clock.Advance(1.0);
    const float del = 1.f;
    (new voEvalMsg(voKey(), voKey(), &secs, &del))->Send();
    EXPECT_EQ(mod->fApplied, 1);
    EXPECT_TRUE(mod->IEval(secs, 0.f, 0)) << "same time again";
    EXPECT_EQ(mod->fApplied, 1) << "the same animation time is not applied twice";
    EXPECT_TRUE(mod->IEval(clock.Advance(1.0), 0.f, 0));
    EXPECT_EQ(mod->fApplied, 2);
    ASSERT_EQ(mod->fTimes.size(), 2u);
    EXPECT_GT(mod->fTimes[1], mod->fTimes[0]);
    EXPECT_EQ(mod->GetCurrentTime(), mod->fTimes[1]);
}

TEST_F(SimpleModTest, ReferenceMessagesAddAndRemoveTheTarget) {
    TestSimpleMod* mod = ReadSaved("Running", false);
    auto* so = fMgr->AddLoaded<voSceneObject>("Lamp");
    for (uint8_t context : {voRefMsg::kOnCreate, voRefMsg::kOnRequest, voRefMsg::kOnReplace}) {
        auto* ref = new voGenRefMsg(mod->GetKey(), context, 0, 0);
        ref->SetRef(so);
        ref->Send();
        EXPECT_EQ(mod->GetTarget(0), so) << int(context);
        auto* gone = new voGenRefMsg(mod->GetKey(), voRefMsg::kOnDestroy, 0, 0);
        gone->SetRef(so);
        gone->Send();
        EXPECT_EQ(mod->GetTarget(0), nullptr);
    }
}

// ---------------------------------------------------------------------------

class AnimEventTest : public scenetest::SceneFixture {
protected:
    void TearDown() override {
        fPickers.clear();
        fApp->fLocalPlayer = voKey();
        SceneFixture::TearDown();
    }
    void SetUp() override {
        SceneFixture::SetUp();
        fApp->fLocalPlayer = fMgr->AddKey("Player");
        fReceiver = fMgr->AddLoaded<test::RecordingReceiver>("Listener");
        fReceiver->fOnReceive = [this](voMessage* msg) {
            if (voNotifyMsg* n = voNotifyMsg::ConvertNoRef(msg)) {
                fStates.push_back(n->fState);
                fFlags.push_back(n->GetAllBCastFlags());
                auto* pick =
                    static_cast<proPickedEventData*>(n->FindEventRecord(proEventData::kPicked));
                fPickers.push_back(pick ? pick->fPicker : voKey());
            }
        };
    }

    // The record an anim-event modifier's writer makes, with a callback
    // addressed to target.
    std::vector<uint8_t> SavedRecord(const voKey& key, const voKey& target) {
        crRef<voAnimCmdMsg> cb(new voAnimCmdMsg(voKey(), target), crStealRef);
        cb->SetCmd(voAnimCmdMsg::kAddCallbacks);
        crRAMStream cbBytes;
        fMgr->WriteCreatable(&cbBytes, cb.Get());
        return Rec(fMgr)
            .Key(key)
            .U32(0)
            .U32(0)
            .U32(1)
            .Key(fReceiver->GetKey())
            .Raw(test::StreamBytes(cbBytes))
            .Get();
    }

    // The key takes the modifier it reads.
    voAnimEventModifier* ReadMod(const voKey& key, const std::vector<uint8_t>& bytes) {
        (void)key;
        auto* mod = new voAnimEventModifier;
        crRAMStream s;
        s.Write(bytes.size(), bytes.data());
        s.Rewind();
        mod->Read(&s, fMgr);
        return mod;
    }

    test::NetAppScope fApp;
    test::RecordingReceiver* fReceiver = nullptr;
    std::vector<float> fStates;
    std::vector<uint32_t> fFlags;
    std::vector<voKey> fPickers;
};

TEST_F(AnimEventTest, OneEventGivesTwoLocalNotifications) {
    const voKey key = fMgr->AddKey("Event", voAnimEventModifier::Index());
    const voKey anim = fMgr->AddKey("Door");
    voAnimEventModifier* mod = ReadMod(key, SavedRecord(key, anim));
    ASSERT_NE(mod->GetCallback(), nullptr);
    ASSERT_EQ(mod->GetReceivers().size(), 1u);

    (new voEventCallbackMsg(key, voEventCallbackMsg::kTime))->Send();
    ASSERT_EQ(fStates, (std::vector<float>{1.f, 0.f}));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(fFlags[i] & voMessage::kNetPropagate) << i;
        EXPECT_EQ(fPickers[i], fApp->fLocalPlayer);
    }
}

TEST_F(AnimEventTest, EnableMessagesSwitchTheNotifications) {
    const voKey key = fMgr->AddKey("Event", voAnimEventModifier::Index());
    voAnimEventModifier* mod = ReadMod(key, SavedRecord(key, fMgr->AddKey("Door")));
    struct Case {
        std::vector<int> cmds;
        bool disabledAfter;
    };
    const Case cases[] = {
        {{voEnableMsg::kDisable}, true},
        {{voEnableMsg::kEnable}, false},
        {{voEnableMsg::kDisable, voEnableMsg::kEnable}, true}, // both: disable wins
        {{voEnableMsg::kDrawable}, true},                      // neither: unchanged
    };
    for (const Case& c : cases) {
        auto* enable = new voEnableMsg;
        for (int cmd : c.cmds)
            enable->SetCmd(cmd);
        enable->Send(key);
        EXPECT_EQ(mod->IsDisabled(), c.disabledAfter);
        fStates.clear();
        (new voEventCallbackMsg(key, voEventCallbackMsg::kTime))->Send();
        EXPECT_EQ(fStates.size(), c.disabledAfter ? 0u : 2u)
            << "disabled still receives, sends none";
    }
}

TEST_F(AnimEventTest, TheCallbackGoesOutOnEveryLoadOfItsObject) {
    const voKey key = fMgr->AddKey("Event", voAnimEventModifier::Index());
    voKey anim;
    auto* door = fMgr->AddLoaded<test::RecordingReceiver>("Door", &anim);
    voAnimEventModifier* mod = ReadMod(key, SavedRecord(key, anim));
    const size_t first = door->Count(voAnimCmdMsg::Index());
    EXPECT_GE(first, 1u) << "the object was there when the record was read";

    // Each further creation notice sends it again, and the modifier keeps it.
    for (int load = 1; load <= 2; ++load) {
        auto* ref = new voGenRefMsg(key, voRefMsg::kOnCreate, 0, 0);
        ref->SetRef(door);
        ref->Send();
        EXPECT_EQ(door->Count(voAnimCmdMsg::Index()), first + load);
        EXPECT_NE(mod->GetCallback(), nullptr);
    }
}

TEST_F(AnimEventTest, RecordsThatCannotHoldTheirCountsOrCarryNoMessageAreRefused) {
    const voKey key = fMgr->AddKey("Event", voAnimEventModifier::Index());
    const auto good = SavedRecord(key, fMgr->AddKey("Door"));

    // A receiver count no record of this size can hold.
    const voKey bad1 = fMgr->AddKey("Bad1", voAnimEventModifier::Index());
    const voKey bad2 = fMgr->AddKey("Bad2", voAnimEventModifier::Index());
    std::vector<uint8_t> hugeCount = Rec(fMgr).Key(bad1).U32(0).U32(0).U32(0x7FFFFFFF).Get();
    // A callback that is a creatable but not a message: a converter.
    auto notMessage = Rec(fMgr).Key(bad2).U32(0).U32(0).U32(0).Get();
    {
        voAnimTimeConvert atc;
        crRAMStream s;
        fMgr->WriteCreatable(&s, &atc);
        auto b = test::StreamBytes(s);
        notMessage.insert(notMessage.end(), b.begin(), b.end());
    }
    for (const auto& bytes : {hugeCount, notMessage}) {
        const size_t before = test::RefusalLines().size();
        voAnimEventModifier* mod = ReadMod(voKey(), bytes);
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
        EXPECT_EQ(mod->GetCallback(), nullptr);
        EXPECT_TRUE(mod->GetReceivers().empty());
    }
    // The good record round-trips byte for byte.
    voAnimEventModifier* mod = ReadMod(key, good);
    crRAMStream out;
    mod->Write(&out, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(out)), test::Hex(good));
}

} // namespace
