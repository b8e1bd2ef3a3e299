// The dispatcher: delivery order, deferral, registration by type, buffering,
// the cross-thread queue, the network hand-off, and its behaviour when
// several threads send or register at once.
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnMessage/vnMessageCreatable.h"

#include "vnDispatch/voDispatch.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voTimeMsg.h"
#include "voNetApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace test;

namespace {

using M = voMessage;

class voDispatchTest : public testing::Test {
protected:
    void SetUp() override {
        fA = new RecordingReceiver("A", fLog);
        fB = new RecordingReceiver("B", fLog);
        fC = new RecordingReceiver("C", fLog);
        kA = fMgr->MakeKey("A", fA);
        kB = fMgr->MakeKey("B", fB);
        kC = fMgr->MakeKey("C", fC);
        kUnloaded = fMgr->MakeKey("unloaded");
        TestMsg::sAlive = 0;
    }
    void TearDown() override {
        voNetApp::SetInstance(nullptr);
        voDispatch::SetNonLocalFilter(nullptr);
        voDispatch::SetMsgRecieveCallback(nullptr);
    }

    voDispatch& D() { return *fMgr->GetDispatch(); }

    // A labelled message to the given receivers with the given flags.
    static TestMsg* Make(const char* label, std::vector<voKey> receivers,
                         uint32_t flags = M::kLocalPropagate, double stamp = 0.0) {
        auto* msg = new TestMsg(label);
        msg->AddReceivers(receivers);
        msg->SetAllBCastFlags(flags);
        msg->SetTimeStamp(stamp);
        return msg;
    }
    bool Send(const char* label, std::vector<voKey> receivers, uint32_t flags = M::kLocalPropagate,
              double stamp = 0.0) {
        return D().MsgSend(Make(label, std::move(receivers), flags, stamp));
    }
    template <class T>
    bool SendTime(double seconds, uint32_t extraFlags = 0) {
        auto* msg = new T(voKey(), voKey(), &seconds, nullptr);
        msg->SetTimeStamp(0.0); // the game clock of the test process stays at 0
        msg->SetBCastFlag(extraFlags);
        return D().MsgSend(msg);
    }
    void Mark(const char* text = "--") { fLog.Add(text); }

    // Installs a network application that notes what the dispatcher hands
    // it in the same log as the deliveries, so the table can show where in
    // the order a hand-off happens.
    void UseNet() {
        fNet = crRef<NetAppDouble>(new NetAppDouble, crStealRef);
        fNet->fOnGameMessage = [this](voMessage* msg) { fLog.Add("net:" + LabelOf(msg)); };
        voNetApp::SetInstance(fNet.Get());
    }

