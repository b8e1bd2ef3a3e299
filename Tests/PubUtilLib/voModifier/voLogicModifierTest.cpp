// The logic modifier: its condition slots, counting, delay, arbitration
// through the server lock, remote collisions, multi-trigger, the cursor
// answer and its record. The conditions here are a small double; the real
// conditions drive it in the conditions' own tests.

#include "PubUtilLib/voModifier/LogicTestSupport.h"
#include "vnMessage/voNetSharedState.h"
#include "vnModifier/voConditionalObject.h"
#include "voModifier/voModifierCreatable.h"
#include "voNetMessage/voNetMsgObject.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace logictest;
using Seen = std::vector<std::string>;

inline constexpr uint16_t TestConditionIDX = 0x0540;

// Satisfied by an activator message; asks for the trigger then. Verify
// answers fVerify.
class TestCondition : public voConditionalObject {
    VO_CREATABLE(TestCondition, voConditionalObject)
public:
    bool MsgReceive(voMessage* msg) override {
        if (voActivatorMsg::ConvertNoRef(msg)) {
            ++fActivations;
            bSatisfied = true;
            if (fLogicMod)
                fLogicMod->RequestTrigger(false);
            return true;
        }
        return voConditionalObject::MsgReceive(msg);
    }
    bool Verify(voMessage*) override { return fVerify; }
    void Evaluate() override {}
    void Reset() override {
        bSatisfied = false;
        ++fResets;
    }
    void MakeLocal() { SetFlag(kLocalElement); }
    voLogicModBase* LogicMod() const { return fLogicMod; }

    bool fVerify = true;
    int fActivations = 0;
    int fResets = 0;
};

// What a lock message carried, read back from its bytes while it was alive.
struct Lock {
    bool lockRequest;
    bool reliable;
    std::string name;
    bool mayDelete;
    std::string varName;
    bool triggered;
    voUoid object;
};

class LogicModifierTest : public LogicFixture {
protected:
    void SetUp() override {
        LogicFixture::SetUp();
        fCond = fMgr->AddLoaded<TestCondition>("Cond");
        Attach(fMod, fCond, 0);
        fApp->fOnNetMessage = [this](voNetMessage* msg) {
            auto* tas = voNetMsgTestAndSet::ConvertNoRef(msg);
            ASSERT_NE(tas, nullptr);
            crRAMStream in;
            in.Write(tas->StreamInfo()->GetStreamLen(), tas->StreamInfo()->GetStreamBuf());
            in.Rewind();
            voNetSharedState state;
            ASSERT_TRUE(state.Read(&in));
            ASSERT_EQ(state.GetNumVars(), 1u);
            fLocks.push_back({tas->GetLockRequest(), tas->NeedsReliableSend(), state.GetName(),
                              state.GetServerMayDelete(), state.GetVar(0)->GetName().c_str(),
                              state.GetVar(0)->Value().ToBool(), tas->ObjectInfo()->GetUoid()});
        };
    }

    // Writes mod's record (through write), unloads mod alone and reads it
    // back as a page load does; the new modifier becomes fMod.
    TestLogicModifier* Reload(TestLogicModifier* mod, const std::function<void(crStream&)>& write) {
        crRAMStream out;
        write(out);
        fWritten = test::StreamBytes(out);
        const voKey key = mod->GetKey();
        fMgr->SetRecord(key, fWritten, [] { return new TestLogicModifier; });
        test::Imp(key)->UnRegister(); // as unloading its page does
        fMod = fMgr->Load(key) ? static_cast<TestLogicModifier*>(key->ObjectIsLoaded()) : nullptr;
        return fMod;
    }

    // Keeps obj loaded whatever else lets go of it, as its page would.
    void Keep(crKeyedObject* obj) {
        fMgr->AddViaNotify(obj->GetKey(), new voRefMsg(fRecorder->GetKey(), voRefMsg::kOnCreate),
                           voRefFlags::kActiveRef);
    }

    // A detector's message that the condition takes.
    void Satisfy() { Activate(voActivatorMsg::kPickedTrigger, voKey()); }

