// The state glue base, through a glue of the test's own: which requests it
// answers, dirty-only sending against its cache, the state net messages it
// hands to the network, applying received records, volatility, change
// notifications and the dumps the network object debugger receives.

#include "GlueTestSupport.h"
#include "NetStateWire.h"

#include "PubUtilLib/voStatusLog/LogTestSupport.h"
#include "support/UserData.h"
#include "voNetClient/voNetObjectDebugger.h"

#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"

#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using namespace gluetest;
using sdltest::Bytes;
using sdltest::StreamBytes;

constexpr uint16_t TestGlueIDX = 0x0520;

const char* const kGlueText = R"(
STATEDESC Part
{
    VERSION 1
    VAR int n[1]
}
STATEDESC Gadget
{
    VERSION 1
    VAR int   count[1]
    VAR float level[1]
    VAR int   spare[1]
    VAR $Part part[]
}
)";

// A glue of the "Gadget" state of an object with a count, a level and a
// nested part number. It notes every record it is handed.
class TestGlue : public voSDLModifier {
    VO_CREATABLE(TestGlue, voSDLModifier)
public:
    const char* GetSDLName() const override { return "Gadget"; }

    int fCount = 1;
    float fLevel = 0.5f;
    int fPart = 3;

    // What each sent record held: the number of dirty simple and nested
    // variables and its flags.
    struct Sent {
        int dirtyVars;
        int dirtySDVars;
        uint32_t flags;
    };
    std::vector<Sent> fSent;
    std::vector<uint32_t> fRequestFlags; // flags of requests by message
    int fApplied = 0;
    bool fSynchDisabledWhileApplying = false;

protected:
    void IPutCurrentStateIn(voStateDataRecord* dst) override {
        dst->FindVar("count")->Set(fCount);
        dst->FindVar("level")->Set(fLevel);
        voSDStateVariable* part = dst->FindSDVar("part");
        if (part->GetCount() != 1)
            part->Resize(1);
        part->GetStateDataRecord(0)->FindVar("n")->Set(fPart);
    }
    void ISetCurrentStateFrom(const voStateDataRecord* src) override {
        ++fApplied;
        fSynchDisabledWhileApplying = voSynchedObject::GetSynchDisabled();
        src->FindVar("count")->Get(&fCount);
        src->FindVar("level")->Get(&fLevel);
    }
    void ISentState(const voStateDataRecord* sent) override {
        fSent.push_back({sent->GetNumDirtyVars(), sent->GetNumDirtySDVars(), sent->GetFlags()});
    }
    uint32_t IApplyModFlags(uint32_t sendFlags) override {
        fRequestFlags.push_back(sendFlags);
        return sendFlags;
    }
};

VO_REGISTER_CREATABLE(TestGlue);

class SDLModifierTest : public GlueFixture {
protected:
    void SetUp() override {
        GlueFixture::SetUp();
        Parse(kGlueText);
        fObj = fMgr->AddLoaded<voSceneObject>("Lamp");
        fGlue = fMgr->AddLoaded<TestGlue>("LampGlue");
        fObj->AddModifier(fGlue);
    }

    // A fresh "Gadget" record with count and level set.
    static voStateDataRecord* GadgetRecord(int count, float level) {
        auto* rec = new voStateDataRecord("Gadget");
        rec->FindVar("count")->Set(count);
        rec->FindVar("level")->Set(level);
        return rec;
    }

    int CachedCount() const {
        int value = -1;
        fGlue->GetStateCache()->FindVar("count")->Get(&value);
        return value;
    }

    voSceneObject* fObj = nullptr;
    TestGlue* fGlue = nullptr;
};

