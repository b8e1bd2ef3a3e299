#include "voNetGameLib/voNetCliGateKeeper.h"

#include "ConnectStart.h"
#include "NetClientFixture.h"
#include "support/UserData.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/FilePeer.h"
#include "support/servers/GateKeeperPeer.h"
#include "vnNetProtocol/voNetGateKeeperMsgs.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace test {
namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class GateKeeperTest : public NetClientFixture {
protected:
    void SetUp() override {
        NetCliGateKeeperInstall();
        StartCore(Fast());
    }
    void TearDown() override { StopCore(); }

    void Connect(const std::string& address) {
        const ST::string addr = Text(address);
        NetCliGateKeeperStartConnect(&addr, 1);
    }

    struct Answer {
        bool done = false;
        ENetError result = kNetPending;
        ST::string address;
    };
    static auto Into(Answer* answer) {
        return [answer](ENetError result, const ST::string& address) {
            answer->done = true;
            answer->result = result;
            answer->address = address;
        };
    }

    GateKeeperPeer fPeer;
};

TEST_F(GateKeeperTest, BothQuestionsReturnThePeersAddresses) {
    FilePeer file;
    AuthPeer auth;
    fPeer.SetFileServer(file.Address());
    fPeer.SetAuthServer(auth.Address());
    // Asked before any connection exists: both wait for one.
    Answer authAnswer, fileAnswer;
    NetCliGateKeeperAuthSrvIpAddressRequest(Into(&authAnswer));
    NetCliGateKeeperFileSrvIpAddressRequest(true, Into(&fileAnswer));
    PumpFor(50ms);
    EXPECT_FALSE(authAnswer.done || fileAnswer.done);
    Connect(fPeer.Address());
    ASSERT_TRUE(PumpUntil([&] { return authAnswer.done && fileAnswer.done; }));
    EXPECT_EQ(authAnswer.result, kNetSuccess);
    EXPECT_EQ(authAnswer.address, Text(auth.Address()));
    EXPECT_EQ(fileAnswer.result, kNetSuccess);
    EXPECT_EQ(fileAnswer.address, Text(file.Address()));

    const auto asked = fPeer.Messages(kCli2GateKeeper_FileSrvIpAddressRequest);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].msg.U32(1), 1u); // the patcher flag
    const auto packet = fPeer.ConnectOf(asked[0].conn);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->bytes, 51u);
    EXPECT_EQ(packet->header.connType, 22);
    EXPECT_EQ(packet->data, std::string(16, '\0'));
    // The automatic ping goes out at once with transaction id 0; its reply
    // reaches no transaction.
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2GateKeeper_PingRequest));
    EXPECT_EQ(fPeer.Messages(kCli2GateKeeper_PingRequest)[0].msg.U32(1), 0u);

    Answer again;
    NetCliGateKeeperFileSrvIpAddressRequest(false, Into(&again));
    ASSERT_TRUE(PumpUntil([&] { return again.done; }));
    EXPECT_EQ(fPeer.Messages(kCli2GateKeeper_FileSrvIpAddressRequest).back().msg.U32(1), 0u);
    EXPECT_EQ(fErrors.Size(), 0u);
}

