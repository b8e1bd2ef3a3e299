/*
 * Checks how a synchronised object decides whether a state change is refused, queued or sent at
 * once, and how the shared queue merges repeated changes. It also covers net groups, the delivery
 * filter for non-local messages and the object's own record. DirtySynchState is the entry point
 * for changes: it weighs the object's flags, the send flags, the disabled stack and the client
 * application's answers. Sending at once makes the object receive a voSDLModifierMsg, which
 * RecordingSynched keeps for inspection. The disabled stack, the queue and the installed
 * application are static, so each test must leave them as it found them.
 */
#include "NetTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"

#include "CoreLib/crStream.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/vnMessageNetCreatable.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "vnNetCommon/voSynchedObject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using nettest::ReadView;
using test::NetAppDouble;
using test::RefusalLines;
using test::StreamBytes;
using test::TestMsg;
using test::TestResMgrScope;
using SO = voSynchedObject;

namespace {

// A synchronised object that keeps what it receives: every state-description
// request in full, and the label of every other message.
class RecordingSynched : public voSynchedObject {
public:
    // Holds copies of the message's values, because the message may be gone by the time a test
    // looks at them.
    struct Request {
        std::string name;
        int action;
        uint32_t flags;
        uint32_t bcastFlags;
    };

    bool MsgReceive(voMessage* msg) override {
        // Only state-description requests convert here. Any other message falls to the else branch
        // and leaves just its label.
        if (const auto* sdl = voSDLModifierMsg::ConvertNoRef(msg)) {
            fRequests.push_back({sdl->GetSDLName().c_str(), sdl->GetAction(), sdl->GetFlags(),
                                 sdl->GetAllBCastFlags()});
        } else {
            fLabels.push_back(test::LabelOf(msg));
        }
        // The message still goes to the base class after being recorded. Without this call the
        // set-net-group message would not change the object's group.
        return voSynchedObject::MsgReceive(msg);
    }

    std::vector<Request> fRequests;
    std::vector<std::string> fLabels;
};

// Ignores every group it is given.
class StubbornSynched : public voSynchedObject {
public:
    // Dropping the group lets a test tell the change of group apart from the constant flag, which
    // SetNetGroupConstant sets separately.
    void SetNetGroup(const voNetGroupId&) override {}
};

// Switches synchronisation on (or off) for its lifetime.
class SynchSwitch {
public:
    // Push and pop are tied to a scope, so the stack is balanced even when a failed ASSERT returns
    // early. Nested switches come off in reverse order, as a stack needs.
    explicit SynchSwitch(bool disabled) { SO::PushSynchDisabled(disabled); }
    ~SynchSwitch() { SO::PopSynchDisabled(); }
};

class SynchedObjectTest : public testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the application is uninstalled while
    // fNet still holds it. Clearing the queue keeps entries of one test out of the next.
    void TearDown() override {
        voNetApp::SetInstance(nullptr);
        std::vector<SO::StateDefn> none;
        SO::ClearDirtyState(none);
    }

    // A new object whose key (name, page 33) holds its one reference.
    template <class T = RecordingSynched>
    T* Make(const char* name, uint32_t synchFlags = 0) {
        // The returned pointer is borrowed: the key registered below keeps the object alive, and
        // clearing the key's object pointer ends it. Flags are set first, so the object is already
        // configured when it gets its key.
        auto* obj = new T;
        obj->SetSynchFlagsBit(synchFlags);
        fMgr->MakeKey(name, obj);
        return obj;
    }

    void UseNetApp() { voNetApp::SetInstance(fNet.Get()); }

    // A client that owns everything and puts objects in the local physicals
    // group unless a test says otherwise.
    static crRef<NetAppDouble> MakeNetApp() {
        // The new double starts with one reference, which crStealRef adopts without adding
        // another.
        crRef<NetAppDouble> app(new NetAppDouble, crStealRef);
        app->fOwned = SO::kYes;
        app->fSelectedGroup = voNetGroup::kNetGroupLocalPhysicals;
        return app;
    }

    TestResMgrScope fMgr;
    crRef<NetAppDouble> fNet = MakeNetApp();
};

// ---------------------------------------------------------------------------
// The decision: refuse, queue (with which flags) or send at once.

