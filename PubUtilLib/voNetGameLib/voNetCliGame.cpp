#include "voNetGameLib/voNetCliGame.h"

#include "CoreLib/crRefCnt.h"
#include "CoreLib/voProduct.h"
#include "vnAsyncCore/voAsyncSocket.h"
#include "vnAsyncCore/voAsyncTimer.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetCli/voNetCli.h"
#include "vnNetProtocol/voNetConnectPacket.h"
#include "vnNetProtocol/voNetGameMsgs.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetGameLib/voNetConnSeq.h"
#include "voNetGameLib/voNetMsgRecord.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

static_assert(kNetCliGameMaxBufferBytes == kNetGameMaxBufferBytes);

namespace {

// Account and age ids of the connect data; the client sends both nil.
struct Cli2Game_ConnData {
    uint8_t accountUuid[16];
    uint8_t ageUuid[16];
};

} // namespace

namespace Ngl::Game {

// One connection to a game server. Its references: "Lifetime" from its
// making until it ends or is given up (dropped once, whichever way),
// "Connecting"/"Connected" for its one connect attempt, "PingTimer" while
// pings run, "AcquireConn" for each join sent on it, and "GameMgrMsg" or
// "PropBuffer" while a message goes out. Deleting it deletes its channel
// state and socket.
class CliGmConn : public crRefCnt, public AsyncNotifySocketCallbacks {
public:
    CliGmConn();
    ~CliGmConn() override;

    // Socket notices (pool threads).
    void AsyncNotifySocketConnectFailed(voNetAddress remoteAddr) override;
    bool AsyncNotifySocketConnectSuccess(AsyncSocket sock, const voNetAddress& localAddr,
                                         const voNetAddress& remoteAddr) override;
    void AsyncNotifySocketDisconnect(AsyncSocket sock) override;
    std::optional<size_t> AsyncNotifySocketRead(AsyncSocket sock, uint8_t* buffer,
                                                size_t bytes) override;

    uint32_t PingProc(); // timer thread
    bool OnHandshake(ENetError error);
    bool ShouldReport(); // under the game lock
    void Abandon();
    void DropLifetime();
    void Send(const uintptr_t msg[], uint32_t count);

    std::recursive_mutex critsect;    // the ping timer handle; serialises sends
    AsyncSocket sock = nullptr;       // under the game lock
    AsyncCancelId cancelId = nullptr; // under the game lock
    NetCli* cli = nullptr;
    voNetAddress addr;
    uint32_t seq = 0;
    bool abandoned = false;          // under the game lock
    bool connectPending = false;     // under the game lock: the attempt has not reported yet
    AsyncTimer* pingTimer = nullptr; // under critsect
    std::atomic<uint32_t> pingSendTimeMs{0};
    std::atomic<uint32_t> lastHeardTimeMs{0};
    std::atomic<bool> lifetimeHeld{true};
};

namespace {

// The game lock: the current and active connection and the channel.
std::recursive_mutex gGameLock;
CliGmConn* gConn = nullptr;
CliGmConn* gActive = nullptr;
std::atomic<bool> gRunning{false};
vnNetCli::NetMsgChannel* gChannel = nullptr;
std::atomic<int32_t> gPerfConnCount{0};

// The handlers, copied out before a call so that none runs under the lock.
std::mutex gHandlerLock;
FNetCliGameRecvBufferHandler gBufferHandler;
FNetCliGameRecvGameMgrMsgHandler gGameMgrHandler;

class GameModule final : public NetProtocolModule {
public:
    bool HasActiveConnection() override {
        std::lock_guard lock(gGameLock);
        return gActive != nullptr;
    }
    std::optional<uint32_t> ActiveConnectionSeq() override {
        std::lock_guard lock(gGameLock);
        if (!gActive)
            return std::nullopt;
        return gActive->seq;
    }
};
GameModule gModule;

CliGmConn* AcquireActive(const char* tag) {
    std::lock_guard lock(gGameLock);
    if (!gActive)
        return nullptr;
    gActive->Ref(tag);
    return gActive;
}

void AbandonCurrent() {
    CliGmConn* conn = nullptr;
    {
        std::lock_guard lock(gGameLock);
        conn = gConn;
        gConn = nullptr;
        gActive = nullptr;
        if (conn)
            conn->Ref("Abandon");
    }
    if (conn) {
        conn->Abandon();
        conn->UnRef("Abandon");
    }
}

// A received buffer carried to the pumping thread.
class RcvdPropagatedBufferTrans : public NetNotifyTrans {
public:
    RcvdPropagatedBufferTrans(uint32_t type, const uint8_t* data, uint32_t bytes)
        : NetNotifyTrans(kGmRcvdPropagatedBufferTrans), bufferType(type), bufferBytes(bytes),
          bufferData(data, data + bytes) {}
    void Post() override {
        FNetCliGameRecvBufferHandler handler;
        {
            std::lock_guard lock(gHandlerLock);
            handler = gBufferHandler;
        }
        if (handler)
            handler(bufferType, bufferBytes, bufferData.data());
    }

