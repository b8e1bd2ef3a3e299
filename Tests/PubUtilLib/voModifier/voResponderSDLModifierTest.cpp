// The responder's state glue: the "Responder" record it sends, and applying
// a received one: resuming the callbacks a run awaits, fast-forwarding a run
// found half done by the first client, and records that do not fit.
#include "NetStateWire.h"
#include "ResponderTestSupport.h"

#include "support/UserData.h"
#include "voSDL/voSimpleStateVariable.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using namespace respondertest;
using Names = ResponderSDLVarNames;

class ResponderSDLTest : public ResponderFixture {
protected:
    void SetUp() override {
        ResponderFixture::SetUp();
        fA = Receiver("A");
        fB = Receiver("B");
        fC = Receiver("C");
        // State 0: two animation commands and a sound, each owning one
        // callback, the sound waiting for the second animation; state 1:
        // empty.
        State s;
        s.fCmds = {C(AnimPlay(fA, 0)), C(AnimPlay(fB, 1)), C(SoundPlay(fC, 2), 1)};
        s.fNumCallbacks = 3;
        s.fWaitToCmd = {{0, 0}, {1, 1}, {2, 2}};
        s.fSwitchToState = 1;
        fResp->AddState(std::move(s));
        fResp->AddState(State{});
    }
    void TearDown() override {
        fA = fB = fC = nullptr;
        ResponderFixture::TearDown();
    }

    // A "Responder" record with the variables given (-2 leaves one unset).
    static voStateDataRecord* Rec(int curState, int curCommand, std::vector<int> completed = {},
                                  bool enabled = true) {
        auto* rec = new voStateDataRecord("Responder");
        if (curState != -2)
            rec->FindVar(Names::kStrCurState)->Set(curState);
        if (curCommand != -2)
            rec->FindVar(Names::kStrCurCommand)->Set(curCommand);
        rec->FindVar(Names::kStrEnabled)->Set(enabled);
        voSimpleStateVariable* events = rec->FindVar(Names::kStrCompletedEvents);
        events->Alloc(static_cast<int>(completed.size()));
        for (size_t i = 0; i < completed.size(); ++i)
            events->Set(completed[i], static_cast<int>(i));
        return rec;
    }
    void Receive(voStateDataRecord* rec) {
        auto* msg = new voSDLModifierStateMsg("Responder", voSDLModifierMsg::kRecv);
        msg->SetState(rec, true);
        msg->SetTimeStamp(0);
        msg->Send(fRespKey);
    }

    voKey fA, fB, fC;
};

TEST_F(ResponderSDLTest, TheSentRecordCarriesTheRunPositionAndArrivesIntact) {
    gluetest::NetStateWire wire(fApp.Get());
    const voKey avatar = Receiver("Avatar");
    Notify(1.f, voNotifyMsg::kActivator, -1, 0, avatar);
    Callback(0);
    ASSERT_EQ(fResp->GetCurCommand(), 2);

    fResp->GetSDLModifier()->SendState(voSynchedObject::kForceFullSend);
    ASSERT_EQ(wire.Count(), 1u);
    std::unique_ptr<voStateDataRecord> rec = wire.Record(0);
    ASSERT_TRUE(rec);
    int value = -9;
    rec->FindVar(Names::kStrCurCommand)->Get(&value);
    EXPECT_EQ(value, 2);
    rec->FindVar(Names::kStrCompletedEvents)->Get(&value);
    EXPECT_EQ(value, 0x1);
    voKey key;
    rec->FindVar(Names::kStrPlayerKey)->Get(&key);
    EXPECT_EQ(key, avatar);
    rec->FindVar(Names::kStrTriggerer)->Get(&key);
    EXPECT_EQ(key, fLogicKey);

    // A responder of another client takes the position over and waits for
    // the callbacks still missing.
    fApp->fJoinOrder = 1;
    auto* twin = fMgr->AddLoaded<voResponderModifier>("Twin");
    State s = fResp->GetResponderState(0);
    twin->AddState(std::move(s));
    twin->AddState(State{});
    ASSERT_TRUE(wire.Deliver(0, twin->GetKey(), "Responder"));
    EXPECT_EQ(twin->GetCurCommand(), 2);
    EXPECT_TRUE(twin->GetCompletedEvents().IsBitSet(0));
    EXPECT_EQ(twin->GetPlayerKey(), avatar);
    EXPECT_TRUE(twin->GetGotFirstLoad());
}