struct DirtyCase {
    const char* name;
    uint32_t synchFlags;
    bool excludeDoor; // "door" is in the object's exclude list
    const char* sdlName;
    uint32_t sendFlags;
    bool netApp;     // a client application is installed
    // An int, so that it can hold kMaybe as well as kYes and kNo.
    int owned;       // its ownership answer
    bool inLocalAge; // its local-age answer
    // Expected: nothing (refused), a queue entry with these flags, or an
    // immediate request with this action and flags.
    std::optional<uint32_t> queued;
    // At most one of queued and sent is set in a row; when both are empty, DirtySynchState must
    // return false.
    std::optional<std::pair<int, uint32_t>> sent;
};

constexpr uint32_t kB = SO::kBCastToClients;
constexpr uint32_t kF = SO::kForceFullSend;
constexpr uint32_t kS = SO::kSkipLocalOwnershipCheck;
constexpr uint32_t kI = SO::kSendImmediately;
constexpr uint32_t kP = SO::kDontPersistOnServer;
constexpr uint32_t kNotSynched = SO::kDontSynchGameMessages;
// The third ownership answer, neither yes nor no: the change is queued, but without kS, and a line
// is logged.
constexpr int kMaybe = 2;

// The send flags choose the audience: 0 means server only, kB means clients and server, and kB
// with kP means clients only. An excluded name removes the server and kNotSynched removes the
// clients; if nobody is left, the change is refused. For "both, excluded", kB goes in, kP is added
// because the server drops out, and kS is added because the owner said yes, giving kB | kP | kS.
// The table is built once, on the first call.
const std::vector<DirtyCase>& DirtyCases() {
    static const std::vector<DirtyCase> cases = {
        // Refusals before anything else.
        {"dont dirty", SO::kDontDirty, false, "door", kB, true, SO::kYes, false, {}, {}},
        {"client-only age", 0, false, "door", kB, true, SO::kYes, true, {}, {}},
        // Server only.
        {"server, allowed", 0, false, "door", 0, true, SO::kYes, false, kS, {}},
        {"server, excluded", 0, true, "door", 0, true, SO::kYes, false, {}, {}},
        {"server, excluded by case", 0, true, "DOOR", 0, true, SO::kYes, false, {}, {}},
        {"server, other name", 0, true, "lamp", 0, true, SO::kYes, false, kS, {}},
        {"server, all excluded",
         SO::kExcludeAllPersistentState,
         false,
         "door",
         0,
         true,
         SO::kYes,
         false,
         {},
         {}},
        // Clients only.
        {"clients, synched", 0, false, "door", kB | kP, true, SO::kYes, false, kB | kP | kS, {}},
        {"clients, not synched",
         kNotSynched,
         false,
         "door",
         kB | kP,
         true,
         SO::kYes,
         false,
         {},
         {}},
        {"clients, excluded but synched",
         0,
         true,
         "door",
         kB | kP,
         true,
         SO::kYes,
         false,
         kB | kP | kS,
         {}},
        // Clients and server.
        {"both, plain", 0, false, "door", kB, true, SO::kYes, false, kB | kS, {}},
        {"both, not synched: server only",
         kNotSynched,
         false,
         "door",
         kB,
         true,
         SO::kYes,
         false,
         kS,
         {}},
        {"both, excluded: clients only",
         0,
         true,
         "door",
         kB,
         true,
         SO::kYes,
         false,
         kB | kP | kS,
         {}},
        {"both, excluded and not synched",
         kNotSynched,
         true,
         "door",
         kB,
         true,
         SO::kYes,
         false,
         {},
         {}},
        // Local-only objects go nowhere.
        {"local only, server", SO::kLocalOnly, false, "door", 0, true, SO::kYes, false, {}, {}},
        {"local only, clients",
         SO::kLocalOnly,
         false,
         "door",
         kB | kP,
         true,
         SO::kYes,
         false,
         {},
         {}},
        {"local only, both", SO::kLocalOnly, false, "door", kB, true, SO::kYes, false, {}, {}},
        // Ownership.
        {"not owned", 0, false, "door", kB, true, SO::kNo, false, {}, {}},
        {"undecided owner", 0, false, "door", kB, true, kMaybe, false, kB, {}},
        {"owner check skipped", 0, false, "door", kB | kS, true, SO::kNo, false, kB | kS, {}},
        {"no net application", 0, false, "door", kB, false, SO::kNo, false, kB | kS, {}},
        // Sent at once.
        {"immediate, both",
         0,
         false,
         "door",
         kB | kI,
         true,
         SO::kYes,
         false,
         {},
         std::make_pair(int(voSDLModifierMsg::kSendToServerAndClients), kB | kI | kS)},
        {"immediate, server",
         0,
         false,
         "door",
         kI | kF,
         true,
         SO::kYes,
         false,
         {},
         std::make_pair(int(voSDLModifierMsg::kSendToServer), kI | kF | kS)},
        {"immediate, not synched",
         kNotSynched,
         false,
         "door",
         kB | kI,
         true,
         SO::kYes,
         false,
         {},
         std::make_pair(int(voSDLModifierMsg::kSendToServer), kI | kS)},
    };
    return cases;
}

} // namespace

