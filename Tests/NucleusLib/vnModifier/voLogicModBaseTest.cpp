// The logic-modifier base: its trigger states driven through the real
// dispatcher and a network application double, its record, and the
// conditional-object base.

#include "vnModifier/voLogicModBase.h"
#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "support/NestedRecord.h"
#include "support/NetAppDouble.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voMessageWithCallbacks.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voServerReplyMsg.h"
#include "vnModifier/voConditionalObject.h"
#include "voNestedCreatable.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace scenetest;
using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Doubles. Their class indices lie in the free part of the index space.

inline constexpr uint16_t TestLogicModIDX = 0x0530;
inline constexpr uint16_t TestConditionIDX = 0x0531;
inline constexpr uint16_t TestNotAMessageIDX = 0x0532;

// A logic modifier that notes each shared-state call as 'T' or 'F'.
class TestLogicMod : public voLogicModBase {
    VO_CREATABLE(TestLogicMod, voLogicModBase)
public:
    // The letters build up in call order, so a test can compare the whole sequence. In the state
    // table a request put to the server gives 'T' and an affirming reply 'F'; a request followed
    // by its affirmation therefore reads "TF".
    void UpdateSharedState(bool triggered) override { fShared += triggered ? 'T' : 'F'; }

    void AddReceiver(const voKey& key) {
        // The key must be in the list before CreateNotifyMsg runs, because the notification takes
        // its receivers from that list. Pushed afterwards, the key would be missing from the
        // message the next trigger sends.
        fReceiverList.push_back(key);
        CreateNotifyMsg();
    }
    void AddCommand(voMessage* msg) { fCommandList.emplace_back(msg); }

    std::string fShared;
};

class TestCondition : public voConditionalObject {
    VO_CREATABLE(TestCondition, voConditionalObject)
public:
    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }
};

// A creatable that is no message, for records that name the wrong class.
class TestNotAMessage : public voCreatable {
    VO_CREATABLE(TestNotAMessage, voCreatable)
};
// Among the doubles here only this one is registered, since the reader has to make it from the
// index found in a record. The other two are created directly or by the lambdas handed to
// SetRecord.
VO_REGISTER_CREATABLE(TestNotAMessage);

// Notes every notification it receives: "on" for state 1 with an
// activation, "off" for state 0 with a deactivation.
class NotifyRecorder : public crKeyedObject {
public:
    bool MsgReceive(voMessage* msg) override {
        voNotifyMsg* notify = voNotifyMsg::ConvertNoRef(msg);
        if (!notify)
            return crKeyedObject::MsgReceive(msg);
        // The lookup asks for the activate type, which is what makes the downcast valid. A
        // notification without such a record gives null, which is tested below before each use of
        // act.
        auto* act =
            static_cast<proActivateEventData*>(notify->FindEventRecord(proEventData::kActivate));
        // The entry stays "?" when the activation is missing or disagrees with the state, for
        // instance state 1 with fActivate false. Such a message then spoils the expected string
        // instead of going unnoticed.
        std::string entry = "?";
        if (act && notify->fState == 1.f && act->fActivate)
            entry = "on";
        else if (act && notify->fState == 0.f && !act->fActivate)
            entry = "off";
        if (!fSeen.empty())
            fSeen += ",";
        fSeen += entry;
        // Sender and event count are stored as values, since the tests check them after the
        // dispatcher has finished with the message.
        fSenders.push_back(notify->GetSender());
        fEventCounts.push_back(notify->GetEventCount());
        return true;
    }

    std::string fSeen;
    std::vector<voKey> fSenders;
    std::vector<size_t> fEventCounts;
};

class LogicModTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // crStealRef makes the crRef take over the reference the new object is born with; without
        // it the double would be left with one reference too many.
        fApp = crRef<test::NetAppDouble>(new test::NetAppDouble, crStealRef);
        voNetApp::SetInstance(fApp.Get());
        fRecorder = new NotifyRecorder;
        // The recorder needs its key before AddReceiver below, which passes on that key and not
        // the object.
        fRecorder->SetKey(fMgr->AddKey("Responder", crKeyedObjectIDX));
        fMod = fMgr->AddLoaded<TestLogicMod>("Mod");
        fMod->AddReceiver(fRecorder->GetKey());
    }
    void TearDown() override {
        // The global instance is cleared before fApp drops the double, so it does not point at a
        // destroyed object while the base fixture tears down the scene.
        voNetApp::SetInstance(nullptr);
        fApp = nullptr;
        SceneFixture::TearDown();
    }

    // Sends an answer as the server would, through the dispatcher and with an empty sender key.
    // Nothing pumps a queue between steps, so the tests count on the modifier having handled the
    // reply when this returns.
    void Reply(int32_t type) {
        auto* reply = new voServerReplyMsg(voKey(), fMod->GetKey(), nullptr);
        reply->SetType(type);
        reply->SetTimeStamp(0);
        reply->Send();
    }
    void Enable(int cmd) {
        auto* enable = new voEnableMsg;
        // A negative cmd leaves the message without a command; other values are set as given,
        // including kAll, which neither enables nor disables.
        if (cmd >= 0)
            enable->SetCmd(cmd);
        enable->AddReceiver(fMod->GetKey());
        enable->Send();
    }

    // Makes mod's page record its modifier record followed by tail, unloads
    // everything (mod and the recorder included) and reads mod back as a
    // page load does.
    TestLogicMod* ReloadWithTail(TestLogicMod* mod, const std::function<void(crStream&)>& tail) {
        crRAMStream stream;
        // The qualified call bypasses the virtual Write, so only the single-modifier part goes
        // into the stream. The tail then stands where the logic part (commands, notification,
        // flags, disabled byte) would be, and nothing of mod's own logic state is carried over.
        mod->voSingleModifier::Write(&stream, fMgr);
        tail(stream);
        // The key is copied out first because UnloadAll destroys mod, and the key is still needed
        // to load it again.
        const voKey key = mod->GetKey();
        fMgr->SetRecord(key, test::StreamBytes(stream), [] { return new TestLogicMod; });
        fMgr->UnloadAll();
        // Both fixture pointers would dangle after the unload. A test that goes on needs the
        // returned pointer, and must assign fMod itself if it wants to use it again.
        fMod = nullptr;
        fRecorder = nullptr;
        // Null means the load failed. A record whose contents are refused still yields an object,
        // so callers check the pointer first and the contents afterwards.
        return fMgr->Load(key) ? static_cast<TestLogicMod*>(key->ObjectIsLoaded()) : nullptr;
    }

    crRef<test::NetAppDouble> fApp;      // keeps its debug lines
    NotifyRecorder* fRecorder = nullptr; // its key holds it
    TestLogicMod* fMod = nullptr;        // its key holds it
};

// ---------------------------------------------------------------------------
// The state table

enum class Step { Request, Affirm, Deny, UnInit, UnTrigger, Enable, Disable, EnableNeither };

