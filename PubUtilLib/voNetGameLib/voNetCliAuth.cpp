/*
 * Runs the client's side of the auth server connection: connecting, registering, pinging,
 * reconnecting, and the account requests sent over it. LookupCompleted starts a CliAuConn for
 * every address found; OnHandshake sends the registration, and the server's reply makes that
 * connection the active one. Requests are queued as transactions: Send writes the message,
 * RecvReply routes the answer back by transaction id, and Post hands the result to the caller's
 * callback. Connections and their capabilities are shared under the auth lock, handlers under
 * gHandlerLock and the log-in values under gLoginLock.
 */
#include "voNetGameLib/voNetCliAuth.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/crBitVector.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/crStream.h"
#include "CoreLib/crThread.h"
#include "CoreLib/voProduct.h"
#include "vnAsyncCore/voAsyncLog.h"
#include "vnAsyncCore/voAsyncLookup.h"
#include "vnAsyncCore/voAsyncSocket.h"
#include "vnAsyncCore/voAsyncTimer.h"
#include "vnAsyncCore/voNetClock.h"
#include "vnEncryption/voChecksum.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetCli/voNetCli.h"
#include "vnNetProtocol/voNetConnectPacket.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetGameLib/voNetCliAuthMsgs.h"
#include "voNetGameLib/voNetCliAuthPrivate.h"
#include "voNetGameLib/voNetCliAuthTest.h"
#include "voNetGameLib/voNetCliConn.h"
#include "voNetGameLib/voNetConnSeq.h"
#include "voNetGameLib/voNetMsgRecord.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

