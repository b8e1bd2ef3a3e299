#include "voNetGameLib/voNetCliGame.h"

#include "ConnectStart.h"
#include "CoreLib/crStream.h"
#include "NetClientFixture.h"
#include "support/UserData.h"
#include "support/servers/GamePeer.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voNetMessage/voNetMsgServerToClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>
#include <optional>

namespace test {
namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

constexpr uint32_t kLoopbackHost = 0x0100007F; // 127.0.0.1, first octet lowest

std::string Poke(voNetMessage& msg) {
    crRAMStream out;
    msg.PokeBuffer(&out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetEOF());
}

std::string Words(std::initializer_list<uint32_t> words) {
    std::string out;
    for (uint32_t word : words)
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<char>(word >> (8 * b)));
    return out;
}

// The no-delay option of this process's socket connected to the port, none
// when no such socket is open.
std::optional<bool> NoDelayOfSocketTo(uint16_t port) {
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in peer{};
        socklen_t size = sizeof(peer);
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            peer.sin_family != AF_INET || ntohs(peer.sin_port) != port)
            continue;
        int on = 0;
        socklen_t onSize = sizeof(on);
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &onSize) != 0)
            continue;
        return on != 0;
    }
    return std::nullopt;
}

class GameConnectionTest : public NetClientFixture {
protected:
    struct Buffer {
        uint32_t type;
        std::string bytes;
    };

    void SetUp() override {
        NetCliGameInstall();
        StartCore(Fast());
        SetClientPort(fPeer.Port());
        NetCliGameSetRecvBufferHandler([this](uint32_t type, uint32_t bytes, const uint8_t data[]) {
            fBuffers.push_back({type, std::string(reinterpret_cast<const char*>(data), bytes)});
        });
        NetCliGameSetRecvGameMgrMsgHandler([this](const GameMsgHeader* msg, uint32_t bytes) {
            fGameMgrMsgs.emplace_back(reinterpret_cast<const char*>(msg), bytes);
        });
    }
    void TearDown() override {
        StopCore();
        SetClientPort(kDefaultClientPort);
    }

    // Connected, through the handshake and joined as player 7. The server
    // follows its join reply with the message that says who owns the age's
    // group; that buffer is taken here, so a test sees what comes after.
    LoopbackServer::ConnId ConnectAndJoin() {
        NetCliGameStartConnect(kLoopbackHost);
        bool joined = false;
        NetCliGameJoinAgeRequest(3, voUUID(), 7, [&](ENetError result) {
            EXPECT_EQ(result, kNetSuccess);
            joined = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return joined && !fBuffers.empty(); }));
        if (!fBuffers.empty()) {
            EXPECT_EQ(fBuffers.front().type, voNetMsgGroupOwner::Index());
            fBuffers.erase(fBuffers.begin());
        }
        const auto ready = fPeer.ReadyConnections();
        return ready.empty() ? 0 : ready.back();
    }

    GamePeer fPeer;
    std::vector<Buffer> fBuffers;
    std::vector<std::string> fGameMgrMsgs;
};

const std::string kPlayerLeftOfLostConnection = Words({1, 0, 0, 20, 0});

TEST_F(GameConnectionTest, ConnectPacketThenAJoinAskedBeforeTheConnectionWasUp) {
    fPeer.SetJoinResult(kNetErrAgeNotFound);
    std::optional<ENetError> result;
    voUUID account;
    account.fData[0] = 0xAB;
    NetCliGameJoinAgeRequest(77, account, 9, [&](ENetError r) { result = r; });
    PumpFor(50ms);
    EXPECT_FALSE(result);
    NetCliGameStartConnect(kLoopbackHost);
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, kNetErrAgeNotFound);

    const auto joins = fPeer.Messages(kCli2Game_JoinAgeRequest);
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_NE(joins[0].msg.U32(0), 0u);
    EXPECT_EQ(joins[0].msg.U32(1), 77u);
    EXPECT_EQ(joins[0].msg.Bytes(2), std::string(1, '\xAB') + std::string(15, '\0'));
    EXPECT_EQ(joins[0].msg.U32(3), 9u);
    const auto packet = fPeer.ConnectOf(joins[0].conn);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->bytes, 67u);
    EXPECT_EQ(packet->header.connType, 11);
    EXPECT_EQ(packet->data, std::string(32, '\0'));
    EXPECT_EQ(NoDelayOfSocketTo(fPeer.Port()), std::optional<bool>(true));
    EXPECT_EQ(fErrors.Size(), 0u);
}