// One row of the state table: the setup, the steps, and what must be seen once the last step is
// done. The three booleans describe the final state only; what happened on the way shows in the
// order of the sent and shared strings.
struct LogicCase {
    std::string name;
    std::vector<int> flags; // logic flags set before the steps
    bool localTriggers;     // the network application decides triggers locally
    bool netApp;            // a network application exists at all
    std::vector<Step> steps;
    // After the steps:
    std::string sent;   // notifications received, in order
    std::string shared; // shared-state calls, in order
    bool triggered;
    bool requesting;
    bool disabled;
    // Empty means no line is looked for. The default lets a row end after disabled.
    std::string logged = {}; // a debug line that must have been written
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// so a failure shows the row's name instead of a dump of the struct's bytes.
void PrintTo(const LogicCase& c, std::ostream* os) {
    *os << c.name;
}

using S = Step;
using L = voLogicModBase;

// OneShotAffirmedWhileDisabled shows how the states combine. The first request gives "T"; its
// affirmation gives "F", sends "on" and disables the modifier. UnTrigger still sends "off". The
// second request is accepted although disabled ("T"), but its affirmation ("F") cannot fire, so
// the request stays pending: "on,off", "TFTF", not triggered, requesting, disabled. Multi-trigger
// rows end untriggered because that flag keeps the modifier from staying triggered, which is why
// it accepts a request right after firing.
std::vector<LogicCase> LogicCases() {
    return {
        // Local decisions.
        {"LocalTriggerSendsAtOnce",
         {},
         true,
         true,
         {S::Request},
         "on",
         "",
         true,
         false,
         false,
         "LogicModifier Mod is triggering, activatorType=false"},
        {"ActivatorTypeIsLogged",
         {L::kTypeActivator},
         true,
         true,
         {S::Request},
         "on",
         "",
         true,
         false,
         false,
         "activatorType=true"},
        {"WithoutNetworkTriggersLocally",
         {},
         false,
         false,
         {S::Request},
         "on",
         "",
         true,
         false,
         false},
        {"TriggeredRefusesRequests",
         {},
         true,
         true,
         {S::Request, S::Request},
         "on",
         "",
         true,
         false,
         false,
         "LM: Mod ignoring RequestTrigger(), already triggered"},
        {"UnTriggerSendsOffAndResets",
         {},
         true,
         true,
         {S::Request, S::UnTrigger, S::Request},
         "on,off,on",
         "",
         true,
         false,
         false},
        {"UnTriggerNeverTriggeredSendsNothing",
         {},
         true,
         true,
         {S::UnTrigger},
         "",
         "",
         false,
         false,
         false},

        // Arbitration by the server.
        {"RequestAsksTheServer",
         {},
         false,
         true,
         {S::Request},
         "",
         "T",
         false,
         true,
         false,
         "LM: Mod Setting RequestingTrigger"},
        {"PendingRefusesRequests",
         {},
         false,
         true,
         {S::Request, S::Request},
         "",
         "T",
         false,
         true,
         false,
         "LM: Mod ignoring RequestTrigger(), already requesting trigger"},
        {"AffirmTriggersAndReleases",
         {},
         false,
         true,
         {S::Request, S::Affirm},
         "on",
         "TF",
         true,
         false,
         false,
         "LM: LogicModifier Mod recvd trigger request reply:1, wasRequesting=1"},
        {"UnInitReplyAffirmsToo",
         {},
         false,
         true,
         {S::Request, S::UnInit},
         "on",
         "TF",
         true,
         false,
         false},
        {"DenyClearsTheRequest",
         {},
         false,
         true,
         {S::Request, S::Deny},
         "",
         "T",
         false,
         false,
         false,
         "\tLM: Denied, clearing requestingTrigger"},
        {"DenyWithoutRequest",
         {},
         false,
         true,
         {S::Deny},
         "",
         "",
         false,
         false,
         false,
         "\tLM: Denied, but not requesting?"},
        {"DeniedModifierMayAskAgain",
         {},
         false,
         true,
         {S::Request, S::Deny, S::Request, S::Affirm},
         "on",
         "TTF",
         true,
         false,
         false},
        // Only a pending request may trigger: an affirmation nobody asked
        // for, or a second one for the same request, fires nothing.
        {"UnsolicitedAffirmDoesNotTrigger",
         {},
         false,
         true,
         {S::Affirm},
         "",
         "F",
         false,
         false,
         false,
         "recvd trigger request reply:1, wasRequesting=0"},
        {"RepeatedAffirmTriggersOnce",
         {},
         false,
         true,
         {S::Request, S::Affirm, S::Affirm},
         "on",
         "TFF",
         true,
         false,
         false},
        {"AffirmAfterEnableClearedTheRequest",
         {},
         false,
         true,
         {S::Request, S::Enable, S::Affirm},
         "",
         "TF",
         false,
         false,
         false},

        // One-shot, disabling and enabling.
        {"OneShotDisablesItself",
         {L::kOneShot},
         true,
         true,
         {S::Request, S::UnTrigger, S::Request},
         "on,off",
         "",
         false,
         false,
         true},
        {"OneShotAffirmedWhileDisabled",
         {L::kOneShot},
         false,
         true,
         {S::Request, S::Affirm, S::UnTrigger, S::Request, S::Affirm},
         "on,off",
         "TFTF",
         false,
         true,
         true},
        {"EnableRearmsOneShot",
         {L::kOneShot},
         true,
         true,
         {S::Request, S::Enable, S::Request},
         "on,on",
         "",
         true,
         false,
         true},
        {"DisableBlocksTriggersNotRequests",
         {},
         false,
         true,
         {S::Disable, S::Request, S::Affirm},
         "",
         "TF",
         false,
         true,
         true},
        {"EnableClearsPendingRequest",
         {},
         false,
         true,
         {S::Request, S::Enable, S::Request},
         "",
         "TT",
         false,
         true,
         false},
        {"EnableWithNeitherBitChangesNothing",
         {},
         true,
         true,
         {S::Request, S::EnableNeither},
         "on",
         "",
         true,
         false,
         false},
        {"EnableAfterDisable",
         {},
         true,
         true,
         {S::Disable, S::Enable, S::Request},
         "on",
         "",
         true,
         false,
         false},

        // Multi-trigger.
        {"MultiTriggerTriggersEveryTime",
         {L::kMultiTrigger},
         true,
         true,
         {S::Request, S::Request, S::UnTrigger},
         "on,on",
         "",
         false,
         false,
         false},
        {"MultiTriggerThroughTheServer",
         {L::kMultiTrigger},
         false,
         true,
         {S::Request, S::Affirm, S::Request, S::Affirm},
         "on,on",
         "TFTF",
         false,
         false,
         false},
    };
}

class LogicModStateTest : public LogicModTest, public testing::WithParamInterface<LogicCase> {};

TEST_P(LogicModStateTest, FollowsTheStateTable) {
    const LogicCase& c = GetParam();
    for (int bit : c.flags)
        fMod->SetFlag(bit);
    // Written for both values, so that each row states where its decision is made: true fires
    // within RequestTrigger, false leaves the request waiting for a Reply step.
    fApp->SetFlagsBit(voNetClientApp::kLocalTriggers, c.localTriggers);
    // Only the global pointer is cleared. The fixture's reference keeps the double alive for the
    // log check at the end and for TearDown.
    if (!c.netApp)
        voNetApp::SetInstance(nullptr);

    for (Step step : c.steps) {
        switch (step) {
        case Step::Request:
            fMod->RequestTrigger();
            break;
        // An affirmation releases the shared state even when no request is pending, hence the lone
        // "F" of UnsolicitedAffirmDoesNotTrigger; only the firing depends on the pending request.
        case Step::Affirm:
            Reply(voServerReplyMsg::kAffirm);
            break;
        // A denial drops the request but makes no shared-state call, so a denied request leaves a
        // "T" with no "F" after it.
        case Step::Deny:
            Reply(voServerReplyMsg::kDeny);
            break;
        case Step::UnInit:
            Reply(voServerReplyMsg::kUnInit);
            break;
        // Only a triggered modifier sends "off"; otherwise this step leaves no trace in the
        // recorder.
        case Step::UnTrigger:
            fMod->RequestUnTrigger();
            break;
        // Enabling also clears the triggered and requesting flags. That is why a one-shot can fire
        // again after it, and why a late affirmation finds no request to act on. It makes no
        // shared-state call of its own.
        case Step::Enable:
            Enable(voEnableMsg::kEnable);
            break;
        case Step::Disable: {
            // kDisable wins even with kEnable beside it.
            auto* both = new voEnableMsg(voEnableMsg::kDisable, voEnableMsg::kEnable);
            both->AddReceiver(fMod->GetKey());
            both->Send();
            break;
        }
        // With kAll alone, a triggered modifier must stay triggered; a real enable would have
        // cleared that flag.
        case Step::EnableNeither:
            Enable(voEnableMsg::kAll);
            break;
        }
    }

    EXPECT_EQ(fRecorder->fSeen, c.sent);
    EXPECT_EQ(fMod->fShared, c.shared);
    EXPECT_EQ(fMod->HasFlag(voLogicModBase::kTriggered), c.triggered);
    EXPECT_EQ(fMod->HasFlag(voLogicModBase::kRequestingTrigger), c.requesting);
    EXPECT_EQ(fMod->Disabled(), c.disabled);
    if (!c.logged.empty()) {
        EXPECT_TRUE(fApp->Logged(c.logged)) << testing::PrintToString(fApp->fLines);
    }
    // For rows that send nothing, this loop and the next check nothing; the comparison of fSeen
    // covers them.
    for (const voKey& sender : fRecorder->fSenders)
        EXPECT_EQ(sender, fMod->GetKey());
    // A count above one would mean that a message had been reused and still carried the activation
    // of an earlier trigger.
    for (size_t count : fRecorder->fEventCounts)
        EXPECT_EQ(count, 1u) << "each notification carries its one activation";
}

INSTANTIATE_TEST_SUITE_P(StateTable, LogicModStateTest, testing::ValuesIn(LogicCases()),
                         [](const testing::TestParamInfo<LogicCase>& info) {
                             // GoogleTest builds the test names from this, so row names must be
                             // unique and hold only letters, digits and underscores.
                             return info.param.name;
                         });

// ---------------------------------------------------------------------------
// The notification and the message handler

TEST_F(LogicModTest, EachTriggerPreparesAFreshNotification) {
    fMod->AddReceiver(fMgr->AddKey("Other", crKeyedObjectIDX));
    // Fetched after AddReceiver, which builds a new notification; a pointer taken earlier would be
    // stale.
    voNotifyMsg* before = fMod->GetNotify();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetAllBCastFlags(), voMessage::kLocalPropagate | voMessage::kNetPropagate);

