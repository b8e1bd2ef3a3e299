/*
 * Drives the client's transaction list and the net core through their free functions, with a
 * settable clock and a fake connection module. A queued transaction waits for its protocol's
 * connection, is sent, waits for a reply and is finally posted, and these steps advance when
 * NetTransUpdate or NetClientUpdate is called. Replies are fed in by transaction id. Posted
 * transactions write name:result:field into a journal, so one comparison checks order, result and
 * content. The list outlives a single test, so both fixtures check at the end that it is empty.
 */
#include "vnNetBase/voNetTrans.h"
#include "vnAsyncCore/voNetClock.h"
#include "vnNetBase/voNetCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Milliseconds reported by TestClock. Atomic because some tests run the update pass on a thread of
// their own.
std::atomic<uint32_t> gNowMs{0};
uint32_t TestClock() {
    return gNowMs.load();
}

// The connection state of one protocol as its client module reports it.
class FakeModule : public Ngl::NetProtocolModule {
public:
    // Sequence number 0 stands for no connection; ActiveConnectionSeq is then empty instead of
    // returning 0.
    bool HasActiveConnection() override { return fSeq.load() != 0; }
    std::optional<uint32_t> ActiveConnectionSeq() override {
        const uint32_t seq = fSeq.load();
        return seq ? std::optional(seq) : std::nullopt;
    }
    std::atomic<uint32_t> fSeq{0};
};

// Records its posts in a shared journal. A reply whose first byte is 'F'
// is final: it fills the field, then completes the transaction.
class TestTrans : public Ngl::NetTrans {
public:
    TestTrans(std::vector<std::string>* journal, std::string name,
              ENetProtocol protocol = kNetProtocolCli2Auth)
        : NetTrans(protocol, Ngl::kPingRequestTrans), fJournal(journal), fName(std::move(name)) {}

    bool Send() override {
        // Failed attempts count too: the counter goes up before the result is known to the caller.
        ++fSends;
        return fSendResult;
    }
    void Post() override {
        // The thread is noted so that a test can check which one ran the callback.
        fPostThread = std::this_thread::get_id();
        fJournal->push_back(fName + ":" + std::to_string(m_result) + ":" + fField);
    }
    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        // False tells the list that the reply was unusable, and the transaction then completes
        // with result 1.
        if (bytes == 0)
            return false;
        if (msg[0] == 'F') {
            // The marker is left out: "Fanswer" stores "answer". The field is filled before the
            // transaction completes because Post prints it.
            fField.assign(reinterpret_cast<const char*>(msg) + 1, bytes - 1);
            CompleteFromReply(kNetSuccess);
        }
        // A non-empty reply without the marker is accepted but completes nothing, so the
        // transaction goes on waiting.
        return true;
    }

    std::vector<std::string>* fJournal;
    std::string fName;
    std::string fField;
    int fSends = 0;
    bool fSendResult = true;
    std::thread::id fPostThread;
};

// A notice has no request and waits for no connection. Its journal entry ends in an empty field to
// match the form TestTrans writes.
class NoticeTrans : public Ngl::NetNotifyTrans {
public:
    NoticeTrans(std::vector<std::string>* journal, std::string name)
        : NetNotifyTrans(Ngl::kAuthConnectedNotifyTrans), fJournal(journal),
          fName(std::move(name)) {}
    void Post() override { fJournal->push_back(fName + ":" + std::to_string(m_result) + ":"); }
    std::vector<std::string>* fJournal;
    std::string fName;
};

void Reply(uint32_t transId, const std::string& bytes) {
    Ngl::NetTransRecv(transId, reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<uint32_t>(bytes.size()));
}

class NetTransTest : public testing::Test {
protected:
    void SetUp() override {
        NetClockSetProc(&TestClock);
        // Deadlines in the tests count from this value: a request sent at once is due at 1000 +
        // 300000 = 301000.
        gNowMs = 1000;
        Ngl::NetTransSetProtocolModule(kNetProtocolCli2Auth, &fAuth);
        Ngl::NetTransSetRunning(true);
    }
    void TearDown() override {
        // Whatever a test left behind is cancelled and then posted by one more pass. The test's
        // own references go after that, and a live count above zero would mean that a transaction
        // is still held somewhere.
        Ngl::NetTransSetRunning(false);
        Ngl::NetTransCancelAll(kNetErrRemoteShutdown);
        Ngl::NetTransUpdate();
        Release();
        EXPECT_EQ(Ngl::NetTransLiveCount(), 0u);
        // fAuth is a member of the fixture, so the list has to forget its address before the
        // fixture goes.
        Ngl::NetTransSetProtocolModule(kNetProtocolCli2Auth, nullptr);
        NetClockSetProc(nullptr);
    }

