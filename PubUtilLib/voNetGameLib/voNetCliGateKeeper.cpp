#include "voNetGameLib/voNetCliGateKeeper.h"

#include "CoreLib/crRefCnt.h"
#include "CoreLib/voProduct.h"
#include "vnAsyncCore/voAsyncLog.h"
#include "vnAsyncCore/voAsyncLookup.h"
#include "vnAsyncCore/voAsyncSocket.h"
#include "vnAsyncCore/voAsyncTimer.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetCli/voNetCli.h"
#include "vnNetProtocol/voNetConnectPacket.h"
#include "vnNetProtocol/voNetGateKeeperMsgs.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "vnUUID/voUUID.h"
#include "voNetGameLib/voNetConnSeq.h"
#include "voNetGameLib/voNetMsgRecord.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace Ngl::GateKeeper {

// One connection to the gatekeeper. Its references: "Lifetime" from its
// making until it ends or is given up, "ReconnectTimer" while its
// reconnect timer exists, "Connecting"/"Connected" for one connect attempt,
// "PingTimer" while pings run, "AcquireConn" for each transaction sent on
// it. Deleting it deletes its channel state and socket.
class CliGkConn : public crRefCnt, public AsyncNotifySocketCallbacks {
public:
    CliGkConn();
    ~CliGkConn() override;

    // Socket notices (pool threads).
    void AsyncNotifySocketConnectFailed(voNetAddress remoteAddr) override;
    bool AsyncNotifySocketConnectSuccess(AsyncSocket sock, const voNetAddress& localAddr,
                                         const voNetAddress& remoteAddr) override;
    void AsyncNotifySocketDisconnect(AsyncSocket sock) override;
    std::optional<size_t> AsyncNotifySocketRead(AsyncSocket sock, uint8_t* buffer,
                                                size_t bytes) override;

    // Timer procedures (timer thread).
    uint32_t ReconnectProc();
    uint32_t PingProc();

    bool OnHandshake(ENetError error);
    void StopReconnectTimer();
    void Abandon();
    // The "Lifetime" reference goes once, whichever way the connection ends.
    void DropLifetime();
    void Send(const uintptr_t msg[], uint32_t count);

    AsyncTimer* reconnectTimer = nullptr; // under critsect
    std::atomic<uint32_t> reconnectStartMs{0};
    AsyncTimer* pingTimer = nullptr; // under critsect
    std::atomic<uint32_t> pingSendTimeMs{0};
    std::atomic<uint32_t> lastHeardTimeMs{0};
    std::recursive_mutex critsect; // the timer handles; serialises sends
    AsyncSocket sock = nullptr;    // under the gatekeeper lock
    NetCli* cli = nullptr;
    voNetAddress addr;
    voUUID token; // always nil for this connection kind
    uint32_t seq = 0;
    AsyncCancelId cancelId = nullptr; // under the gatekeeper lock
    bool connectPending = false;      // a connect attempt has not reported yet
    bool abandoned = false;           // under the gatekeeper lock
    std::atomic<bool> lifetimeHeld{true};
};