TEST_F(SDLModifierTest, TheFirstTargetMakesTheCacheOfTheDescription) {
    ASSERT_NE(fGlue->GetStateCache(), nullptr);
    EXPECT_EQ(fGlue->GetStateCache()->GetDescriptor(), Find("Gadget"));
    EXPECT_FALSE(fGlue->GetStateCache()->IsUsed());
    EXPECT_EQ(fGlue->GetStateOwnerKey(), fObj->GetKey());

    // Later targets keep the cache.
    voStateDataRecord* cache = fGlue->GetStateCache();
    fMgr->AddLoaded<voSceneObject>("Other")->AddModifier(fGlue);
    EXPECT_EQ(fGlue->GetStateCache(), cache);
    EXPECT_FALSE(fGlue->IEval(1.0, 0.1f, ~0u)) << "no per-frame work";
}

TEST_F(SDLModifierTest, RequestsAreAnsweredByNameWithoutCase) {
    struct Case {
        const char* name;
        bool handled;
    };
    const Case cases[] = {
        {"Gadget", true}, {"gadget", true},   {"GADGET", true},
        {"Gadge", false}, {"GadgetX", false}, {"", false},
    };
    for (const Case& c : cases) {
        fGlue->fSent.clear();
        fGlue->fCount += 1; // always something new to send
        crRef<voSDLModifierMsg> msg(new voSDLModifierMsg(c.name, voSDLModifierMsg::kSendToServer),
                                    crStealRef);
        EXPECT_EQ(fGlue->MsgReceive(msg.Get()), c.handled) << c.name;
        EXPECT_EQ(fGlue->fSent.size(), c.handled ? 1u : 0u) << c.name;
    }

    // Actions without a send are still the glue's message.
    crRef<voSDLModifierMsg> none(new voSDLModifierMsg("gadget", voSDLModifierMsg::kActionNone),
                                 crStealRef);
    EXPECT_TRUE(fGlue->MsgReceive(none.Get()));
}

TEST_F(SDLModifierTest, RequestsThroughTheSceneObjectSendOnlyChanges) {
    fObj->SendSDLStateMsg("gadget", 0);
    ASSERT_EQ(fGlue->fSent.size(), 1u);
    EXPECT_EQ(fGlue->fSent[0].dirtyVars, 2);
    EXPECT_EQ(fGlue->fSent[0].dirtySDVars, 1);
    EXPECT_TRUE(fGlue->GetSentOrRecvdState());
    EXPECT_EQ(CachedCount(), 1);

    // The same state again: nothing reaches ISentState.
    fObj->SendSDLStateMsg("Gadget", 0);
    EXPECT_EQ(fGlue->fSent.size(), 1u);

    // One change: only that variable goes out, and the cache follows it.
    fGlue->fLevel = 0.75f;
    fObj->SendSDLStateMsg("Gadget", voSynchedObject::kBCastToClients);
    ASSERT_EQ(fGlue->fSent.size(), 2u);
    EXPECT_EQ(fGlue->fSent[1].dirtyVars, 1);
    EXPECT_EQ(fGlue->fSent[1].dirtySDVars, 0);
    float level = 0.f;
    fGlue->GetStateCache()->FindVar("level")->Get(&level);
    EXPECT_EQ(level, 0.75f);
    EXPECT_EQ(CachedCount(), 1);

    // A change inside the nested record is a change of that variable.
    fGlue->fPart = 4;
    fGlue->SendState(0);
    ASSERT_EQ(fGlue->fSent.size(), 3u);
    EXPECT_EQ(fGlue->fSent[2].dirtyVars, 0);
    EXPECT_EQ(fGlue->fSent[2].dirtySDVars, 1);

    // The request flags reached the hook as sent.
    ASSERT_EQ(fGlue->fRequestFlags.size(), 3u);
    EXPECT_EQ(fGlue->fRequestFlags[2], voSynchedObject::kBCastToClients);
}

TEST_F(SDLModifierTest, SendRequestsActForTheLocalPlayer) {
    fApp->fPlayerID = 31;
    voStateChangeNotifier::fCurrentPlayerID = 5;
    fObj->SendSDLStateMsg("Gadget", 0);
    EXPECT_EQ(voStateChangeNotifier::fCurrentPlayerID, 31);
    EXPECT_EQ(fGlue->fSent.size(), 1u);
    EXPECT_EQ(fApp->fNetSent.size(), 1u) << "the state went to the network";
}