    fApp->SetFlagsBit(voNetClientApp::kLocalTriggers);
    fMod->RequestTrigger();
    EXPECT_EQ(fRecorder->fSeen, "on");
    // The notification is fetched again because the trigger has sent the earlier one, and before
    // may no longer be valid.
    voNotifyMsg* after = fMod->GetNotify();
    ASSERT_NE(after, nullptr);
    // Event, sender and state are filled in only when a trigger sends the message, so the one
    // waiting has none of them, while its receivers are already complete and in list order.
    EXPECT_EQ(after->GetEventCount(), 0u);
    EXPECT_FALSE(after->GetSender());
    EXPECT_EQ(after->fState, 0.f);
    ASSERT_EQ(after->GetNumReceivers(), 2u);
    EXPECT_EQ(after->GetReceiver(0), fRecorder->GetKey());
    EXPECT_EQ(after->GetReceivers(), fMod->GetReceivers());
}

TEST_F(LogicModTest, RepliesAndEnableMessagesAreHandledOthersPassOn) {
    // These messages go straight to MsgReceive, so the test keeps ownership through the crRef and
    // can look at the return value, which a sent message would not give it.
    crRef<voServerReplyMsg> reply(new voServerReplyMsg, crStealRef);
    reply->SetType(voServerReplyMsg::kDeny);
    EXPECT_TRUE(fMod->MsgReceive(reply.Get()));
    crRef<voEnableMsg> empty(new voEnableMsg, crStealRef);
    // True means handled, not changed: an enable message with no command is taken up and leaves
    // the disabled state alone.
    EXPECT_TRUE(fMod->MsgReceive(empty.Get()));
    EXPECT_FALSE(fMod->Disabled());
    crRef<voNotifyMsg> other(new voNotifyMsg, crStealRef);
    EXPECT_FALSE(fMod->MsgReceive(other.Get()));
    EXPECT_FALSE(fMod->IEval(1.0, 0.1f, 0xFFFFFFFF));

    // Attaching to a scene object fills the one target slot.
    auto* so = fMgr->AddLoaded<voSceneObject>("Object");
    fMod->AddTarget(so);
    EXPECT_EQ(fMod->GetTarget(), so);
}