namespace Ngl::Auth {

namespace {

uint32_t NowMs() {
    return GetNonZeroTimeMs();
}

} // namespace

namespace {

// The auth lock (gSlots.lock): the current and active connection, the
// channel, and the capabilities of each connection.
ConnSlots<CliAuConn> gSlots;
// Atomic because NetCliAuthAutoReconnectEnable sets it without a lock, while CheckedReconnect
// reads it once under the auth lock and once under the connection's critsect.
std::atomic<bool> gAutoReconnectDisabled{false};

std::mutex gHandlerLock;
FNetCliAuthConnectCallback gConnectCallback; // under gHandlerLock
FNotifyNewBuildHandler gNewBuildHandler;     // under gHandlerLock
std::atomic<bool (*)()> gDebuggerCheck{nullptr};

// The log-in values, replaced by each log-in request.
std::mutex gLoginLock;
ST::string gAccountName;
ShaDigest gAccountHash{};
std::u16string gAuthToken;
std::u16string gOs;
// Replaced by every complete log-in reply, whatever result that reply carries, and all zero before
// the first one.
std::array<uint32_t, 4> gEncryptionKey{};

void AbandonCurrent() {
    gSlots.AbandonCurrent();
}

ConnModule<CliAuConn> gModule(gSlots);

// Notices carried to the pumping thread.
class AuthConnectedNotifyTrans : public NetNotifyTrans {
public:
    AuthConnectedNotifyTrans() : NetNotifyTrans(kAuthConnectedNotifyTrans) {}
    void Post() override {
        // The callback is copied under the lock and called after the lock is gone, so it may
        // itself set a new callback without locking gHandlerLock a second time. The new-build
        // notice below works the same way.
        FNetCliAuthConnectCallback callback;
        {
            std::lock_guard lock(gHandlerLock);
            callback = gConnectCallback;
        }
        if (callback)
            callback();
    }
};

class NotifyNewBuildTrans : public NetNotifyTrans {
public:
    NotifyNewBuildTrans() : NetNotifyTrans(kNotifyNewBuildTrans) {}
    void Post() override {
        FNotifyNewBuildHandler handler;
        {
            std::lock_guard lock(gHandlerLock);
            handler = gNewBuildHandler;
        }
        if (handler)
            handler();
    }
};

// Receive handlers (socket threads). Each returns true: a decoded message
// never makes the channel fail; bad contents drop the connection instead.

bool RecvReply(const uint8_t msg[], uint32_t bytes, void*) {
    NetMsgRecord record(msg, bytes);
    // In a ping reply another 4-byte field stands ahead of the transaction id; without the skip
    // that field would be taken for the id.
    if (record.MessageId() == kAuth2Cli_PingReply)
        record.Skip(4);
    const uint32_t transId = record.U32();
    // A reply with id 0, or one too short to hold an id, is dropped here. Any other is passed on
    // whole, so the transaction's Recv decodes it again from its first byte.
    if (record.Ok() && transId != 0)
        NetTransRecv(transId, msg, bytes);
    return true;
}

bool RecvClientRegisterReply(const uint8_t msg[], uint32_t bytes, void* param) {
    auto* conn = static_cast<CliAuConn*>(param);
    NetMsgRecord record(msg, bytes);
    const uint32_t challenge = record.U32();
    if (!record.Ok()) {
        conn->Refuse("kAuth2Cli_ClientRegisterReply", "cut short");
        return true;
    }
    // The challenge is stored before the connection becomes active, because a log-in may acquire
    // the active connection at once and hash with serverChallenge.
    conn->serverChallenge = challenge;
    std::lock_guard lock(gSlots.lock);
    gSlots.active = conn;
    return true;
}

bool RecvServerCaps(const uint8_t msg[], uint32_t bytes, void* param) {
    auto* conn = static_cast<CliAuConn*>(param);
    NetMsgRecord record(msg, bytes);
    uint32_t count = 0;
    const uint8_t* data = record.Var(1, &count);
    std::lock_guard lock(gSlots.lock);
    // The old capabilities go first; data that does not hold the words it
    // announces leaves none.
    conn->caps.Reset();
    if (!record.Ok()) {
        conn->Refuse("kAuth2Cli_ServerCaps", "cut short");
        return true;
    }
    crReadOnlyStream stream(static_cast<int>(count), data);
    // Data under 4 bytes is turned away before it is parsed. The Reset that follows clears
    // whatever bits a failed Read had already set.
    if (count < 4 || !conn->caps.Read(&stream)) {
        conn->caps.Reset();
        conn->Refuse(
            "kAuth2Cli_ServerCaps",
            ST::format("capability data of {} bytes holds fewer words than it counts", count));
    }
    return true;
}

bool RecvServerAddr(const uint8_t msg[], uint32_t bytes, void*) {
    NetMsgRecord record(msg, bytes);
    const uint32_t srvAddr = record.U32();
    voUUID token;
    record.Data(token.fData, sizeof(token.fData));
    if (!record.Ok())
        return true;
    std::lock_guard lock(gSlots.lock);
    // The address belongs to the active connection, so one that arrives before the register reply
    // has made a connection active is ignored.
    if (!gSlots.active)
        return true;
    // The token matters at the next connect: ConnectPacketLocked sends it back to the server, and
    // CheckedReconnect waits reconnectTokenMs instead of reconnectMs once it is set.
    gSlots.active->token = token;
    // The server sends the first octet in the most significant byte.
    gSlots.active->addr.fHost = __builtin_bswap32(srvAddr);
    LogMsg(kLogDebug, "SrvAuth addr: {}.{}.{}.{}", srvAddr >> 24, (srvAddr >> 16) & 0xFF,
           (srvAddr >> 8) & 0xFF, srvAddr & 0xFF);
    return true;
}

// The contents are not looked at; the message's arrival is the whole notice. The handler runs
// later, from the transaction's Post, not on this socket thread.
bool RecvNotifyNewBuild(const uint8_t[], uint32_t, void*) {
    NetTransSend(new NotifyNewBuildTrans);
    return true;
}

bool RecvKickedOff(const uint8_t msg[], uint32_t bytes, void*) {
    NetMsgRecord record(msg, bytes);
    const auto reason = static_cast<ENetError>(record.U32());
    if (!record.Ok())
        return true;
    // The server's reason is reported before the connection is given up. Abandoning it, rather
    // than merely disconnecting, keeps CheckedReconnect from bringing it back.
    ReportNetError(kNetProtocolCli2Auth, reason);
    AbandonCurrent();
    return true;
}

// Whatever has no case of its own is treated as the answer to a transaction. A new server message
// that does not start with a transaction id therefore needs a case here, or RecvReply would take
// its first field for an id.
FNetMsgRecv HandlerOf(uint32_t messageId) {
    switch (messageId) {
    case kAuth2Cli_ServerAddr:
        return RecvServerAddr;
    case kAuth2Cli_NotifyNewBuild:
        return RecvNotifyNewBuild;
    case kAuth2Cli_ClientRegisterReply:
        return RecvClientRegisterReply;
    case kAuth2Cli_KickedOff:
        return RecvKickedOff;
    case kAuth2Cli_ServerCaps:
        return RecvServerCaps;
    case kAuth2Cli_VaultNodeChanged:
    case kAuth2Cli_VaultNodeDeleted:
    case kAuth2Cli_VaultNodeAdded:
    case kAuth2Cli_VaultNodeRemoved:
        return RecvVaultNotice;
    default:
        return RecvReply;
    }
}

vnNetCli::NetMsgChannel* MakeChannel() {
    NetMsgInitSend send[kAuthSendMessageCount];
    for (uint32_t i = 0; i < kAuthSendMessageCount; ++i)
        send[i] = {kAuthSendMsgs[i]};
    NetMsgInitRecv recv[kAuthRecvMessageCount];
    // The receive table follows kAuthRecvMsgs entry by entry, so a message has to be in that list
    // before a case in HandlerOf has any effect.
    for (uint32_t i = 0; i < kAuthRecvMessageCount; ++i)
        recv[i] = {kAuthRecvMsgs[i], HandlerOf(kAuthRecvMsgs[i]->messageId)};
    return NetMsgChannelCreate(kNetProtocolCli2Auth, send, kAuthSendMessageCount, recv,
                               kAuthRecvMessageCount, gNetAuthDhConstants);
}

// What the auth module forgets when it stops.
void DropHandlers() {
    {
        std::lock_guard lock(gHandlerLock);
        // A notice still queued at this point finds an empty function, which is why the Post
        // methods test their copy before calling it.
        gConnectCallback = nullptr;
        gNewBuildHandler = nullptr;
    }
    ClearVaultHandlers();
}

void LookupCompleted(const ST::string& name, const std::vector<voNetAddress>& addrs) {
    if (addrs.empty()) {
        ReportNetError(kNetProtocolCli2Auth, kNetErrNameLookupFailed);
        return;
    }
    for (const voNetAddress& address : addrs) {
        // The pointer is not kept here: from Start on, the connection lives by its own references.
        // An empty address list never gets this far and is reported as a failed name lookup.
        auto* conn = new CliAuConn;
        conn->name = name;
        conn->Start(address);
    }
}

} // namespace

// A non-null result carries a reference under tag, which the caller has to give back with UnRef
// and the same tag, as NetCliAuthLogClientDebuggerConnect does. Null means that no connection is
// active.
CliAuConn* AcquireActive(const char* tag) {
    return gSlots.AcquireActive(tag);
}

ConnSlots<CliAuConn>& CliAuConn::Slots() {
    return gSlots;
}

// RecvServerCaps resets these bits before it reads the server's, so a capability set here and
// missing from the server's message is off afterwards.
CliAuConn::CliAuConn() {
    // Until the server says otherwise: blue spiral, tavo, marker,
    // tic-tac-toe and variable sync.
    for (uint32_t cap : {kCapsGameMgrBlueSpiral, kCapsGameMgrTavo, kCapsGameMgrMarker,
                         kCapsGameMgrTTT, kCapsGameMgrVarSync})
        caps.SetBit(cap);
}

// RecvServerAddr writes token under the auth lock, so the caller must hold that lock while the
// packet is built.
std::vector<uint8_t> CliAuConn::ConnectPacketLocked() const {
    return NetMakeConnectPacket(kConnTypeCliToAuth, voProduct::BuildId(), token.fData,
                                sizeof(token.fData));
}

uint32_t CliAuConn::PingProc() {
    const uint32_t now = NowMs();
    pingSendTimeMs = now;
    const uintptr_t msg[] = {kCli2Auth_PingRequest, now, 0, 0, 0};
    Send(msg, 5);
    // The result is the wait before the next ping. It is looked up anew on each call, so changed
    // delays take effect without restarting the timer.
    return NetGetConnectionDelays().pingMs;
}

bool CliAuConn::ConnectFailed() {
    EndConnectAttempt();
    return CheckedReconnect(kNetErrConnectFailed);
}

void CliAuConn::OnChannelAccepted(vnNetCli::NetMsgChannel* channel) {
    // A zero m_dh_n marks a channel that is not enciphered. On such a channel the log-in and the
    // password change send nothing and complete with kNetErrServiceForbidden.
    enciphered = !channel->m_dh_n.isZero();
}

bool CliAuConn::OnHandshake(ENetError error) {
    if (error != kNetSuccess)
        return false;
    // The registration goes out before the first ping and before anyone hears of the connection.
    // The connect notice is queued without waiting for the register reply, so its callback can run
    // while no connection is active yet.
    const uintptr_t msg[] = {kCli2Auth_ClientRegisterRequest, voProduct::BuildId()};
    Send(msg, 2);
    // With a socket the first ping is due at once; without one the timer is started but waits
    // without end.
    StartPingTimer(sock ? 0 : kAsyncTimeInfinite);
    NetTransSend(new AuthConnectedNotifyTrans);
    return true;
}

bool CliAuConn::Disconnected() {
    EndConnection();
    return CheckedReconnect(kNetErrDisconnected);
}

// Decides what follows a failed or lost connection. It returns false when the connection stays for
// another attempt, and true when it is given up: its transactions are then cancelled, the timer is
// stopped and the error is reported. ConnectFailed and Disconnected end their own stage first and
// pass this answer on.
bool CliAuConn::CheckedReconnect(ENetError error) {
    const NetConnectionDelays delays = NetGetConnectionDelays();
    const uint32_t now = NowMs();
    // The unsigned difference is read as a signed number, so it survives the clock wrapping: last
    // heard at 0xFFFFFFF0 and now 0x10 give 32 ms. A message heard just after now was taken gives
    // a small negative value, which counts as no silence.
    const auto silentMs = static_cast<int32_t>(now - lastHeardTimeMs.load());
    // Decided, and the socket taken, under the one hold of the auth lock in
    // which Abandon also looks at both: a connection given up before this
    // point gives up here as well (its timer is gone or going), and one
    // given up after finds no socket to disconnect and only lets go of its
    // "Lifetime" and timer.
    bool retry = false;
    bool hasToken = false;
    AsyncSocket oldSock = nullptr;
    {
        std::lock_guard lock(gSlots.lock);
        retry = !abandoned && HasReconnectTimer() && !gAutoReconnectDisabled &&
                silentMs < static_cast<int32_t>(delays.silenceMs);
        if (retry) {
            hasToken = token.IsSet();
            // Taking the socket out of the connection makes this thread its one holder, so it can
            // be released below, after the lock is gone.
            oldSock = std::exchange(sock, nullptr);
        }
    }
    if (retry) {
        reconnectStartMs = now + (hasToken ? delays.reconnectTokenMs : delays.reconnectMs);
        ReleaseChannel(oldSock);
        std::lock_guard lock(critsect);
        // The next connect counts as a new one for the debugger report, so
        // NetCliAuthLogClientDebuggerConnect may send its message again.
        debuggerReported = false;
        // Tested a second time because the auth lock was let go in between: the timer may have
        // been stopped, or reconnecting disabled, since the decision.
        if (reconnectTimer && !gAutoReconnectDisabled) {
            const uint32_t delay = MsUntil(reconnectStartMs);
            LogMsg(kLogDebug, "Auth auto-reconnecting in {} ms", delay);
            AsyncTimerUpdate(reconnectTimer, delay);
        }
        return false;
    }
    // Transactions bound to this connection end with kNetErrTimeout, whatever error the connection
    // itself reports. The retry path above does not cancel them.
    NetTransCancelByConnId(seq, kNetErrTimeout);
    StopReconnectTimer();
    ReportNetError(kNetProtocolCli2Auth, error);
    return true;
}

// Logs the refused message and disconnects. A connection without a socket, such as that of
// OfflineAuthConnection, gets the log line and nothing else.
void CliAuConn::Refuse(const char* msgName, const ST::string& reason) {
    voStatusLog::RefuseRecord("CliAuConn", ST::format("{}: {}", msgName, reason));
    AsyncSocket socket;
    {
        std::lock_guard lock(gSlots.lock);
        socket = sock;
    }
    if (socket)
        AsyncSocketDisconnect(socket, true);
}

// The transactions of the account.

namespace {

// The e-mail test is the search "[^@]+@([^.]+\\.)*([^.]+)\\.[^.]+" over the
// name, whose second group is the domain label before the last dot. It is
// walked here in one pass instead of by a regular expression, whose engine
// recurses once per character: a name of some 100,000 characters typed at
// the log-in would overflow the stack.
//
// What the search finds: it settles on the first '@' that follows a byte
// other than '@' and is followed by at least two non-empty pieces with a
// dot between them (a piece is a run of bytes other than '.', '@' included).
// Of the run of non-empty pieces that starts right after that '@' (ending
// at the end of the name, at an empty piece, or before a last dot), the
// group is the one before the last. The label, or nothing without a match.
std::optional<std::string_view> EmailDomainLabel(std::string_view name) {
    size_t at = name.find('@');
    while (at != std::string_view::npos) {
        size_t next = at + 1;
        // An '@' at the very start, or right behind another '@', has no byte before it that the
        // pattern accepts, so the search moves on by one character.
        if (at > 0 && name[at - 1] != '@') {
            std::string_view before, last;
            size_t pieces = 0, from = at + 1, firstDot = std::string_view::npos;
            while (from <= name.size()) {
                const size_t dot = name.find('.', from);
                const size_t end = dot == std::string_view::npos ? name.size() : dot;
                // An empty piece ends the run. This covers two dots in a row, a dot right after
                // the '@', and a name ending in a dot, where from equals the size; that is why the
                // loop condition admits the size itself.
                if (end == from)
                    break;
                before = last;
                last = name.substr(from, end - from);
                ++pieces;
                if (dot == std::string_view::npos)
                    break;
                if (firstDot == std::string_view::npos)
                    firstDot = dot;
                from = dot + 1;
            }
            // For the pieces "one", "two" and "three" behind the '@', the loop ends with last
            // "three" and before "two", so "two" is the label. With two pieces it is the first of
            // them.
            if (pieces >= 2)
                return before;
            // One piece and no dot after it: no later '@' has a dot after
            // it either. One piece and then an empty one: every '@' inside
            // that piece meets the same empty piece, so the search goes on
            // behind it. Either way the name is walked once.
            if (pieces == 1 && firstDot == std::string_view::npos)
                return std::nullopt;
            // Continues behind the dot that closed the single piece, so an '@' inside that piece
            // is not tried again.
            if (pieces == 1)
                next = firstDot + 1;
        }
        at = next < name.size() ? name.find('@', next) : std::string_view::npos;
    }
    return std::nullopt;
}

// Chooses between the two password hash forms. A name in which no label is found gives false, and
// so does the one excepted label, compared without regard to letter case. Hashing a password and
// sending a log-in both ask this function, so a change here alters both together.
bool UsesEmailForm(const ST::string& accountName) {
    const std::optional<std::string_view> label = EmailDomainLabel(accountName.view());
    return label && !crAscii::EqualFolded(*label, "kovalin");
}

} // namespace

class LoginRequestTrans : public NetAuthTrans {
public:
    explicit LoginRequestTrans(FNetCliAuthLoginRequestCallback callback)
        : NetAuthTrans(kLoginRequestTrans), m_callback(std::move(callback)) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        // Credentials go only over an enciphered channel.
        if (!m_conn->enciphered) {
            // Returns true although nothing was sent: the transaction has its result and is
            // finished. False is returned solely when no connection could be acquired.
            CompleteFromReply(kNetErrServiceForbidden);
            return true;
        }
        ST::string accountName;
        ShaDigest accountHash;
        std::u16string authToken, os;
        {
            // The values are read when the transaction is sent, not when it was queued, so a
            // log-in request made in between replaces what this one sends. Copying them keeps the
            // lock from being held during hashing and sending.
            std::lock_guard lock(gLoginLock);
            accountName = gAccountName;
            std::memcpy(accountHash, gAccountHash, sizeof(accountHash));
            authToken = gAuthToken;
            os = gOs;
        }
        uint32_t clientChallenge = 0;
        ShaDigest challengeHash;
        if (UsesEmailForm(accountName)) {
            CryptCreateRandomSeed(sizeof(clientChallenge),
                                  reinterpret_cast<uint8_t*>(&clientChallenge));
            // The stored hash is mixed with both challenges, so what goes out differs from one
            // log-in to the next. The client's challenge travels in the message, as the server
            // needs it to work out the same value. In the other form the stored hash goes out as
            // it is, with a client challenge of 0.
            CryptHashPasswordChallenge(clientChallenge, m_conn->serverChallenge, accountHash,
                                       challengeHash);
        } else {
            std::memcpy(challengeHash, accountHash, sizeof(challengeHash));
        }
        const std::u16string name = Utf16(accountName);
        // The array holds bare addresses of the strings above, so they must be named variables
        // that live until Send returns. A temporary created inside the initializer would be gone
        // before the call.
        const uintptr_t msg[] = {kCli2Auth_AcctLoginRequest,
                                 m_transId,
                                 clientChallenge,
                                 reinterpret_cast<uintptr_t>(name.c_str()),
                                 reinterpret_cast<uintptr_t>(challengeHash),
                                 reinterpret_cast<uintptr_t>(authToken.c_str()),
                                 reinterpret_cast<uintptr_t>(os.c_str())};
        m_conn->Send(msg, 7);
        return true;
    }

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        NetMsgRecord record(msg, bytes);
        // Players arrive one per message and are gathered until the log-in reply comes; a player
        // message does not complete the transaction.
        if (record.MessageId() == kAuth2Cli_AcctPlayerInfo) {
            record.U32();
            NetCliAuthPlayerInfo player;
            player.playerInt = record.U32();
            player.playerName = record.Text(40);
            player.avatarShape = record.Text(64);
            player.explorer = record.U32();
            if (!record.Ok())
                return RefuseReply("kAuth2Cli_AcctPlayerInfo");
            // An account holds at most six players; more are ignored.
            if (m_playerCount < kMaxPlayersPerAccount)
                m_players[m_playerCount++] = std::move(player);
            return true;
        }
        if (record.MessageId() != kAuth2Cli_AcctLoginReply)
            return RefuseReply("kAuth2Cli_AcctLoginReply");
        record.U32();
        const auto result = static_cast<ENetError>(record.U32());
        voUUID accountId;
        record.Data(accountId.fData, sizeof(accountId.fData));
        const uint32_t accountFlags = record.U32();
        const uint32_t billingType = record.U32();
        std::array<uint32_t, 4> key;
        for (uint32_t& word : key)
            word = record.U32();
        if (!record.Ok())
            return RefuseReply("kAuth2Cli_AcctLoginReply");
        // The fields were read into locals and are taken over only now, so a reply that is cut
        // short changes neither the transaction nor the stored key.
        m_accountId = accountId;
        m_accountFlags = accountFlags;
        m_billingType = billingType;
        {
            std::lock_guard lock(gLoginLock);
            gEncryptionKey = key;
        }
        CompleteFromReply(result);
        return true;
    }

    void Post() override {
        // The callback gets the transaction's own player array, of which the first m_playerCount
        // entries are filled. The array lives no longer than the transaction, so a player wanted
        // later has to be copied.
        if (m_callback)
            m_callback(m_result, m_accountId, m_accountFlags, m_billingType, m_players,
                       m_playerCount);
    }

    FNetCliAuthLoginRequestCallback m_callback;
    voUUID m_accountId;
    uint32_t m_accountFlags = 0;
    uint32_t m_billingType = 0;
    uint32_t m_playerCount = 0;
    NetCliAuthPlayerInfo m_players[kMaxPlayersPerAccount];
};

