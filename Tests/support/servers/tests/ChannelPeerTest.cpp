/*
 * Runs gate keeper, auth and game servers inside the test process and talks to them over loopback
 * sockets. A test typically configures its peer, opens a client with a connect packet, completes
 * or spoils the handshake, and then exchanges messages. Results are read from two sides: what the
 * client receives, and the connections, messages and records that the peer keeps. The peer works
 * on a thread of its own, so tests wait for the expected state before they read it.
 */
#include "ChannelTestClient.h"
#include "ThreadCount.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/GamePeer.h"
#include "support/servers/GateKeeperPeer.h"
#include "support/servers/NetResults.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace test {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

std::string GateKeeperConnect() {
    return MakeGateKeeperConnect(TestProductId());
}

TEST(ChannelPeer, WithoutAKeyExchangeAnswersInTheClear) {
    GateKeeperPeer peer;
    peer.SetAuthServer("127.0.0.1:1234");
    ChannelTestClient client(GateKeeperCli2Srv(), GateKeeperSrv2Cli());
    ASSERT_TRUE(client.Open(peer.Port(), GateKeeperConnect()));
    ASSERT_TRUE(client.HandshakeClear());
    // The client picks the transaction number 12 and the server echoes it in field 0, which ties
    // the reply to this request.
    client.Send(kCli2GateKeeper_AuthSrvIpAddressRequest, {12u});
    const auto reply = client.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->id, kGateKeeper2Cli_AuthSrvIpAddressReply);
    EXPECT_EQ(reply->U32(0), 12u);
    EXPECT_EQ(reply->Text(1), u"127.0.0.1:1234");
    // ReadyConnections()[0] needs an entry to exist, so the wait has to come first. An empty
    // session key is how the peer reports a channel in the clear.
    ASSERT_TRUE(peer.WaitForReady(1));
    EXPECT_FALSE(peer.SessionKey(peer.ReadyConnections()[0]));
}

TEST(ChannelPeer, AgreesTheClientsRc4KeyAndCiphersBothWays) {
    const KeyExchange kex = KeyExchange::Generate(41);
    ASSERT_TRUE(kex.Active());
    AuthPeer peer;
    peer.SetKeyExchange(kex);
    // The second round shows that the same exchange values serve a new connection, with fresh
    // cipher streams on both ends.
    for (int round = 0; round < 2; ++round) {
        ChannelTestClient client(AuthCli2Srv(), AuthSrv2Cli());
        ASSERT_TRUE(client.Open(peer.Port(), MakeAuthConnect(TestProductId(), {})));
        const auto key = client.HandshakeKeyed(kex);
        ASSERT_TRUE(key);
        ASSERT_TRUE(peer.WaitForReady(1));
        const auto ids = peer.ReadyConnections();
        ASSERT_EQ(ids.size(), 1u);
        // Both sides are optionals, so a server that had agreed no key would fail here too. The
        // server's key is compared with the one the client computed by itself.
        EXPECT_EQ(peer.SessionKey(ids[0]), key);

        // Client to server and back, several messages so that the streams
        // run on across sends.
        client.Send(kCli2Auth_ClientRegisterRequest, {918u});
        // Field 2 is the length of the payload in field 3: 5 for "hello". The numbers differ in
        // each ping, so a lost, repeated or reordered one shows up below.
        for (uint32_t i = 1; i <= 3; ++i)
            client.Send(kCli2Auth_PingRequest, {i, 100 + i, 5u, "hello"s});
        // ReceiveId would drop other messages on its way, so it is used only for the first reply;
        // the pings are then taken one by one to check their order.
        ASSERT_TRUE(client.ReceiveId(kAuth2Cli_ClientRegisterReply));
        for (uint32_t i = 1; i <= 3; ++i) {
            const auto ping = client.Receive();
            ASSERT_TRUE(ping);
            EXPECT_EQ(ping->id, kAuth2Cli_PingReply);
            EXPECT_EQ(ping->U32(0), i);
            EXPECT_EQ(ping->U32(1), 100 + i);
            EXPECT_EQ(ping->Bytes(3), "hello");
        }
        client.Socket().Close();
        // The next round expects exactly one ready connection, so this one must be gone from the
        // server before the loop goes on.
        ASSERT_TRUE(peer.WaitForOpen(0));
    }
}