    // Queues a transaction kept alive by the test as well.
    TestTrans* Queue(const std::string& name, ENetProtocol protocol = kNetProtocolCli2Auth) {
        auto* trans = new TestTrans(&fJournal, name, protocol);
        // Taken before the list gets the transaction, so the object stays readable after it has
        // been posted and the list has let go.
        trans->Ref();
        fHeld.push_back(trans);
        Ngl::NetTransSend(trans);
        return trans;
    }
    void Release() {
        for (auto* trans : fHeld)
            trans->UnRef();
        fHeld.clear();
    }
    FakeModule fAuth;
    std::vector<std::string> fJournal;
    std::vector<TestTrans*> fHeld;
};

TEST_F(NetTransTest, IdsStartAtOneAndWrapToOne) {
    // Sets the starting point explicitly, because earlier tests have already used up ids.
    Ngl::NetTransSetLastId(0);
    EXPECT_EQ(Queue("a")->m_transId, 1u);
    EXPECT_EQ(Queue("b")->m_transId, 2u);
    // The next id is UINT32_MAX, and the one after it skips 0 and starts again at 1.
    Ngl::NetTransSetLastId(UINT32_MAX - 1);
    EXPECT_EQ(Queue("c")->m_transId, UINT32_MAX);
    EXPECT_EQ(Queue("d")->m_transId, 1u);
}

TEST_F(NetTransTest, ATransactionWaitsForItsConnectionWithoutADeadline) {
    TestTrans* trans = Queue("a");
    for (int i = 0; i < 3; ++i) {
        // Three steps make 1200000 ms, four times what a sent transaction is given, and still
        // nothing times out: the deadline starts with the send.
        gNowMs += 400000;
        Ngl::NetTransUpdate();
    }
    EXPECT_EQ(trans->m_state, Ngl::kTransStateWaitServerConnect);
    EXPECT_EQ(trans->fSends, 0);
    fAuth.fSeq = 5;
    Ngl::NetTransUpdate();
    EXPECT_EQ(trans->m_state, Ngl::kTransStateWaitServerResponse);
    // The transaction takes over the sequence number of the connection it was sent on, by which it
    // can later be cancelled.
    EXPECT_EQ(trans->m_connId, 5u);
    EXPECT_EQ(trans->fSends, 1);
    EXPECT_TRUE(fJournal.empty());
}

TEST_F(NetTransTest, ASendThatFailsIsTriedAgainAtTheNextPass) {
    fAuth.fSeq = 2;
    TestTrans* trans = Queue("a");
    // A failed Send leaves the transaction in the connect state, so the next pass finds it there
    // and calls Send again: two attempts in all.
    trans->fSendResult = false;
    Ngl::NetTransUpdate();
    EXPECT_EQ(trans->m_state, Ngl::kTransStateWaitServerConnect);
    trans->fSendResult = true;
    Ngl::NetTransUpdate();
    EXPECT_EQ(trans->fSends, 2);
    EXPECT_EQ(trans->m_state, Ngl::kTransStateWaitServerResponse);
}

TEST_F(NetTransTest, EveryReplyRestartsTheDeadline) {
    fAuth.fSeq = 1;
    TestTrans* trans = Queue("a");
    Ngl::NetTransUpdate(); // sent at 1000, due at 301000
    gNowMs = 200000;
    Reply(trans->m_transId, "part"); // due at 500000
    gNowMs = 400000;
    Ngl::NetTransUpdate();
    EXPECT_EQ(trans->m_state, Ngl::kTransStateWaitServerResponse);
    gNowMs = 500001;
    Ngl::NetTransUpdate(); // timed out
    Ngl::NetTransUpdate(); // posted
    // 2 is kNetErrTimeout. The field is empty because a reply without the leading 'F' stores
    // nothing.
    EXPECT_EQ(fJournal, std::vector<std::string>{"a:2:"});
}