TEST_F(SynchedObjectTest, DirtySynchStateDecisionTable) {
    // An empty stack counts as disabled, so without this switch every row would be refused.
    SynchSwitch on(false);
    for (const DirtyCase& c : DirtyCases()) {
        SCOPED_TRACE(c.name);
        // The queue is shared by all rows, and the checks below expect exactly one entry or none,
        // so each row starts by emptying it.
        std::vector<SO::StateDefn> none;
        SO::ClearDirtyState(none);
        fNet->fOwned = c.owned;
        fNet->fInLocalAge = c.inLocalAge;
        fNet->fLines.clear();
        // With no application installed, the row's ownership answer is not asked for: "no net
        // application" has kNo and is queued all the same.
        voNetApp::SetInstance(c.netApp ? fNet.Get() : nullptr);

        // The case name is also the object's name, which gives each row a key of its own and
        // reappears in the expected log line.
        RecordingSynched* obj = Make(c.name, c.synchFlags);
        if (c.excludeDoor)
            obj->AddToSDLExcludeList("door");

        // The return value does not tell queued from sent; true covers both.
        const bool expectTrue = c.queued.has_value() || c.sent.has_value();
        EXPECT_EQ(obj->DirtySynchState(c.sdlName, c.sendFlags), expectTrue);

        if (c.queued) {
            ASSERT_EQ(SO::GetNumDirtyStates(), 1u);
            const SO::StateDefn& entry = SO::GetDirtyState(0);
            EXPECT_EQ(entry.fSendFlags, *c.queued);
            // The entry keeps the name as the caller spelled it.
            EXPECT_EQ(entry.fSDLName, ST::string(c.sdlName));
            EXPECT_EQ(entry.fObjKey, obj->GetKey());
            EXPECT_EQ(entry.GetObject(), obj);
        } else {
            // Covers refused and sent rows alike: a change that was sent at once must not wait in
            // the queue as well.
            EXPECT_EQ(SO::GetNumDirtyStates(), 0u);
        }

        if (c.sent) {
            ASSERT_EQ(obj->fRequests.size(), 1u);
            const auto& request = obj->fRequests[0];
            EXPECT_EQ(request.name, c.sdlName);
            EXPECT_EQ(request.action, c.sent->first);
            EXPECT_EQ(request.flags, c.sent->second);
            // These are the request's own default broadcast flags. The send flags travel
            // separately, in GetFlags().
            EXPECT_EQ(request.bcastFlags,
                      uint32_t(voMessage::kLocalPropagate | voMessage::kPropagateToModifiers));
        } else {
            EXPECT_TRUE(obj->fRequests.empty());
        }

        // Only an undecided owner is worth a line in the network log.
        if (c.netApp && c.owned == kMaybe && expectTrue) {
            // An ASSERT, because fLines[0] is read next and would not exist if nothing was logged.
            ASSERT_EQ(fNet->fLines.size(), 1u);
            EXPECT_EQ(fNet->fLines[0],
                      std::string("DBG: Queueing SDL state with 'maybe' ownership, obj ") + c.name +
                          ", sdl " + c.sdlName);
        } else {
            EXPECT_TRUE(fNet->fLines.empty());
        }
    }
}