// With no network application nothing is sent: the change is not marked
// as sent nor merged into the cache, so the first send once the network is
// there still carries it.
TEST_F(SDLModifierTest, WithoutANetworkTheStateStaysUnsent) {
    voNetApp::SetInstance(nullptr);
    fGlue->fCount = 7;
    fGlue->SendState(0);
    EXPECT_TRUE(fGlue->fSent.empty());
    EXPECT_FALSE(fGlue->GetSentOrRecvdState());
    EXPECT_NE(CachedCount(), 7);
    voNetApp::SetInstance(fApp.Get());

    fGlue->SendState(0);
    ASSERT_EQ(fGlue->fSent.size(), 1u);
    EXPECT_GE(fGlue->fSent[0].dirtyVars, 1);
    EXPECT_TRUE(fGlue->GetSentOrRecvdState());
    EXPECT_EQ(CachedCount(), 7);
    EXPECT_EQ(fApp->fNetSent.size(), 1u);
}

TEST_F(SDLModifierTest, ForcedFullSendPutsEverySetVariableIntoTheCache) {
    fGlue->SendState(0);
    ASSERT_EQ(fGlue->fSent.size(), 1u);

    // Unchanged, but forced: every variable the glue set is sent again.
    fGlue->SendState(voSynchedObject::kForceFullSend);
    ASSERT_EQ(fGlue->fSent.size(), 2u);
    EXPECT_EQ(fGlue->fSent[1].dirtyVars, 2);
    EXPECT_EQ(fGlue->fSent[1].dirtySDVars, 1);

    // The cache holds the whole state; the variable nobody set stays unused.
    const voStateDataRecord* cache = fGlue->GetStateCache();
    EXPECT_TRUE(cache->FindVar("count")->IsUsed());
    EXPECT_TRUE(cache->FindVar("level")->IsUsed());
    EXPECT_FALSE(cache->FindVar("spare")->IsUsed());
    int part = 0;
    cache->FindSDVar("part")->GetStateDataRecord(0)->FindVar("n")->Get(&part);
    EXPECT_EQ(part, 3);
}

TEST_F(SDLModifierTest, AGlueThatNeverHadATargetSendsNothing) {
    auto* lone = fMgr->AddLoaded<TestGlue>("Lone");
    EXPECT_EQ(lone->GetStateCache(), nullptr);
    lone->SendState(voSynchedObject::kForceFullSend);
    EXPECT_TRUE(lone->fSent.empty());
    EXPECT_FALSE(lone->GetSentOrRecvdState());
    EXPECT_EQ(lone->GetStateOwnerKey(), voKey());
    lone->AddNotifyForVar(fObj->GetKey(), "count", 0.f); // no cache: nothing, no fault
}

TEST_F(SDLModifierTest, AReceivedStateIsAppliedWithSynchronisationDisabled) {
    voSynchedObject::PushSynchDisabled(false); // sending enabled around the delivery
    Receive(fObj, "GADGET", GadgetRecord(9, 0.25f), 42);
    EXPECT_FALSE(voSynchedObject::GetSynchDisabled()) << "the stack is balanced again";
    voSynchedObject::PopSynchDisabled();

    EXPECT_EQ(fGlue->fApplied, 1);
    EXPECT_TRUE(fGlue->fSynchDisabledWhileApplying);
    EXPECT_EQ(fGlue->fCount, 9);
    EXPECT_EQ(fGlue->fLevel, 0.25f);
    EXPECT_EQ(voStateChangeNotifier::fCurrentPlayerID, 42);
    EXPECT_TRUE(fGlue->GetSentOrRecvdState());
    EXPECT_EQ(CachedCount(), 9);

    // The received values are now the cache: sending them back finds only
    // the nested part, which the received record did not carry, new.
    fGlue->SendState(0);
    ASSERT_EQ(fGlue->fSent.size(), 1u);
    EXPECT_EQ(fGlue->fSent[0].dirtyVars, 0);
    EXPECT_EQ(fGlue->fSent[0].dirtySDVars, 1);
}