TEST_F(ResponderSDLTest, AnIdleRunResumesEvenForTheFirstClient) {
    fApp->fJoinOrder = 0;
    Receive(Rec(1, -1));
    EXPECT_EQ(fResp->GetState(), 1);
    EXPECT_EQ(fResp->GetCurCommand(), -1);
    EXPECT_TRUE(Logged("Door: Load SDL State"));
    EXPECT_FALSE(Logged("Door: Fast Forward"));
    EXPECT_TRUE(fResp->GetGotFirstLoad());
}

TEST_F(ResponderSDLTest, ResumingReRegistersOnlyTheMissingCallbacks) {
    fApp->fJoinOrder = 1;
    Receive(Rec(0, 2, {0x2}));
    EXPECT_TRUE(Logged("Door: Restoring anim callback"));
    EXPECT_TRUE(Logged("Door: Restoring sound callback"));
    ASSERT_EQ(Count("A"), 1u);
    EXPECT_EQ(fGot["A"][0].cmds, (std::vector<int>{voAnimCmdMsg::kAddCallbacks}));
    EXPECT_EQ(fGot["A"][0].callbacks, 1u);
    EXPECT_EQ(Count("B"), 0u) << "callback 1 is already back";
    ASSERT_EQ(Count("C"), 1u);
    EXPECT_EQ(fGot["C"][0].cls, "voSoundMsg");
    EXPECT_EQ(fGot["C"][0].cmds, (std::vector<int>{voSoundMsg::kAddCallbacks}));

    // The re-armed callbacks finish the run: the sound goes out once its
    // wait is over, and its callback ends the state.
    Callback(0);
    Callback(2);
    EXPECT_EQ(fResp->GetCurCommand(), -1);
    EXPECT_EQ(fResp->GetState(), 1);
}

TEST_F(ResponderSDLTest, TheFirstClientFastForwardsARunFoundHalfDone) {
    fApp->fJoinOrder = 0;
    Receive(Rec(0, 1));
    EXPECT_TRUE(Logged("Door: Fast Forward"));
    EXPECT_EQ(fResp->GetCurCommand(), -1);
    EXPECT_EQ(fResp->GetState(), 1);
    ASSERT_EQ(Count("A"), 1u);
    EXPECT_EQ(fGot["A"][0].cmds, (std::vector<int>{voAnimCmdMsg::kFastForward}));

    // Later loads resume instead.
    fGot.clear();
    Receive(Rec(0, 1));
    EXPECT_EQ(fResp->GetCurCommand(), 1);
    EXPECT_EQ(Count("A"), 1u) << "callback 0 re-armed";
    EXPECT_EQ(fGot["A"][0].cmds, (std::vector<int>{voAnimCmdMsg::kAddCallbacks}));
}

TEST_F(ResponderSDLTest, TwoCompletedEntriesGiveSixtyFourBits) {
    fApp->fJoinOrder = 1;
    Receive(Rec(0, -1, {0x1, int(0x80000000u)}));
    EXPECT_EQ(fResp->GetCompletedEvents().GetNumBitVectors(), 2u);
    EXPECT_TRUE(fResp->GetCompletedEvents().IsBitSet(0));
    EXPECT_TRUE(fResp->GetCompletedEvents().IsBitSet(63));
}

TEST_F(ResponderSDLTest, PositionsThatDoNotFitChangeNothing) {
    struct Case {
        const char* what;
        int state;
        int command;
    };
    const Case cases[] = {
        {"state equal to the count", 2, -1}, {"negative state", -1, -1},
        {"command past the state", 0, 3},    {"command below -1", 0, -3},
        {"command of an empty state", 1, 0},
    };
    fApp->fJoinOrder = 1;
    for (const Case& c : cases) {
        Receive(Rec(c.state, c.command, {0x7}, false));
        EXPECT_EQ(fResp->GetState(), 0) << c.what;
        EXPECT_EQ(fResp->GetCurCommand(), -1) << c.what;
        EXPECT_TRUE(fResp->IsEnabled()) << c.what;
        EXPECT_FALSE(fResp->GetGotFirstLoad()) << c.what;
    }
}

} // namespace