// Supplies the request alone. The reply is handled by ResultTrans, which is told the id and the
// name of the message to expect; the player deletion and the password change are built the same
// way.
class SetPlayerRequestTrans : public ResultTrans {
public:
    SetPlayerRequestTrans(uint32_t playerInt, FNetCliAuthSetPlayerRequestCallback callback)
        : ResultTrans(kSetPlayerRequestTrans, kAuth2Cli_AcctSetPlayerReply,
                      "kAuth2Cli_AcctSetPlayerReply", std::move(callback)),
          m_playerInt(playerInt) {}
    // Choosing a player may take the server long; it never times out.
    bool TimedOut() override { return false; }
    bool Send() override {
        if (!AcquireConn())
            return false;
        const uintptr_t msg[] = {kCli2Auth_AcctSetPlayerRequest, m_transId, m_playerInt};
        m_conn->Send(msg, 3);
        return true;
    }
    uint32_t m_playerInt;
};

class PlayerDeleteRequestTrans : public ResultTrans {
public:
    PlayerDeleteRequestTrans(uint32_t playerId, FNetCliAuthPlayerDeleteRequestCallback callback)
        : ResultTrans(kPlayerDeleteRequestTrans, kAuth2Cli_PlayerDeleteReply,
                      "kAuth2Cli_PlayerDeleteReply", std::move(callback)),
          m_playerId(playerId) {}
    bool Send() override {
        if (!AcquireConn())
            return false;
        const uintptr_t msg[] = {kCli2Auth_PlayerDeleteRequest, m_transId, m_playerId};
        m_conn->Send(msg, 3);
        return true;
    }
    uint32_t m_playerId;
};