    TestCondition* fCond = nullptr; // its key holds it
    std::vector<Lock> fLocks;
    std::vector<uint8_t> fWritten;
};

TEST_F(LogicModifierTest, ConditionSlotsFillAsReferencesArrive) {
    auto* late = fMgr->AddLoaded<TestCondition>("Late");
    late->MakeLocal();
    Attach(fMod, late, 5);
    ASSERT_EQ(fMod->GetNumConditions(), 6u);
    EXPECT_EQ(fMod->GetCondition(0), fCond);
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(fMod->GetCondition(i), nullptr) << i;
    EXPECT_EQ(fMod->GetCondition(5), late);
    EXPECT_EQ(late->LogicMod(), fMod);
    EXPECT_TRUE(fMod->HasFlag(voLogicModBase::kLocalElement));

    // A negative slot is no slot: nothing changes.
    auto* stray = fMgr->AddLoaded<TestCondition>("Stray");
    Attach(fMod, stray, -1);
    EXPECT_EQ(fMod->GetNumConditions(), 6u);
    EXPECT_EQ(stray->LogicMod(), nullptr);

    // Empty slots are never satisfied, so the satisfied conditions alone do
    // not trigger; they are skipped by verifying and resetting.
    LocalTriggers(true);
    Satisfy();
    late->SetSatisfied(true);
    fMod->RequestTrigger();
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_TRUE(fMod->VerifyConditions(nullptr));
    fMod->Reset(true);
    EXPECT_FALSE(late->Satisfied());
}

TEST_F(LogicModifierTest, LocalCounterTriggersOnItsLimitOnly) {
    LocalTriggers(true);
    fMod->SetCounterLimit(3);
    Satisfy();
    Satisfy();
    // The first two reset the conditions and leave the modifier idle.
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_FALSE(fCond->Satisfied());
    EXPECT_FALSE(fMod->HasFlag(voLogicModBase::kTriggered));
    Satisfy();
    EXPECT_EQ(fRecorder->Take(), Seen{"on"});
    Satisfy();
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_TRUE(fApp->Logged("LM: Logic ignoring RequestTrigger(), already triggered"));
    EXPECT_EQ(fCond->fActivations, 4);
}

TEST_F(LogicModifierTest, AffirmAlwaysReleasesTheLock) {
    fMod->SetCounterLimit(3);
    Satisfy();
    ASSERT_EQ(fLocks.size(), 1u);
    const Lock& take = fLocks[0];
    EXPECT_TRUE(take.lockRequest);
    EXPECT_TRUE(take.reliable);
    EXPECT_EQ(take.name, "TrigState");
    EXPECT_FALSE(take.mayDelete);
    EXPECT_EQ(take.varName, "Triggered");
    EXPECT_TRUE(take.triggered);
    EXPECT_EQ(take.object, fMod->GetKey()->GetUoid());
    EXPECT_TRUE(fApp->Logged("\tLM: Attempting to set logic mod shared lock to Triggered"));

    // The affirmed request counts one; the lock goes back at once.
    Reply(voServerReplyMsg::kAffirm);
    ASSERT_EQ(fLocks.size(), 2u);
    const Lock& release = fLocks[1];
    EXPECT_FALSE(release.lockRequest);
    EXPECT_TRUE(release.reliable);
    EXPECT_TRUE(release.mayDelete);
    EXPECT_FALSE(release.triggered);
    EXPECT_TRUE(fApp->Logged("\tLM: Attempting to set logic mod shared lock to UnTriggered"));
    EXPECT_TRUE(fRecorder->Take().empty());

    // Still requesting: later requests drop until an enable message.
    EXPECT_TRUE(fMod->HasFlag(voLogicModBase::kRequestingTrigger));
    Satisfy();
    EXPECT_EQ(fLocks.size(), 2u);
    EXPECT_TRUE(fApp->Logged("already requesting trigger"));
    Enable(voEnableMsg::kEnable);
    Satisfy();
    EXPECT_EQ(fLocks.size(), 3u);
}

