// "server.ini" as the network layer sees it: the gatekeeper's address and
// key-exchange constants from the file reach a real connection.
#include "support/TempDir.h"
#include "support/UserData.h"
#include "support/servers/GateKeeperPeer.h"
#include "support/servers/KeyExchange.h"
#include "vfConsoleCore/vfServerIni.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnAsyncCore/voAsyncLookup.h"
#include "vnNetCli/voNetCli.h"
#include "vnNetProtocol/voNetConnectPacket.h"
#include "vnNetProtocol/voNetServerSettings.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace {

using test::Base64;

using namespace std::chrono_literals;

// The network log goes to a user data folder of the program's own.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

const NetMsgField kTransIdField[] = {{kNetMsgFieldInteger, 0, 4}};
const NetMsgField kAddressFields[] = {{kNetMsgFieldInteger, 0, 4}, {kNetMsgFieldString, 24, 2}};
// Request and reply both use id 2. They don't clash because one is listed for sending and the
// other for receiving when the channel is made.
const NetMsg kAuthAddrRequest = {"kCli2GateKeeper_AuthSrvIpAddressRequest", 2, kTransIdField, 1};
const NetMsg kAuthAddrReply = {"kGateKeeper2Cli_AuthSrvIpAddressReply", 2, kAddressFields, 2};

// Connects, runs the handshake and keeps the one reply it gets.
class Client : public AsyncNotifySocketCallbacks {
public:
    // Only keeps the pointer. The test owns the channel and drops its reference after the client
    // is released.
    explicit Client(vnNetCli::NetMsgChannel* channel) : fChannel(channel) {}

    void AsyncNotifySocketConnectFailed(voNetAddress) override {}
    bool AsyncNotifySocketConnectSuccess(AsyncSocket sock, const voNetAddress&,
                                         const voNetAddress&) override {
        std::lock_guard lock(fMutex);
        // The callback reads fCli when it runs, so the request goes out only after the handshake
        // has succeeded. On an error nothing is sent and the test ends at its wait for the reply.
        fCli = NetCliConnectAccept(sock, fChannel, false, [this](ENetError error) {
            if (error == kNetSuccess) {
                // The message id followed by its one field, the transaction id 31, which should
                // come back in the reply.
                const uintptr_t msg[] = {2, 31};
                NetCliSend(fCli, msg, 2);
                NetCliFlush(fCli);
            }
            return true;
        });
        return true;
    }
    void AsyncNotifySocketDisconnect(AsyncSocket) override {}
    std::optional<size_t> AsyncNotifySocketRead(AsyncSocket, uint8_t* buffer,
                                                size_t bytes) override {
        std::lock_guard lock(fMutex);
        // Passes this as the param that Recv casts back to a Client. With no connection, or if
        // dispatch fails, the read returns nullopt instead of a byte count.
        if (!fCli || !NetCliDispatch(fCli, buffer, static_cast<uint32_t>(bytes), this))
            return std::nullopt;
        return bytes;
    }
    static bool Recv(const uint8_t msg[], uint32_t bytes, void* param) {
        auto* client = static_cast<Client*>(param);
        // Copies by length, as the record contains zero bytes. A promise takes one value, so a
        // second reply would throw std::future_error here.
        client->fReply.set_value(std::string(reinterpret_cast<const char*>(msg), bytes));
        return true;
    }
    // Clears fCli as it deletes the connection, so a second call does nothing and a later read
    // finds no connection.
    void Release() {
        std::lock_guard lock(fMutex);
        if (fCli)
            NetCliDelete(std::exchange(fCli, nullptr), true);
    }

    std::promise<std::string> fReply;

private:
    std::recursive_mutex fMutex;
    vnNetCli::NetMsgChannel* fChannel;
    NetCli* fCli = nullptr;
};

TEST(vfServerIniNet, TheGateKeeperIsReachedWithTheFilesAddressAndKeys) {
    test::GateKeeperPeer peer;
    peer.SetAuthServer("127.0.0.1:4");
    const test::KeyExchange kex = test::KeyExchange::Generate(kNetGateKeeperDefaultDhGValue);
    peer.SetKeyExchange(kex);

    test::TempDir dir;
    // The file holds N and the public value X but no G, which is why the pair above was generated
    // with the default G. Load must come before the channel is created from
    // gNetGateKeeperDhConstants.
    vfServerIni::Load(voFileName(
        dir.WriteFile("server.ini", "Server.Gate.Host \"127.0.0.1:" + std::to_string(peer.Port()) +
                                        "\"\n" + "Server.Gate.N \"" + Base64(kex.n) + "\"\n" +
                                        "Server.Gate.X \"" + Base64(kex.PublicValue()) + "\"\n")
            .c_str()));

    AsyncCoreInitialize();
    const NetMsgInitSend send[] = {{&kAuthAddrRequest}};
    const NetMsgInitRecv recv[] = {{&kAuthAddrReply, &Client::Recv}};
    vnNetCli::NetMsgChannel* channel =
        NetMsgChannelCreate(2, send, 1, recv, 1, gNetGateKeeperDhConstants);
    Client client(channel);

    // The host setting names the peer's own port, which wins over the
    // client port.
    std::promise<std::vector<voNetAddress>> found;
    AsyncAddressLookupName(GetGateKeeperSrvHostnames().at(0).view(), GetClientPort(),
                           [&](const std::vector<voNetAddress>& addrs) { found.set_value(addrs); });
    // Blocks until the lookup callback has run, which keeps the captured reference to found valid.
    const std::vector<voNetAddress> addrs = found.get_future().get();
    ASSERT_EQ(addrs.size(), 1u);
    EXPECT_EQ(addrs[0].fPort, peer.Port());
    const uint8_t token[16] = {};
    const auto packet = NetMakeConnectPacket(kConnTypeCliToGateKeeper, 918, token, sizeof(token));
    AsyncCancelId cancelId;
    AsyncSocketConnect(&cancelId, addrs[0], &client, packet.data(), packet.size());

    auto reply = client.fReply.get_future();
    // The limit turns a lost reply into a failure instead of a test that hangs.
    ASSERT_EQ(reply.wait_for(10s), std::future_status::ready);
    const std::string record = reply.get();
    // Two bytes of message id, 2, then four of transaction id, 0x1f = 31, low byte first. The
    // length 6 is given because the literal would otherwise end at its first zero byte.
    EXPECT_EQ(record.substr(0, 6), std::string("\x02\x00\x1f\x00\x00\x00", 6));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record.data() + 6)), u"127.0.0.1:4");
    // Enciphered both ways: the peer agreed a key and read the request.
    ASSERT_TRUE(peer.WaitForReady(1));
    EXPECT_TRUE(peer.SessionKey(peer.ReadyConnections()[0]).has_value());
    EXPECT_EQ(peer.Messages(2).at(0).msg.U32(0), 31u);

    // The connection goes first, then the network core, and the channel's reference last, as the
    // connection was made with that channel.
    client.Release();
    AsyncCoreDestroy(30000);
    channel->UnRef();
}

} // namespace