    TestResMgrScope fMgr; // first: the keys below go before it
    ReceiveLog fLog;
    RecordingReceiver* fA = nullptr; // owned by their keys
    RecordingReceiver* fB = nullptr;
    RecordingReceiver* fC = nullptr;
    voKey kA, kB, kC, kUnloaded;
    crRef<NetAppDouble> fNet;
};

// ---------------------------------------------------------------------------
// The ordering table: each case drives the dispatcher and lists the log it
// must leave (deliveries "<receiver>:<label>", network hand-offs
// "net:<label>", and "--" marks the test made between steps).

class voDispatchOrder;

struct OrderCase {
    const char* name;
    std::function<void(voDispatchOrder&)> run;
    std::vector<std::string> expected;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class voDispatchOrder : public voDispatchTest, public testing::WithParamInterface<OrderCase> {
public:
    // Friend access for the table's lambdas.
    using voDispatchTest::D;
    using voDispatchTest::fA;
    using voDispatchTest::fB;
    using voDispatchTest::fLog;
    using voDispatchTest::fMgr;
    using voDispatchTest::fNet;
    using voDispatchTest::kA;
    using voDispatchTest::kB;
    using voDispatchTest::kC;
    using voDispatchTest::kUnloaded;
    using voDispatchTest::Make;
    using voDispatchTest::Mark;
    using voDispatchTest::Send;
    using voDispatchTest::SendTime;
    using voDispatchTest::UseNet;
};

using T = voDispatchOrder;

const OrderCase kOrderCases[] = {
    {"HandlerSendsAreFirstInFirstOutNeverNested",
     [](T& t) {
         t.fA->fOnReceive = [&t](voMessage* msg) {
             if (LabelOf(msg) == "m1") {
                 t.Send("m2", {t.kB});
                 t.Send("m3", {t.kA});
             }
         };
         t.fB->fOnReceive = [&t](voMessage* msg) {
             if (LabelOf(msg) == "m2")
                 t.Send("m4", {t.kA});
         };
         t.Send("m1", {t.kA, t.kB});
     },
     {"A:m1", "B:m1", "B:m2", "A:m3", "A:m4"}},

    {"ReceiversInOrderSkippingNullAndUnloaded",
     [](T& t) {
         t.Send("m", {t.kB, voKey(), t.kUnloaded, t.kA});
     },
     {"B:m", "A:m"}},

    {"DeferredWaitsForALaterTimeMessageAndGoesFirst",
     [](T& t) {
         t.D().RegisterForType(voTimeMsgIDX, t.kC);
         EXPECT_FALSE(t.Send("late", {t.kA}, M::kLocalPropagate, 1.0));
         t.SendTime<voTimeMsg>(0.5);
         t.SendTime<voEvalMsg>(1.0); // not later than the stamp
         t.SendTime<voTransformMsg>(1.5);
     },
     {"C:voTimeMsg", "C:voEvalMsg", "A:late", "C:voTransformMsg"}},

    {"DeferredEqualStampsKeepSendingOrder",
     [](T& t) {
         t.D().RegisterForExactType(voDelayedTransformMsgIDX, t.kC);
         t.Send("d1", {t.kA}, M::kLocalPropagate, 2.0);
         t.Send("d2", {t.kA}, M::kLocalPropagate, 2.0);
         t.Send("early", {t.kA}, M::kLocalPropagate, 1.5);
         t.Send("d3", {t.kA}, M::kLocalPropagate, 2.0);
         t.Send("later", {t.kA}, M::kLocalPropagate, 2.5);
         t.SendTime<voDelayedTransformMsg>(2.2);
         t.Mark();
         t.SendTime<voDelayedTransformMsg>(9.0);
     },
     {"A:early", "A:d1", "A:d2", "A:d3", "C:voDelayedTransformMsg", "--", "A:later",
      "C:voDelayedTransformMsg"}},

    {"ByTypeCoversDerivedClassesAndIgnoresExplicitReceivers",
     [](T& t) {
         t.D().RegisterForType(voTimeMsgIDX, t.kA);
         t.D().RegisterForExactType(voTimeMsgIDX, t.kB);
         double now = 0.0;
         auto* time = new voTimeMsg(voKey(), t.kC, &now, nullptr);
         t.D().MsgSend(time);
         t.SendTime<voEvalMsg>(0.0);
         t.SendTime<voDelayedTransformMsg>(0.0);
         // A class nobody registered for reaches nobody, receivers or not.
         t.Send("byType", {t.kC}, M::kLocalPropagate | M::kBCastByType);
     },
     {"A:voTimeMsg", "B:voTimeMsg", "A:voEvalMsg", "A:voDelayedTransformMsg"}},

    {"ClearAfterBroadcastDropsTheRegistrations",
     [](T& t) {
         t.D().RegisterForExactType(voEvalMsgIDX, t.kB);
         t.SendTime<voEvalMsg>(0.0, M::kClearAfterBCast);
         t.SendTime<voEvalMsg>(0.0);
     },
     {"B:voEvalMsg"}},

    {"RegisteringTwiceDeliversOnceAndOneUnregisterRemoves",
     [](T& t) {
         t.D().RegisterForExactType(voTimeMsgIDX, t.kA);
         t.D().RegisterForExactType(voTimeMsgIDX, t.kA);
         t.D().RegisterForExactType(voTimeMsgIDX, t.kB);
         t.D().RegisterForType(voTimeMsgIDX, t.kC);
         t.SendTime<voTimeMsg>(0.0);
         t.Mark();
         t.D().UnRegisterForExactType(voTimeMsgIDX, t.kA);
         t.D().UnRegisterAll(t.kB);
         t.SendTime<voTimeMsg>(0.0);
         t.Mark();
         t.D().UnRegisterForType(voTimeMsgIDX, t.kC);
         t.SendTime<voEvalMsg>(0.0);
         t.SendTime<voTimeMsg>(0.0);
     },
     {"A:voTimeMsg", "B:voTimeMsg", "C:voTimeMsg", "--", "C:voTimeMsg", "--"}},

    {"BufferingHoldsDeliveryUntilTheLastRequestEnds",
     [](T& t) {
         t.fA->fOnReceive = [&t](voMessage* msg) {
             // A delivery is running: buffering cannot start now.
             if (LabelOf(msg) == "m1" && !t.D().SetMsgBuffering(true))
                 t.Mark("refused");
         };
         EXPECT_TRUE(t.D().SetMsgBuffering(true));
         EXPECT_TRUE(t.D().SetMsgBuffering(true));
         t.Send("m1", {t.kA});
         t.Send("m2", {t.kA});
         t.D().SetMsgBuffering(false);
         t.Mark();
         t.D().SetMsgBuffering(false);
     },
     {"--", "A:m1", "refused", "A:m2"}},

    {"AsynchronousSendWaitsForTheNextDrain",
     [](T& t) {
         EXPECT_TRUE(t.D().MsgSend(t.Make("m1", {t.kA}), true));
         t.Mark();
         t.Send("m2", {t.kB});
     },
     {"--", "A:m1", "B:m2"}},

    // A thread that does not deliver (a script's) sends as if it queued:
    // nothing runs on it, and the frame loop's pump delivers on the main
    // thread, network hand-off included. Its pump takes nothing.
    {"AnotherThreadsSendWaitsForTheMainLoopsPump",
     [](T& t) {
         t.UseNet();
         const std::thread::id main = std::this_thread::get_id();
         t.fA->fOnReceive = [&t, main](voMessage*) {
             t.Mark(std::this_thread::get_id() == main ? "on main" : "on the sender");
         };
         std::thread other([&t] {
             EXPECT_TRUE(t.Send("sent", {t.kA}, M::kLocalPropagate | M::kNetPropagate));
             t.D().MsgQueue(t.Make("queued", {t.kA}));
             t.D().MsgQueueProcess();
             t.D().MsgQueueOnOff(false);
             t.D().MsgQueue(t.Make("unqueued", {t.kA})); // still only queued
             t.D().MsgQueueOnOff(true);
         });
         other.join();
         t.Mark();
         t.D().MsgQueueProcess();
     },
     {"--", "net:sent", "A:sent", "on main", "A:queued", "on main", "A:unqueued", "on main"}},

    {"CrossThreadQueueIsDeliveredByTheFrameLoop",
     [](T& t) {
         t.fA->fOnReceive = [&t](voMessage* msg) {
             if (LabelOf(msg) == "q1")
                 t.D().MsgQueue(t.Make("q3", {t.kB})); // processed in the same call
         };
         std::thread other([&t] {
             t.D().MsgQueue(t.Make("q1", {t.kA}));
             t.D().MsgQueue(t.Make("q2", {t.kA}));
         });
         other.join();
         t.Mark();
         t.D().MsgQueueProcess();
         t.Mark();
         t.D().MsgQueueOnOff(false);
         t.D().MsgQueue(t.Make("now", {t.kA}));
         t.D().MsgQueueOnOff(true);
     },
     {"--", "A:q1", "A:q2", "B:q3", "--", "A:now"}},

    {"NetworkHandOffBeforeLocalDelivery",
     [](T& t) {
         t.UseNet();
         t.Send("both", {t.kA}, M::kLocalPropagate | M::kNetPropagate);
         t.Send("remoteOnly", {t.kA}, M::kNetPropagate);
         // Stamped in the future: to the network now, locally later.
         t.Send("future", {t.kA}, M::kLocalPropagate | M::kNetPropagate, 5.0);
         t.Send("localOnly", {t.kA});
         t.Mark();
         t.SendTime<voTimeMsg>(6.0); // releases "future", not sent again
     },
     {"net:both", "A:both", "net:remoteOnly", "net:future", "A:localOnly", "--", "A:future"}},

    {"HandlerSendsInheritTheNetworkState",
     [](T& t) {
         t.UseNet();
         t.fA->fOnReceive = [&t](voMessage* msg) {
             if (LabelOf(msg) != "parent")
                 return;
             t.Send("inherits", {t.kB}, M::kLocalPropagate | M::kNetPropagate);
             t.Send("forced", {t.kB}, M::kLocalPropagate | M::kNetPropagate | M::kNetForce);
             t.Send("ownCascade", {t.kB},
                    M::kLocalPropagate | M::kNetPropagate | M::kNetStartCascade);
             t.Send("toAll", {t.kB},
                    M::kLocalPropagate | M::kNetPropagate | M::kQSASendToAllPlayers);
         };
         // Already sent, and keeps that because it starts its own cascade.
         t.Send("parent", {t.kA},
                M::kLocalPropagate | M::kNetPropagate | M::kNetSent | M::kNetStartCascade);
         // Sent from outside any delivery: a stale kNetSent is cleared.
         t.Send("fresh", {t.kA}, M::kLocalPropagate | M::kNetPropagate | M::kNetSent);
     },
     {"A:parent", "net:forced", "net:ownCascade", "net:toAll", "B:inherits", "B:forced",
      "B:ownCascade", "B:toAll", "net:fresh", "A:fresh"}},

    {"RemovalMovesTheLastReceiverIntoThePlace",
     [](T& t) {
         t.D().RegisterForExactType(voEvalMsgIDX, t.kA);
         t.D().RegisterForExactType(voEvalMsgIDX, t.kB);
         t.D().RegisterForExactType(voEvalMsgIDX, t.kC);
         t.D().UnRegisterForExactType(voEvalMsgIDX, t.kA); // C takes A's place
         t.SendTime<voEvalMsg>(0.0);
         t.Mark();
         // The moved receiver is found at its new place.
         t.D().UnRegisterAll(t.kC);
         t.D().RegisterForExactType(voEvalMsgIDX, t.kA);
         t.SendTime<voEvalMsg>(0.0);
         t.Mark();
         t.D().UnRegisterForType(voTimeMsgIDX, t.kB); // A, the last, moves first
         t.D().RegisterForExactType(voEvalMsgIDX, t.kC);
         t.SendTime<voEvalMsg>(0.0);
     },
     {"C:voEvalMsg", "B:voEvalMsg", "--", "B:voEvalMsg", "A:voEvalMsg", "--", "A:voEvalMsg",
      "C:voEvalMsg"}},

    {"RegistrationChangesDuringABroadcastApplyToTheNextOne",
     [](T& t) {
         t.fA->fOnReceive = [&t](voMessage* msg) {
             if (!voEvalMsg::ConvertNoRef(msg) || t.fA->Count(voEvalMsgIDX) != 1)
                 return;
             t.D().UnRegisterAll(t.kB);
             t.D().RegisterForExactType(voEvalMsgIDX, t.kC);
             t.D().UnRegisterForExactType(voEvalMsgIDX, t.kA);
             t.D().RegisterForExactType(voEvalMsgIDX, t.kA);
         };
         t.D().RegisterForExactType(voEvalMsgIDX, t.kA);
         t.D().RegisterForExactType(voEvalMsgIDX, t.kB);
         t.SendTime<voEvalMsg>(0.0); // its receivers were resolved when it was sent
         t.Mark();
         t.SendTime<voEvalMsg>(0.0);
     },
     {"A:voEvalMsg", "B:voEvalMsg", "--", "C:voEvalMsg", "A:voEvalMsg"}},

    {"ClearedAndShutDownRegistrationsCanBeMadeAgain",
     [](T& t) {
         t.D().RegisterForExactType(voEvalMsgIDX, t.kB);
         t.SendTime<voEvalMsg>(0.0, M::kClearAfterBCast);
         t.D().RegisterForExactType(voEvalMsgIDX, t.kB);
         t.SendTime<voEvalMsg>(0.0);
         t.Mark();
         t.D().BeginShutdown();
         t.D().RegisterForExactType(voEvalMsgIDX, t.kA);
         t.SendTime<voEvalMsg>(0.0);
     },
     {"B:voEvalMsg", "B:voEvalMsg", "--", "A:voEvalMsg"}},

    // A message its sender keeps (an update sent every frame) and that
    // reaches nobody: whether nobody is registered for its class yet, any
    // more (the last receiver left, a clearing broadcast, shutdown) or it
    // names no receiver, its send still drains what waits, and a receiver
    // registered later hears the next one.
    {"KeptMessagesThatReachNobodyKeepTheOrder",
     [](T& t) {
         double now = 0.0;
         crRef<voEvalMsg> kept(new voEvalMsg(voKey(), voKey(), &now, nullptr), crStealRef);
         kept->SetTimeStamp(0.0);
         auto sendKept = [&t, &kept] {
             kept->Ref(); // the dispatcher releases the reference it is handed
             EXPECT_TRUE(t.D().MsgSend(kept.Get()));
         };
         EXPECT_TRUE(t.D().MsgSend(t.Make("waiting", {t.kA}), true));
         t.Mark();
         sendKept();
         t.D().RegisterForExactType(voEvalMsgIDX, t.kB);
         sendKept();
         t.D().UnRegisterAll(t.kB);
         EXPECT_TRUE(t.D().SetMsgBuffering(true));
         t.Send("held", {t.kA});
         sendKept();
         t.Mark("buffered");
         t.D().SetMsgBuffering(false);
         t.D().RegisterForType(voEvalMsgIDX, t.kC);
         sendKept();
         t.SendTime<voEvalMsg>(0.0, M::kClearAfterBCast);
         sendKept();
         t.D().RegisterForExactType(voEvalMsgIDX, t.kB);
         t.D().BeginShutdown();
         sendKept();
         t.D().RegisterForExactType(voEvalMsgIDX, t.kA);
         sendKept();
         crRef<TestMsg> unaddressed(t.Make("unaddressed", {}), crStealRef);
         EXPECT_TRUE(t.D().MsgSend(t.Make("waiting2", {t.kA}), true));
         t.Mark();
         unaddressed->Ref();
         EXPECT_TRUE(t.D().MsgSend(unaddressed.Get()));
         EXPECT_EQ(kept->RefCnt(), 1);
         EXPECT_EQ(unaddressed->RefCnt(), 1);
     },
     {"--", "A:waiting", "B:voEvalMsg", "buffered", "A:held", "C:voEvalMsg", "C:voEvalMsg",
      "A:voEvalMsg", "--", "A:waiting2"}},

    {"NonLocalMessagesSkipObjectsThatRefuseGameMessages",
     [](T& t) {
         voDispatch::SetNonLocalFilter([](voReceiver* receiver) {
             auto* test = dynamic_cast<RecordingReceiver*>(receiver);
             return test && test->Name() == "B";
         });
         t.fA->fOnReceive = [&t](voMessage* msg) {
             if (LabelOf(msg) == "nonLocal")
                 t.Send("child", {t.kB, t.kC});
         };
         t.Send("nonLocal", {t.kA, t.kB, t.kC},
                M::kLocalPropagate | M::kNetNonLocal | M::kNetStartCascade);
         // Sent from outside a delivery without a cascade: no longer non-local.
         t.Send("cleared", {t.kB}, M::kLocalPropagate | M::kNetNonLocal);
     },
     {"A:nonLocal", "C:nonLocal", "C:child", "B:cleared"}},
};

TEST_P(voDispatchOrder, DeliversInOrder) {
    GetParam().run(*this);
    EXPECT_EQ(fLog.Take(), GetParam().expected);
    EXPECT_EQ(TestMsg::sAlive.load(), 0); // every message released after its last receiver
}

INSTANTIATE_TEST_SUITE_P(Cases, voDispatchOrder, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<OrderCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------

// Another client's messages for later (MsgSendFrom with its origin): at
// most the bound of one origin wait, none dated too far ahead, and what is
// refused is let go; this process's own and an origin's due messages go as
// MsgSend sends them, and what comes due makes room again.
TEST_F(voDispatchTest, AnOriginsMessagesForLaterWaitWithinBounds) {
    using R = voDispatchBase::OriginSend;
    constexpr size_t kBound = voDispatchBase::kMaxDeferredPerOrigin;
    size_t sent = 0, refused = 0;
    for (size_t i = 0; i < 10 * kBound; ++i) {
        const std::string label = "p" + std::to_string(i);
        const R result = D().MsgSendFrom(Make(label.c_str(), {kA}, M::kLocalPropagate, 1.0), 9);
        sent += result == R::kSent;
        refused += result == R::kTooManyWaiting;
    }
    EXPECT_EQ(sent, kBound);
    EXPECT_EQ(refused, 9 * kBound);
    EXPECT_EQ(D().GetNumDeferredFrom(9), kBound);
    EXPECT_EQ(TestMsg::sAlive, int(kBound)) << "the refused ones are let go";

    EXPECT_EQ(D().MsgSendFrom(
                  Make("far", {kA}, M::kLocalPropagate, 10 * voDispatchBase::kMaxDeferredAhead), 8),
              R::kTooFarAhead);
    EXPECT_EQ(D().GetNumDeferredFrom(8), 0u);
    for (size_t i = 0; i < 2 * kBound; ++i)
        EXPECT_FALSE(Send("own", {kA}, M::kLocalPropagate, 1.5));
    EXPECT_EQ(D().GetNumDeferredFrom(0), 2 * kBound);

    // Due at once: delivered now; what its handler defers is this
    // process's own.
    fB->fOnReceive = [this](voMessage*) { Send("hop", {kA}, M::kLocalPropagate, 1.5); };
    EXPECT_EQ(D().MsgSendFrom(Make("now", {kB}), 9), R::kSent);
    fB->fOnReceive = nullptr;
    EXPECT_EQ(D().GetNumDeferredFrom(9), kBound);
    EXPECT_EQ(D().GetNumDeferredFrom(0), 2 * kBound + 1);
    EXPECT_EQ(fLog.Take(), std::vector<std::string>{"B:now"});

    SendTime<voTimeMsg>(1.2);
    const std::vector<std::string> due = fLog.Take();
    ASSERT_EQ(due.size(), kBound);
    EXPECT_EQ(due.front(), "A:p0");
    EXPECT_EQ(due.back(), "A:p" + std::to_string(kBound - 1)) << "in sending order";
    EXPECT_EQ(D().GetNumDeferredFrom(9), 0u);
    EXPECT_EQ(D().MsgSendFrom(Make("again", {kA}, M::kLocalPropagate, 2.0), 9), R::kSent);
    EXPECT_EQ(D().GetNumDeferredFrom(9), 1u);
    SendTime<voTimeMsg>(3.0);
    EXPECT_EQ(D().GetNumDeferred(), 0u);
    EXPECT_EQ(TestMsg::sAlive, 0);
}

TEST_F(voDispatchTest, ReceiveCallbackRunsAfterEachDelivery) {
    static std::atomic<int> calls{0};
    calls = 0;
    voDispatch::SetMsgRecieveCallback([] { ++calls; });
    Send("m", {kA, kUnloaded, kB});
    EXPECT_EQ(calls.load(), 2);
}

TEST_F(voDispatchTest, ShutdownDropsRegistrationsAndEveryUndeliveredMessage) {
    D().RegisterForExactType(voTimeMsgIDX, kA);
    Send("deferred", {kA}, M::kLocalPropagate, 10.0);
    D().MsgSend(Make("async", {kA}), true);
    EXPECT_EQ(TestMsg::sAlive.load(), 2);
    D().BeginShutdown();
    EXPECT_EQ(TestMsg::sAlive.load(), 0);
    EXPECT_EQ(D().GetNumRegistered(voTimeMsgIDX), 0u);
    SendTime<voTimeMsg>(20.0);
    EXPECT_TRUE(fLog.Take().empty());
}

TEST_F(voDispatchTest, ShutdownFromAHandlerStopsTheCurrentMessageWithoutLosingIt) {
    fA->fOnReceive = [this](voMessage* msg) {
        if (LabelOf(msg) != "first")
            return;
        Send("queuedBehind", {kB}); // appended, then trashed
        D().BeginShutdown();
    };
    Send("first", {kA, kB});
    EXPECT_EQ(fLog.Take(), std::vector<std::string>{"A:first"});
    EXPECT_EQ(TestMsg::sAlive.load(), 0); // the current message too is released
    Send("after", {kB});
    EXPECT_EQ(fLog.Take(), std::vector<std::string>{"B:after"});
}

TEST_F(voDispatchTest, AThrowingHandlerLeavesTheDispatcherWorking) {
    fA->fOnReceive = [](voMessage* msg) {
        if (LabelOf(msg) == "boom")
            throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(Send("boom", {kA}), std::runtime_error);
    Send("next", {kB});
    EXPECT_EQ(fLog.Take(), (std::vector<std::string>{"A:boom", "B:next"}));
    EXPECT_EQ(TestMsg::sAlive.load(), 0);
}

// A throwing handler's message is released only after the current entry is
// cleared: a send made while it is released neither reads the entry nor
// inherits the network state of a message already delivered, and is
// delivered at once.
TEST_F(voDispatchTest, ASendWhileAThrownMessageIsReleasedStartsAfresh) {
    voDispatch::SetNonLocalFilter([](voReceiver* receiver) {
        auto* test = dynamic_cast<RecordingReceiver*>(receiver);
        return test && test->Name() == "B";
    });
    fA->fOnReceive = [](voMessage* msg) {
        if (LabelOf(msg) == "boom")
            throw std::runtime_error("handler failed");
    };
    TestMsg* boom = Make("boom", {kA}, M::kLocalPropagate | M::kNetNonLocal | M::kNetStartCascade);
    boom->SetOnRelease([this] { Send("whileReleased", {kB}); });
    EXPECT_THROW(D().MsgSend(boom), std::runtime_error);
    EXPECT_EQ(fLog.Take(), (std::vector<std::string>{"A:boom", "B:whileReleased"}));
    EXPECT_EQ(TestMsg::sAlive.load(), 0);
}

// Releasing a delivered message may send (a key's last handle going can
// unload an object, which tells its requesters). Such a send is delivered
// by the loop that is running, however long the chain of release-sends is:
// never by a new loop nested in the release, which would use stack for every
// link.
TEST_F(voDispatchTest, ALongChainOfSendsFromReleasesRunsInOneLoop) {
    constexpr int kChain = 50000;
    int delivered = 0;
    fB->fOnReceive = [&delivered](voMessage*) { ++delivered; };
    std::function<void(int)> sendLink = [&](int i) {
        TestMsg* msg = Make("link", {kB});
        if (i + 1 < kChain)
            msg->SetOnRelease([&sendLink, i] { sendLink(i + 1); });
        D().MsgSend(msg);
    };
    sendLink(0);
    EXPECT_EQ(delivered, kChain);
    EXPECT_EQ(TestMsg::sAlive.load(), 0);
}

// The registration table against a plain model of its rules (no key twice
// per class index, the last receiver moves into a removed one's place, a
// filter goes with its last receiver), through a long fixed sequence of
// registrations and removals of every kind on a few keys and classes.
TEST_F(voDispatchTest, RegistrationsFollowTheTableRules) {
    std::vector<voKey> keys = {kA, kB, kC};
    for (int i = 0; i < 5; ++i)
        keys.push_back(fMgr->MakeKey(ST::format("extra{}", i)));
    const uint16_t classes[] = {voTimeMsgIDX,      voEvalMsgIDX,          voDelayedTransformMsgIDX,
                                voTransformMsgIDX, voEventCallbackMsgIDX, 0x0400};

    std::map<uint16_t, std::vector<voKey>> model;
    auto modelAdd = [&](uint16_t h, const voKey& k) {
        std::vector<voKey>& list = model[h];
        if (std::find(list.begin(), list.end(), k) == list.end())
            list.push_back(k);
    };
    auto modelRemove = [&](uint16_t h, const voKey& k) {
        auto found = model.find(h);
        if (found == model.end())
            return;
        std::vector<voKey>& list = found->second;
        auto it = std::find(list.begin(), list.end(), k);
        if (it == list.end())
            return;
        *it = list.back();
        list.pop_back();
        if (list.empty())
            model.erase(found);
    };

    std::mt19937 random(1234);
    for (int step = 0; step < 4000; ++step) {
        const voKey& k = keys[random() % keys.size()];
        const uint16_t h = classes[random() % std::size(classes)];
        switch (random() % 6) {
        case 0:
        case 1:
            D().RegisterForExactType(h, k);
            modelAdd(h, k);
            break;
        case 2:
            D().RegisterForType(h, k);
            for (uint16_t i = 0; i < voFactory::GetNumClasses(); ++i) {
                if (voFactory::DerivesFrom(h, i))
                    modelAdd(i, k);
            }
            break;
        case 3:
            D().UnRegisterForExactType(h, k);
            modelRemove(h, k);
            break;
        case 4: {
            D().UnRegisterForType(h, k);
            std::vector<uint16_t> derived;
            for (const auto& [index, list] : model) {
                if (voFactory::DerivesFrom(h, index))
                    derived.push_back(index);
            }
            for (uint16_t index : derived)
                modelRemove(index, k);
            break;
        }
        default:
            if (random() % 4 == 0) {
                D().UnRegisterAll(k);
                std::vector<uint16_t> all;
                for (const auto& [index, list] : model)
                    all.push_back(index);
                for (uint16_t index : all)
                    modelRemove(index, k);
            }
            break;
        }

        for (uint16_t index : classes) {
            const auto found = model.find(index);
            const std::vector<voKey> expected =
                found == model.end() ? std::vector<voKey>() : found->second;
            ASSERT_EQ(D().GetRegistered(index), expected) << "class " << index << " step " << step;
        }
        for (const voKey& key : keys) {
            std::vector<uint16_t> expected;
            for (const auto& [index, list] : model) {
                if (std::find(list.begin(), list.end(), key) != list.end())
                    expected.push_back(index);
            }
            ASSERT_EQ(D().GetRegisteredTypes(key), expected) << "step " << step;
        }
    }
    for (const voKey& key : keys)
        D().UnRegisterAll(key);
    for (uint16_t index : classes)
        EXPECT_EQ(D().GetNumRegistered(index), 0u);
}

// A class whose last receiver goes leaves its filter, emptied, for the next
// class that gets a first receiver; not when a send still delivers from the
// filter's receivers (the last one unregisters in its handler): that set
// goes with the send, untouched by the class that registers next. Each class
// reaches exactly its own receivers.
TEST_F(voDispatchTest, AFilterLeftEmptyServesTheNextClassUnlessASendHoldsIt) {
    D().RegisterForExactType(voEvalMsgIDX, kA);
    D().UnRegisterAll(kA);
    D().RegisterForExactType(voTransformMsgIDX, kB);
    SendTime<voEvalMsg>(0.0);
    SendTime<voTransformMsg>(0.0);
    EXPECT_EQ(fLog.Take(), (std::vector<std::string>{"B:voTransformMsg"}));

    D().RegisterForExactType(voEvalMsgIDX, kA);
    fA->fOnReceive = [this](voMessage*) {
        D().UnRegisterAll(kA);
        D().RegisterForExactType(voDelayedTransformMsgIDX, kC);
    };
    SendTime<voEvalMsg>(0.0);
    fA->fOnReceive = nullptr;
    SendTime<voEvalMsg>(0.0);
    SendTime<voDelayedTransformMsg>(0.0);
    EXPECT_EQ(fLog.Take(), (std::vector<std::string>{"A:voEvalMsg", "C:voDelayedTransformMsg"}));
    EXPECT_EQ(D().GetRegistered(voEvalMsgIDX), std::vector<voKey>());
    EXPECT_EQ(D().GetRegistered(voDelayedTransformMsgIDX), std::vector<voKey>{kC});
    EXPECT_EQ(D().GetRegistered(voTransformMsgIDX), std::vector<voKey>{kB});
}

// Thousands of receivers, each under a few classes, registered, partly
// unregistered in a shuffled order and registered again: a receiver's
// registrations are found by its key record however many others there are
// (the look-up table grows and closes the gaps that removals leave), records
// given up are reused for other receivers, and every filter still follows
// the move-the-last-into-the-place rule.
TEST_F(voDispatchTest, ManyReceiversKeepTheirOwnRegistrations) {
    constexpr int kKeys = 3000;
    std::vector<voKey> keys;
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i)
        keys.push_back(fMgr->MakeKey(ST::format("many{}", i)));
    const uint16_t classes[] = {voTimeMsgIDX, voEvalMsgIDX, voEventCallbackMsgIDX};

    std::map<uint16_t, std::vector<voKey>> model;
    auto registerKey = [&](const voKey& key, uint16_t h) {
        D().RegisterForExactType(h, key);
        std::vector<voKey>& list = model[h];
        if (std::find(list.begin(), list.end(), key) == list.end())
            list.push_back(key);
    };
    auto removeFromModel = [&](const voKey& key, uint16_t h) {
        std::vector<voKey>& list = model[h];
        auto it = std::find(list.begin(), list.end(), key);
        if (it == list.end())
            return;
        *it = list.back();
        list.pop_back();
    };
    auto check = [&](const char* when) {
        for (uint16_t h : classes)
            ASSERT_EQ(D().GetRegistered(h), model[h]) << when << ", class " << h;
        for (const voKey& key : keys) {
            std::vector<uint16_t> expected;
            for (uint16_t h : classes) {
                const std::vector<voKey>& list = model[h];
                if (std::find(list.begin(), list.end(), key) != list.end())
                    expected.push_back(h);
            }
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(D().GetRegisteredTypes(key), expected)
                << when << ", " << key->GetName().c_str();
        }
    };

    for (int i = 0; i < kKeys; ++i) {
        for (int c = 0; c <= i % 3; ++c)
            registerKey(keys[i], classes[(i + c) % 3]);
    }
    check("registered");

    std::vector<int> order(kKeys);
    for (int i = 0; i < kKeys; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(77));
    for (int n = 0; n < kKeys * 2 / 3; ++n) {
        const voKey& key = keys[order[n]];
        if (n % 2 == 0) {
            D().UnRegisterAll(key);
            for (uint16_t h : classes)
                removeFromModel(key, h);
        } else {
            const uint16_t h = classes[n % 3];
            D().UnRegisterForExactType(h, key);
            removeFromModel(key, h);
        }
    }
    check("partly unregistered");

    for (int n = 0; n < kKeys / 2; ++n)
        registerKey(keys[order[n]], classes[n % 3]);
    check("registered again");

    for (const voKey& key : keys)
        D().UnRegisterAll(key);
    for (uint16_t h : classes)
        EXPECT_EQ(D().GetNumRegistered(h), 0u);
}

// A drain must not leave a message behind that another thread appended while
// the drain was on its way out. Each round the main thread's drain releases
// its last message, which lets the other thread send and then holds the
// drain back for a few more spins, sweeping the other thread's send across
// the drain's exit. Once both sends have returned, both messages must have
// been delivered and released, without waiting for a later send. Each
// hand-off waits with a yield, so that on a single processor the thread
// waited for runs at once instead of after the waiter's time slice.
TEST_F(voDispatchTest, MessageAppendedWhileAnotherThreadLeavesItsDrainIsDelivered) {
    constexpr int kRounds = 30000;
    std::atomic<int> go{-1};   // round whose main message is being released
    std::atomic<int> sent{-1}; // round whose other send has returned
    int stranded = 0;
    int expected = TestMsg::sReleased.load();
    std::thread other([&] {
        // As the client's loader thread, which builds the engine beside the
        // main thread during start-up.
        voDispatch::SetThisThreadDelivers(true);
        for (int i = 0; i < kRounds; ++i) {
            while (go.load() != i)
                std::this_thread::yield();
            D().MsgSend(new TestMsg("other"));
            sent.store(i);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        auto* msg = new TestMsg("main");
        msg->SetOnRelease([&go, i] {
            go.store(i);
            for (int spin = 0; spin < (i % 1500); ++spin)
                std::atomic_signal_fence(std::memory_order_seq_cst); // keeps the loop
        });
        D().MsgSend(msg);
        while (sent.load() != i)
            std::this_thread::yield();
        expected += 2;
        if (TestMsg::sReleased.load() != expected) {
            ++stranded;
            D().MsgSend(new TestMsg("flush")); // delivers what was left waiting
            expected = TestMsg::sReleased.load();
        }
    }
    other.join();
    EXPECT_EQ(stranded, 0);
}

// One thread registers while another sends by type: the table and the filter
// grow under the sender's feet. Each key record is touched by the registering
// thread once only, before the sender can see it.
// A receiver whose own handling unloads it (a script paging out its object
// from a pump) stays alive until its MsgReceive has returned or thrown, and
// goes then; its key no longer holds it.
TEST_F(voDispatchTest, AReceiverUnloadedInItsOwnMsgReceiveGoesOnceItReturns) {
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "returns");
        auto* self = new RecordingReceiver("self", fLog);
        const voKey key = fMgr->MakeKey(throws ? "selfThrows" : "selfReturns", self);
        const int live = RecordingReceiver::gLive;
        std::string seen;
        self->fOnReceive = [&seen, &live, self, key, throws](voMessage*) {
            static_cast<voKeyImp*>(key.GetKeyData())->SetObjectPtr(nullptr);
            EXPECT_EQ(RecordingReceiver::gLive, live) << "gone while it runs";
            seen = self->Name();
            if (throws)
                throw std::runtime_error("after its unload");
        };
        if (throws)
            EXPECT_THROW(Send("away", {key}), std::runtime_error);
        else
            Send("away", {key});
        EXPECT_EQ(seen, "self");
        EXPECT_EQ(RecordingReceiver::gLive, live - 1) << "it went once its call was over";
        EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
        EXPECT_TRUE(Send("after", {key}));
        EXPECT_EQ(RecordingReceiver::gLive, live - 1);
    }
    fLog.Take();
}

TEST_F(voDispatchTest, RegistrationWhileAnotherThreadSendsDoesNotRace) {
    constexpr int kKeys = 3000;
    std::vector<voKey> keys;
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i)
        keys.push_back(fMgr->MakeKey(ST::format("k{}", i)));
    D().RegisterForExactType(voEvalMsgIDX, kA);

    std::atomic<bool> finished{false};
    std::thread registrar([&] {
        for (int i = 0; i < kKeys; ++i) {
            D().RegisterForExactType(voEvalMsgIDX, keys[i]);
            // Ever higher class indices keep growing the table.
            D().RegisterForExactType(static_cast<uint16_t>(0x300 + i % 0x300), keys[i]);
        }
        finished = true;
    });
    int sent = 0;
    while (!finished.load() || sent < 50) {
        SendTime<voEvalMsg>(0.0);
        ++sent;
    }
    registrar.join();
    EXPECT_EQ(D().GetNumRegistered(voEvalMsgIDX), size_t(kKeys) + 1);
    const std::vector<std::string> log = fLog.Take();
    EXPECT_EQ(log.size(), size_t(sent)); // A got every one
}

// One thread registers and unregisters while another sends by type: a
// registration change made while a send still delivers from the filter's
// receivers must change a copy, never the list being delivered from.
TEST_F(voDispatchTest, UnregisteringWhileAnotherThreadSendsDoesNotRace) {
    constexpr int kKeys = 64;
    constexpr int kRounds = 200;
    std::vector<voKey> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back(fMgr->MakeKey(ST::format("k{}", i)));
    D().RegisterForExactType(voEvalMsgIDX, kA);

    std::atomic<bool> finished{false};
    std::thread registrar([&] {
        for (int round = 0; round < kRounds; ++round) {
            for (const voKey& key : keys)
                D().RegisterForExactType(voEvalMsgIDX, key);
            for (int i = 0; i < kKeys; ++i) {
                if (i % 2 == 0)
                    D().UnRegisterAll(keys[i]);
                else
                    D().UnRegisterForType(voTimeMsgIDX, keys[i]);
            }
        }
        finished = true;
    });
    int sent = 0;
    while (!finished.load() || sent < 50) {
        SendTime<voEvalMsg>(0.0);
        ++sent;
    }
    registrar.join();
    EXPECT_EQ(D().GetRegistered(voEvalMsgIDX), std::vector<voKey>{kA});
    EXPECT_EQ(fLog.Take().size(), size_t(sent)); // A got every one
}

} // namespace
