#include "voNetGameLib/voNetCliGame.h"

#include "CoreLib/crByteOrder.h"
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
#include "voNetGameLib/voNetCliConn.h"
#include "voNetGameLib/voNetConnSeq.h"
#include "voNetGameLib/voNetMsgRecord.h"

#include <cstring>
#include <mutex>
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
// state and socket. It has no reconnect timer: its one attempt is made at
// once, and nothing is retried.
class CliGmConn : public ChannelConn<CliGmConn> {
public:
    static ConnSlots<CliGmConn>& Slots();
    // Every message goes on the wire at once.
    static constexpr bool kUnbufferedChannel = true;

    // The ends of a connect attempt (pool threads): true when the
    // connection ends with it.
    bool ConnectFailed();
    bool Disconnected();

    std::vector<uint8_t> ConnectPacketLocked() const;
    uint32_t PingProc(); // timer thread
    bool OnHandshake(ENetError error);

private:
    // Under the module lock, once this is forgotten: reported while running
    // when not given up and no other connection is active.
    bool ShouldReportLocked() const;
};

namespace {

// The game lock (gSlots.lock): the current and active connection and the
// channel.
ConnSlots<CliGmConn> gSlots;
ConnModule<CliGmConn> gModule(gSlots);

// The handlers, copied out before a call so that none runs under the lock.
std::mutex gHandlerLock;
FNetCliGameRecvBufferHandler gBufferHandler;
FNetCliGameRecvGameMgrMsgHandler gGameMgrHandler;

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
                                   {&kNetMsg_Game2Cli_JoinAgeReply, RecvTransReply},
                                   {&kNetMsg_Game2Cli_PropagateBuffer, RecvPropagateBuffer},
                                   {&kNetMsg_Game2Cli_GameMgrMsg, RecvGameMgrMsg}};
    return NetMsgChannelCreate(kNetProtocolCli2Game, send, 4, recv, 4, gNetGameDhConstants);
}

// What the game module forgets when it stops.
void DropHandlers() {
    std::lock_guard lock(gHandlerLock);
    gBufferHandler = nullptr;
    gGameMgrHandler = nullptr;
}

} // namespace

ConnSlots<CliGmConn>& CliGmConn::Slots() {
    return gSlots;
}

std::vector<uint8_t> CliGmConn::ConnectPacketLocked() const {
    const Cli2Game_ConnData data{};
    return NetMakeConnectPacket(kConnTypeCliToGame, voProduct::BuildId(), &data, sizeof(data));
}

bool CliGmConn::ShouldReportLocked() const {
    return gSlots.running && !abandoned && !gSlots.active;
}

uint32_t CliGmConn::PingProc() {
    const uint32_t now = GetNonZeroTimeMs();
    pingSendTimeMs = now;
    const uintptr_t msg[] = {kCli2Game_PingRequest, now};
    Send(msg, 2);
    return NetGetConnectionDelays().pingMs;
}

bool CliGmConn::ConnectFailed() {
    bool report = false;
    EndConnectAttempt([&] { report = ShouldReportLocked(); });
    NetTransCancelByConnId(seq, kNetErrTimeout);
    if (report)
        ReportNetError(kNetProtocolCli2Game, kNetErrConnectFailed);
    return true; // nothing is retried
}

bool CliGmConn::OnHandshake(ENetError error) {
    // The timer is made whatever the result: the disconnect that follows a
    // refusal deletes it like any other.
    StartPingTimer(sock ? 0 : kAsyncTimeInfinite);
    if (error != kNetSuccess)
        return false;
    std::lock_guard lock(gSlots.lock);
    if (!abandoned && gSlots.current == this)
        gSlots.active = this;
    return true;
}

bool CliGmConn::Disconnected() {
    bool report = false;
    EndConnection([&] { report = ShouldReportLocked(); });
    NetTransCancelByConnId(seq, kNetErrTimeout);

    // The mini-games learn that the local player's connection ended, on
    // every disconnect.
    const uint32_t playerLeft[5] = {kSrv2Cli_Game_PlayerLeft, 0, 0, 20, 0};
    uint8_t bytes[20];
    for (int i = 0; i < 5; ++i)
        crByteOrder::PutLE32(bytes + i * 4, playerLeft[i]);
    NetTransSend(new RcvdGameMgrMsgTrans(bytes, sizeof(bytes)));

    if (report)
        ReportNetError(kNetProtocolCli2Game, kNetErrDisconnected);
    return true;
}

// The base of the game requests: they go out on the active game connection.
class NetGameTrans : public ConnTrans<CliGmConn> {
public:
    explicit NetGameTrans(ETransType type) : ConnTrans(kNetProtocolCli2Game, type) {}
};

// The join request.
class JoinAgeRequestTrans : public NetGameTrans {
public:
    JoinAgeRequestTrans(uint32_t ageMcpId, const voUUID& accountUuid, uint32_t playerInt,
                        FNetCliGameJoinAgeRequestCallback callback)
        : NetGameTrans(kJoinAgeRequestTrans), m_callback(std::move(callback)), m_ageMcpId(ageMcpId),
          m_accountUuid(accountUuid), m_playerInt(playerInt) {}

    bool Send() override {
        if (!AcquireConn())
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
        NetClientSetModule(kNetProtocolCli2Game,
                           gSlots.Hooks(kNetProtocolCli2Game, MakeChannel, DropHandlers));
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
    // The one attempt, made here: there is no reconnect timer.
    conn->ConnectAttempt();
}

void NetCliGameDisconnect() {
    gSlots.AbandonCurrent();
}

void NetCliGameJoinAgeRequest(uint32_t ageMcpId, const voUUID& accountUuid, uint32_t playerInt,
                              FNetCliGameJoinAgeRequestCallback callback) {
    NetCliGameInstall();
    NetTransSend(new JoinAgeRequestTrans(ageMcpId, accountUuid, playerInt, std::move(callback)));
}

void NetCliGamePropagateBuffer(uint32_t type, uint32_t bytes, const uint8_t data[]) {
    if (bytes > kNetCliGameMaxBufferBytes)
        return;
    CliGmConn* conn = gSlots.AcquireActive("PropBuffer");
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
    CliGmConn* conn = gSlots.AcquireActive("GameMgrMsg");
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
