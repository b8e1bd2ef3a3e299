// The timer callback manager of vnDispatch. Tested here for now: it needs the
// keyed-object, message and dispatcher libraries, which this test program
// links.
#include "NetTestSupport.h"
#include "support/GameClock.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"

#include "vnDispatch/vnTimerCallbackCreatable.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnMessage/voTimeMsg.h"
#include "vnTimer/crTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using test::ReceiveLog;
using test::RecordingReceiver;
using test::TestMsg;
using test::TestResMgrScope;

namespace {

class TimerCallbackTest : public testing::Test {
protected:
    void SetUp() override {
        fAliveBefore = TestMsg::sAlive;
        // As the resource manager's start-up does it.
        fTimers = new voTimerCallbackManager;
        fTimers->RegisterAs(kTimerCallbackManager_KEY);
        fMgr->Dispatch()->RegisterForExactType(voTimeMsgIDX, fTimers->GetKey());

        fA = Receiver("A");
        fB = Receiver("B");
    }

    void TearDown() override {
        fTimers->UnRegisterAs(kTimerCallbackManager_KEY); // deletes the manager
        // and so takes it out of the static front.
        EXPECT_EQ(vogTimerCallbackMgr::Mgr(), nullptr);
        fA = nullptr;
        fB = nullptr;
        fMgr->TearDown();
        // Every message handed over was sent or released.
        EXPECT_EQ(TestMsg::sAlive, fAliveBefore);
    }

    voKey Receiver(const char* name) {
        auto* receiver = new RecordingReceiver(name, fLog);
        return fMgr->MakeKey(name, receiver);
    }

    static TestMsg* To(const char* label, const voKey& receiver) {
        auto* msg = new TestMsg(label);
        if (receiver)
            msg->AddReceiver(receiver);
        return msg;
    }

    // One frame's time message, stamped with the current system seconds.
    void Frame() {
        auto* time = new voTimeMsg(voKey(), voKey(), nullptr, nullptr);
        time->Send();
    }

    std::vector<std::string> Received() { return fLog.Take(); }

    test::GameClock fClock; // moved on by whole steps
    TestResMgrScope fMgr;
    ReceiveLog fLog;
    voTimerCallbackManager* fTimers = nullptr; // its key holds it
    voKey fA, fB;
    int fAliveBefore = 0;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(TimerCallbackTest, MessagesFireOnceTheirTimeHasCome) {
    vogTimerCallbackMgr::NewTimer(1.0f, To("late", fA));
    vogTimerCallbackMgr::NewTimer(0.5f, To("early", fB));
    ASSERT_EQ(fTimers->GetNumCallbacks(), 2u);
    EXPECT_GT(fTimers->GetCallback(0)->fTime, fTimers->GetCallback(1)->fTime); // latest first

    Frame();
    EXPECT_EQ(Received(), Log{});
    fClock.Advance(0.25);
    Frame();
    EXPECT_EQ(Received(), Log{});
    fClock.Advance(0.25);
    Frame();
    EXPECT_EQ(Received(), Log{"B:early"});
    fClock.Advance(0.25);
    Frame();
    EXPECT_EQ(Received(), Log{});
    fClock.Advance(0.25);
    Frame();
    EXPECT_EQ(Received(), Log{"A:late"});
    EXPECT_EQ(fTimers->GetNumCallbacks(), 0u);
}

TEST_F(TimerCallbackTest, OneCallbackPerTimeMessageEarliestFirst) {
    vogTimerCallbackMgr::NewTimer(0.3f, To("second", fA));
    vogTimerCallbackMgr::NewTimer(0.2f, To("first", fA));
    vogTimerCallbackMgr::NewTimer(0.0f, To("now", fB));
    // Due at once: the next time message that is not stamped earlier.
    Frame();
    EXPECT_EQ(Received(), Log{"B:now"});
    fClock.Advance(1.0);
    Frame();
    EXPECT_EQ(Received(), Log{"A:first"});
    Frame();
    EXPECT_EQ(Received(), Log{"A:second"});
    Frame();
    EXPECT_EQ(Received(), Log{});
}

TEST_F(TimerCallbackTest, CancelDropsOnlyCallbacksToThatKey) {
    int releasedBefore = TestMsg::sReleased;
    vogTimerCallbackMgr::NewTimer(0.5f, To("toA", fA));
    vogTimerCallbackMgr::NewTimer(0.6f, To("toB", fB));
    vogTimerCallbackMgr::NewTimer(0.7f, To("broadcast", voKey()));
    TestMsg* both = To("both", fB);
    both->AddReceiver(fA);
    vogTimerCallbackMgr::NewTimer(0.8f, both);

    vogTimerCallbackMgr::CancelCallbacksToKey(fA);
    EXPECT_EQ(fTimers->GetNumCallbacks(), 2u);
    EXPECT_EQ(TestMsg::sReleased - releasedBefore, 2); // released unsent

    fClock.Advance(1.0);
    Frame();
    Frame();
    EXPECT_EQ(Received(), Log{"B:toB"}); // the broadcast reaches nobody
    EXPECT_EQ(fTimers->GetNumCallbacks(), 0u);
}

// The manager made at start-up is the one the static front reaches, with no
// further step; a second one made beside it does not take its place.
TEST_F(TimerCallbackTest, TheFirstManagerInstallsItself) {
    EXPECT_EQ(vogTimerCallbackMgr::Mgr(), fTimers);
    {
        voTimerCallbackManager second;
        EXPECT_EQ(vogTimerCallbackMgr::Mgr(), fTimers);
    }
    EXPECT_EQ(vogTimerCallbackMgr::Mgr(), fTimers);

    ASSERT_NE(vogTimerCallbackMgr::NewTimer(0.0f, To("due", fA)), nullptr);
    Frame();
    EXPECT_EQ(Received(), Log{"A:due"});
}

TEST_F(TimerCallbackTest, PendingMessagesGoWithTheManager) {
    vogTimerCallbackMgr::NewTimer(5.0f, To("never", fA));
    vogTimerCallbackMgr::NewTimer(6.0f, To("never either", fB));
    // TearDown destroys the manager and checks that both were released.
}

TEST(vogTimerCallbackMgr, WithoutAManagerTheMessageIsReleased) {
    const int alive = TestMsg::sAlive;
    EXPECT_EQ(vogTimerCallbackMgr::NewTimer(1.0f, new TestMsg("lost")), nullptr);
    EXPECT_EQ(TestMsg::sAlive, alive);
    vogTimerCallbackMgr::CancelCallbacksToKey(voKey()); // nothing to do
}
