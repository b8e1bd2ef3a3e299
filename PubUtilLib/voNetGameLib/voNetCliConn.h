// What the client's server connections share: the module state each kind
// keeps under its own lock (the current and active connection), and the
// life of one connection object from its making to its last reference.
// Private to voNetGameLib; nothing outside the library includes it.
//
// A kind derives its connection from CliConn<Conn> (or, with a message
// channel, from ChannelConn<Conn>) and gives it:
//   static ConnSlots<Conn>& Slots();           the kind's module state
//   std::vector<uint8_t> ConnectPacketLocked(); the connect packet, made under
//                                               the module lock
//   uint32_t PingProc();                        the ping timer's procedure
//   bool ConnectFailed();                       after a failed connect attempt
//   bool Disconnected();                        after the connected socket is lost
// and the socket notices the base does not implement (a connect success
// and reads; ChannelConn has both). A kind without a reconnect timer sets
// addr and seq, takes "Lifetime" and calls ConnectAttempt() itself instead
// of Start(). What happens after a failed connect or a lost connection
// (retry, give up, report) stays with each kind: ConnectFailed and
// Disconnected take those steps and say whether the connection ends there.
// The references those two notices let go of are the base's: they go in
// one order for every kind (see AsyncNotifySocketDisconnect below).
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnAsyncCore/voAsyncSocket.h"
#include "vnAsyncCore/voAsyncTimer.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetCli/voNetCli.h"
#include "voNetGameLib/voNetConnSeq.h"
#include "voNetGameLib/voNetMsgRecord.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Ngl {

// One kind's module state. The lock guards the two pointers, the channel,
// and each connection's cancelId, abandoned flag and (for the channel kinds)
// socket; it comes before a connection's own critsect.
template <class Conn>
struct ConnSlots {
    std::recursive_mutex lock;
    Conn* current = nullptr;                    // connecting or connected
    Conn* active = nullptr;                     // requests go out on it
    vnNetCli::NetMsgChannel* channel = nullptr; // the kinds with a channel
    std::atomic<bool> running{false};
    std::atomic<int32_t> liveCount{0}; // connection objects not yet deleted

    // Under lock: conn is neither current nor active any more.
    void ForgetLocked(const Conn* conn) {
        if (current == conn)
            current = nullptr;
        if (active == conn)
            active = nullptr;
    }

    // Takes the current connection out of the module state and gives it up.
    void AbandonCurrent() {
        Conn* conn = nullptr;
        {
            std::lock_guard guard(lock);
            conn = current;
            current = nullptr;
            active = nullptr;
            if (conn)
                conn->Ref("Abandon");
        }
        if (conn) {
            conn->Abandon();
            conn->UnRef("Abandon");
        }
    }

    // The active connection with one reference under tag, or null.
    Conn* AcquireActive(const char* tag) {
        std::lock_guard guard(lock);
        if (!active)
            return nullptr;
        active->Ref(tag);
        return active;
    }

    void DropChannel() {
        std::lock_guard guard(lock);
        if (channel)
            channel->UnRef("Lifetime");
        channel = nullptr;
    }

    // The module's start (the net core's initialize step): it runs, and a
    // kind with a channel makes it once.
    void Start(vnNetCli::NetMsgChannel* (*makeChannel)() = nullptr) {
        std::lock_guard guard(lock);
        running = true;
        if (makeChannel && !channel)
            channel = makeChannel();
    }

    // The module's stop (the net core's destroy step): it stops running,
    // forgets its handlers (dropHandlers), fails its outstanding requests,
    // lets its channel go and gives up its connection; a waiting stop
    // returns once every connection object is gone.
    template <class F>
    void Stop(ENetProtocol protocol, bool wait, F&& dropHandlers) {
        running = false;
        dropHandlers();
        NetTransCancelByProtocol(protocol, kNetErrRemoteShutdown);
        DropChannel();
        AbandonCurrent();
        if (wait)
            WaitForNoConnections();
    }

    // The start and stop of a kind for the net core (NetClientSetModule).
    template <class F>
    NetClientModuleHooks Hooks(ENetProtocol protocol, vnNetCli::NetMsgChannel* (*makeChannel)(),
                               F dropHandlers) {
        return {[this, makeChannel] { Start(makeChannel); },
                [this, protocol, dropHandlers](bool wait) { Stop(protocol, wait, dropHandlers); }};
    }
    NetClientModuleHooks Hooks(ENetProtocol protocol,
                               vnNetCli::NetMsgChannel* (*makeChannel)() = nullptr) {
        return Hooks(protocol, makeChannel, [] {});
    }