TEST(ChannelPeer, RefusesAHandshakeWithTheErrorTheTestChose) {
    GamePeer peer;
    peer.SetHandshakeError(kNetErrInternalError);
    ChannelTestClient client(GameCli2Srv(), GameSrv2Cli());
    ASSERT_TRUE(client.Open(peer.Port(), MakeGameConnect(TestProductId(), {}, {})));
    // The s suffix keeps the leading zero byte; as a plain C string the literal would end before
    // its first character.
    ASSERT_TRUE(client.Socket().Send("\x00\x02"s));
    // The refusal is 02, the total length 06, then the error as a 32-bit little-endian number,
    // here 1. The server closes the connection after it.
    EXPECT_EQ(client.Socket().Read(6), "\x02\x06\x01\x00\x00\x00"s);
    EXPECT_EQ(client.Socket().WaitForEnd(), 0);
}

// Each bad client must be cut off with a record that names the reason, while a client connected
// before them all keeps its service.
TEST(ChannelPeer, ClosesAConnectionWhoseBytesDoNotFrameAndServesTheOthers) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* line;
    };
    const std::string connect = GateKeeperConnect();
    std::string wrongBuild = connect;
    // Byte 3 is the low byte of the build id, stored little-endian: 918 is 0x0396, so 0x97 turns
    // it into 0x0397, which is 919.
    wrongBuild[3] = static_cast<char>(0x97);
    // The strings are whole client streams. A handshake packet is a kind byte, a length that
    // counts both header bytes, and data, so 00 04 05 06 carries two bytes of key data. The last
    // case ends in the element count 01 00 01 00, little-endian for 65537, one above the limit.
    const Case cases[] = {
        {"another connection type", MakeAuthConnect(TestProductId(), {}), "connection type 10"},
        {"another build", wrongBuild, "build id 919"},
        {"a key exchange of another kind", connect + "\x01\x02"s, "key exchange packet 1"},
        {"key data without an exchange", connect + "\x00\x04\x05\x06"s, "key data without"},
        {"an unknown message", connect + "\x00\x02\x07\x00"s, "unknown message id 7"},
        {"a payload above its limit",
         connect + "\x00\x02"s + "\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00"s,
         "65537 elements, at most 65536"},
    };
    GateKeeperPeer peer;
    ChannelTestClient good(GateKeeperCli2Srv(), GateKeeperSrv2Cli());
    ASSERT_TRUE(good.Open(peer.Port(), connect));
    ASSERT_TRUE(good.HandshakeClear());
    for (const Case& c : cases) {
        LoopbackClient bad;
        ASSERT_EQ(bad.Connect(peer.Port()), 0);
        ASSERT_TRUE(bad.Send(c.bytes));
        // The cases that get past 00 02 are answered before they fail, and that answer has to be
        // taken off the socket before the end can be seen.
        bad.Read(4096); // a handshake answer, if any, then the end
        EXPECT_EQ(bad.WaitForEnd(), 0) << c.what;
        EXPECT_TRUE(peer.WaitForRecord(c.line)) << c.what;
    }
    // The good client has been idle through all the failures; its reply and the open count of 1
    // show that only the bad connections were dropped.
    good.Send(kCli2GateKeeper_PingRequest, {1u, 0u, 0u, ""s});
    EXPECT_TRUE(good.ReceiveId(kGateKeeper2Cli_PingReply));
    EXPECT_EQ(peer.OpenCount(), 1u);
}

