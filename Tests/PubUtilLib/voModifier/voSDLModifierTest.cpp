// The state glue base, through a glue of the test's own: which requests it
// answers, dirty-only sending against its cache, applying received records,
// volatility and change notifications.

#include "GlueTestSupport.h"

#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"

#include <string>
#include <vector>

namespace {

using namespace gluetest;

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
    // Nothing reaches the network yet: the send stays local.
    EXPECT_TRUE(fApp->fNetSent.empty());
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

} // namespace