class AccountChangePasswordRequestTrans : public ResultTrans {
public:
    AccountChangePasswordRequestTrans(const ST::string& accountName, const ShaDigest hash,
                                      FNetCliAuthAccountChangePasswordRequestCallback callback)
        : ResultTrans(kAccountChangePasswordRequestTrans, kAuth2Cli_AcctChangePasswordReply,
                      "kAuth2Cli_AcctChangePasswordReply", std::move(callback)),
          m_accountName(accountName) {
        // The parameter hash is a pointer despite its array type, so the size has to come from the
        // member; sizeof(hash) would give the size of a pointer.
        std::memcpy(m_namePassHash, hash, sizeof(m_namePassHash));
    }
    bool Send() override {
        if (!AcquireConn())
            return false;
        if (!m_conn->enciphered) {
            CompleteFromReply(kNetErrServiceForbidden);
            return true;
        }
        const std::u16string name = Utf16(m_accountName);
        const uintptr_t msg[] = {kCli2Auth_AcctChangePasswordRequest, m_transId,
                                 reinterpret_cast<uintptr_t>(name.c_str()),
                                 reinterpret_cast<uintptr_t>(m_namePassHash)};
        m_conn->Send(msg, 4);
        return true;
    }
    // Unlike a log-in, this request keeps its own copy of name and hash, so a later log-in request
    // does not change what it sends.
    ST::string m_accountName;
    ShaDigest m_namePassHash;
};