TEST_F(LogicModTest, ResetClearsTriggeredAndOptionallyTheCounter) {
    fApp->SetFlagsBit(voNetClientApp::kLocalTriggers);
    fMod->RequestTrigger();
    // Without this check the test would also pass if the trigger had never happened, since the
    // flag would be clear before Reset.
    ASSERT_TRUE(fMod->HasFlag(voLogicModBase::kTriggered));
    fMod->Reset(false);
    EXPECT_FALSE(fMod->HasFlag(voLogicModBase::kTriggered));
    EXPECT_EQ(fMod->GetCounter(), 0u);
}

// ---------------------------------------------------------------------------
// Records

TEST_F(LogicModTest, RecordRoundTripsCommandsNotificationFlagsAndReceivers) {
    voKey second = fMgr->AddKey("Second", crKeyedObjectIDX);
    fMod->AddReceiver(second);
    crRef<voEnableMsg> command(new voEnableMsg(voEnableMsg::kDisable, voEnableMsg::kAll),
                               crStealRef);
    fMod->AddCommand(command.Get());
    fMod->SetFlag(voLogicModBase::kOneShot);
    fMod->SetFlag(voLogicModBase::kTypeActivator);
    fMod->SetDisabled(true);

    // The single-modifier record, the count, each command and the
    // notification as creatables, the logic flags, the disabled byte.
    crRAMStream expected;
    // As in ReloadWithTail, the qualified call writes the base part alone; the lines after it
    // spell out the logic part in the order the reader expects.
    fMod->voSingleModifier::Write(&expected, fMgr);
    expected.WriteLE32(1);
    fMgr->WriteCreatable(&expected, command.Get());
    fMgr->WriteCreatable(&expected, fMod->GetNotify());
    // The flags are stored as a count of 32-bit words followed by the words. Both bits fit in one
    // word here; the hand-written tails elsewhere store a count of 0 and no word.
    expected.WriteLE32(1);
    expected.WriteLE32((1u << voLogicModBase::kOneShot) | (1u << voLogicModBase::kTypeActivator));
    expected.WriteByte(1);
    const Bytes record = Record(fMod);
    EXPECT_EQ(record, test::StreamBytes(expected));

    // Read back as a page load does: the receivers come from the
    // notification, appended to those already listed (none in a new object).
    const voKey key = fMod->GetKey();
    // The keys are copied while the objects exist. After UnloadAll, fMod and fRecorder point at
    // destroyed objects and must not be used in the rest of this test.
    const voKey responder = fRecorder->GetKey();
    fMgr->SetRecord(key, record, [] { return new TestLogicMod; });
    fMgr->UnloadAll();
    ASSERT_TRUE(fMgr->Load(key));
    auto* read = static_cast<TestLogicMod*>(key->ObjectIsLoaded());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetReceivers().size(), 2u);
    EXPECT_EQ(read->GetReceivers()[0], responder);
    EXPECT_EQ(read->GetReceivers()[1], second);
    ASSERT_EQ(read->GetNumCommands(), 1u);
    ASSERT_NE(voEnableMsg::ConvertNoRef(read->GetCommand(0)), nullptr);
    EXPECT_TRUE(voEnableMsg::ConvertNoRef(read->GetCommand(0))->Cmd(voEnableMsg::kDisable));
    ASSERT_NE(read->GetNotify(), nullptr);
    EXPECT_EQ(read->GetNotify()->GetNumReceivers(), 2u);
    EXPECT_TRUE(read->HasFlag(voLogicModBase::kOneShot));
    EXPECT_TRUE(read->HasFlag(voLogicModBase::kTypeActivator));
    EXPECT_FALSE(read->HasFlag(voLogicModBase::kTriggered));
    EXPECT_TRUE(read->Disabled());
    // Writing the loaded object again must give the same bytes. This would fail if reading listed
    // a receiver twice or lost a flag.
    EXPECT_EQ(Record(read), record);
}