TEST_F(LogicModifierTest, ArbitratedTriggerSendsTheNotification) {
    Satisfy();
    Reply(voServerReplyMsg::kAffirm);
    EXPECT_EQ(fRecorder->Take(), Seen{"on"});
    ASSERT_EQ(fRecorder->fSenders.size(), 1u);
    EXPECT_EQ(fRecorder->fSenders[0], fMod->GetKey());
    EXPECT_EQ(fLocks.size(), 2u);
    EXPECT_FALSE(fMod->HasFlag(voLogicModBase::kRequestingTrigger));
}

TEST_F(LogicModifierTest, DelayedTriggerFiresEvenWhenDisabledMeanwhile) {
    LocalTriggers(true);
    fMod->SetTimer(2.0f);
    Satisfy();
    EXPECT_TRUE(fRecorder->Take().empty());
    Enable(voEnableMsg::kDisable);
    Frame(1.0);
    EXPECT_TRUE(fRecorder->Take().empty());
    Frame(1.2);
    EXPECT_EQ(fRecorder->Take(), Seen{"on"});
}

TEST_F(LogicModifierTest, RemotePlayersCollisionsNeverReachConditions) {
    LocalTriggers(true);
    const voKey remote = fMgr->AddKey("RemoteAvatar");
    fApp->fRemotePlayers.push_back(remote);
    for (uint32_t type : {voActivatorMsg::kCollideEnter, voActivatorMsg::kCollideExit,
                          voActivatorMsg::kCollideContact})
        EXPECT_FALSE(Activate(type, voKey(), remote)) << type;
    EXPECT_EQ(fCond->fActivations, 0);
    // A click by the same player is not a collision.
    EXPECT_TRUE(Activate(voActivatorMsg::kPickedTrigger, voKey(), remote));
    // Our own avatar's collisions do reach them.
    EXPECT_TRUE(Activate(voActivatorMsg::kCollideEnter, voKey(), fMgr->AddKey("Me")));
    EXPECT_EQ(fCond->fActivations, 2);
}

TEST_F(LogicModifierTest, MultiTriggerTriggersAgainWithoutUnTrigger) {
    LocalTriggers(true);
    fMod->SetFlag(voLogicModBase::kMultiTrigger);
    Satisfy();
    Satisfy();
    EXPECT_EQ(fRecorder->Take(), (Seen{"on", "on"}));
}

TEST_F(LogicModifierTest, CursorAnswer) {
    struct Case {
        const char* name;
        bool verify;
        bool disabled;
        int32_t cursor;
        std::string expect;
    };
    const Case cases[] = {
        {"Works", true, false, voCursorChangeMsg::kCursorUp, "cursor(1,1)"},
        {"OwnCursor", true, false, voCursorChangeMsg::kCursorOpen, "cursor(9,1)"},
        {"Disabled", true, true, voCursorChangeMsg::kCursorUp, "cursor(12,1)"},
        {"Rejected", false, false, voCursorChangeMsg::kCursorUp, "cursor(12,1)"},
        {"NoCursor", true, false, voCursorChangeMsg::kNoChange, "cursor(12,1)"},
    };
    for (const Case& c : cases) {
        fCond->fVerify = c.verify;
        fMod->SetDisabled(c.disabled);
        fMod->SetCursor(c.cursor);
        auto* query = new voFakeOutMsg;
        query->SetSender(fRecorder->GetKey());
        query->AddReceiver(fMod->GetKey());
        query->Send();
        EXPECT_EQ(fRecorder->Take(), Seen{c.expect}) << c.name;
        EXPECT_EQ(fRecorder->fSenders.back(), fMod->GetKey()) << c.name;
    }
}

TEST_F(LogicModifierTest, GoneConditionLeavesItsSlotEmpty) {
    const voKey key = fCond->GetKey();
    test::Imp(key)->UnRegister(); // as unloading its page does
    EXPECT_EQ(fMod->GetCondition(0), nullptr);
    // The empty slot keeps the modifier from triggering.
    LocalTriggers(true);
    fMod->RequestTrigger();
    EXPECT_TRUE(fRecorder->Take().empty());
}