// The top of the stack alone decides. An inner false turns synchronisation on inside an outer
// true, and popping restores the outer answer.
TEST_F(SynchedObjectTest, DisabledStackHoldsEverythingOff) {
    RecordingSynched* obj = Make("obj");
    EXPECT_TRUE(SO::GetSynchDisabled()); // empty stack: off
    // The change is refused and not kept for later.
    EXPECT_FALSE(obj->DirtySynchState("s", kB));
    {
        SynchSwitch on(false);
        EXPECT_TRUE(obj->DirtySynchState("s", kB));
        {
            SynchSwitch off(true);
            // Asking to send immediately does not get past the switch.
            EXPECT_FALSE(obj->DirtySynchState("s", kB | kI));
            {
                SynchSwitch sendAnyway(false);
                EXPECT_TRUE(obj->DirtySynchState("s", kB | kI));
            }
            EXPECT_FALSE(obj->DirtySynchState("s", kB | kI));
        }
        EXPECT_TRUE(obj->DirtySynchState("s", kB | kI));
    }
    EXPECT_TRUE(SO::GetSynchDisabled());
    // Two changes were sent at once: the one in the innermost scope and the one after the inner
    // scopes closed. The first accepted change had no kI, so it was queued.
    EXPECT_EQ(obj->fRequests.size(), 2u);
    // Popping an empty stack answers "disabled" and changes nothing.
    EXPECT_TRUE(SO::PopSynchDisabled());
    EXPECT_TRUE(SO::GetSynchDisabled());
}

// An entry is identified by its key and by its name without regard to case. A repeated change adds
// its kB and kF bits to that entry and nothing else.
TEST_F(SynchedObjectTest, QueueMergesOnlyAudienceAndFullSend) {
    SynchSwitch on(false);
    UseNetApp();
    RecordingSynched* a = Make("a");
    RecordingSynched* b = Make("b");
    EXPECT_TRUE(a->DirtySynchState("door", kB));
    // Merges into the entry made above, which keeps the spelling "door".
    EXPECT_TRUE(a->DirtySynchState("DOOR", kF));
    EXPECT_TRUE(a->DirtySynchState("door", kB | kP));
    // The same name on another object makes an entry of its own.
    EXPECT_TRUE(b->DirtySynchState("door", 0));
    EXPECT_TRUE(a->DirtySynchState("lamp", 0));

    // Five changes leave three entries, in the order in which each state was first seen.
    ASSERT_EQ(SO::GetNumDirtyStates(), 3u);
    EXPECT_EQ(SO::GetDirtyState(0).fObjKey, a->GetKey());
    EXPECT_EQ(SO::GetDirtyState(0).fSDLName, ST::string("door"));
    // kB and kS come from the first change and kF from the second. The third brought kP, which
    // would have taken the server out of the audience.
    EXPECT_EQ(SO::GetDirtyState(0).fSendFlags, kB | kF | kS); // kP not merged
    EXPECT_EQ(SO::GetDirtyState(1).fObjKey, b->GetKey());
    EXPECT_EQ(SO::GetDirtyState(2).fSDLName, ST::string("lamp"));

    // The entry keeps the key, not the object.
    voKey aKey = a->GetKey();
    // The key held the object's one reference, so this ends the object and the pointer a must not
    // be used afterwards. The entry's GetObject goes through the key and therefore finds null.
    static_cast<voKeyImp*>(aKey.GetKeyData())->SetObjectPtr(nullptr);
    EXPECT_EQ(SO::GetDirtyState(0).GetObject(), nullptr);
    EXPECT_EQ(SO::GetDirtyState(0).fObjKey, aKey);

    // The manager's pass ends by handing over what it carries on (nothing).
    std::vector<SO::StateDefn> carry{SO::GetDirtyState(1)};
    // The given list becomes the queue and the caller's vector comes back empty. The queue shrinks
    // from three entries to the one carried over.
    SO::ClearDirtyState(carry);
    EXPECT_TRUE(carry.empty());
    ASSERT_EQ(SO::GetNumDirtyStates(), 1u);
    EXPECT_EQ(SO::GetDirtyState(0).GetObject(), b);
}