TEST_F(LogicModTest, RecordOfTheWrongClassesReadsAsNothing) {
    // Command and notification both name a creatable that is no message.
    TestLogicMod* mod = ReloadWithTail(fMod, [](crStream& s) {
        // One command, then the notification. The class adds no data of its own, so its 16-bit
        // index is the whole creatable, and the flag count and disabled byte follow directly.
        s.WriteLE32(1);
        s.WriteLE16(TestNotAMessageIDX);
        s.WriteLE16(TestNotAMessageIDX);
        s.WriteLE32(0);
        s.WriteByte(0);
    });
    ASSERT_NE(mod, nullptr);
    // The slot of the rejected command is kept and holds null, so the count still matches the
    // record and users of GetCommand must expect null.
    ASSERT_EQ(mod->GetNumCommands(), 1u);
    EXPECT_EQ(mod->GetCommand(0), nullptr);
    // Without a notification in its record the modifier still has one to
    // send, addressed to nobody.
    ASSERT_NE(mod->GetNotify(), nullptr);
    EXPECT_EQ(mod->GetReceivers().size(), 0u);
    fApp->SetFlagsBit(voNetClientApp::kLocalTriggers);
    // Triggering has to complete with a null command in the list and no receivers, and must leave
    // a new notification ready.
    mod->RequestTrigger();
    EXPECT_TRUE(mod->HasFlag(voLogicModBase::kTriggered));
    ASSERT_NE(mod->GetNotify(), nullptr);
}