class PlayerCreateRequestTrans : public NetAuthTrans {
public:
    PlayerCreateRequestTrans(const ST::string& playerName, const ST::string& avatarShape,
                             const ST::string& friendInvite,
                             FNetCliAuthPlayerCreateRequestCallback callback)
        : NetAuthTrans(kPlayerCreateRequestTrans), m_callback(std::move(callback)),
          m_playerName(playerName), m_avatarShape(avatarShape), m_friendInvite(friendInvite) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        const std::u16string name = Utf16(m_playerName);
        // The replies carry the shape in 64 units, so no longer one is asked for.
        const std::u16string shape = CutUnits(Utf16(m_avatarShape), 63);
        const std::u16string invite = Utf16(m_friendInvite);
        const uintptr_t msg[] = {kCli2Auth_PlayerCreateRequest, m_transId,
                                 reinterpret_cast<uintptr_t>(name.c_str()),
                                 reinterpret_cast<uintptr_t>(shape.c_str()),
                                 reinterpret_cast<uintptr_t>(invite.c_str())};
        m_conn->Send(msg, 5);
        return true;
    }

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        NetCliAuthPlayerInfo info;
        info.playerInt = record.U32();
        info.explorer = record.U32();
        info.playerName = record.Text(40);
        info.avatarShape = record.Text(64);
        if (!record.Is(kAuth2Cli_PlayerCreateReply))
            return RefuseReply("kAuth2Cli_PlayerCreateReply");
        // The result is compared as a signed number: 0 and 0xFFFFFFFF (-1) keep the player, while
        // 1 leaves m_playerInfo empty. The transaction completes with the result in either case.
        if (static_cast<int32_t>(record.result) <= 0)
            m_playerInfo = std::move(info);
        CompleteFromReply(record.result);
        return true;
    }

    void Post() override {
        if (m_callback)
            m_callback(m_result, m_playerInfo);
    }

    FNetCliAuthPlayerCreateRequestCallback m_callback;
    ST::string m_playerName, m_avatarShape, m_friendInvite;
    NetCliAuthPlayerInfo m_playerInfo;
};