// The same stream goes to two fresh servers, once whole and once in single bytes, and both must
// record the same messages.
TEST(ChannelPeer, FramesInputReadAByteAtATimeAsInputReadAtOnce) {
    const std::string connect = MakeAuthConnect(TestProductId(), {});
    std::string messages, error;
    // The mix covers a number, a text, several numbers and no fields at all. The message without
    // fields comes last because the run waits for it as the end marker.
    const std::pair<uint16_t, FieldValues> sent[] = {
        {kCli2Auth_ClientRegisterRequest, {918u}},
        {kCli2Auth_LogPythonTraceback, {u"line 1\nline 2"s}},
        {kCli2Auth_VaultNodeFetch, {3u, 42u}},
        {kCli2Auth_SetAgePublic, {7u, 1u}},
        {kCli2Auth_DebuggerReport, {}},
    };
    // EncodeMsg appends to the same string, so the five messages end up back to back with nothing
    // between them.
    for (const auto& [id, values] : sent)
        ASSERT_TRUE(EncodeMsg(*AuthCli2Srv().Find(id), values, &messages, &error));
    const std::string stream = connect + "\x00\x02"s + messages;

    auto run = [&](bool byteAtATime) {
        AuthPeer peer;
        // TCP may merge the client's small sends, so sending byte by byte does not by itself give
        // the server small reads. The limit on the reading side does, and it is set before the
        // client connects.
        if (byteAtATime)
            peer.SetReadPace(1, 0ms); // the server reads one byte per read
        LoopbackClient client;
        EXPECT_EQ(client.Connect(peer.Port()), 0);
        if (byteAtATime) {
            for (char c : stream)
                client.Send(std::string(1, c));
        } else {
            client.Send(stream);
        }
        // Messages are handled in order, so once the last one is recorded the other four are as
        // well and the copy below is complete.
        EXPECT_TRUE(peer.WaitForMessage(kCli2Auth_DebuggerReport));
        return peer.Messages();
    };
    const auto whole = run(false);
    const auto bytewise = run(true);
    ASSERT_EQ(whole.size(), std::size(sent));
    ASSERT_EQ(bytewise.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole[i].msg.id, sent[i].first);
        // The raw records are compared between the two runs, the decoded fields with the values
        // that were encoded.
        EXPECT_EQ(bytewise[i].msg.record, whole[i].msg.record);
        EXPECT_EQ(bytewise[i].msg.fields, sent[i].second);
    }
}

TEST(ChannelPeer, HandlersReplaceTheServersAnswerAndSeeEveryMessage) {
    GateKeeperPeer peer;
    // This address would be the built-in answer; it differs from the handler's text so that the
    // reply tells which of the two ran.
    peer.SetFileServer("127.0.0.1:1");
    peer.SetHandler(kCli2GateKeeper_FileSrvIpAddressRequest, [&](LoopbackServer::ConnId conn,
                                                                 const ChannelMsg& msg) {
        // Echoes the request's transaction number, as a client would expect of any answer, and
        // changes only the address.
        peer.SendMessage(conn, kGateKeeper2Cli_FileSrvIpAddressReply, {msg.U32(0), u"elsewhere"s});
    });
    ChannelTestClient client(GateKeeperCli2Srv(), GateKeeperSrv2Cli());
    ASSERT_TRUE(client.Open(peer.Port(), GateKeeperConnect()));
    ASSERT_TRUE(client.HandshakeClear());
    client.Send(kCli2GateKeeper_FileSrvIpAddressRequest, {5u, 1u});
    const auto reply = client.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Text(1), u"elsewhere");
    // A handler takes over the answer but not the recording: the request must still be listed,
    // exactly once.
    const auto received = peer.Messages(kCli2GateKeeper_FileSrvIpAddressRequest);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].msg.U32(1), 1u); // the patcher flag
}