TEST_F(LogicModTest, ImpossibleCommandCountIsRefused) {
    // Refusals are compared with a count taken beforehand, so lines already logged do not matter.
    const size_t before = RefusalLines().size();
    TestLogicMod* mod = ReloadWithTail(fMod, [](crStream& s) {
        // 0x40000000 is the 1073741824 in the expected line. Only four bytes follow it, far too
        // few for that many commands, so the count must be refused before anything is read or
        // reserved for it.
        s.WriteLE32(0x40000000);
        s.WriteLE32(0);
    });
    ASSERT_NE(mod, nullptr);
    const std::vector<std::string> lines = RefusalLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().find("TestLogicMod: record dropped: command count 1073741824 exceeds"),
              std::string::npos)
        << lines.back();
    // The refusal drops the contents but not the object: it loads with an empty command list and a
    // notification it can send.
    EXPECT_EQ(mod->GetNumCommands(), 0u);
    EXPECT_NE(mod->GetNotify(), nullptr);
}

// Commands are messages, and a message may hold messages (a message with
// callbacks): a command nesting as far as the bound allows reads whole, one
// nesting deeper, however deep, refuses the modifier's record with one line
// and leaves it no commands and a notification addressed to nobody.
TEST_F(LogicModTest, CommandsNestedTooDeepAreRefused) {
    crRef<voMessageWithCallbacks> one(new voMessageWithCallbacks, crStealRef);
    one->AddCallback(nullptr);
    crRAMStream oneStream;
    fMgr->WriteCreatable(&oneStream, one.Get());
    const std::vector<uint8_t> oneLevel = test::StreamBytes(oneStream);
    // AddCallback ignores null: write the slot of one null callback by hand.
    std::vector<uint8_t> holder(oneLevel.begin(), oneLevel.end() - 4);
    for (uint8_t b : {1, 0, 0, 0, 0x00, 0x80})
        holder.push_back(b);

    // The bound is 32, as the refusal line says. So 31 levels read whole and 32 are refused, which
    // pins the exact edge; 100000 shows that extreme depth ends in the same single refusal.
    for (int levels : {kMaxCreatableNesting - 1, kMaxCreatableNesting, 100000}) {
        const bool whole = levels < kMaxCreatableNesting;
        const size_t before = RefusalLines().size();
        const std::vector<uint8_t> deep = test::NestedRecord(holder, 0, levels);
        TestLogicMod* mod = ReloadWithTail(fMod, [&](crStream& s) {
            s.WriteLE32(1);
            s.Write(static_cast<uint32_t>(deep.size()), deep.data());
            // The null index stands for the notification, so the record names no receivers; no
            // flag words and a zero disabled byte complete it.
            s.WriteLE16(kNullCreatableIndex);
            s.WriteLE32(0);
            s.WriteByte(0);
        });
        ASSERT_NE(mod, nullptr) << levels;
        // ReloadWithTail has cleared fMod, and the next round passes fMod to it again, so it must
        // point at the newly loaded object.
        fMod = mod;
        ASSERT_NE(mod->GetNotify(), nullptr) << levels;
        // One line in all, not one per level: the refusal must not be logged again as the nested
        // reads return.
        EXPECT_EQ(RefusalLines().size(), before + (whole ? 0 : 1)) << levels;
        if (whole) {
            ASSERT_EQ(mod->GetNumCommands(), 1u);
            int depth = 0;
            // Follows the first callback of each message down to the null one at the bottom.
            // Reaching a depth of 31 proves that no level was lost on reading.
            for (voMessage* m = mod->GetCommand(0); m;) {
                depth++;
                auto* holds = voMessageWithCallbacks::ConvertNoRef(m);
                m = holds && holds->GetNumCallbacks() ? holds->GetCallback(0) : nullptr;
            }
            EXPECT_EQ(depth, levels);
        } else {
            EXPECT_EQ(mod->GetNumCommands(), 0u) << levels;
            EXPECT_NE(RefusalLines().back().find("creatables nest deeper than 32 levels"),
                      std::string::npos)
                << RefusalLines().back();
        }
    }
}