// The test seam.

OfflineAuthConnection::OfflineAuthConnection(uint32_t serverChallenge) : fConn(new CliAuConn) {
    // This reference keeps the connection alive for the object's lifetime; the destructor gives it
    // back through DropLifetime.
    fConn->Ref("Lifetime");
    fConn->seq = NextConnSeq();
    fConn->serverChallenge = serverChallenge;
    fConn->enciphered = true;
    std::lock_guard lock(gSlots.lock);
    // Without a channel no cli is made, and Dispatch then returns false. The connection becomes
    // active all the same, with its challenge and enciphered flag set by hand in place of a
    // handshake and a register reply.
    if (gSlots.channel)
        fConn->cli =
            NetCliConnectAccept(nullptr, gSlots.channel, false, [](ENetError) { return true; });
    gSlots.active = fConn;
}

OfflineAuthConnection::~OfflineAuthConnection() {
    {
        std::lock_guard lock(gSlots.lock);
        // Another connection may have become active since, and that one must stay. Ours leaves the
        // slot before its reference is dropped, so nobody can acquire it from there afterwards.
        if (gSlots.active == fConn)
            gSlots.active = nullptr;
    }
    fConn->DropLifetime();
}

bool OfflineAuthConnection::Dispatch(const uint8_t data[], uint32_t bytes) {
    return fConn->cli && NetCliDispatch(fConn->cli, data, bytes, fConn);
}

} // namespace Ngl::Auth