TEST_F(SDLModifierTest, AReceivedStateWithoutUsedVariablesIsLoggedAndIgnored) {
    Receive(fObj, "Gadget", new voStateDataRecord("Gadget"), 5);
    EXPECT_EQ(fGlue->fApplied, 0);
    EXPECT_FALSE(fGlue->GetSentOrRecvdState());
    EXPECT_FALSE(fGlue->GetStateCache()->IsUsed());
    EXPECT_TRUE(
        fApp->Logged("\tReceiving and ignoring unused SDL state msg: type Gadget, object Lamp"));

    // A receive request without a record has nothing to apply either.
    crRef<voSDLModifierMsg> bare(new voSDLModifierMsg("Gadget", voSDLModifierMsg::kRecv),
                                 crStealRef);
    EXPECT_TRUE(fGlue->MsgReceive(bare.Get()));
    EXPECT_EQ(fGlue->fApplied, 0);
}

TEST_F(SDLModifierTest, VolatileOwnersMarkTheSentRecord) {
    struct Case {
        uint32_t synchFlags;
        const char* volatileName; // null: none listed
        bool isVolatile;
    };
    const Case cases[] = {
        {0, nullptr, false},
        {voSynchedObject::kAllStateIsVolatile, nullptr, true},
        {voSynchedObject::kHasVolatileState, "gADGET", true},
        {voSynchedObject::kHasVolatileState, "Other", false},
        {0, "Gadget", true}, // listing a name sets the list's flag
    };
    int i = 0;
    for (const Case& c : cases) {
        auto* obj = fMgr->AddLoaded<voSceneObject>(ST::format("Obj{}", i));
        auto* glue = fMgr->AddLoaded<TestGlue>(ST::format("Glue{}", i++));
        obj->AddModifier(glue);
        obj->SetSynchFlagsBit(c.synchFlags);
        if (c.volatileName)
            obj->AddToSDLVolatileList(c.volatileName);
        glue->SendState(0);
        ASSERT_EQ(glue->fSent.size(), 1u);
        EXPECT_EQ((glue->fSent[0].flags & voStateDataRecord::kVolatile) != 0, c.isVolatile)
            << c.synchFlags << " " << (c.volatileName ? c.volatileName : "-");
    }
}

TEST_F(SDLModifierTest, ChangeNotifiersAreKeptOncePerDeltaAndReceiver) {
    voKey a = fMgr->AddKey("A");
    voKey b = fMgr->AddKey("B");
    fGlue->AddNotifyForVar(a, "Count", 0.f);
    fGlue->AddNotifyForVar(a, "count", 0.f);
    const auto& notifiers = fGlue->GetStateCache()->FindVar("count")->GetChangeNotifiers();
    ASSERT_EQ(notifiers.size(), 1u);
    EXPECT_EQ(notifiers[0].fKeys.size(), 1u);

    fGlue->AddNotifyForVar(b, "count", 0.f);
    ASSERT_EQ(notifiers.size(), 1u);
    EXPECT_EQ(notifiers[0].fKeys.size(), 2u);

    fGlue->AddNotifyForVar(a, "count", 0.5f);
    ASSERT_EQ(notifiers.size(), 2u);
    EXPECT_EQ(notifiers[1].fDelta, 0.5f);

    // Names the cache does not have, and nested records, add nothing.
    fGlue->AddNotifyForVar(a, "missing", 0.f);
    fGlue->AddNotifyForVar(a, "part", 0.f);
    EXPECT_EQ(notifiers.size(), 2u);
    EXPECT_TRUE(fGlue->GetStateCache()->FindVar("level")->GetChangeNotifiers().empty());
}