namespace {

// The gatekeeper lock: the current and active connection and the channel.
std::recursive_mutex gGkLock;
CliGkConn* gConn = nullptr;   // connecting or connected
CliGkConn* gActive = nullptr; // handshake done; requests go out on it
std::atomic<bool> gRunning{false};
vnNetCli::NetMsgChannel* gChannel = nullptr; // under gGkLock
std::atomic<int32_t> gPerfConnCount{0};

void AbandonCurrent() {
    CliGkConn* conn = nullptr;
    {
        std::lock_guard lock(gGkLock);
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

class GateKeeperModule final : public NetProtocolModule {
public:
    bool HasActiveConnection() override {
        std::lock_guard lock(gGkLock);
        return gActive != nullptr;
    }
    std::optional<uint32_t> ActiveConnectionSeq() override {
        std::lock_guard lock(gGkLock);
        if (!gActive)
            return std::nullopt;
        return gActive->seq;
    }
};
GateKeeperModule gModule;

CliGkConn* AcquireActive(const char* tag) {
    std::lock_guard lock(gGkLock);
    if (!gActive)
        return nullptr;
    gActive->Ref(tag);
    return gActive;
}

// Receive handlers (socket threads). Replies with transaction id 0 (the
// automatic ping's) reach nobody; every handler reports success.
bool RecvPingReply(const uint8_t msg[], uint32_t bytes, void*) {
    NetMsgRecord record(msg, bytes);
    const uint32_t transId = record.U32();
    if (record.Ok() && transId != 0)
        NetTransRecv(transId, msg, bytes);
    return true;
}

bool RecvAddressReply(const uint8_t msg[], uint32_t bytes, void*) {
    NetMsgRecord record(msg, bytes);
    const uint32_t transId = record.U32();
    if (record.Ok() && transId != 0)
        NetTransRecv(transId, msg, bytes);
    return true;
}

vnNetCli::NetMsgChannel* MakeChannel() {
    const NetMsgInitSend send[] = {{&kNetMsg_Cli2GateKeeper_PingRequest},
                                   {&kNetMsg_Cli2GateKeeper_FileSrvIpAddressRequest},
                                   {&kNetMsg_Cli2GateKeeper_AuthSrvIpAddressRequest}};
    const NetMsgInitRecv recv[] = {
        {&kNetMsg_GateKeeper2Cli_PingReply, RecvPingReply},
        {&kNetMsg_GateKeeper2Cli_FileSrvIpAddressReply, RecvAddressReply},
        {&kNetMsg_GateKeeper2Cli_AuthSrvIpAddressReply, RecvAddressReply}};
    return NetMsgChannelCreate(kNetProtocolCli2GateKeeper, send, 3, recv, 3,
                               gNetGateKeeperDhConstants);
}

void GateKeeperInitialize() {
    std::lock_guard lock(gGkLock);
    gRunning = true;
    if (!gChannel)
        gChannel = MakeChannel();
}

void GateKeeperDestroy(bool wait) {
    gRunning = false;
    NetTransCancelByProtocol(kNetProtocolCli2GateKeeper, kNetErrRemoteShutdown);
    {
        std::lock_guard lock(gGkLock);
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

void LookupCompleted(const std::vector<voNetAddress>& addrs) {
    if (addrs.empty()) {
        ReportNetError(kNetProtocolCli2GateKeeper, kNetErrNameLookupFailed);
        return;
    }
    for (const voNetAddress& address : addrs) {
        auto* conn = new CliGkConn;
        conn->addr = address;
        conn->seq = NextConnSeq();
        conn->Ref("Lifetime");
        conn->Ref("ReconnectTimer");
        std::lock_guard lock(conn->critsect);
        conn->reconnectTimer = AsyncTimerCreate(0, [conn] { return conn->ReconnectProc(); });
    }
}

} // namespace

CliGkConn::CliGkConn() : crRefCnt(0) {
    lastHeardTimeMs = GetNonZeroTimeMs();
    gPerfConnCount.fetch_add(1);
}

CliGkConn::~CliGkConn() {
    if (cli)
        NetCliDelete(cli, true);
    else if (sock)
        AsyncSocketDelete(sock); // connected after it was given up
    gPerfConnCount.fetch_sub(1);
}

void CliGkConn::DropLifetime() {
    if (lifetimeHeld.exchange(false))
        UnRef("Lifetime");
}

uint32_t CliGkConn::ReconnectProc() {
    if (!gRunning) {
        {
            std::lock_guard lock(gGkLock);
            if (gConn == this)
                gConn = nullptr;
            if (gActive == this)
                gActive = nullptr;
        }
        Abandon();
        return kAsyncTimeInfinite;
    }
    Ref("Connecting");
    reconnectStartMs = GetNonZeroTimeMs();
    pingSendTimeMs = 0;

    CliGkConn* previous = nullptr;
    {
        std::lock_guard lock(gGkLock);
        if (gConn && gConn != this) {
            previous = gConn;
            previous->Ref("Abandon");
        }
        if (gActive == gConn)
            gActive = nullptr;
        gConn = this;
        connectPending = true;
    }
    if (previous) {
        previous->Abandon();
        previous->UnRef("Abandon");
    }

    const std::vector<uint8_t> packet = NetMakeConnectPacket(
        kConnTypeCliToGateKeeper, voProduct::BuildId(), token.fData, sizeof(token.fData));
    AsyncCancelId id = nullptr;
    AsyncSocketConnect(&id, addr, this, packet.data(), packet.size());
    {
        std::lock_guard lock(gGkLock);
        // A connect that already reported keeps no id to cancel.
        if (connectPending)
            cancelId = id;
    }
    return kAsyncTimeInfinite;
}

uint32_t CliGkConn::PingProc() {
    const uint32_t now = GetNonZeroTimeMs();
    pingSendTimeMs = now;
    const uintptr_t msg[] = {kCli2GateKeeper_PingRequest, now, 0, 0, 0};
    Send(msg, 5);
    return NetGetConnectionDelays().pingMs;
}

void CliGkConn::AsyncNotifySocketConnectFailed(voNetAddress) {
    bool wasAbandoned;
    {
        std::lock_guard lock(gGkLock);
        cancelId = nullptr;
        connectPending = false;
        wasAbandoned = abandoned;
        if (gConn == this)
            gConn = nullptr;
        if (gActive == this)
            gActive = nullptr;
    }
    const NetConnectionDelays delays = NetGetConnectionDelays();
    bool hasTimer;
    {
        std::lock_guard lock(critsect);
        hasTimer = reconnectTimer != nullptr;
    }
    const uint32_t now = GetNonZeroTimeMs();
    const uint32_t silentMs = now - lastHeardTimeMs.load();
    if (!hasTimer || wasAbandoned || silentMs >= delays.silenceMs) {
        NetTransCancelByConnId(seq, kNetErrTimeout);
        StopReconnectTimer();
        DropLifetime();
        // A connection given up on purpose ends without a report.
        if (!wasAbandoned)
            ReportNetError(kNetProtocolCli2GateKeeper, kNetErrConnectFailed);
    } else {
        reconnectStartMs = now + delays.reconnectMs;
        AsyncSocket oldSock;
        NetCli* oldCli;
        {
            std::lock_guard lock(gGkLock);
            oldSock = sock;
            sock = nullptr;
        }
        {
            std::lock_guard lock(critsect);
            oldCli = cli;
            cli = nullptr;
        }
        if (oldCli)
            NetCliDelete(oldCli, true);
        else if (oldSock)
            AsyncSocketDelete(oldSock);
        std::lock_guard lock(critsect);
        if (reconnectTimer) {
            const auto delay = static_cast<uint32_t>(
                std::max<int32_t>(0, static_cast<int32_t>(reconnectStartMs - GetNonZeroTimeMs())));
            LogMsg(kLogPerf, "GateKeeper auto-reconnecting in {} ms", delay);
            AsyncTimerUpdate(reconnectTimer, delay);
        }
    }
    UnRef("Connecting");
}

bool CliGkConn::AsyncNotifySocketConnectSuccess(AsyncSocket socket, const voNetAddress&,
                                                const voNetAddress&) {
    bool wasAbandoned;
    vnNetCli::NetMsgChannel* channel;
    {
        std::lock_guard lock(gGkLock);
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
    cli = NetCliConnectAccept(socket, channel, false,
                              [this](ENetError error) { return OnHandshake(error); });
    channel->UnRef("Connect");
    return true;
}

bool CliGkConn::OnHandshake(ENetError error) {
    if (error != kNetSuccess)
        return false;
    Ref("PingTimer");
    {
        std::lock_guard lock(critsect);
        pingTimer = AsyncTimerCreate(sock ? 0 : kAsyncTimeInfinite, [this] { return PingProc(); });
    }
    std::lock_guard lock(gGkLock);
    if (!abandoned && gConn == this)
        gActive = this;
    return true;
}

void CliGkConn::AsyncNotifySocketDisconnect(AsyncSocket) {
    {
        std::lock_guard lock(critsect);
        if (pingTimer) {
            AsyncTimerDeleteCallback(pingTimer, [this] { UnRef("PingTimer"); });
            pingTimer = nullptr;
        }
    }
    {
        std::lock_guard lock(gGkLock);
        cancelId = nullptr;
        if (gConn == this)
            gConn = nullptr;
        if (gActive == this)
            gActive = nullptr;
    }
    NetTransCancelByConnId(seq, kNetErrTimeout);
    // No reconnect follows a disconnect, so the reconnect timer goes too:
    // it would otherwise keep the object, and a waiting shutdown, alive.
    StopReconnectTimer();
    UnRef("Connected");
    DropLifetime();
}

std::optional<size_t> CliGkConn::AsyncNotifySocketRead(AsyncSocket, uint8_t* buffer, size_t bytes) {
    lastHeardTimeMs = GetNonZeroTimeMs();
    if (!cli || !NetCliDispatch(cli, buffer, static_cast<uint32_t>(bytes), this))
        return std::nullopt;
    return bytes;
}

void CliGkConn::StopReconnectTimer() {
    std::lock_guard lock(critsect);
    if (reconnectTimer) {
        AsyncTimerDeleteCallback(reconnectTimer, [this] { UnRef("ReconnectTimer"); });
        reconnectTimer = nullptr;
    }
}

void CliGkConn::Abandon() {
    AsyncCancelId cancel = nullptr;
    AsyncSocket socket = nullptr;
    {
        std::lock_guard lock(gGkLock);
        abandoned = true;
        StopReconnectTimer();
        cancel = cancelId;
        cancelId = nullptr;
        socket = sock;
    }
    if (cancel)
        AsyncSocketConnectCancel(cancel);
    else if (socket)
        AsyncSocketDisconnect(socket, true);
    else
        DropLifetime(); // an attempt without an id yet keeps the object till it reports
}

void CliGkConn::Send(const uintptr_t msg[], uint32_t count) {
    std::lock_guard lock(critsect);
    if (!cli)
        return;
    NetCliSend(cli, msg, count);
    NetCliFlush(cli);
}

// The two questions.

class NetGateKeeperTrans : public NetTrans {
public:
    explicit NetGateKeeperTrans(ETransType type) : NetTrans(kNetProtocolCli2GateKeeper, type) {}
    ~NetGateKeeperTrans() override {
        if (m_conn)
            m_conn->UnRef("AcquireConn");
    }

protected:
    bool AcquireConn() {
        if (!m_conn)
            m_conn = AcquireActive("AcquireConn");
        return m_conn != nullptr;
    }
    // The address up to its terminator; the channel has already refused a
    // text that fills the whole field.
    bool ReadAddress(const uint8_t msg[], uint32_t bytes, uint32_t replyId) {
        NetMsgRecord record(msg, bytes);
        record.U32();
        ST::string address = record.Text(24);
        if (!record.Ok() || record.MessageId() != replyId)
            return false;
        m_addr = std::move(address);
        CompleteFromReply(kNetSuccess);
        return true;
    }

    CliGkConn* m_conn = nullptr;
    ST::string m_addr;
};

class AuthSrvIpAddressRequestTrans : public NetGateKeeperTrans {
public:
    explicit AuthSrvIpAddressRequestTrans(FNetCliGateKeeperAuthSrvIpAddressRequestCallback callback)
        : NetGateKeeperTrans(kGkAuthSrvIpAddressRequestTrans), m_callback(std::move(callback)) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        const uintptr_t msg[] = {kCli2GateKeeper_AuthSrvIpAddressRequest, m_transId};
        m_conn->Send(msg, 2);
        return true;
    }
    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        return ReadAddress(msg, bytes, kGateKeeper2Cli_AuthSrvIpAddressReply);
    }
    void Post() override {
        if (m_callback)
            m_callback(m_result, m_result == kNetSuccess ? m_addr : ST::string());
    }

private:
    FNetCliGateKeeperAuthSrvIpAddressRequestCallback m_callback;
};

class FileSrvIpAddressRequestTrans : public NetGateKeeperTrans {
public:
    FileSrvIpAddressRequestTrans(bool isPatcher,
                                 FNetCliGateKeeperFileSrvIpAddressRequestCallback callback)
        : NetGateKeeperTrans(kGkFileSrvIpAddressRequestTrans), m_callback(std::move(callback)),
          m_isPatcher(isPatcher) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        const uintptr_t msg[] = {kCli2GateKeeper_FileSrvIpAddressRequest, m_transId,
                                 m_isPatcher ? 1u : 0u};
        m_conn->Send(msg, 3);
        return true;
    }
    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        return ReadAddress(msg, bytes, kGateKeeper2Cli_FileSrvIpAddressReply);
    }
    void Post() override {
        if (m_callback)
            m_callback(m_result, m_result == kNetSuccess ? m_addr : ST::string());
    }

private:
    FNetCliGateKeeperFileSrvIpAddressRequestCallback m_callback;
    bool m_isPatcher;
};

} // namespace Ngl::GateKeeper