TEST_F(GameConnectionTest, BuffersTravelBothWaysAndTheStatesReadBack) {
    for (int i = 0; i < 2; ++i) {
        voNetMsgSDLState state;
        state.SetIsInitialState(true);
        state.SetPersistOnServer(i == 1);
        state.SetDescName(i == 0 ? Text("Clock") : Text("Door"));
        fPeer.AddInitialState(state);
    }
    const auto conn = ConnectAndJoin();
    voNetMsgGameStateRequest request;
    const std::string bytes = Poke(request);
    NetCliGamePropagateBuffer(request.ClassIndex(), static_cast<uint32_t>(bytes.size()),
                              reinterpret_cast<const uint8_t*>(bytes.data()));
    ASSERT_TRUE(PumpUntil([&] { return fBuffers.size() == 3; }));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(fBuffers[i].type, voNetMsgSDLState::Index());
        voNetMsgSDLState state;
        crReadOnlyStream in(static_cast<int>(fBuffers[i].bytes.size()), fBuffers[i].bytes.data());
        ASSERT_NE(state.PeekBuffer(&in), 0);
        EXPECT_TRUE(state.IsInitialState());
        EXPECT_EQ(state.GetPersistOnServer(), i == 1);
    }
    ASSERT_EQ(fBuffers[2].type, voNetMsgInitialAgeStateSent::Index());
    voNetMsgInitialAgeStateSent sent;
    crReadOnlyStream in(static_cast<int>(fBuffers[2].bytes.size()), fBuffers[2].bytes.data());
    ASSERT_NE(sent.PeekBuffer(&in), 0);
    EXPECT_EQ(sent.GetNumInitialSDLStates(), 2u);
    const auto arrived = fPeer.NetMessages();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].bytes, bytes);

    // An empty buffer reaches the handler with a count of 0.
    fPeer.SendRawBuffer(conn, 0x1234, std::string());
    ASSERT_TRUE(PumpUntil([&] { return fBuffers.size() == 4; }));
    EXPECT_EQ(fBuffers[3].type, 0x1234u);
    EXPECT_EQ(fBuffers[3].bytes, "");
}

TEST_F(GameConnectionTest, GameManagerMessagesTravelBothWays) {
    const auto conn = ConnectAndJoin();
    const std::string message = Words({3, 0, 42, 20, 99});
    uint32_t aligned[5];
    std::memcpy(aligned, message.data(), 20);
    NetCliGameSendGameMgrMsg(reinterpret_cast<const GameMsgHeader*>(aligned));
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Game_GameMgrMsg));
    EXPECT_EQ(fPeer.Messages(kCli2Game_GameMgrMsg)[0].msg.Bytes(1), message);

    fPeer.SendGameMgrMsg(conn, Words({4, 0, 42, 17}) + "x");
    ASSERT_TRUE(PumpUntil([&] { return fGameMgrMsgs.size() == 1; }));
    EXPECT_EQ(fGameMgrMsgs[0], Words({4, 0, 42, 17}) + "x");
    // Pings were answered, and nothing was reported.
    EXPECT_EQ(fErrors.Size(), 0u);
}

TEST_F(GameConnectionTest, ALostConnectionIsReportedOnceAndTheLocalPlayerLeaves) {
    const auto conn = ConnectAndJoin();
    fPeer.Close(conn);
    ASSERT_TRUE(PumpUntil([&] { return !fGameMgrMsgs.empty(); }));
    PumpFor(50ms);
    ASSERT_EQ(fGameMgrMsgs.size(), 1u);
    EXPECT_EQ(fGameMgrMsgs[0], kPlayerLeftOfLostConnection);
    EXPECT_EQ(fErrors.Count(kNetProtocolCli2Game, kNetErrDisconnected), 1u);
    EXPECT_EQ(fErrors.Size(), 1u);
    // Nothing goes out without a connection, and nothing breaks.
    NetCliGamePropagateBuffer(1, 0, nullptr);
}