TEST_F(LogicModifierTest, GoneModifierReleasesOnlyItsOwnConditions) {
    auto* shared = fMgr->AddLoaded<TestCondition>("Shared");
    auto* other = fMgr->AddLoaded<TestLogicModifier>("Other");
    Attach(fMod, shared, 1);
    Attach(other, shared, 0); // the condition now answers to the other one
    Keep(shared);
    Keep(fCond);
    test::Imp(fMod->GetKey())->UnRegister(); // as unloading its page does
    fMod = nullptr;
    EXPECT_EQ(shared->LogicMod(), other);
    EXPECT_EQ(fCond->LogicMod(), nullptr);
}

TEST_F(LogicModifierTest, ReleasedConditionForgetsTheModifier) {
    // The modifier lets go of a condition its page still holds: the slot
    // empties, and the condition must not keep calling back into a modifier
    // that may go before it.
    Keep(fCond);
    fMod->GetKey()->Release(fCond->GetKey());
    EXPECT_EQ(fMod->GetCondition(0), nullptr);
    EXPECT_EQ(fCond->LogicMod(), nullptr);
    test::Imp(fMod->GetKey())->UnRegister(); // as unloading its page does
    fMod = nullptr;
    EXPECT_EQ(fCond->LogicMod(), nullptr);
}

TEST_F(LogicModifierTest, RecordRoundTrip) {
    auto* second = fMgr->AddLoaded<TestCondition>("Second");
    Attach(fMod, second, 2);
    fMod->SetCursor(voCursorChangeMsg::kCursorGrab);
    // The conditions are objects of their page: keep them while the
    // modifier goes, as the rest of the page would.
    Keep(fCond);
    Keep(second);

    TestLogicModifier* back = Reload(fMod, [this](crStream& s) { fMod->Write(&s, fMgr); });
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCursor(), voCursorChangeMsg::kCursorGrab);
    ASSERT_EQ(back->GetNumConditions(), 3u);
    EXPECT_EQ(back->GetCondition(0), fCond);
    EXPECT_EQ(back->GetCondition(1), nullptr);
    EXPECT_EQ(back->GetCondition(2), second);
    EXPECT_EQ(fCond->LogicMod(), back);
    EXPECT_EQ(second->LogicMod(), back);
    EXPECT_EQ(Record(back), fWritten);
}

// A condition whose object has not loaded yet is written back as the key
// read, so the record read and written again is the same bytes.
TEST_F(LogicModifierTest, ConditionsNotLoadedYetAreWrittenBackWhole) {
    const voKey later = fMgr->AddKey("Later"); // no object yet
    TestLogicModifier* back = Reload(fMod, [&](crStream& s) {
        fMod->voLogicModBase::Write(&s, fMgr);
        s.WriteLE32(2);
        fMgr->WriteKey(&s, later);
        fMgr->WriteKey(&s, voKey());
        s.WriteLE32(0);
    });
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetNumConditions(), 2u);
    EXPECT_EQ(back->GetCondition(0), nullptr);
    EXPECT_EQ(Record(back), fWritten);
}

TEST_F(LogicModifierTest, RecordsWithImpossibleCountsAreRefused) {
    const voKey condKey = fCond->GetKey(); // the condition goes with the first reload
    for (uint32_t count : {uint32_t{129}, uint32_t{0xFFFFFFF0}}) {
        const size_t before = test::RefusalLines().size();
        TestLogicModifier* back = Reload(fMod, [&](crStream& s) {
            fMod->voLogicModBase::Write(&s, fMgr);
            s.WriteLE32(count);
            for (uint32_t i = 0; i < 129; ++i)
                fMgr->WriteKey(&s, condKey);
            s.WriteLE32(1);
        });
        ASSERT_NE(back, nullptr) << count;
        EXPECT_EQ(test::RefusalLines().size(), before + 1) << count;
        EXPECT_EQ(back->GetNumConditions(), 0u) << count;
    }
}

} // namespace

VO_REGISTER_CREATABLE(TestCondition);