using namespace Ngl;
using namespace Ngl::GateKeeper;

void NetCliGateKeeperInstall() {
    static std::once_flag once;
    std::call_once(once, [] {
        NetTransSetProtocolModule(kNetProtocolCli2GateKeeper, &gModule);
        NetClientSetModule(kNetProtocolCli2GateKeeper, {GateKeeperInitialize, GateKeeperDestroy});
    });
}

void NetCliGateKeeperStartConnect(const ST::string addrList[], uint32_t addrCount) {
    NetCliGateKeeperInstall();
    if (addrCount == 0)
        return;
    const ST::string name = addrList[0];
    AsyncAddressLookupName(std::string_view(name.c_str(), name.size()), GetClientPort(),
                           [](const std::vector<voNetAddress>& addrs) { LookupCompleted(addrs); });
}

void NetCliGateKeeperDisconnect() {
    AbandonCurrent();
}

void NetCliGateKeeperAuthSrvIpAddressRequest(
    FNetCliGateKeeperAuthSrvIpAddressRequestCallback callback) {
    NetCliGateKeeperInstall();
    NetTransSend(new AuthSrvIpAddressRequestTrans(std::move(callback)));
}

void NetCliGateKeeperFileSrvIpAddressRequest(
    bool isPatcher, FNetCliGateKeeperFileSrvIpAddressRequestCallback callback) {
    NetCliGateKeeperInstall();
    NetTransSend(new FileSrvIpAddressRequestTrans(isPatcher, std::move(callback)));
}
