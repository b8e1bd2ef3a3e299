// The responder with the real dispatcher: which notifications trigger it,
// command runs that wait on callbacks, commands passed over for another
// client's trigger, fast-forward, the receivers it fills in, enabling, and
// its page record with the records it refuses.
#include "ResponderTestSupport.h"

#include "support/AvatarDoubles.h"
#include "support/NestedRecord.h"
#include "support/UserData.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnMessage/voTimeMsg.h"
#include "voMessage/voArmatureEffectMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voOneShotMsg.h"
#include "voMessage/voResponderEnableMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voMessage/voTriggerMsg.h"

#include <gtest/gtest.h>

namespace {

// Runs a responder through notifications sent by a logic object and checks what its receivers got,
// what was logged and where the run stands. OneState gives the responder its states, Notify
// triggers it and Callback reports a finished command; a run goes on until a command waits or the
// state has callbacks outstanding, and a current command of -1 means idle. The record tests
// instead write and read responders as bytes, including hand-made records that must be refused.
// User data is redirected to a temporary place during static initialization, before any test body
// runs.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using namespace respondertest;

class ResponderTest : public ResponderFixture {
protected:
    // A state of the given commands that goes on to state switchTo.
    void OneState(std::vector<Cmd> cmds, int8_t numCallbacks = 0,
                  std::map<int8_t, int8_t> waits = {}, int8_t switchTo = 0) {
        State s;
        s.fCmds = std::move(cmds);
        s.fNumCallbacks = numCallbacks;
        s.fWaitToCmd = std::move(waits);
        s.fSwitchToState = switchTo;
        fResp->AddState(std::move(s));
    }
};

TEST_F(ResponderTest, TriggerFlagsChooseWhichNotificationsStartARun) {
    struct Case {
        uint8_t flags;
        float state;
        bool runs;
    };
    const Case cases[] = {
        {voResponderModifier::kDetectTrigger, 1.f, true},
        {voResponderModifier::kDetectUnTrigger, 1.f, false},
        {voResponderModifier::kDetectUnTrigger, 0.f, true},
        {voResponderModifier::kDetectTrigger, 0.f, false},
        {0, 1.f, false},
    };
    const voKey door = Receiver("Door");
    OneState({C(AnimPlay(door))});
    for (const Case& c : cases) {
        // Deliveries add up in fGot, so each case starts from an empty one.
        fGot.clear();
        fResp->SetFlags(c.flags);
        Notify(c.state);
        EXPECT_EQ(Count("Door"), c.runs ? 1u : 0u) << int(c.flags) << " " << c.state;
        EXPECT_EQ(fResp->GetCurCommand(), -1) << "a run without callbacks ends at once";
    }
}

TEST_F(ResponderTest, ACommandWaitsForTheCallbackOfAnEarlierOne) {
    const voKey a = Receiver("A");
    const voKey b = Receiver("B");
    // Command 0 reports id 0 and command 1 waits for that id. When the state ends, it goes on to
    // state 1, which is why an empty second state follows.
    OneState({C(AnimPlay(a, 0)), C(AnimPlay(b), 0)}, 1, {{0, 0}}, 1);
    OneState({});

    Notify(1.f);
    EXPECT_EQ(Count("A"), 1u);
    EXPECT_EQ(Count("B"), 0u);
    // The current command is the index of the one held back. Log lines count commands from 1, so
    // index 1 appears there as command 2.
    EXPECT_EQ(fResp->GetCurCommand(), 1);
    EXPECT_TRUE(Logged("Door: Trigger"));
    EXPECT_TRUE(Logged("Door: Command 2 is waiting for command 1(id:0)"));

    Callback(0);
    EXPECT_TRUE(Logged("Door: Got callback from command 1(id:0)"));
    EXPECT_EQ(Count("B"), 1u);
    EXPECT_TRUE(Logged("Door: Reset"));
    EXPECT_EQ(fResp->GetCurCommand(), -1);
    EXPECT_EQ(fResp->GetState(), 1);
}

TEST_F(ResponderTest, AStateEndsOnlyWhenAllItsCallbacksAreBack) {
    const voKey snd = Receiver("Sound");
    // Both ids belong to the only command, and both have to come back before the reset.
    OneState({C(SoundPlay(snd, 0))}, 2, {{0, 0}, {1, 0}});

    Notify(1.f);
    EXPECT_EQ(Count("Sound"), 1u);
    EXPECT_TRUE(Logged("Door: Can't reset, waiting for command 1(id:0)"));
    // The one command has been sent, so the index now stands past the end of the list; only a
    // reset brings it back to -1.
    EXPECT_EQ(fResp->GetCurCommand(), 1) << "still running";

    // A trigger meanwhile is turned away, and nothing is sent again.
    Notify(1.f);
    EXPECT_TRUE(Logged("Door: Rejected Trigger, responder is running"));
    EXPECT_EQ(Count("Sound"), 1u);

    // Answering id 1 first shows that the order of the callbacks doesn't matter: id 0 is still
    // missing, so the run stays open.
    Callback(1);
    EXPECT_TRUE(Logged("Door: Can't reset, waiting for command 1(id:0)"));
    EXPECT_EQ(fResp->GetCurCommand(), 1);
    Callback(0);
    EXPECT_EQ(fResp->GetCurCommand(), -1);
    EXPECT_TRUE(Logged("Door: Reset"));

    // Ids no state can name are consumed without effect.
    Callback(-1);
    Callback(30000);
    // Still a single bit vector, so id 30000 was not recorded; recording it would have grown the
    // set far beyond that.
    EXPECT_EQ(fResp->GetCompletedEvents().GetNumBitVectors(), 1u);
}

TEST_F(ResponderTest, AnotherClientsTriggerPassesOverLocalOnlyCommands) {
    const voKey cam = Receiver("Camera");
    const voKey anim = Receiver("Anim");
    const voKey link = Receiver("Link");
    auto* camMsg = new voCameraMsg;
    camMsg->AddReceiver(cam);
    auto* linkMsg = new voLinkToAgeMsg;
    linkMsg->AddReceiver(link);
    // Addressed to the same receiver as the animation, so a sound sent by mistake would make the
    // count for Anim 2 instead of 1.
    auto* localSound = new voSoundMsg(voKey(), anim, nullptr);
    localSound->SetCmd(voSoundMsg::kIsLocalOnly);
    OneState({C(crRef<voMessage>(camMsg, crStealRef)), C(crRef<voMessage>(linkMsg, crStealRef)),
              C(crRef<voMessage>(localSound, crStealRef)), C(AnimPlay(anim))});

    // The fourth argument carries the message flags; kNetNonLocal marks the trigger as coming from
    // another client.
    Notify(1.f, voNotifyMsg::kActivator, -1, voMessage::kNetNonLocal);
    EXPECT_EQ(Count("Camera"), 0u);
    EXPECT_EQ(Count("Link"), 0u);
    ASSERT_EQ(Count("Anim"), 1u) << "the local-only sound is passed over as well";
    EXPECT_EQ(fGot["Anim"][0].cls, "voAnimCmdMsg");
    EXPECT_EQ(fResp->GetCurCommand(), -1);

    // A local trigger sends them all.
    fGot.clear();
    Notify(1.f);
    EXPECT_EQ(Count("Camera"), 1u);
    EXPECT_EQ(Count("Link"), 1u);
    // Two now, as the local-only sound and the animation share this receiver.
    EXPECT_EQ(Count("Anim"), 2u);
}

TEST_F(ResponderTest, CommandsTakeTheNetworkStateOfEachTrigger) {
    const voKey anim = Receiver("Anim");
    OneState({C(AnimPlay(anim))});
    // The non-local trigger comes first on purpose: the second run shows that the flag it put on
    // the stored command is taken off again.
    Notify(1.f, voNotifyMsg::kActivator, -1, voMessage::kNetNonLocal);
    Notify(1.f);
    ASSERT_EQ(Count("Anim"), 2u);
    EXPECT_TRUE(fGot["Anim"][0].flags & voMessage::kNetNonLocal);
    EXPECT_FALSE(fGot["Anim"][1].flags & voMessage::kNetNonLocal)
        << "the stored command takes the next trigger's state again";
}

// Fast-forward goes through the whole state in one pass. The sound waits on id 0 and the state
// counts two callbacks, yet everything is sent and the responder is idle again without a single
// Callback.
TEST_F(ResponderTest, FastForwardSendsCopiesThatJumpToTheEnd) {
    const voKey anim = Receiver("Anim");
    const voKey snd = Receiver("Sound");
    const voKey other = Receiver("Other");
    auto* stop = new voAnimCmdMsg(voKey(), other);
    stop->SetCmd(voAnimCmdMsg::kStop);
    auto* enable = new voResponderEnableMsg(false);
    enable->AddReceiver(other);
    auto* camMsg = new voCameraMsg;
    camMsg->AddReceiver(other);
    OneState({C(AnimPlay(anim, 0)), C(SoundPlay(snd, 1), 0), C(crRef<voMessage>(stop, crStealRef)),
              C(crRef<voMessage>(enable, crStealRef)), C(crRef<voMessage>(camMsg, crStealRef))},
             2, {{0, 0}, {1, 1}});

    Notify(1.f, voNotifyMsg::kResponderFF);
    ASSERT_EQ(Count("Anim"), 1u);
    // The play command is replaced by the jump to the end, not joined by it, and the copy carries
    // no callbacks, so no answer is asked for.
    EXPECT_EQ(fGot["Anim"][0].cmds, (std::vector<int>{voAnimCmdMsg::kFastForward}));
    EXPECT_EQ(fGot["Anim"][0].callbacks, 0u);
    EXPECT_FALSE(fGot["Anim"][0].sender) << "copies have no sender";
    ASSERT_EQ(Count("Sound"), 1u);
    EXPECT_EQ(fGot["Sound"][0].cmds, (std::vector<int>{voSoundMsg::kFastForwardPlay}));
    EXPECT_EQ(fGot["Sound"][0].callbacks, 0u);
    // The stop command and the enable message are sent as stored; the
    // camera command is not a kind fast-forward knows.
    ASSERT_EQ(Count("Other"), 2u);
    // Order matters here: deliveries are kept as they arrive, and the stop command stands before
    // the enable message in the state.
    EXPECT_EQ(fGot["Other"][0].cls, "voAnimCmdMsg");
    EXPECT_EQ(fGot["Other"][1].cls, "voResponderEnableMsg");
    EXPECT_TRUE(Logged("Door: Fast Forward"));
    EXPECT_TRUE(Logged("Door: FF Animation Play Msg"));
    EXPECT_TRUE(Logged("Door: FF Sound Play Msg"));
    EXPECT_TRUE(Logged("Door: FF Animation Non-Play Msg"));
    EXPECT_TRUE(Logged("Door: FF Responder Enable Msg"));
    EXPECT_EQ(fResp->GetCurCommand(), -1);

    // Sounds are left alone with kSkipFFSound.
    fGot.clear();
    // SetFlags replaces the whole set, so kDetectTrigger is named again to keep the responder
    // listening.
    fResp->SetFlags(voResponderModifier::kDetectTrigger | voResponderModifier::kSkipFFSound);
    Notify(1.f, voNotifyMsg::kResponderFF);
    EXPECT_EQ(Count("Anim"), 1u);
    EXPECT_EQ(Count("Sound"), 0u);
}

// Both commands name target as their receiver, but only the one with a collision event gets there.
// The other is sent to the logic object that triggered the run, with the responder as sender.
TEST_F(ResponderTest, NotificationCommandsGoBackToTheTriggererOrTakeThePlayer) {
    const voKey target = Receiver("Target");
    const voKey avatar = Receiver("Avatar");
    // Without collision events: back to the triggerer, sent by the responder.
    auto* plain = new voNotifyMsg(voKey(), target);
    plain->SetTimeStamp(0);
    // With one: the hitter becomes the triggering player; receivers stay.
    auto* hit = new voNotifyMsg(voKey(), target);
    hit->AddCollisionEvent(true, voKey(), target);
    hit->SetTimeStamp(0);
    OneState({C(crRef<voMessage>(plain, crStealRef)), C(crRef<voMessage>(hit, crStealRef))});

    std::vector<voKey> backToLogic;
    fLogic->fOnReceive = [&](voMessage* msg) {
        // Other kinds of message may reach the logic object as well; only notifications count
        // here.
        if (voNotifyMsg::ConvertNoRef(msg))
            backToLogic.push_back(msg->GetSender());
    };
    std::vector<voKey> hitters;
    static_cast<test::RecordingReceiver*>(target->ObjectIsLoaded())->fOnReceive =
        [&](voMessage* msg) {
            if (auto* n = voNotifyMsg::ConvertNoRef(msg)) {
                // The cast relies on the record having been looked up by the collision type. If
                // there is none, an empty key is stored, so the notification still shows up in the
                // count.
                auto* c = static_cast<proCollisionEventData*>(
                    n->FindEventRecord(proEventData::kCollision));
                hitters.push_back(c ? c->fHitter : voKey());
            }
        };

    Notify(1.f, voNotifyMsg::kActivator, -1, 0, avatar);
    EXPECT_EQ(backToLogic, std::vector<voKey>{fRespKey});
    ASSERT_EQ(hitters.size(), 1u) << "only the collision notification reached the target";
    EXPECT_EQ(hitters[0], avatar);
    EXPECT_EQ(fResp->GetPlayerKey(), avatar);
    EXPECT_EQ(fResp->GetTriggerer(), fLogicKey);
}

// Each command gets its avatar from a different source: the one-shot and the effect from the
// player in the notification, the subworld message from the avatar manager's local avatar. The
// effect and the subworld message start with the wrong receiver, so the checks fail if it is
// merely kept or added to.
TEST_F(ResponderTest, AvatarCommandsAreAddressedToTheRightAvatar) {
    const voKey player = Receiver("Player");
    voKey localKey;
    auto* local = fMgr->AddLoaded<test::TestAvatar>("LocalAvatar", &localKey);
    test::TestAvatarMgr avatars;
    avatars.fLocal = local;

    auto* oneShot = new voOneShotMsg;
    auto* effect = new voArmatureEffectStateMsg;
    effect->AddReceiver(localKey); // replaced by the triggering player
    auto* subworld = new voSubWorldMsg;
    subworld->AddReceiver(player); // replaced by the local avatar
    // The state takes over the messages. The raw pointers stay usable for the checks below because
    // the responder keeps its stored commands after a run.
    OneState({C(crRef<voMessage>(oneShot, crStealRef)), C(crRef<voMessage>(effect, crStealRef)),
              C(crRef<voMessage>(subworld, crStealRef))});

    Notify(1.f, voNotifyMsg::kActivator, -1, 0, player); // a collision entering
    EXPECT_EQ(oneShot->GetPlayerKey(), player);
    EXPECT_EQ(effect->GetReceivers(), std::vector<voKey>{player});
    EXPECT_TRUE(effect->fAddSurface) << "the collision entered";
    EXPECT_EQ(subworld->GetReceivers(), std::vector<voKey>{localKey});
    // Lets go of the key while the avatar manager is still there; as a local declared earlier, it
    // would otherwise be destroyed after it.
    localKey = nullptr;
}

TEST_F(ResponderTest, ADisabledResponderRefusesTriggersUntilEnabled) {
    const voKey door = Receiver("Door");
    OneState({C(AnimPlay(door))});
    auto enable = [&](bool on) {
        auto* msg = new voResponderEnableMsg(on);
        msg->SetTimeStamp(0);
        msg->Send(fRespKey);
    };
    enable(false);
    Notify(1.f);
    EXPECT_EQ(Count("Door"), 0u);
    EXPECT_TRUE(Logged("Door: Rejected Trigger, responder disabled"));
    enable(true);
    Notify(1.f);
    // One delivery, not two: the trigger refused while disabled is dropped, not kept for later.
    EXPECT_EQ(Count("Door"), 1u);
}

TEST_F(ResponderTest, StateEventsChooseTheStateAndInvalidOnesAreLogged) {
    const voKey a = Receiver("A");
    const voKey b = Receiver("B");
    OneState({C(AnimPlay(a))});
    // Switches to itself, so a run of this state would not move the responder back to state 0.
    OneState({C(AnimPlay(b))}, 0, {}, 1);

    Notify(1.f, voNotifyMsg::kResponderChangeState, 1);
    EXPECT_EQ(fResp->GetState(), 1);
    EXPECT_EQ(Count("A") + Count("B"), 0u) << "a change of state sends nothing";

    // With two states only 0 and 1 are valid. The rejected number leaves the responder in state 1,
    // where the event before had put it.
    Notify(1.f, voNotifyMsg::kResponderChangeState, 2);
    EXPECT_EQ(fResp->GetState(), 1);
    EXPECT_TRUE(Logged("Door: Invalid state 2 specified, will default to current state"));

    // An ordinary trigger that names a state selects it and runs it at once: A is sent although
    // the responder stood in state 1.
    Notify(1.f, voNotifyMsg::kActivator, 0);
    EXPECT_EQ(Count("A"), 1u);
    EXPECT_EQ(fResp->GetState(), 0);
}

TEST_F(ResponderTest, TimerCommandsGoToTheTimerManager) {
    auto* timers = new voTimerCallbackManager;
    // The timer command is sent to this fixed key, so the manager has to be registered before the
    // trigger.
    timers->RegisterAs(kTimerCallbackManager_KEY);
    const voKey after = Receiver("After");
    // The callback is to come back to the responder with id 0, the id the second command waits
    // for. The two seconds don't pass in this test, so that command stays unsent.
    auto* timer = new voTimerCallbackMsg(fRespKey, 0);
    timer->fTime = 2.f;
    OneState({C(crRef<voMessage>(timer, crStealRef)), C(AnimPlay(after), 0)}, 1, {{0, 0}});

    Notify(1.f);
    EXPECT_EQ(timers->GetNumCallbacks(), 1u);
    EXPECT_EQ(Count("After"), 0u);
    // Takes the manager off the fixed key again, so that it doesn't stay registered after this
    // test.
    timers->UnRegisterAs(kTimerCallbackManager_KEY);
}

// ---- Record ----------------------------------------------------------------------

// Records are read into unkeyed responders, so that reading takes no key from
// a live object.
class ResponderRecordTest : public ResponderTest {
protected:
    static crRef<voResponderModifier> New() {
        return crRef<voResponderModifier>(new voResponderModifier, crStealRef);
    }
    // Writing leaves the stream at its end, so it is rewound before the responder reads.
    void ReadInto(voResponderModifier* into, const std::vector<uint8_t>& bytes) {
        crRAMStream s;
        s.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        s.Rewind();
        into->Read(&s, fMgr);
    }
    // Compares only the end of each line, since an unkeyed responder has no known name to expect
    // in front. The size test comes first because the unsigned subtraction would wrap on a line
    // shorter than tail.
    static bool LoggedEnd(const std::string& tail) {
        for (const std::string& l : Lines())
            if (l.size() >= tail.size() &&
                l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        return false;
    }
};

TEST_F(ResponderRecordTest, RecordsRoundTrip) {
    const voKey a = Receiver("A");
    crRef<voResponderModifier> src = New();
    State first;
    // The empty command in the middle has to keep its slot: waits name commands by index, and
    // dropping it would shift the sound from 2 to 1.
    first.fCmds = {C(AnimPlay(a, 0)), C(nullptr), C(SoundPlay(a), 0)};
    first.fNumCallbacks = 1;
    // Ids are signed, so -1 must survive as a key; it names command 2, the last valid index of
    // three.
    first.fWaitToCmd = {{0, 0}, {-1, 2}};
    first.fSwitchToState = 1;
    src->AddState(std::move(first));
    src->AddState(State{});
    src->SetFlags(voResponderModifier::kDetectUnTrigger | voResponderModifier::kSkipFFSound);
    const std::vector<uint8_t> bytes = Record(src.Get());

    crRef<voResponderModifier> copy = New();
    ReadInto(copy.Get(), bytes);
    ASSERT_EQ(copy->GetNumStates(), 2u);
    const State& s = copy->GetResponderState(0);
    ASSERT_EQ(s.fCmds.size(), 3u);
    EXPECT_EQ(s.fCmds[1].fMsg.Get(), nullptr);
    EXPECT_EQ(s.fCmds[2].fWaitOn, 0);
    EXPECT_EQ(s.fSwitchToState, 1);
    EXPECT_EQ(s.fWaitToCmd, (std::map<int8_t, int8_t>{{-1, 2}, {0, 0}}));
    EXPECT_EQ(copy->GetFlags(), src->GetFlags());
    ASSERT_NE(copy->GetSDLModifier(), nullptr);
    EXPECT_EQ(copy->GetSDLModifier()->GetResponder(), copy.Get());
    // Writing the copy again and comparing bytes also covers what the checks above don't look at
    // one by one.
    EXPECT_EQ(Record(copy.Get()), bytes);
}

TEST_F(ResponderRecordTest, AnInvalidCurrentStateKeepsStateZero) {
    crRef<voResponderModifier> src = New();
    src->AddState(State{});
    std::vector<uint8_t> bytes = Record(src.Get());
    // The record ends with three one-byte fields, so the third from the end is the current state;
    // 0xFF reads as -1 in a signed byte.
    bytes[bytes.size() - 3] = 0xFF; // current state, enabled, flags
    crRef<voResponderModifier> copy = New();
    ReadInto(copy.Get(), bytes);
    EXPECT_EQ(copy->GetState(), 0);
    EXPECT_TRUE(LoggedEnd(": Invalid state -1 specified, will default to current state"));
}

TEST_F(ResponderRecordTest, RecordsThatWouldBreakTheRunAreRefused) {
    // The part written by the base class alone, so that hand-made responder fields can be put
    // behind it.
    const std::vector<uint8_t> head = [&] {
        crRAMStream s;
        New()->voSingleModifier::Write(&s, fMgr);
        return test::StreamBytes(s);
    }();
    // One state: callbacks, switch-to, command count, commands (null
    // creatable 0x8000 and wait-on -1), wait count, pairs; then current
    // state, enabled, flags.
    auto state = [&](uint8_t switchTo, int cmds, std::vector<uint8_t> waits) {
        std::vector<uint8_t> b = head;
        b.insert(b.end(), {1, 0, switchTo, static_cast<uint8_t>(cmds)});
        for (int i = 0; i < cmds; ++i)
            b.insert(b.end(), {0x00, 0x80, 0xFF});
        b.push_back(static_cast<uint8_t>(waits.size() / 2));
        b.insert(b.end(), waits.begin(), waits.end());
        b.insert(b.end(), {0, 1, 1});
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool refused;
    };
    std::vector<uint8_t> shortCounts = head;
    // Announces 255 states and, in the first, 100 commands, then ends; the counts have to be
    // checked against the bytes that are left.
    shortCounts.insert(shortCounts.end(), {255, 0, 0, 100});
    // Indexes are signed bytes, which makes 127 commands the most a state may hold. With one state
    // only switch-to 0 is valid, and with two commands only waits on 0 and 1. A record that ends
    // right after the base part is accepted as a responder without states.
    const Case cases[] = {
        {"a sound record", state(0, 2, {0, 1}), false},
        {"127 commands", state(0, 127, {}), false},
        {"128 commands", state(0, 128, {}), true},
        {"switch to a missing state", state(1, 1, {}), true},
        {"switch to state -1", state(0xFF, 1, {}), true},
        {"wait on a missing command", state(0, 2, {0, 2}), true},
        {"wait on command -1", state(0, 2, {0, 0xFF}), true},
        {"commands beyond the bytes left", shortCounts, true},
        {"nothing after the modifier", head, false},
    };
    for (const Case& c : cases) {
        crRef<voResponderModifier> r = New();
        // Refusal lines add up over the cases, so each case looks at the increase: exactly one
        // line if refused, none otherwise.
        const size_t before = test::RefusalLines().size();
        ReadInto(r.Get(), c.bytes);
        EXPECT_EQ(test::RefusalLines().size(), before + (c.refused ? 1 : 0)) << c.what;
        // A refused record leaves no states at all, not even those read before the fault.
        const size_t states = c.refused || c.bytes.size() == head.size() ? 0 : 1;
        EXPECT_EQ(r->GetNumStates(), states) << c.what;
    }
}

// Commands are messages that hold messages: a chain deep enough to exhaust
// the stack is refused where it goes too deep.
TEST_F(ResponderRecordTest, DeeplyNestedCommandsAreRefused) {
    crRef<voResponderModifier> src = New();
    const std::vector<uint8_t> head = [&] {
        crRAMStream s;
        src->voSingleModifier::Write(&s, fMgr);
        return test::StreamBytes(s);
    }();
    // One animation command holding one callback that is itself an
    // animation command, and so on: the level is the writer's record of a
    // command without callbacks, its callback count made 1 and a null
    // creatable put in the slot.
    crRef<voAnimCmdMsg> anim(new voAnimCmdMsg, crStealRef);
    crRAMStream baseOnly, whole;
    anim->IMsgWrite(&baseOnly, fMgr);
    anim->Write(&whole, fMgr);
    const std::vector<uint8_t> base = test::StreamBytes(baseOnly);
    const std::vector<uint8_t> all = test::StreamBytes(whole);
    // Skips the base and the four bytes of the callback count; what remains is the part that
    // follows the callbacks.
    const std::vector<uint8_t> after(all.begin() + std::ptrdiff_t(base.size() + 4), all.end());
    // A creatable starts with its class index, low byte first.
    std::vector<uint8_t> level = {uint8_t(voAnimCmdMsg::Index() & 0xFF),
                                  uint8_t(voAnimCmdMsg::Index() >> 8)};
    level.insert(level.end(), base.begin(), base.end());
    // A callback count of 1 in four bytes, then the null creatable 0x8000 as the slot in which the
    // next level goes.
    level.insert(level.end(), {1, 0, 0, 0, 0x00, 0x80});
    level.insert(level.end(), after.begin(), after.end());

    std::vector<uint8_t> bytes = head;
    // One state, no callbacks, switch to 0, one command; the nested command follows as that one.
    bytes.insert(bytes.end(), {1, 0, 0, 1});
    // The size of the closing part tells where the slot ends in each level. At 100000 levels, a
    // reader that calls itself for each one would run out of stack without a limit on depth.
    const std::vector<uint8_t> deep = test::NestedRecord(level, after.size(), 100000);
    bytes.insert(bytes.end(), deep.begin(), deep.end());
    // Closes the record: wait-on -1 for the command, no waits, current state 0, enabled, and flags
    // 1.
    bytes.insert(bytes.end(), {0xFF, 0, 0, 1, 1});

    crRef<voResponderModifier> r = New();
    const size_t before = test::RefusalLines().size();
    ReadInto(r.Get(), bytes);
    // At least one line rather than exactly one, so the test doesn't depend on how many levels
    // report the refusal.
    EXPECT_GE(test::RefusalLines().size(), before + 1);
    EXPECT_EQ(r->GetNumStates(), 0u);
}

} // namespace