// The queue handed over by ClearDirtyState is the one later changes merge
// into, wherever its entries stood before; of two entries of one state the
// first takes the merge. Nothing of a queue that was replaced is found again.
TEST_F(SynchedObjectTest, QueueMergesIntoWhatClearDirtyStateCarriesOver) {
    // Needed for the direct DirtySynchState calls below, which would be refused with an empty
    // stack.
    SynchSwitch on(false);
    UseNetApp();
    RecordingSynched* a = Make("a");
    RecordingSynched* b = Make("b");
    RecordingSynched* c = Make("c");
    // These four changes build a queue in which the same states stand at other positions than in
    // the list handed over later, so a remembered position would point to the wrong entry.
    EXPECT_TRUE(a->DirtySynchState("lamp", 0));
    EXPECT_TRUE(c->DirtySynchState("door", 0));
    EXPECT_TRUE(a->DirtySynchState("door", 0));
    EXPECT_TRUE(b->DirtySynchState("door", 0));

    std::vector<SO::StateDefn> carry{
        {b->GetKey(), 0, "Door"}, {a->GetKey(), 0, "door"}, {a->GetKey(), kP, "DOOR"}};
    // The list is taken as it stands: its two entries for the door of a, spelled differently, are
    // not folded into one.
    SO::ClearDirtyState(carry);
    // Goes into the second entry, the first of the two that match a's door. The entry gains kF but
    // not kS, since merging carries over only kB and kF.
    EXPECT_TRUE(a->DirtySynchState("door", kF));
    EXPECT_TRUE(b->DirtySynchState("DOOR", kB));
    // The lamp was in the replaced queue but not in the list carried over, so it is appended as a
    // new entry with kS.
    EXPECT_TRUE(a->DirtySynchState("lamp", 0));
    EXPECT_TRUE(c->DirtySynchState("door", 0));
    // Finds the lamp entry appended just above and adds kB to its kS.
    EXPECT_TRUE(a->DirtySynchState("LAMP", kB));

    struct Expected {
        RecordingSynched* obj;
        const char* name;
        uint32_t flags;
    };
    // The three carried entries come first in their given order, followed by the two new ones in
    // the order of their changes.
    const std::vector<Expected> expected{
        {b, "Door", kB}, {a, "door", kF}, {a, "DOOR", kP}, {a, "lamp", kS | kB}, {c, "door", kS}};
    // An ASSERT, because the loop below reads one queue entry for each expected row.
    ASSERT_EQ(SO::GetNumDirtyStates(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SO::GetDirtyState(i).fObjKey, expected[i].obj->GetKey());
        EXPECT_EQ(SO::GetDirtyState(i).fSDLName, ST::string(expected[i].name));
        EXPECT_EQ(SO::GetDirtyState(i).fSendFlags, expected[i].flags);
    }

    std::vector<SO::StateDefn> none;
    SO::ClearDirtyState(none);
    // The door of c stood fifth in the queue just dropped. It must now start a new entry at index
    // 0 with its own flags, not merge into anything old.
    EXPECT_TRUE(c->DirtySynchState("door", kB));
    ASSERT_EQ(SO::GetNumDirtyStates(), 1u);
    EXPECT_EQ(SO::GetDirtyState(0).fObjKey, c->GetKey());
    EXPECT_EQ(SO::GetDirtyState(0).fSendFlags, kB | kS);
}

TEST_F(SynchedObjectTest, OwnershipAndGroupQuestionsGoToTheClientApplication) {
    RecordingSynched* obj = Make("obj");
    // With no application to ask, the object counts as locally owned and its group is unknown.
    EXPECT_EQ(obj->IsLocallyOwned(), SO::kYes);
    EXPECT_EQ(obj->SelectNetGroup(voKey()), voNetGroup::kNetGroupUnknown);

    // A network application that is not a client application is not asked.
    crRef<voNetServerApp> server(new voNetServerApp, crStealRef);
    // Installed by hand because UseNetApp would install the client double. The answers stay those
    // given without any application.
    voNetApp::SetInstance(server.Get());
    EXPECT_EQ(obj->IsLocallyOwned(), SO::kYes);
    EXPECT_EQ(obj->SelectNetGroup(voKey()), voNetGroup::kNetGroupUnknown);

    UseNetApp();
    fNet->fOwned = SO::kNo;
    EXPECT_EQ(obj->IsLocallyOwned(), SO::kNo);
    // The group comes from the double's fSelectedGroup, set in MakeNetApp.
    EXPECT_EQ(obj->SelectNetGroup(voKey()), voNetGroup::kNetGroupLocalPhysicals);
}