    // A waiting shutdown: pumps the transactions until every connection
    // object is gone.
    void WaitForNoConnections() {
        while (liveCount.load() != 0) {
            NetTransUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

// The receive handler (socket thread) of a reply whose first field is its
// transaction's id: the reply goes to that transaction. Id 0 (the automatic
// ping's) reaches nobody; it always reports success.
inline bool RecvTransReply(const uint8_t msg[], uint32_t bytes, void*) {
    NetMsgRecord record(msg, bytes);
    const uint32_t transId = record.U32();
    if (record.Ok() && transId != 0)
        NetTransRecv(transId, msg, bytes);
    return true;
}

// The transaction layer's view of one kind.
template <class Conn>
class ConnModule final : public NetProtocolModule {
public:
    explicit ConnModule(ConnSlots<Conn>& slots) : m_slots(slots) {}

    bool HasActiveConnection() override {
        std::lock_guard lock(m_slots.lock);
        return m_slots.active != nullptr;
    }
    std::optional<uint32_t> ActiveConnectionSeq() override {
        std::lock_guard lock(m_slots.lock);
        if (!m_slots.active)
            return std::nullopt;
        return m_slots.active->seq;
    }

private:
    ConnSlots<Conn>& m_slots;
};

// One connection. Its references: "Lifetime" from its making until it ends
// or is given up, "ReconnectTimer" while its reconnect timer exists,
// "Connecting"/"Connected" for one connect attempt, "ConnectCall" while a
// connect is being started, "PingTimer" while pings run, "AcquireConn" for
// each transaction sent on it.
template <class Conn>
class CliConn : public crRefCnt, public AsyncNotifySocketCallbacks {
public:
    CliConn() : crRefCnt(0) {
        lastHeardTimeMs = GetNonZeroTimeMs();
        Conn::Slots().liveCount.fetch_add(1);
    }
    ~CliConn() override { Conn::Slots().liveCount.fetch_sub(1); }

    // Made by a name lookup: numbered, and its first connect attempt at once.
    void Start(const voNetAddress& address) {
        addr = address;
        seq = NextConnSeq();
        Ref("Lifetime");
        std::lock_guard lock(critsect);
        Ref("ReconnectTimer");
        reconnectTimer = AsyncTimerCreate(0, [this] { return ReconnectProc(); });
    }

    // The reconnect timer's procedure (timer thread): once the module has
    // stopped, the connection is given up; else one connect attempt.
    uint32_t ReconnectProc() {
        ConnectAttempt(true);
        return kAsyncTimeInfinite;
    }

    // One connect attempt, which makes this the current connection and gives
    // up the previous one. A kind without a reconnect timer calls it once
    // itself, whether or not the module runs. The reconnect procedure asks
    // for it only while the module runs: the module's state is looked at
    // under the same hold of its lock that makes this the current
    // connection, since a stop in between would find no current connection
    // to give up, and this one would connect after it and hold a waiting
    // shutdown for ever.
    void ConnectAttempt(bool onlyWhileRunning = false) {
        ConnSlots<Conn>& slots = Conn::Slots();
        const uint32_t startMs = GetNonZeroTimeMs();

        bool stopped = false;
        Conn* previous = nullptr;
        std::vector<uint8_t> packet;
        voNetAddress connectAddr;
        {
            std::lock_guard lock(slots.lock);
            // Given up while this run was already due: no new attempt.
            if (onlyWhileRunning && abandoned)
                return;
            stopped = onlyWhileRunning && !slots.running;
            if (stopped) {
                slots.ForgetLocked(Self());
            } else {
                Ref("Connecting");
                reconnectStartMs = startMs;
                pingSendTimeMs = 0;
                if (slots.current && slots.current != Self()) {
                    previous = slots.current;
                    previous->Ref("Abandon");
                }
                if (slots.active == slots.current)
                    slots.active = nullptr;
                slots.current = Self();
                packet = Self()->ConnectPacketLocked();
                connectAddr = addr;
                connectPending = true;
            }
        }
        if (stopped) {
            Self()->Abandon();
            return;
        }
        if (previous) {
            previous->Abandon();
            previous->UnRef("Abandon");
        }

        // With the network core stopped the connect fails inside the call,
        // and the failure may release every other reference (the game kind
        // has no reconnect timer): this one keeps the object until the id
        // is stored.
        Ref("ConnectCall");
        AsyncCancelId id = nullptr;
        AsyncSocketConnect(&id, connectAddr, this, packet.data(), packet.size());
        bool cancelNow = false;
        {
            std::lock_guard lock(slots.lock);
            // A connect that already reported keeps no id to cancel. One
            // given up meanwhile found no id to cancel: it is cancelled
            // here, or a silent server would hold it (and a waiting stop)
            // until the system gives up on the handshake.
            if (connectPending) {
                if (abandoned)
                    cancelNow = true;
                else
                    cancelId = id;
            }
        }
        if (cancelNow && id)
            AsyncSocketConnectCancel(id);
        UnRef("ConnectCall");
    }

    // The two notices that end a connect attempt, refused or connected and
    // later lost. The kind decides what follows and whether the connection
    // ends with it; then "Lifetime" goes (when it ends) and, last of all,
    // the attempt's own reference. Once the connection was given up while
    // its connect was starting (no cancel id yet, so Abandon let go of
    // "Lifetime" at once), the attempt's reference is the object's last:
    // nothing of the object is touched after it.
    void AsyncNotifySocketConnectFailed(voNetAddress) final {
        if (Self()->ConnectFailed())
            DropLifetime();
        UnRef("Connecting");
    }
    void AsyncNotifySocketDisconnect(AsyncSocket) final {
        if (Self()->Disconnected())
            DropLifetime();
        UnRef("Connected");
    }

    // The "Lifetime" reference goes once, whichever way the connection ends.
    void DropLifetime() {
        if (lifetimeHeld.exchange(false))
            UnRef("Lifetime");
    }

    void StopReconnectTimer() {
        std::lock_guard lock(critsect);
        if (reconnectTimer) {
            AsyncTimerDeleteCallback(reconnectTimer, [this] { UnRef("ReconnectTimer"); });
            reconnectTimer = nullptr;
        }
    }

protected:
    Conn* Self() { return static_cast<Conn*>(this); }

    bool HasReconnectTimer() {
        std::lock_guard lock(critsect);
        return reconnectTimer != nullptr;
    }

    void StartPingTimer(uint32_t firstDelayMs) {
        Ref("PingTimer");
        std::lock_guard lock(critsect);
        pingTimer = AsyncTimerCreate(firstDelayMs, [this] { return Self()->PingProc(); });
    }

    void StopPingTimer() {
        std::lock_guard lock(critsect);
        if (pingTimer) {
            AsyncTimerDeleteCallback(pingTimer, [this] { UnRef("PingTimer"); });
            pingTimer = nullptr;
        }
    }

    // The connect attempt failed: no attempt is outstanding and this is no
    // longer current nor active. Returns whether it was given up. A kind
    // that decides on the module state as it is then passes thenLocked, run
    // under the same hold of the module lock.
    bool EndConnectAttempt() {
        return EndConnectAttempt([] {});
    }
    template <class F>
    bool EndConnectAttempt(F&& thenLocked) {
        std::lock_guard lock(Conn::Slots().lock);
        cancelId = nullptr;
        connectPending = false;
        Conn::Slots().ForgetLocked(Self());
        thenLocked();
        return abandoned;
    }

    // The connection was lost: pings stop, and this is no longer current nor
    // active. Returns whether it was given up; thenLocked as above.
    bool EndConnection() {
        return EndConnection([] {});
    }
    template <class F>
    bool EndConnection(F&& thenLocked) {
        StopPingTimer();
        std::lock_guard lock(Conn::Slots().lock);
        cancelId = nullptr;
        Conn::Slots().ForgetLocked(Self());
        thenLocked();
        return abandoned;
    }

    // Milliseconds from now until a time of the connection's clock, 0 once
    // it has passed.
    static uint32_t MsUntil(uint32_t timeMs) {
        return static_cast<uint32_t>(
            std::max<int32_t>(0, static_cast<int32_t>(timeMs - GetNonZeroTimeMs())));
    }

public:
    std::recursive_mutex critsect;        // the timer handles (and a channel's sends)
    AsyncTimer* reconnectTimer = nullptr; // under critsect
    std::atomic<uint32_t> reconnectStartMs{0};
    AsyncTimer* pingTimer = nullptr; // under critsect
    std::atomic<uint32_t> pingSendTimeMs{0};
    std::atomic<uint32_t> lastHeardTimeMs{0};
    AsyncSocket sock = nullptr; // guarded as the kind says
    voNetAddress addr;
    uint32_t seq = 0;
    AsyncCancelId cancelId = nullptr; // under the module lock
    bool connectPending = false;      // a connect attempt has not reported yet
    bool abandoned = false;           // under the module lock
    std::atomic<bool> lifetimeHeld{true};
};

// A connection that speaks through a message channel (the module's
// channel): the channel state is made on the connected socket, and sends
// go through it under critsect. The socket is under the module lock.
// A kind may give kUnbufferedChannel and OnChannelAccepted(channel) (run
// under critsect just before the channel state is made) of its own.
template <class Conn>
class ChannelConn : public CliConn<Conn> {
public:
    using Base = CliConn<Conn>;

    ~ChannelConn() override {
        if (cli)
            NetCliDelete(cli, true);
        else if (this->sock)
            AsyncSocketDelete(this->sock); // connected after it was given up
    }

    bool AsyncNotifySocketConnectSuccess(AsyncSocket socket, const voNetAddress&,
                                         const voNetAddress&) override {
        ConnSlots<Conn>& slots = Conn::Slots();
        bool wasAbandoned;
        vnNetCli::NetMsgChannel* channel;
        {
            std::lock_guard lock(slots.lock);
            this->sock = socket;
            this->cancelId = nullptr;
            this->connectPending = false;
            wasAbandoned = this->abandoned;
            channel = slots.channel;
            if (channel)
                channel->Ref("Connect");
        }
        this->TransferRef("Connecting", "Connected");
        if (wasAbandoned || !channel) {
            if (channel)
                channel->UnRef("Connect");
            AsyncSocketDisconnect(socket, true);
            return true;
        }
        std::lock_guard lock(this->critsect);
        this->Self()->OnChannelAccepted(channel);
        cli =
            NetCliConnectAccept(socket, channel, Conn::kUnbufferedChannel, [this](ENetError error) {
                return this->Self()->OnHandshake(error);
            });
        channel->UnRef("Connect");
        return true;
    }

    std::optional<size_t> AsyncNotifySocketRead(AsyncSocket, uint8_t* buffer,
                                                size_t bytes) override {
        this->lastHeardTimeMs = GetNonZeroTimeMs();
        if (!cli || !NetCliDispatch(cli, buffer, static_cast<uint32_t>(bytes), this))
            return std::nullopt;
        return bytes;
    }

    // Gives the connection up: the outstanding attempt is cancelled, or else
    // the socket disconnected (its notice releases the rest), or else the
    // "Lifetime" reference dropped (an attempt without an id yet keeps the
    // object till it reports, and ConnectAttempt cancels it once it has the
    // id).
    void Abandon() {
        AsyncCancelId cancel;
        AsyncSocket socket;
        {
            std::lock_guard lock(Conn::Slots().lock);
            if (this->abandoned)
                return;
            this->abandoned = true;
            this->StopReconnectTimer();
            cancel = this->cancelId;
            this->cancelId = nullptr;
            socket = this->sock;
        }
        if (cancel)
            AsyncSocketConnectCancel(cancel);
        else if (socket)
            AsyncSocketDisconnect(socket, true);
        else
            this->DropLifetime();
    }

    // Encodes one message (id, then the fields) and puts it on the wire.
    void Send(const uintptr_t msg[], uint32_t count) {
        std::lock_guard lock(this->critsect);
        if (!cli)
            return;
        NetCliSend(cli, msg, count);
        NetCliFlush(cli);
    }

    // The defaults a kind may hide with its own.
    static constexpr bool kUnbufferedChannel = false;
    void OnChannelAccepted(vnNetCli::NetMsgChannel*) {}

    NetCli* cli = nullptr; // under critsect

protected:
    // Before the next attempt: the socket and its channel state go.
    void ReleaseChannel() {
        AsyncSocket oldSock;
        {
            std::lock_guard lock(Conn::Slots().lock);
            oldSock = std::exchange(this->sock, nullptr);
        }
        ReleaseChannel(oldSock);
    }
    // The same for a kind that took the socket out of the module state
    // itself (in the hold of the module lock that decided the retry).
    void ReleaseChannel(AsyncSocket takenSock) {
        NetCli* oldCli;
        {
            std::lock_guard lock(this->critsect);
            oldCli = std::exchange(cli, nullptr);
        }
        if (oldCli)
            NetCliDelete(oldCli, true); // and its socket
        else if (takenSock)
            AsyncSocketDelete(takenSock);
    }
};

// The base of a kind's transactions: the connection a request went out on,
// held under "AcquireConn" until the transaction is deleted.
template <class Conn>
class ConnTrans : public NetTrans {
public:
    ConnTrans(ENetProtocol protocol, ETransType type) : NetTrans(protocol, type) {}
    ~ConnTrans() override {
        if (m_conn)
            m_conn->UnRef("AcquireConn");
    }

protected:
    // False while no connection is active (the request then waits for one).
    bool AcquireConn() {
        if (!m_conn)
            m_conn = Conn::Slots().AcquireActive("AcquireConn");
        return m_conn != nullptr;
    }

    Conn* m_conn = nullptr;
};

} // namespace Ngl