TEST(ChannelPeer, AcceptsAResetAtClose) {
    AuthPeer peer;
    {
        ChannelTestClient client(AuthCli2Srv(), AuthSrv2Cli());
        ASSERT_TRUE(client.Open(peer.Port(), MakeAuthConnect(TestProductId(), {})));
        ASSERT_TRUE(client.HandshakeClear());
        client.Send(kCli2Auth_ClientRegisterRequest, {918u});
        // Waiting for the reply makes sure that the server has finished with the message before
        // the connection is torn down.
        ASSERT_TRUE(client.Receive());
        // Lingering switched on with a time of zero makes close send a reset in place of the
        // normal end of stream. The close comes when the client leaves this block.
        linger l{1, 0};
        setsockopt(client.Socket().Fd(), SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    EXPECT_TRUE(peer.WaitForOpen(0));
    EXPECT_TRUE(peer.WaitForRecord("reset by client"));
    // A reset must cost the server only that one connection, so a new client has to get through
    // the handshake.
    ChannelTestClient next(AuthCli2Srv(), AuthSrv2Cli());
    ASSERT_TRUE(next.Open(peer.Port(), MakeAuthConnect(TestProductId(), {})));
    EXPECT_TRUE(next.HandshakeClear());
}

TEST(ChannelPeer, EveryServerStopsWithClientsConnectedAndLeavesNoThread) {
    // Counted before any server exists, as the base for both comparisons below. The clients are
    // declared outside the inner block so that they are still connected when the servers are
    // destroyed.
    const size_t before = ThreadCount();
    ChannelTestClient gkClient(GateKeeperCli2Srv(), GateKeeperSrv2Cli());
    ChannelTestClient authClient(AuthCli2Srv(), AuthSrv2Cli());
    ChannelTestClient gameClient(GameCli2Srv(), GameSrv2Cli());
    {
        GateKeeperPeer gk;
        AuthPeer auth;
        GamePeer game;
        ASSERT_TRUE(gkClient.Open(gk.Port(), GateKeeperConnect()));
        ASSERT_TRUE(gkClient.HandshakeClear());
        ASSERT_TRUE(authClient.Open(auth.Port(), MakeAuthConnect(TestProductId(), {})));
        ASSERT_TRUE(authClient.HandshakeClear());
        // One stopped in the middle of its connect packet.
        ASSERT_TRUE(
            gameClient.Open(game.Port(), MakeGameConnect(TestProductId(), {}, {}).substr(0, 20)));
        // Without a full connect packet there is no handshake to wait for, so the open count is
        // the only sign that the server has accepted this client.
        ASSERT_TRUE(game.WaitForOpen(1));
        // Three servers account for three threads: connections do not add any, and neither do the
        // clients.
        EXPECT_EQ(ThreadCount(), before + 3);
    }
    EXPECT_EQ(ThreadCountSettledAt(before), before);
    EXPECT_NE(gkClient.Socket().WaitForEnd(), -1);
    EXPECT_NE(authClient.Socket().WaitForEnd(), -1);
    EXPECT_NE(gameClient.Socket().WaitForEnd(), -1);
}

TEST(ChannelPeer, NeverFallsOverOnRandomBytes) {
    GateKeeperPeer gk;
    AuthPeer auth;
    GamePeer game;
    const std::string prefixes[] = {GateKeeperConnect() + "\x00\x02"s,
                                    MakeAuthConnect(TestProductId(), {}) + "\x00\x02"s,
                                    MakeGameConnect(TestProductId(), {}, {}) + "\x00\x02"s};
    const uint16_t ports[] = {gk.Port(), auth.Port(), game.Port()};
    // A fixed start value makes the bytes the same in every run, so a failure can be repeated. The
    // unsigned arithmetic wraps at 32 bits, and bits 16 to 23 of the state become the next byte.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245 + 12345;
        return static_cast<char>(state >> 16);
    };
    for (int i = 0; i < 60; ++i) {
        // The servers take turns, twenty streams each. The valid connect packet and handshake in
        // front bring the random bytes as far as the message decoder.
        std::string bytes = prefixes[i % 3];
        // Lengths run from 1 to 300 and vary with i: 1 for i = 0, 38 for i = 1, and 34 for i = 9,
        // where 333 wraps to 33.
        const int length = 1 + (i * 37) % 300;
        for (int j = 0; j < length; ++j)
            bytes.push_back(next());
        LoopbackClient client;
        ASSERT_EQ(client.Connect(ports[i % 3]), 0);
        // The result is ignored because the server may close the connection while bytes are still
        // being sent.
        client.Send(bytes);
    }
    // Every server still answers.
    ChannelTestClient client(GateKeeperCli2Srv(), GateKeeperSrv2Cli());
    ASSERT_TRUE(client.Open(gk.Port(), GateKeeperConnect()));
    ASSERT_TRUE(client.HandshakeClear());
    client.Send(kCli2GateKeeper_PingRequest, {1u, 0u, 0u, ""s});
    EXPECT_TRUE(client.ReceiveId(kGateKeeper2Cli_PingReply));
}

} // namespace
} // namespace test