TEST_F(SynchedObjectTest, NetGroupsConstantAndByMessage) {
    RecordingSynched* obj = Make("obj");
    EXPECT_EQ(obj->GetNetGroup(), voNetGroup::kNetGroupUnknown);
    obj->SetNetGroup(voNetGroup::kNetGroupRemotePlayer);
    // SetNetGroup changes the group alone; marking it constant is a separate step.
    EXPECT_EQ(obj->GetSynchFlags() & SO::kHasConstantNetGroup, 0u);

    // The set-net-group message makes its group the constant one.
    auto* msg = new voSetNetGroupIDMsg;
    msg->fId = voNetGroupId(voLocation(77, 0), 0);
    // Delivery runs through RecordingSynched::MsgReceive to the base class, which applies the
    // group. The message is not used again after this call.
    msg->Send(obj->GetKey());
    EXPECT_EQ(obj->GetNetGroup(), voNetGroupId(voLocation(77, 0)));
    // The group in the message had no constant flag of its own, yet the object is marked: the mark
    // comes from the way the group was set.
    EXPECT_NE(obj->GetSynchFlags() & SO::kHasConstantNetGroup, 0u);

    // The constant flag is set even when the object keeps its old group.
    auto* stubborn = Make<StubbornSynched>("stubborn");
    stubborn->SetNetGroupConstant(voNetGroup::kNetGroupLocalPlayer);
    // The override dropped the group, so the object still has the default one while the mark below
    // is set.
    EXPECT_EQ(stubborn->GetNetGroup(), voNetGroup::kNetGroupUnknown);
    EXPECT_NE(stubborn->GetSynchFlags() & SO::kHasConstantNetGroup, 0u);
}

TEST_F(SynchedObjectTest, NonLocalMessagesSkipObjectsThatRefuseGameMessages) {
    RecordingSynched* synched = Make("synched");
    // The name is the object's, not a property of the message: this object refuses game messages,
    // which matters only for the non-local one.
    RecordingSynched* local = Make("local", SO::kDontSynchGameMessages);
    // Start-of-cascade keeps a message's own network flags when it is sent
    // outside any delivery (otherwise they are cleared).
    for (uint32_t extra : {0u, uint32_t(voMessage::kNetNonLocal | voMessage::kNetStartCascade)}) {
        // The label tells the two rounds apart: "local" without extra flags, "remote" with the
        // network flags.
        auto* msg = new TestMsg(extra ? "remote" : "local");
        msg->SetBCastFlag(extra);
        // Both objects are receivers of the same message, so the filter has to act for each
        // receiver and not drop the message as a whole.
        msg->AddReceiver(synched->GetKey());
        msg->AddReceiver(local->GetKey());
        msg->Send();
    }
    EXPECT_EQ(synched->fLabels, (std::vector<std::string>{"local", "remote"}));
    // Labels are recorded on entry to MsgReceive, so a missing "remote" means that the message was
    // held back before the object saw it.
    EXPECT_EQ(local->fLabels, (std::vector<std::string>{"local"}));
}

// ---------------------------------------------------------------------------
// The record