    uint32_t bufferType;
    uint32_t bufferBytes;
    std::vector<uint8_t> bufferData;
};

// A received game-manager message carried to the pumping thread. The copy
// sits in 32-bit words so that the header the handler gets is aligned.
class RcvdGameMgrMsgTrans : public NetNotifyTrans {
public:
    RcvdGameMgrMsgTrans(const uint8_t* data, uint32_t bytes)
        : NetNotifyTrans(kGmRcvdGameMgrMsgTrans), bufferBytes(bytes),
          bufferData((bytes + 3) / 4 + sizeof(GameMsgHeader) / 4) {
        if (bytes)
            std::memcpy(bufferData.data(), data, bytes);
    }
    void Post() override {
        FNetCliGameRecvGameMgrMsgHandler handler;
        {
            std::lock_guard lock(gHandlerLock);
            handler = gGameMgrHandler;
        }
        if (handler)
            handler(reinterpret_cast<const GameMsgHeader*>(bufferData.data()), bufferBytes);
    }

    uint32_t bufferBytes;
    std::vector<uint32_t> bufferData; // zero-filled behind the bytes
};

// Receive handlers (socket threads); every one reports success.
bool RecvPingReply(const uint8_t[], uint32_t, void*) {
    return true;
}

bool RecvJoinAgeReply(const uint8_t msg[], uint32_t bytes, void*) {
    NetMsgRecord record(msg, bytes);
    const uint32_t transId = record.U32();
    if (record.Ok() && transId != 0)
        NetTransRecv(transId, msg, bytes);
    return true;
}

bool RecvPropagateBuffer(const uint8_t msg[], uint32_t bytes, void*) {
    NetMsgRecord record(msg, bytes);
    const uint32_t type = record.U32();
    uint32_t count = 0;
    const uint8_t* data = record.Var(1, &count);
    if (record.Ok())
        NetTransSend(new RcvdPropagatedBufferTrans(type, data, count));
    return true;
}

bool RecvGameMgrMsg(const uint8_t msg[], uint32_t bytes, void*) {
    NetMsgRecord record(msg, bytes);
    uint32_t count = 0;
    const uint8_t* data = record.Var(1, &count);
    if (record.Ok())
        NetTransSend(new RcvdGameMgrMsgTrans(data, count));
    return true;
}

vnNetCli::NetMsgChannel* MakeChannel() {
    const NetMsgInitSend send[] = {{&kNetMsg_Cli2Game_PingRequest},
                                   {&kNetMsg_Cli2Game_JoinAgeRequest},
                                   {&kNetMsg_Cli2Game_PropagateBuffer},
                                   {&kNetMsg_Cli2Game_GameMgrMsg}};
    const NetMsgInitRecv recv[] = {{&kNetMsg_Game2Cli_PingReply, RecvPingReply},
                                   {&kNetMsg_Game2Cli_JoinAgeReply, RecvJoinAgeReply},
                                   {&kNetMsg_Game2Cli_PropagateBuffer, RecvPropagateBuffer},
                                   {&kNetMsg_Game2Cli_GameMgrMsg, RecvGameMgrMsg}};
    return NetMsgChannelCreate(kNetProtocolCli2Game, send, 4, recv, 4, gNetGameDhConstants);
}

void GameInitialize() {
    std::lock_guard lock(gGameLock);
    gRunning = true;
    if (!gChannel)
        gChannel = MakeChannel();
}

void GameDestroy(bool wait) {
    gRunning = false;
    {
        std::lock_guard lock(gHandlerLock);
        gBufferHandler = nullptr;
        gGameMgrHandler = nullptr;
    }
    NetTransCancelByProtocol(kNetProtocolCli2Game, kNetErrRemoteShutdown);
    {
        std::lock_guard lock(gGameLock);
        if (gChannel)
            gChannel->UnRef("Lifetime");
        gChannel = nullptr;
    }
    AbandonCurrent();
    if (!wait)
        return;
    while (gPerfConnCount.load() != 0) {
        NetTransUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

CliGmConn::CliGmConn() : crRefCnt(0) {
    lastHeardTimeMs = GetNonZeroTimeMs();
    gPerfConnCount.fetch_add(1);
}

CliGmConn::~CliGmConn() {
    if (cli)
        NetCliDelete(cli, true);
    else if (sock)
        AsyncSocketDelete(sock); // connected after it was given up
    gPerfConnCount.fetch_sub(1);
}

void CliGmConn::DropLifetime() {
    if (lifetimeHeld.exchange(false))
        UnRef("Lifetime");
}

bool CliGmConn::ShouldReport() {
    return gRunning && !abandoned && (!gActive || gActive == this);
}

uint32_t CliGmConn::PingProc() {
    const uint32_t now = GetNonZeroTimeMs();
    pingSendTimeMs = now;
    const uintptr_t msg[] = {kCli2Game_PingRequest, now};
    Send(msg, 2);
    return NetGetConnectionDelays().pingMs;
}

void CliGmConn::AsyncNotifySocketConnectFailed(voNetAddress) {
    bool report;
    {
        std::lock_guard lock(gGameLock);
        cancelId = nullptr;
        connectPending = false;
        if (gConn == this)
            gConn = nullptr;
        report = ShouldReport();
        if (gActive == this)
            gActive = nullptr;
    }
    NetTransCancelByConnId(seq, kNetErrTimeout);
    UnRef("Connecting");
    if (report)
        ReportNetError(kNetProtocolCli2Game, kNetErrConnectFailed);
    DropLifetime();
}

bool CliGmConn::AsyncNotifySocketConnectSuccess(AsyncSocket socket, const voNetAddress&,
                                                const voNetAddress&) {
    bool wasAbandoned;
    vnNetCli::NetMsgChannel* channel;
    {
        std::lock_guard lock(gGameLock);
        sock = socket;
        cancelId = nullptr;
        connectPending = false;
        wasAbandoned = abandoned;
        channel = gChannel;
        if (channel)
            channel->Ref("Connect");
    }
    TransferRef("Connecting", "Connected");
    if (wasAbandoned || !channel) {
        if (channel)
            channel->UnRef("Connect");
        AsyncSocketDisconnect(socket, true);
        return true;
    }
    std::lock_guard lock(critsect);
    cli = NetCliConnectAccept(socket, channel, true,
                              [this](ENetError error) { return OnHandshake(error); });
    channel->UnRef("Connect");
    return true;
}

bool CliGmConn::OnHandshake(ENetError error) {
    // The timer is made whatever the result: the disconnect that follows a
    // refusal deletes it like any other.
    Ref("PingTimer");
    {
        std::lock_guard lock(critsect);
        pingTimer = AsyncTimerCreate(sock ? 0 : kAsyncTimeInfinite, [this] { return PingProc(); });
    }
    if (error != kNetSuccess)
        return false;
    std::lock_guard lock(gGameLock);
    if (!abandoned && gConn == this)
        gActive = this;
    return true;
}

void CliGmConn::AsyncNotifySocketDisconnect(AsyncSocket) {
    {
        std::lock_guard lock(critsect);
        if (pingTimer) {
            AsyncTimerDeleteCallback(pingTimer, [this] { UnRef("PingTimer"); });
            pingTimer = nullptr;
        }
    }
    bool report;
    {
        std::lock_guard lock(gGameLock);
        cancelId = nullptr;
        if (gConn == this)
            gConn = nullptr;
        report = ShouldReport();
        if (gActive == this)
            gActive = nullptr;
    }
    NetTransCancelByConnId(seq, kNetErrTimeout);

    // The mini-games learn that the local player's connection ended, on
    // every disconnect.
    const uint32_t playerLeft[5] = {kSrv2Cli_Game_PlayerLeft, 0, 0, 20, 0};
    uint8_t bytes[20];
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<uint8_t>(playerLeft[i] >> (8 * b));
    NetTransSend(new RcvdGameMgrMsgTrans(bytes, sizeof(bytes)));

    if (report)
        ReportNetError(kNetProtocolCli2Game, kNetErrDisconnected);
    UnRef("Connected");
    DropLifetime();
}

std::optional<size_t> CliGmConn::AsyncNotifySocketRead(AsyncSocket, uint8_t* buffer, size_t bytes) {
    lastHeardTimeMs = GetNonZeroTimeMs();
    if (!cli || !NetCliDispatch(cli, buffer, static_cast<uint32_t>(bytes), nullptr))
        return std::nullopt;
    return bytes;
}

void CliGmConn::Abandon() {
    AsyncCancelId cancel = nullptr;
    AsyncSocket socket = nullptr;
    bool pending;
    {
        std::lock_guard lock(gGameLock);
        abandoned = true;
        cancel = cancelId;
        cancelId = nullptr;
        socket = sock;
        pending = connectPending;
    }
    if (cancel)
        AsyncSocketConnectCancel(cancel);
    else if (socket)
        AsyncSocketDisconnect(socket, true);
    else if (!pending)
        DropLifetime();
    // An attempt without an id yet keeps the object until it reports; its
    // report then drops the lifetime reference.
}

void CliGmConn::Send(const uintptr_t msg[], uint32_t count) {
    std::lock_guard lock(critsect);
    if (!cli)
        return;
    NetCliSend(cli, msg, count);
    NetCliFlush(cli);
}

// The join request.
class JoinAgeRequestTrans : public NetTrans {
public:
    JoinAgeRequestTrans(uint32_t ageMcpId, const voUUID& accountUuid, uint32_t playerInt,
                        FNetCliGameJoinAgeRequestCallback callback)
        : NetTrans(kNetProtocolCli2Game, kJoinAgeRequestTrans), m_callback(std::move(callback)),
          m_ageMcpId(ageMcpId), m_accountUuid(accountUuid), m_playerInt(playerInt) {}
    ~JoinAgeRequestTrans() override {
        if (m_conn)
            m_conn->UnRef("AcquireConn");
    }

    bool Send() override {
        if (!m_conn)
            m_conn = AcquireActive("AcquireConn");
        if (!m_conn)
            return false;
        const uintptr_t msg[] = {kCli2Game_JoinAgeRequest, m_transId, m_ageMcpId,
                                 reinterpret_cast<uintptr_t>(m_accountUuid.fData), m_playerInt};
        m_conn->Send(msg, 5);
        return true;
    }
    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        NetMsgRecord record(msg, bytes);
        record.U32();
        const uint32_t result = record.U32();
        if (!record.Ok() || record.MessageId() != kGame2Cli_JoinAgeReply)
            return false;
        CompleteFromReply(static_cast<ENetError>(result));
        return true;
    }
    void Post() override {
        if (m_callback)
            m_callback(m_result);
    }

private:
    CliGmConn* m_conn = nullptr;
    FNetCliGameJoinAgeRequestCallback m_callback;
    uint32_t m_ageMcpId;
    voUUID m_accountUuid;
    uint32_t m_playerInt;
};

} // namespace Ngl::Game

using namespace Ngl;
using namespace Ngl::Game;

void NetCliGameInstall() {
    static std::once_flag once;
    std::call_once(once, [] {
        NetTransSetProtocolModule(kNetProtocolCli2Game, &gModule);
        NetClientSetModule(kNetProtocolCli2Game, {GameInitialize, GameDestroy});
    });
}

void NetCliGameStartConnect(uint32_t host) {
    NetCliGameInstall();
    NetCliGameDisconnect();

    auto* conn = new CliGmConn;
    conn->addr.fHost = host;
    conn->addr.fPort = static_cast<uint16_t>(GetClientPort());
    conn->seq = NextConnSeq();
    conn->Ref("Lifetime");
    conn->Ref("Connecting");
    {
        std::lock_guard lock(gGameLock);
        conn->connectPending = true;
    }
    CliGmConn* previous = nullptr;
    {
        std::lock_guard lock(gGameLock);
        previous = gConn;
        if (previous)
            previous->Ref("Abandon");
        gActive = nullptr;
        gConn = conn;
    }
    if (previous) {
        previous->Abandon();
        previous->UnRef("Abandon");
    }

    const Cli2Game_ConnData data{};
    const std::vector<uint8_t> packet =
        NetMakeConnectPacket(kConnTypeCliToGame, voProduct::BuildId(), &data, sizeof(data));
    AsyncCancelId id = nullptr;
    AsyncSocketConnect(&id, conn->addr, conn, packet.data(), packet.size());
    std::lock_guard lock(gGameLock);
    // A connect that already reported keeps no id to cancel.
    if (conn->connectPending)
        conn->cancelId = id;
}

void NetCliGameDisconnect() {
    AbandonCurrent();
}

void NetCliGameJoinAgeRequest(uint32_t ageMcpId, const voUUID& accountUuid, uint32_t playerInt,
                              FNetCliGameJoinAgeRequestCallback callback) {
    NetCliGameInstall();
    NetTransSend(new JoinAgeRequestTrans(ageMcpId, accountUuid, playerInt, std::move(callback)));
}

void NetCliGamePropagateBuffer(uint32_t type, uint32_t bytes, const uint8_t data[]) {
    if (bytes > kNetCliGameMaxBufferBytes)
        return;
    CliGmConn* conn = AcquireActive("PropBuffer");
    if (!conn)
        return;
    const uintptr_t msg[] = {kCli2Game_PropagateBuffer, type, bytes,
                             reinterpret_cast<uintptr_t>(data)};
    conn->Send(msg, 4);
    conn->UnRef("PropBuffer");
}

void NetCliGameSendGameMgrMsg(const GameMsgHeader* msg) {
    if (!msg || msg->messageBytes > kNetCliGameMaxBufferBytes)
        return;
    CliGmConn* conn = AcquireActive("GameMgrMsg");
    if (!conn)
        return;
    const uintptr_t out[] = {kCli2Game_GameMgrMsg, msg->messageBytes,
                             reinterpret_cast<uintptr_t>(msg)};
    conn->Send(out, 3);
    conn->UnRef("GameMgrMsg");
}

void NetCliGameSetRecvBufferHandler(FNetCliGameRecvBufferHandler handler) {
    NetCliGameInstall();
    std::lock_guard lock(gHandlerLock);
    gBufferHandler = std::move(handler);
}

void NetCliGameSetRecvGameMgrMsgHandler(FNetCliGameRecvGameMgrMsgHandler handler) {
    NetCliGameInstall();
    std::lock_guard lock(gHandlerLock);
    gGameMgrHandler = std::move(handler);
}