using namespace Ngl;
using namespace Ngl::Auth;

// May be called any number of times and from several threads: the first call installs, and a call
// made meanwhile waits until that is done. Entry points that rely on the module call it first.
void NetCliAuthInstall() {
    static std::once_flag once;
    std::call_once(once, [] {
        NetTransSetProtocolModule(kNetProtocolCli2Auth, &gModule);
        NetClientSetModule(kNetProtocolCli2Auth,
                           gSlots.Hooks(kNetProtocolCli2Auth, MakeChannel, DropHandlers));
    });
}

void NetCliAuthStartConnect(const ST::string addrList[], uint32_t addrCount) {
    NetCliAuthInstall();
    if (addrCount == 0)
        return;
    // The lookup can finish after this function has returned, when the caller's array may be gone,
    // so the callback captures its own copy of the name.
    const ST::string name = addrList[0];
    AsyncAddressLookupName(
        std::string_view(name.c_str(), name.size()), GetClientPort(),
        [name](const std::vector<voNetAddress>& addrs) { LookupCompleted(name, addrs); });
}

void NetCliAuthDisconnect() {
    AbandonCurrent();
}

void NetCliAuthAutoReconnectEnable(bool enable) {
    NetCliAuthInstall();
    gAutoReconnectDisabled = !enable;
}

// On a live connection this turns true with the register reply, not with the handshake, so it can
// still be false while the connect callback runs.
bool NetCliAuthQueryConnected() {
    std::lock_guard lock(gSlots.lock);
    return gSlots.active != nullptr;
}

// False for every capability while no connection is active, including those a new connection
// starts with.
bool NetCliAuthCheckCap(uint32_t cap) {
    std::lock_guard lock(gSlots.lock);
    return gSlots.active && gSlots.active->caps.IsBitSet(cap);
}

void NetCliAuthSetConnectCallback(FNetCliAuthConnectCallback callback) {
    NetCliAuthInstall();
    std::lock_guard lock(gHandlerLock);
    gConnectCallback = std::move(callback);
}