TEST_F(GameConnectionTest, DisconnectReportsNothingButTheLocalPlayerStillLeaves) {
    ConnectAndJoin();
    NetCliGameDisconnect();
    ASSERT_TRUE(PumpUntil([&] { return !fGameMgrMsgs.empty(); }));
    PumpFor(50ms);
    ASSERT_EQ(fGameMgrMsgs.size(), 1u);
    EXPECT_EQ(fGameMgrMsgs[0], kPlayerLeftOfLostConnection);
    EXPECT_EQ(fErrors.Size(), 0u);
}

TEST_F(GameConnectionTest, AFailedConnectIsReportedOnce) {
    struct Case {
        const char* fName;
        bool fCoreStopped; // the connect then fails inside the call that starts it
    };
    for (const Case& c : {Case{"refused", false}, Case{"network core stopped", true}}) {
        SCOPED_TRACE(c.fName);
        if (c.fCoreStopped)
            AsyncCoreDestroy(30000);
        else
            SetClientPort(LoopbackServer::UnusedPort());
        NetCliGameStartConnect(kLoopbackHost);
        ASSERT_TRUE(PumpUntil([&] { return fErrors.Size() > 0; }));
        PumpFor(50ms);
        EXPECT_EQ(fErrors.Count(kNetProtocolCli2Game, kNetErrConnectFailed), 1u);
        EXPECT_EQ(fErrors.Size(), 1u);
        EXPECT_TRUE(fGameMgrMsgs.empty());
        std::lock_guard lock(fErrors.mutex);
        fErrors.list.clear();
    }
}

// Given up while its connect is starting, before there is a cancel id: the
// connection lets go of "Lifetime" at once and its attempt keeps it until
// the connect reports; once the attempt has its id, it cancels the connect,
// whether the server's system has taken the connection (the socket is then
// closed), refused it or not answered at all (a silent server). A
// connection that never came up has no player to leave.
// The failure notice holds the object's last reference: the waiting stop
// returns only once the object is gone, and at once.
TEST_F(GameConnectionTest, AConnectionGivenUpWhileItsConnectStartsEndsWhenTheConnectReports) {
    PendingConnectPort silent;
    ASSERT_TRUE(silent.Ready());
    for (const ConnectAnswer& answer : ConnectAnswers(fPeer, silent)) {
        SCOPED_TRACE(answer.fName);
        const size_t accepted = fPeer.AcceptedCount();
        SetClientPort(answer.fPort);
        SocketPoolHold hold;
        ASSERT_TRUE(hold.Holding());
        ConnectStartHook hook(answer.fPort, [] { NetCliGameDisconnect(); });
        NetCliGameStartConnect(kLoopbackHost); // the connect starts on this thread
        ASSERT_TRUE(hook.WaitFired(0ms));
        hold.Release();
        if (answer.fAcceptor) {
            ASSERT_TRUE(fPeer.WaitForAccepted(accepted + 1));
            EXPECT_TRUE(fPeer.WaitForOpen(0));
        }
        EXPECT_TRUE(WaitingStopEndsWithin(1s));
        StopCore();
        EXPECT_TRUE(fGameMgrMsgs.empty());
        StartCore(Fast());
    }
}

TEST_F(GameConnectionTest, ANewConnectGivesTheOldOneUpWithoutAReport) {
    ConnectAndJoin();
    ConnectAndJoin();
    ASSERT_TRUE(PumpUntil([&] { return !fGameMgrMsgs.empty(); }));
    PumpFor(50ms);
    EXPECT_EQ(fGameMgrMsgs.size(), 1u);
    EXPECT_EQ(fErrors.Size(), 0u);
    EXPECT_EQ(fPeer.OpenCount(), 1u);
}

} // namespace
} // namespace test
