/*
 * Checks, over a real client channel, how a gate keeper peer answers requests for server addresses
 * and pings. The fixture connects and completes the handshake before each test body, so the bodies
 * only send a message and decode the reply that comes back. Replies are read in the order of their
 * requests.
 */
#include "support/servers/GateKeeperPeer.h"
#include "ChannelTestClient.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/FilePeer.h"

#include <gtest/gtest.h>

namespace test {
namespace {

using namespace std::string_literals;

class GateKeeperPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.Open(peer.Port(), MakeGateKeeperConnect(TestProductId())));
        ASSERT_TRUE(client.HandshakeClear());
    }

    GateKeeperPeer peer;
    // Declared after the peer, so it is destroyed first, while the server it talks to still
    // exists.
    ChannelTestClient client{GateKeeperCli2Srv(), GateKeeperSrv2Cli()};
};

TEST_F(GateKeeperPeerTest, NamesTheFileAndAuthServersOfTheRun) {
    FilePeer file;
    AuthPeer auth;
    peer.SetFileServer(file.Address());
    peer.SetAuthServer(auth.Address());
    client.Send(kCli2GateKeeper_FileSrvIpAddressRequest, {1u, 0u});
    client.Send(kCli2GateKeeper_AuthSrvIpAddressRequest, {2u});
    const auto fileReply = client.Receive();
    const auto authReply = client.Receive();
    ASSERT_TRUE(fileReply && authReply);
    EXPECT_EQ(fileReply->id, kGateKeeper2Cli_FileSrvIpAddressReply);
    EXPECT_EQ(fileReply->U32(0), 1u);
    const std::string fileAddress = file.Address();
    EXPECT_EQ(fileReply->Text(1), std::u16string(fileAddress.begin(), fileAddress.end()));
    EXPECT_EQ(authReply->id, kGateKeeper2Cli_AuthSrvIpAddressReply);
    EXPECT_EQ(authReply->U32(0), 2u);
    // Ten characters cover the host and the colon; the port after them is left out of the
    // comparison.
    EXPECT_EQ(authReply->Text(1).substr(0, 10), u"127.0.0.1:");
}

TEST_F(GateKeeperPeerTest, CutsAnAddressToTwentyThreeCharacters) {
    peer.SetAuthServer("a-very-long-host-name.example.org:14617");
    client.Send(kCli2GateKeeper_AuthSrvIpAddressRequest, {3u});
    const auto reply = client.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Text(1), u"a-very-long-host-name.e");
}

TEST_F(GateKeeperPeerTest, AnswersPingsWithTheTransactionFirst) {
    client.Send(kCli2GateKeeper_PingRequest, {1000u, 0u, 2u, "ok"s});
    const auto reply = client.Receive();
    ASSERT_TRUE(reply);
    // 1000 is 0x3E8, so it stands little-endian as E8 03 00 00 at bytes 6 to 9. The s suffix keeps
    // the zero bytes, at which a plain literal would end.
    EXPECT_EQ(reply->record.substr(0, 10), "\x00\x00\x00\x00\x00\x00\xE8\x03\x00\x00"s);
    EXPECT_EQ(reply->Bytes(3), "ok");
}

} // namespace
} // namespace test