// ---- The state net message ----

class SDLModifierWireTest : public SDLModifierTest {
protected:
    // The stream a "Gadget" record of the glue's default values makes when
    // written with these options.
    static Bytes DefaultStream(uint32_t options) {
        voStateDataRecord rec("Gadget");
        rec.FindVar("count")->Set(1);
        rec.FindVar("level")->Set(0.5f);
        rec.FindSDVar("part")->Resize(1);
        rec.FindSDVar("part")->GetStateDataRecord(0)->FindVar("n")->Set(3);
        crRAMStream stream;
        rec.WriteStreamHeader(&stream);
        EXPECT_TRUE(rec.Write(&stream, 0.f, options));
        return StreamBytes(stream);
    }
    static Bytes StreamOfMsg(const voNetMsgSDLState& msg) {
        const voNetMsgStreamHelper* part = msg.StreamInfo();
        return Bytes(part->GetStreamBuf(), part->GetStreamBuf() + part->GetStreamBufLen());
    }

    NetStateWire fWire{fApp.Get()};
};

TEST_F(SDLModifierWireTest, SendFlagsBecomeTheMessagesFlags) {
    fApp->fPlayerID = 31;
    using S = voSynchedObject;
    struct Case {
        const char* what;
        int action; // 0: a direct SendState
        uint32_t flags;
        bool bcast, newState, relevance, persist, avatar;
    };
    const Case cases[] = {
        {"first request", voSDLModifierMsg::kSendToServer, 0, false, true, false, true, false},
        {"first request to all", voSDLModifierMsg::kSendToServerAndClients, 0, true, true, false,
         true, false},
        {"direct send", 0, 0, false, false, false, true, false},
        {"direct new state", 0, S::kNewState, false, true, false, true, false},
        {"direct broadcast", 0, S::kBCastToClients, true, false, false, true, false},
        {"relevance regions", 0, S::kUseRelevanceRegions, false, false, true, true, false},
        {"not kept by the server", 0, S::kDontPersistOnServer, false, false, false, false, false},
        {"avatar state", 0, S::kIsAvatarState, false, false, false, true, true},
    };
    const Bytes plain = DefaultStream(0x11);
    const Bytes bcast = DefaultStream(0x15);
    ASSERT_NE(plain, DefaultStream(0x01)) << "the time stamp option shows in the bytes";

    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* obj = fMgr->AddLoaded<voSceneObject>(ST::format("Wired{}", i));
        auto* glue = fMgr->AddLoaded<TestGlue>(ST::format("WiredGlue{}", i++));
        obj->AddModifier(glue);
        const size_t before = fWire.Count();
        if (c.action)
            glue->MsgReceive(
                crRef<voSDLModifierMsg>(
                    new voSDLModifierMsg("Gadget", static_cast<voSDLModifierMsg::Action>(c.action)),
                    crStealRef)
                    .Get());
        else
            glue->SendState(c.flags);
        ASSERT_EQ(fWire.Count(), before + 1);

        crRef<voNetMsgSDLState> msg = fWire.Peek(before);
        ASSERT_TRUE(msg);
        EXPECT_EQ(voNetMsgSDLStateBCast::ConvertNoRef(msg.Get()) != nullptr, c.bcast);
        EXPECT_TRUE(msg->NeedsReliableSend());
        EXPECT_EQ(msg->IsBitSet(voNetMessage::kNewSDLState), c.newState);
        EXPECT_EQ(msg->IsBitSet(voNetMessage::kUseRelevanceRegions), c.relevance);
        EXPECT_EQ(msg->GetPersistOnServer(), c.persist);
        EXPECT_EQ(msg->IsAvatarState(), c.avatar);
        EXPECT_FALSE(msg->IsInitialState());
        EXPECT_EQ(msg->GetHasPlayerID(), c.bcast);
        EXPECT_EQ(msg->GetPlayerID(), c.bcast ? 31u : 0u);
        EXPECT_EQ(msg->ObjectInfo()->GetUoid(), obj->GetKey()->GetUoid());
        EXPECT_EQ(StreamOfMsg(*msg.Get()), c.bcast ? bcast : plain);
    }
}