// ---------------------------------------------------------------------------
// Conditional objects

TEST_F(LogicModTest, ConditionsInvertUnderNotAndStreamTwoBytes) {
    auto* cond = fMgr->AddLoaded<TestCondition>("Cond");
    EXPECT_FALSE(cond->Satisfied());
    // Satisfied gives the stored state, inverted while kNOT is set: false with kNOT reads true,
    // true with kNOT reads false. The steps below go through all four combinations.
    cond->SetFlag(voConditionalObject::kNOT);
    EXPECT_TRUE(cond->Satisfied()) << "kNOT with an unsatisfied condition";
    cond->SetSatisfied(true);
    EXPECT_FALSE(cond->Satisfied());
    cond->ClearFlag(voConditionalObject::kNOT);
    EXPECT_TRUE(cond->Satisfied());
    EXPECT_TRUE(cond->Verify(nullptr));
    EXPECT_FALSE(cond->ResetOnTrigger());
    // The link to the logic modifier is set so that the comparison below can show it is not part
    // of the record either.
    cond->SetLogicMod(fMod);
    cond->SetToggle(true);

    // The key, then satisfied and toggle; the flags are not streamed.
    cond->SetFlag(voConditionalObject::kNOT);
    crRAMStream expected;
    fMgr->WriteKey(&expected, cond->GetKey());
    expected.WriteByte(1);
    expected.WriteByte(1);
    const Bytes record = Record(cond);
    EXPECT_EQ(record, test::StreamBytes(expected));

    // Any non-zero byte reads as true.
    Bytes stored = record;
    // The last two bytes are satisfied and toggle. Toggle was true before and is stored as 0, so
    // the false read back must come from the record.
    stored[stored.size() - 2] = 0x7F;
    stored[stored.size() - 1] = 0x00;
    voKey key = cond->GetKey();
    fMgr->SetRecord(key, stored, [] { return new TestCondition; });
    fMgr->UnloadAll();
    ASSERT_TRUE(fMgr->Load(key));
    auto* read = voConditionalObject::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(read, nullptr);
    // This also depends on kNOT being lost: had the flag survived the reload, the satisfied
    // condition would read false.
    EXPECT_TRUE(read->Satisfied());
    EXPECT_FALSE(read->IsToggle());
    EXPECT_FALSE(read->HasFlag(voConditionalObject::kNOT));
}

TEST(LogicModFactoryTest, BothBasesAreKnownButNeverMade) {
    EXPECT_STREQ(voFactory::GetNameOfClass(voConditionalObjectIDX), "voConditionalObject");
    EXPECT_STREQ(voFactory::GetNameOfClass(voLogicModBaseIDX), "voLogicModBase");
    // The factory knows the class by name and ancestry but returns null when asked for an
    // instance, so a record naming one of these bases yields no object.
    EXPECT_EQ(voFactory::Create(voConditionalObjectIDX), nullptr);
    EXPECT_EQ(voFactory::Create(voLogicModBaseIDX), nullptr);
    // The base class comes first and the derived class second.
    EXPECT_TRUE(voFactory::DerivesFrom(voSingleModifierIDX, voLogicModBaseIDX));
    EXPECT_TRUE(voFactory::DerivesFrom(crKeyedObjectIDX, voConditionalObjectIDX));
}

} // namespace