void NetCliAuthSetNotifyNewBuildHandler(FNotifyNewBuildHandler handler) {
    NetCliAuthInstall();
    std::lock_guard lock(gHandlerLock);
    gNewBuildHandler = std::move(handler);
}

void NetCliAuthGetEncryptionKey(uint32_t key[], size_t size) {
    std::lock_guard lock(gLoginLock);
    // Here size counts words, not bytes. At most four are copied: with a size of 8 the last four
    // words of key keep what they held.
    std::copy_n(gEncryptionKey.begin(), std::min(size, gEncryptionKey.size()), key);
}

// Replaces the debugger test; null goes back to crIsDebuggerAttached.
void NetCliAuthSetDebuggerCheck(bool (*check)()) {
    gDebuggerCheck = check;
}

void NetCliAuthLogClientDebuggerConnect() {
    CliAuConn* conn = AcquireActive("LogDebugger");
    if (!conn)
        return;
    {
        std::lock_guard lock(conn->critsect);
        // Reports at most once per connect: the flag is set along with the message and cleared
        // when CheckedReconnect prepares a retry.
        if (!conn->debuggerReported && conn->cli) {
            bool (*check)() = gDebuggerCheck.load();
            if (check ? check() : crIsDebuggerAttached()) {
                conn->debuggerReported = true;
                const uintptr_t msg[] = {kCli2Auth_LogClientDebuggerConnect};
                conn->Send(msg, 1);
            }
        }
    }
    // The inner block has released critsect by now. The lock is part of the connection, which may
    // go away with this reference.
    conn->UnRef("LogDebugger");
}

bool NetCliAuthUsesEmailForm(const ST::string& accountName) {
    return UsesEmailForm(accountName);
}

void NetCliAuthHashAccountPassword(const ST::string& accountName, const ST::string& password,
                                   ShaDigest hash) {
    if (UsesEmailForm(accountName)) {
        CryptHashPassword(accountName, password, hash);
        return;
    }
    // This form hashes the password alone; the account name plays no part beyond choosing the
    // form.
    voChecksum sha1(voChecksum::kSHA1, password.size(),
                    reinterpret_cast<const uint8_t*>(password.c_str()));
    std::memcpy(hash, sha1.GetValue(), sizeof(ShaDigest));
    // Reverses the bytes within each of the five 4-byte words while the words keep their places:
    // 01 02 03 04 becomes 04 03 02 01.
    for (size_t word = 0; word < 5; ++word)
        std::reverse(hash + word * 4, hash + word * 4 + 4);
}

void NetCliAuthLoginRequest(const ST::string& accountName, const ShaDigest accountHash,
                            const std::u16string& authToken, const std::u16string& os,
                            FNetCliAuthLoginRequestCallback callback) {
    {
        std::lock_guard lock(gLoginLock);
        // An empty name keeps that of the request before, while hash, token and os are replaced
        // regardless. The hash must then fit the kept name, as Send chooses the hash form by it.
        if (!accountName.empty())
            gAccountName = accountName;
        std::memcpy(gAccountHash, accountHash, sizeof(gAccountHash));
        gAuthToken = CutUnits(authToken, 63);
        gOs = CutUnits(os, 7);
    }
    // Queued after the values are stored, because the transaction carries only the callback and
    // fetches the rest from them in Send.
    NetTransSend(new LoginRequestTrans(std::move(callback)));
}

void NetCliAuthSetPlayerRequest(uint32_t playerInt, FNetCliAuthSetPlayerRequestCallback callback) {
    NetTransSend(new SetPlayerRequestTrans(playerInt, std::move(callback)));
}

void NetCliAuthPlayerCreateRequest(const ST::string& playerName, const ST::string& avatarShape,
                                   const ST::string& friendInvite,
                                   FNetCliAuthPlayerCreateRequestCallback callback) {
    NetTransSend(
        new PlayerCreateRequestTrans(playerName, avatarShape, friendInvite, std::move(callback)));
}

void NetCliAuthPlayerDeleteRequest(uint32_t playerId,
                                   FNetCliAuthPlayerDeleteRequestCallback callback) {
    NetTransSend(new PlayerDeleteRequestTrans(playerId, std::move(callback)));
}

void NetCliAuthAccountChangePasswordRequest(
    const ST::string& accountName, const ST::string& password,
    FNetCliAuthAccountChangePasswordRequestCallback callback) {
    // The hash in the form the account logs in with.
    ShaDigest hash;
    // The plain password goes no further than this call; the transaction holds the name and the
    // hash.
    NetCliAuthHashAccountPassword(accountName, password, hash);
    NetTransSend(new AccountChangePasswordRequestTrans(accountName, hash, std::move(callback)));
}
