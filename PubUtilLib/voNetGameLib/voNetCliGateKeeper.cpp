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
#include "voNetGameLib/voNetCliConn.h"
#include "voNetGameLib/voNetConnSeq.h"
#include "voNetGameLib/voNetMsgRecord.h"

#include <atomic>
#include <mutex>

namespace Ngl::GateKeeper {

// One connection to the gatekeeper (references as for every connection).
// Deleting it deletes its channel state and socket. It never reconnects
// after a lost connection; a failed connect is retried while the server
// was heard from recently.
class CliGkConn : public ChannelConn<CliGkConn> {
public:
    static ConnSlots<CliGkConn>& Slots();

    // The ends of a connect attempt (pool threads): true when the
    // connection ends with it.
    bool ConnectFailed();
    bool Disconnected();

    std::vector<uint8_t> ConnectPacketLocked() const;
    uint32_t PingProc();
    bool OnHandshake(ENetError error);

    voUUID token; // always nil for this connection kind
};

namespace {

// The gatekeeper lock (gSlots.lock): the current and active connection and
// the channel.
ConnSlots<CliGkConn> gSlots;
ConnModule<CliGkConn> gModule(gSlots);

// The channel; every reply goes to the transaction it names.
vnNetCli::NetMsgChannel* MakeChannel() {
    const NetMsgInitSend send[] = {{&kNetMsg_Cli2GateKeeper_PingRequest},
                                   {&kNetMsg_Cli2GateKeeper_FileSrvIpAddressRequest},
                                   {&kNetMsg_Cli2GateKeeper_AuthSrvIpAddressRequest}};
    const NetMsgInitRecv recv[] = {{&kNetMsg_GateKeeper2Cli_PingReply, RecvTransReply},
                                   {&kNetMsg_GateKeeper2Cli_FileSrvIpAddressReply, RecvTransReply},
                                   {&kNetMsg_GateKeeper2Cli_AuthSrvIpAddressReply, RecvTransReply}};
    return NetMsgChannelCreate(kNetProtocolCli2GateKeeper, send, 3, recv, 3,
                               gNetGateKeeperDhConstants);
}

void LookupCompleted(const std::vector<voNetAddress>& addrs) {
    if (addrs.empty()) {
        ReportNetError(kNetProtocolCli2GateKeeper, kNetErrNameLookupFailed);
        return;
    }
    for (const voNetAddress& address : addrs)
        (new CliGkConn)->Start(address);
}

} // namespace

ConnSlots<CliGkConn>& CliGkConn::Slots() {
    return gSlots;
}

std::vector<uint8_t> CliGkConn::ConnectPacketLocked() const {
    return NetMakeConnectPacket(kConnTypeCliToGateKeeper, voProduct::BuildId(), token.fData,
                                sizeof(token.fData));
}

uint32_t CliGkConn::PingProc() {
    const uint32_t now = GetNonZeroTimeMs();
    pingSendTimeMs = now;
    const uintptr_t msg[] = {kCli2GateKeeper_PingRequest, now, 0, 0, 0};
    Send(msg, 5);
    return NetGetConnectionDelays().pingMs;
}

bool CliGkConn::ConnectFailed() {
    const bool wasAbandoned = EndConnectAttempt();
    const NetConnectionDelays delays = NetGetConnectionDelays();
    const bool hasTimer = HasReconnectTimer();
    const uint32_t now = GetNonZeroTimeMs();
    const uint32_t silentMs = now - lastHeardTimeMs.load();
    if (!hasTimer || wasAbandoned || silentMs >= delays.silenceMs) {
        NetTransCancelByConnId(seq, kNetErrTimeout);
        StopReconnectTimer();
        // A connection given up on purpose ends without a report.
        if (!wasAbandoned)
            ReportNetError(kNetProtocolCli2GateKeeper, kNetErrConnectFailed);
        return true;
    }
    reconnectStartMs = now + delays.reconnectMs;
    ReleaseChannel();
    std::lock_guard lock(critsect);
    if (reconnectTimer) {
        const uint32_t delay = MsUntil(reconnectStartMs);
        LogMsg(kLogPerf, "GateKeeper auto-reconnecting in {} ms", delay);
        AsyncTimerUpdate(reconnectTimer, delay);
    }
    return false;
}

bool CliGkConn::OnHandshake(ENetError error) {
    if (error != kNetSuccess)
        return false;
    StartPingTimer(sock ? 0 : kAsyncTimeInfinite);
    std::lock_guard lock(gSlots.lock);
    if (!abandoned && gSlots.current == this)
        gSlots.active = this;
    return true;
}

bool CliGkConn::Disconnected() {
    EndConnection();
    NetTransCancelByConnId(seq, kNetErrTimeout);
    // No reconnect follows a disconnect, so the reconnect timer goes too:
    // it would otherwise keep the object, and a waiting shutdown, alive.
    StopReconnectTimer();
    return true;
}

// The two questions.

class NetGateKeeperTrans : public ConnTrans<CliGkConn> {
public:
    explicit NetGateKeeperTrans(ETransType type) : ConnTrans(kNetProtocolCli2GateKeeper, type) {}

protected:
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
        NetClientSetModule(kNetProtocolCli2GateKeeper,
                           gSlots.Hooks(kNetProtocolCli2GateKeeper, MakeChannel));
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
    gSlots.AbandonCurrent();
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