TEST_F(GateKeeperTest, AFailedConnectIsRetriedWhileTheServerWasHeardThenReportedOnce) {
    StopCore();
    NetConnectionDelays delays = Fast();
    delays.silenceMs = 400;
    StartCore(delays);
    const size_t before =
        Occurrences(ReadLog("OLD_ASYNC_LOG.0.log"), "GateKeeper auto-reconnecting");
    const auto start = std::chrono::steady_clock::now();
    Connect("127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()));
    ASSERT_TRUE(PumpUntil(
        [&] { return fErrors.Count(kNetProtocolCli2GateKeeper, kNetErrConnectFailed) > 0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 350ms);
    PumpFor(300ms);
    EXPECT_EQ(fErrors.Count(kNetProtocolCli2GateKeeper, kNetErrConnectFailed), 1u);
    EXPECT_EQ(fErrors.Size(), 1u);
    const size_t retries =
        Occurrences(ReadLog("OLD_ASYNC_LOG.0.log"), "GateKeeper auto-reconnecting") - before;
    EXPECT_GE(retries, 3u);
    EXPECT_LE(retries, 8u);
}

TEST_F(GateKeeperTest, ADisconnectCompletesWaitingQuestionsWithTimeoutAndEndsTheConnection) {
    fPeer.SetHandler(kCli2GateKeeper_AuthSrvIpAddressRequest,
                     [](LoopbackServer::ConnId, const ChannelMsg&) {});
    fPeer.SetAuthServer("127.0.0.1:1");
    Connect(fPeer.Address());
    Answer answer;
    NetCliGateKeeperAuthSrvIpAddressRequest(Into(&answer));
    ASSERT_TRUE(PumpUntil(
        [&] { return !fPeer.Messages(kCli2GateKeeper_AuthSrvIpAddressRequest).empty(); }));
    fPeer.CloseAll();
    ASSERT_TRUE(PumpUntil([&] { return answer.done; }));
    EXPECT_EQ(answer.result, kNetErrTimeout);
    EXPECT_TRUE(answer.address.empty());
    // No reconnect and no report follow a disconnect; a later question
    // waits, until the shutdown, which the ended connection does not hold
    // up, completes it.
    Answer later;
    NetCliGateKeeperAuthSrvIpAddressRequest(Into(&later));
    PumpFor(200ms);
    EXPECT_FALSE(later.done);
    EXPECT_EQ(fPeer.AcceptedCount(), 1u);
    EXPECT_EQ(fErrors.Size(), 0u);
    StopCore();
    EXPECT_EQ(later.result, kNetErrRemoteShutdown);
    StartCore(Fast());
}

TEST_F(GateKeeperTest, AnAddressThatFillsItsWholeFieldIsRefused) {
    // 23 characters are the most an address may hold; a reply of 24 leaves
    // no room for the terminator and drops the connection.
    fPeer.SetHandler(kCli2GateKeeper_AuthSrvIpAddressRequest,
                     [this](LoopbackServer::ConnId conn, const ChannelMsg& msg) {
                         fPeer.SendMessage(conn, kGateKeeper2Cli_AuthSrvIpAddressReply,
                                           {msg.U32(0), std::u16string(24, u'9')});
                     });
    Connect(fPeer.Address());
    Answer answer;
    NetCliGateKeeperAuthSrvIpAddressRequest(Into(&answer));
    ASSERT_TRUE(PumpUntil([&] { return answer.done; }));
    EXPECT_EQ(answer.result, kNetErrTimeout);
    EXPECT_TRUE(answer.address.empty());
    ASSERT_TRUE(fPeer.WaitForOpen(0));

    fPeer.SetHandler(kCli2GateKeeper_AuthSrvIpAddressRequest,
                     [this](LoopbackServer::ConnId conn, const ChannelMsg& msg) {
                         fPeer.SendMessage(conn, kGateKeeper2Cli_AuthSrvIpAddressReply,
                                           {msg.U32(0), std::u16string(23, u'9')});
                     });
    Connect(fPeer.Address());
    Answer longest;
    NetCliGateKeeperAuthSrvIpAddressRequest(Into(&longest));
    ASSERT_TRUE(PumpUntil([&] { return longest.done; }));
    EXPECT_EQ(longest.result, kNetSuccess);
    EXPECT_EQ(longest.address, ST::string(std::string(23, '9').c_str()));
}

TEST_F(GateKeeperTest, GivingUpAConnectionReportsNothing) {
    Connect(fPeer.Address());
    ASSERT_TRUE(fPeer.WaitForReady(1));
    NetCliGateKeeperDisconnect();
    ASSERT_TRUE(fPeer.WaitForOpen(0));
    // And one that is still connecting.
    Connect("127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()));
    NetCliGateKeeperDisconnect();
    PumpFor(200ms);
    EXPECT_EQ(fErrors.Size(), 0u);
}

// The client gives a connection up on purpose: the log-in disconnects once
// it has its answers, and a newer connection replaces the one before. Its
// connect attempt, cancelled, then fails; that failure is no network error
// and is not reported (an error report would end the session).
TEST_F(GateKeeperTest, AConnectGivenUpWhileWaitingEndsWithoutAReport) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by a newer connection" : "disconnected");
        PendingConnectPort first, second;
        ASSERT_TRUE(first.Ready() && second.Ready());
        Connect(first.Address());
        ASSERT_TRUE(PumpUntil([&] { return first.Waiting() == 1; }));
        if (replaced) {
            Connect(second.Address());
            ASSERT_TRUE(PumpUntil([&] { return second.Waiting() == 1; }));
        }
        NetCliGateKeeperDisconnect();
        ASSERT_TRUE(PumpUntil([&] { return first.Waiting() == 0 && second.Waiting() == 0; }));
        // Every report is posted once the transaction list is empty.
        ASSERT_TRUE(PumpUntil([] { return Ngl::NetTransLiveCount() == 0; }));
        EXPECT_EQ(fErrors.Size(), 0u);
    }
}

// Given up while its connect is starting, before there is a cancel id: the
// connection lets go of "Lifetime" at once and its attempt keeps it until
// the connect reports; once the attempt has its id, it cancels the connect,
// whether the server's system has taken the connection (the socket is then
// closed), refused it or not answered at all (a silent server). Either notice holds the
// object's last reference: the waiting stop returns only once the object is
// gone, and at once, not when the system gives up on a silent server.
TEST_F(GateKeeperTest, AConnectionGivenUpWhileItsConnectStartsEndsWhenTheConnectReports) {
    PendingConnectPort silent;
    ASSERT_TRUE(silent.Ready());
    for (const ConnectAnswer& answer : ConnectAnswers(fPeer, silent)) {
        SCOPED_TRACE(answer.fName);
        GiveUpWhileTheConnectStarts(
            answer, [&](uint16_t port) { Connect("127.0.0.1:" + std::to_string(port)); },
            [] { NetCliGateKeeperDisconnect(); });
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(WaitingStopEndsWithin(1s));
        StopCore();
        StartCore(Fast());
    }
}

TEST_F(GateKeeperTest, AnEmptyAddressListDoesNothing) {
    NetCliGateKeeperStartConnect(nullptr, 0);
    PumpFor(100ms);
    EXPECT_EQ(fPeer.AcceptedCount(), 0u);
    EXPECT_EQ(fErrors.Size(), 0u);
}

// The client's tables against the peer's codec.
TEST(GateKeeperMsgTables, MatchThePeersCodec) {
    const NetMsg* sent[] = {&kNetMsg_Cli2GateKeeper_PingRequest,
                            &kNetMsg_Cli2GateKeeper_FileSrvIpAddressRequest,
                            &kNetMsg_Cli2GateKeeper_AuthSrvIpAddressRequest};
    const NetMsg* received[] = {&kNetMsg_GateKeeper2Cli_PingReply,
                                &kNetMsg_GateKeeper2Cli_FileSrvIpAddressReply,
                                &kNetMsg_GateKeeper2Cli_AuthSrvIpAddressReply};
    auto same = [](const NetMsg* mine, const MsgTable& table) {
        const MsgDesc* theirs = table.Find(static_cast<uint16_t>(mine->messageId));
        ASSERT_NE(theirs, nullptr) << mine->name;
        EXPECT_EQ(theirs->name, mine->name);
        ASSERT_EQ(mine->count, theirs->fields.size()) << mine->name;
        for (uint32_t i = 0; i < mine->count; ++i) {
            const NetMsgField& a = mine->fields[i];
            const Field& b = theirs->fields[i];
            const uint32_t countA = a.type == kNetMsgFieldInteger ? std::max(a.count, 1u) : a.count;
            const uint32_t countB = b.type == kFieldInteger ? std::max(b.count, 1u) : b.count;
            EXPECT_TRUE(a.type == b.type && countA == countB && a.size == b.size)
                << mine->name << " field " << i;
        }
    };
    for (const NetMsg* msg : sent)
        same(msg, GateKeeperCli2Srv());
    for (const NetMsg* msg : received)
        same(msg, GateKeeperSrv2Cli());
}

} // namespace
} // namespace test