TEST_F(NetTransTest, AReplyAfterTheDeadlineIsDroppedAndOnlyWholeResultsArePosted) {
    fAuth.fSeq = 1;
    TestTrans* late = Queue("late");
    TestTrans* onTime = Queue("onTime");
    Ngl::NetTransUpdate();
    // This completes onTime before the deadline. The pass after it therefore posts onTime, but
    // only marks late as timed out, which puts late second in the journal although it was queued
    // first.
    Reply(onTime->m_transId, "Fanswer");
    gNowMs += 300001;
    Ngl::NetTransUpdate(); // the late one times out; the answered one is posted
    // The first reply goes to a transaction that has already timed out, the second to an id that
    // none holds. Neither changes a result: late keeps its 2 and its empty field.
    Reply(late->m_transId, "Ftoo late");
    Reply(12345, "Fnobody");
    Ngl::NetTransUpdate();
    EXPECT_EQ(fJournal, (std::vector<std::string>{"onTime:0:answer", "late:2:"}));
}

TEST_F(NetTransTest, AReplyTheTransactionCannotUseCompletesItWithAnInternalError) {
    fAuth.fSeq = 1;
    TestTrans* trans = Queue("a");
    Ngl::NetTransUpdate();
    Reply(trans->m_transId, "");
    Ngl::NetTransUpdate();
    EXPECT_EQ(fJournal, std::vector<std::string>{"a:1:"});
}

TEST_F(NetTransTest, ARequestWhileTheNetworkIsDownCompletesAtTheNextPump) {
    // Switched off before the request is queued. The list still takes the transaction and finishes
    // it with error 9.
    Ngl::NetTransSetRunning(false);
    Queue("a");
    EXPECT_TRUE(fJournal.empty()); // never inside the request
    Ngl::NetTransUpdate();
    EXPECT_EQ(fJournal, std::vector<std::string>{"a:9:"});
}

TEST_F(NetTransTest, CallbacksRunInListOrderOnThePumpingThread) {
    fAuth.fSeq = 1;
    TestTrans* a = Queue("a");
    Ngl::NetTransSend(new NoticeTrans(&fJournal, "notice"));
    TestTrans* c = Queue("c");
    // One pass treats the three differently: the notice needs no reply and is posted at once,
    // while a and c now wait for theirs.
    std::thread pump([] { Ngl::NetTransUpdate(); }); // sends a and c, posts the notice
    pump.join();
    // Answered in the reverse order, to show that posting follows the list and not the arrival of
    // the replies.
    Reply(c->m_transId, "Fc");
    Reply(a->m_transId, "Fa");
    std::thread::id pumpId;
    std::thread second([&] {
        pumpId = std::this_thread::get_id();
        Ngl::NetTransUpdate();
    });
    // The join also makes pumpId, written on the other thread, readable here.
    second.join();
    EXPECT_EQ(fJournal, (std::vector<std::string>{"notice:0:", "a:0:a", "c:0:c"}));
    EXPECT_EQ(a->fPostThread, pumpId);
    EXPECT_EQ(c->fPostThread, pumpId);
}

TEST_F(NetTransTest, ANoticeFromAnotherThreadIsPostedByTheNextPumpOnly) {
    std::thread socketThread(
        [this] { Ngl::NetTransSend(new NoticeTrans(&fJournal, "from socket")); });
    socketThread.join();
    EXPECT_TRUE(fJournal.empty());
    Ngl::NetTransUpdate();
    EXPECT_EQ(fJournal, std::vector<std::string>{"from socket:0:"});
}

TEST_F(NetTransTest, ALostConnectionCompletesOnlyWhatWasStartedOnIt) {
    fAuth.fSeq = 3;
    TestTrans* started = Queue("started");
    Ngl::NetTransUpdate();
    fAuth.fSeq = 0;
    // Queued after the connection went, so it was never sent and carries no connection number.
    // Cancelling by 3 matches started alone.
    TestTrans* waiting = Queue("waiting");
    Ngl::NetTransCancelByConnId(3, kNetErrTimeout);
    Ngl::NetTransUpdate();
    EXPECT_EQ(fJournal, std::vector<std::string>{"started:2:"});
    EXPECT_EQ(waiting->m_state, Ngl::kTransStateWaitServerConnect);
    (void)started;
}

TEST_F(NetTransTest, TransactionsWithFurtherWorkArePostedAfterTheOthersOfTheirPass) {
    TestTrans* first = Queue("first", kNetProtocolNil);
    Queue("second", kNetProtocolNil);
    // The flag moves first behind second, although it was queued earlier. Both show 6, the
    // kNetErrDisconnected they were cancelled with.
    first->m_hasSubTrans = true;
    Ngl::NetTransCancelAll(kNetErrDisconnected);
    Ngl::NetTransUpdate();
    EXPECT_EQ(fJournal, (std::vector<std::string>{"second:6:", "first:6:"}));
}