TEST_F(SynchedObjectTest, RecordCarriesListsOnlyWhenTheirBitsAreSet) {
    // kSendReliably brings no list with it, so the record is the key followed by the 32-bit flags
    // and nothing more.
    RecordingSynched* plain = Make("plain", SO::kSendReliably);
    crRAMStream keyOnly;
    // The key's bytes are produced by the manager itself, so the test does not depend on how a key
    // is stored.
    fMgr->WriteKey(&keyOnly, plain->GetKey());
    crRAMStream record;
    plain->Write(&record, &*fMgr);
    std::vector<uint8_t> expected = StreamBytes(keyOnly);
    expected.insert(expected.end(), {0x02, 0x00, 0x00, 0x00});
    EXPECT_EQ(StreamBytes(record), expected);

    // An empty list is still written when its bit is set.
    plain->SetSynchFlagsBit(SO::kHasVolatileState);
    crRAMStream withEmpty;
    plain->Write(&withEmpty, &*fMgr);
    expected = StreamBytes(keyOnly);
    // The flags are now 0x42, that is 0x02 | 0x40, and the two bytes after them are a 16-bit count
    // of zero names.
    expected.insert(expected.end(), {0x42, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(StreamBytes(withEmpty), expected);
}

TEST_F(SynchedObjectTest, RecordRoundTripSetsTheGroupFromThePage) {
    RecordingSynched* source = Make("source");
    source->AddToSDLExcludeList("door");
    source->AddToSDLExcludeList("Lamp");
    source->AddToSDLVolatileList("clock");
    // The record carries the constant-group mark but not the group, so this choice must not
    // reappear in the object read back.
    source->SetNetGroupConstant(voNetGroup::kNetGroupLocalPlayer);
    crRAMStream record;
    source->Write(&record, &*fMgr);
    // Copied out now, because the source object ends when its key lets go of it below.
    const std::vector<uint8_t> bytes = StreamBytes(record);

    // The key takes the new object in place of the old one.
    voKey key = source->GetKey();
    static_cast<voKeyImp*>(key.GetKeyData())->SetObjectPtr(nullptr);
    // Has no key yet; Read takes the key from the record and binds the object to it.
    auto* back = new RecordingSynched;
    ReadView view(bytes);
    back->Read(view.Get(), &*fMgr);
    EXPECT_EQ(view->GetSizeLeft(), 0u);
    EXPECT_EQ(back->GetKey(), key);
    // Adding names set the exclude and volatile bits without the test asking for them, and all
    // three bits came through the record.
    EXPECT_EQ(back->GetSynchFlags(), uint32_t(SO::kExcludePersistentState | SO::kHasVolatileState |
                                              SO::kHasConstantNetGroup));
    // Order and spelling are kept: "Lamp" is not lowered, although names are matched without
    // regard to case.
    EXPECT_EQ(back->GetSDLExcludeList(), (SO::SDLStateList{"door", "Lamp"}));
    EXPECT_EQ(back->GetSDLVolatileList(), (SO::SDLStateList{"clock"}));
    // The group is the location of the key's page, 33, instead of the local player group that the
    // source had.
    EXPECT_EQ(back->GetNetGroup(), voNetGroupId(voLocation(33, 0)));
    // The group's own constant flag is separate from the object's kHasConstantNetGroup bit, which
    // is set here.
    EXPECT_FALSE(back->GetNetGroup().IsConstant());
}

TEST_F(SynchedObjectTest, ListCountBeyondTheRecordIsRefused) {
    RecordingSynched* obj = Make("obj");
    crRAMStream record;
    fMgr->WriteKey(&record, obj->GetKey());
    // Both list bits are set, so a reader expects the exclude list first and then the volatile
    // list.
    record.WriteLE32(SO::kExcludePersistentState | SO::kHasVolatileState);
    record.WriteLE16(0xFFFF); // far more names than bytes
    // A well-formed empty volatile list. If Read went on after the bad count, it would replace
    // "kept" with nothing, which the last check would notice.
    record.WriteLE16(0);

    // A fresh object takes the key over, as when a page is read.
    static_cast<voKeyImp*>(obj->GetKey().GetKeyData())->SetObjectPtr(nullptr);
    // The names added below are leftovers to watch: "old" sits in the list that is refused, "kept"
    // in the one that is not reached.
    auto* back = new RecordingSynched;
    back->AddToSDLExcludeList("old");
    back->AddToSDLVolatileList("kept");
    const size_t before = RefusalLines().size();
    ReadView view(StreamBytes(record));
    back->Read(view.Get(), &*fMgr);
    EXPECT_EQ(RefusalLines().size(), before + 1);
    // The old exclude names are gone even though none could be read in their place.
    EXPECT_TRUE(back->GetSDLExcludeList().empty());
    // The rest of the record is not read.
    EXPECT_EQ(back->GetSDLVolatileList(), (SO::SDLStateList{"kept"}));
}

TEST_F(SynchedObjectTest, AnswersForItsAncestors) {
    RecordingSynched* obj = Make("obj");
    // Each index on the ancestor line answers with the object itself, while the message class,
    // which is not an ancestor, answers null.
    EXPECT_EQ(obj->GetInterface(voSynchedObjectIDX), obj);
    EXPECT_EQ(obj->GetInterface(crKeyedObjectIDX), obj);
    EXPECT_EQ(obj->GetInterface(voReceiverIDX), obj);
    EXPECT_EQ(obj->GetInterface(voMessageIDX), nullptr);
    // Create gives out one reference, held here as a bare pointer, so the UnRef at the end has to
    // release it.
    voCreatable* made = voFactory::Create(voSynchedObjectIDX);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->ClassName(), "voSynchedObject");
    made->UnRef();
}