TEST_F(SDLModifierWireTest, OnlyChangesGoOutAndOnlyTheFirstRequestIsNew) {
    fObj->SendSDLStateMsg("Gadget", 0);
    fObj->SendSDLStateMsg("Gadget", 0);
    ASSERT_EQ(fWire.Count(), 1u) << "an unchanged state sends nothing";
    EXPECT_TRUE(fWire.Peek(0)->IsBitSet(voNetMessage::kNewSDLState));

    fGlue->fLevel = 0.75f;
    fObj->SendSDLStateMsg("Gadget", 0);
    ASSERT_EQ(fWire.Count(), 2u);
    EXPECT_FALSE(fWire.Peek(1)->IsBitSet(voNetMessage::kNewSDLState));
    auto changed = fWire.Record(1);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->GetNumUsedVars(), 1);
    EXPECT_TRUE(changed->FindVar("level")->IsUsed());
    EXPECT_EQ(changed->GetNumUsedSDVars(), 0);

    // Forced: every variable the glue set, though none changed.
    fObj->SendSDLStateMsg("Gadget", voSynchedObject::kForceFullSend);
    ASSERT_EQ(fWire.Count(), 3u);
    auto full = fWire.Record(2);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetNumUsedVars(), 2);
    EXPECT_EQ(full->GetNumUsedSDVars(), 1);
    EXPECT_FALSE(full->FindVar("spare")->IsUsed());
}

TEST_F(SDLModifierWireTest, TheVolatileMarkTravelsWithTheRecord) {
    fObj->SetSynchFlagsBit(voSynchedObject::kHasVolatileState);
    fObj->AddToSDLVolatileList("gADGET");
    fGlue->SendState(0);
    ASSERT_EQ(fWire.Count(), 1u);
    auto rec = fWire.Record(0);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->GetFlags() & voStateDataRecord::kVolatile);
}

TEST_F(SDLModifierWireTest, WithoutANetworkApplicationNothingIsSent) {
    voNetApp::SetInstance(nullptr);
    fGlue->SendState(voSynchedObject::kBCastToClients);
    voNetApp::SetInstance(fApp.Get());
    EXPECT_EQ(fWire.Count(), 0u);
    EXPECT_TRUE(fGlue->fSent.empty()) << "not marked as sent";
    EXPECT_FALSE(fGlue->GetSentOrRecvdState());
}

TEST_F(SDLModifierWireTest, ARecordCrossesToAnotherObjectAndSendsNothingBack) {
    auto* other = fMgr->AddLoaded<voSceneObject>("Lamp2");
    auto* otherGlue = fMgr->AddLoaded<TestGlue>("Lamp2Glue");
    other->AddModifier(otherGlue);
    otherGlue->fCount = 0;
    otherGlue->fLevel = 0.f;

    fApp->fPlayerID = 31;
    fGlue->fCount = 9;
    fGlue->fLevel = 0.25f;
    fObj->SendSDLStateMsg("Gadget", voSynchedObject::kBCastToClients);
    ASSERT_EQ(fWire.Count(), 1u);

    fApp->fPlayerID = 8; // the receiving client
    ASSERT_TRUE(fWire.Deliver(0, other->GetKey(), "Gadget"));
    EXPECT_EQ(otherGlue->fApplied, 1);
    EXPECT_EQ(otherGlue->fCount, 9);
    EXPECT_EQ(otherGlue->fLevel, 0.25f);
    EXPECT_EQ(voStateChangeNotifier::fCurrentPlayerID, 31) << "the sender's id";
    EXPECT_EQ(fWire.Count(), 1u) << "applying sends nothing";

    // The applied state is the receiver's cache: asked to send, it finds
    // nothing new.
    other->SendSDLStateMsg("Gadget", 0);
    EXPECT_EQ(fWire.Count(), 1u);
}