// The net core over the same list.
class NetCoreTest : public testing::Test {
protected:
    void TearDown() override {
        // The handlers and module functions capture locals of the tests by reference, so none may
        // stay installed once a test has ended.
        NetClientSetErrorHandler(nullptr);
        Ngl::NetClientSetModule(kNetProtocolCli2Auth, {});
        EXPECT_EQ(Ngl::NetTransLiveCount(), 0u);
    }
    std::vector<std::string> fJournal;
};

TEST_F(NetCoreTest, TwoStartsAndOneShutdownLeaveItRunning) {
    std::vector<std::string> calls;
    Ngl::NetClientSetModule(kNetProtocolCli2Auth,
                            {[&] { calls.push_back("start"); },
                             [&](bool wait) { calls.push_back(wait ? "stop, wait" : "stop"); }});
    NetClientInitialize();
    NetClientInitialize();
    // Undoes one of the two starts. The notice sent next is still posted with 0, while the one
    // sent after the second shutdown gets 9.
    NetClientDestroy(false);
    Ngl::NetTransSend(new NoticeTrans(&fJournal, "running"));
    NetClientUpdate();
    NetClientDestroy(true);
    Ngl::NetTransSend(new NoticeTrans(&fJournal, "stopped"));
    NetClientUpdate();
    EXPECT_EQ(fJournal, (std::vector<std::string>{"running:0:", "stopped:9:"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop", "stop, wait"}));
}

// A shutdown without a start (the clean-up of an early exit) neither stops
// the modules nor keeps the next start from starting them.
TEST_F(NetCoreTest, AShutdownWithoutAStartLeavesTheNextStartWorking) {
    std::vector<std::string> calls;
    Ngl::NetClientSetModule(kNetProtocolCli2Auth,
                            {[&] { calls.push_back("start"); },
                             [&](bool wait) { calls.push_back(wait ? "stop, wait" : "stop"); }});
    NetClientDestroy(true);
    NetClientDestroy(false);
    EXPECT_TRUE(calls.empty());
    NetClientInitialize();
    NetClientDestroy(true);
    // A single waiting shutdown calls the stop function twice, first without and then with
    // waiting. In the test above both stop entries likewise come from the last NetClientDestroy.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop", "stop, wait"}));
}

TEST_F(NetCoreTest, AWaitingShutdownReturnsOnceEveryTransactionIsGone) {
    NetClientInitialize();
    for (const char* name : {"a", "b"})
        Ngl::NetTransSend(new TestTrans(&fJournal, name)); // no connection ever comes
    // No update is called and the test holds no reference, so the shutdown itself has to post both
    // transactions and let go of them.
    NetClientDestroy(true);
    EXPECT_EQ(Ngl::NetTransLiveCount(), 0u);
    EXPECT_EQ(fJournal, (std::vector<std::string>{"a:9:", "b:9:"}));
}

TEST_F(NetCoreTest, AnErrorReachesTheHandlerInstalledAtTheNextPump) {
    NetClientInitialize();
    std::vector<std::string> seen;
    NetClientSetErrorHandler([&](ENetProtocol, ENetError) { seen.push_back("old"); });
    // The error is reported while the old handler is installed but is held until the pump, which
    // looks up the handler then in place.
    Ngl::ReportNetError(kNetProtocolCli2GateKeeper, kNetErrNameLookupFailed);
    NetClientSetErrorHandler([&](ENetProtocol protocol, ENetError error) {
        seen.push_back(std::string(NetProtocolToString(protocol)) + " " + std::to_string(error));
    });
    EXPECT_TRUE(seen.empty());
    NetClientUpdate();
    EXPECT_EQ(seen, std::vector<std::string>{"GateKeeper Server 16"});
    NetClientDestroy(true);
}

TEST(NetProtocol, DisplayNames) {
    EXPECT_STREQ(NetProtocolToString(kNetProtocolCli2Auth), "Auth Server");
    EXPECT_STREQ(NetProtocolToString(kNetProtocolCli2File), "File Server");
    // A protocol without a display text comes back under its enumerator's name, and a value
    // outside the enumeration gets a fixed text.
    EXPECT_STREQ(NetProtocolToString(kNetProtocolSrv2Vault), "kNetProtocolSrv2Vault");
    EXPECT_STREQ(NetProtocolToString(static_cast<ENetProtocol>(99)), "Unknown protocol id");
}

} // namespace