// ---- The network object debugger ----

class SDLModifierDebugTest : public SDLModifierWireTest {
protected:
    void SetUp() override {
        SDLModifierWireTest::SetUp();
        fDbg = voNetObjectDebugger::GetInstance();
        voSDL::SetObjectDebugLog(fDbg);
    }
    void TearDown() override {
        fDbg->ClearDebugObjects();
        fDbg->SetDebugging(false);
        SDLModifierWireTest::TearDown();
    }

    // The lines of "NetObject.log" from the last one that contains `title`
    // on; empty when none does.
    std::vector<std::string> DumpAfter(const std::string& title) const {
        const std::vector<std::string> lines = logtest::Peek::Lines(fDbg->GetStatusLog());
        for (size_t i = lines.size(); i-- > 0;) {
            if (lines[i].find(title) != std::string::npos)
                return {lines.begin() + static_cast<ptrdiff_t>(i), lines.end()};
        }
        return {};
    }
    static bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    voNetObjectDebugger* fDbg = nullptr;
};

TEST_F(SDLModifierDebugTest, AWatchedOwnersSendsAndReceiptsAreDumped) {
    fDbg->AddDebugObject({"lamp", voLocation(), voNetObjectDebugger::kExactStringMatch});
    fGlue->SendState(0);
    fGlue->fLevel = 0.75f;
    fGlue->SendState(0);
    EXPECT_FALSE(fDbg->GetDebugging()) << "switched off after the send";
    std::vector<std::string> dump = DumpAfter("Object Lamp SENDS SDL state");
    ASSERT_FALSE(dump.empty());
    EXPECT_TRUE(Mentions(dump, "numVars=1"));
    EXPECT_TRUE(Mentions(dump, "name:level"));
    EXPECT_FALSE(Mentions(dump, "name:count")) << "only the changed variable";

    fGlue->SendState(voSynchedObject::kForceFullSend);
    dump = DumpAfter("Object Lamp SENDS SDL state");
    EXPECT_TRUE(Mentions(dump, "numVars=3"));
    EXPECT_TRUE(Mentions(dump, "name:count"));
    EXPECT_TRUE(Mentions(dump, "name:part"));
    EXPECT_FALSE(fDbg->GetDebugging());

    auto* rec = GadgetRecord(4, 0.5f);
    rec->FindVar("count")->SetDirty(false); // every used variable shows, dirty or not
    Receive(fObj, "Gadget", rec);
    dump = DumpAfter("Object Lamp RECVS SDL state");
    EXPECT_TRUE(Mentions(dump, "numVars=2"));
    EXPECT_TRUE(Mentions(dump, "name:count"));
    EXPECT_TRUE(Mentions(dump, "name:level"));
    EXPECT_FALSE(fDbg->GetDebugging()) << "switched off after the receipt";

    // A receipt without used variables is still dumped, and still ignored.
    Receive(fObj, "Gadget", new voStateDataRecord("Gadget"));
    dump = DumpAfter("Object Lamp RECVS SDL state");
    EXPECT_TRUE(Mentions(dump, "numVars=0"));
    EXPECT_EQ(fGlue->fApplied, 1);
}

TEST_F(SDLModifierDebugTest, AnUnwatchedOwnerWritesNothing) {
    fDbg->AddDebugObject({"Door", voLocation(), voNetObjectDebugger::kStartStringMatch});
    const std::vector<std::string> before = logtest::Peek::Lines(fDbg->GetStatusLog());
    fGlue->SendState(voSynchedObject::kForceFullSend);
    Receive(fObj, "Gadget", GadgetRecord(4, 0.5f));
    EXPECT_EQ(logtest::Peek::Lines(fDbg->GetStatusLog()), before);
    EXPECT_EQ(fWire.Count(), 1u);
    EXPECT_FALSE(fDbg->GetDebugging());
}

} // namespace
