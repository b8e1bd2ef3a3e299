// What the auth client's request files share: the connection record, the
// base of every auth transaction and the small text helpers its senders
// use. Private to voNetGameLib; nothing outside the library includes it.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnAsyncCore/voAsyncSocket.h"
#include "vnAsyncCore/voAsyncTimer.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetCli/voNetCli.h"
#include "vnUUID/voUUID.h"
#include "voNetGameLib/voNetCliConn.h"
#include "voNetGameLib/voNetMsgRecord.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace Ngl::Auth {

// One connection to the auth server (references as for every connection).
// Lost or failed, it reconnects while the server was heard from recently
// and reconnection is not switched off; the token the server gave is sent
// again on the next attempt.
class CliAuConn : public ChannelConn<CliAuConn> {
public:
    CliAuConn();

    static ConnSlots<CliAuConn>& Slots();

    // The ends of a connect attempt (pool threads): true when the
    // connection ends with it.
    bool ConnectFailed();
    bool Disconnected();

    std::vector<uint8_t> ConnectPacketLocked() const;
    uint32_t PingProc();
    void OnChannelAccepted(vnNetCli::NetMsgChannel* channel);
    bool OnHandshake(ENetError error);
    // After a failed connect or a lost connection: another attempt later,
    // or the end (true) with the error reported.
    bool CheckedReconnect(ENetError error);
    // Server bytes that do not read: one refusal line, and the connection
    // is dropped (its disconnect runs the usual handling).
    void Refuse(const char* msgName, const ST::string& reason);

    ST::string name;
    voUUID token; // under the auth lock
    std::atomic<uint32_t> serverChallenge{0};
    crBitVector caps;                    // under the auth lock
    std::atomic<bool> enciphered{false}; // the key exchange ran on this connection's channel
    bool debuggerReported = false;       // under critsect
};

// The active connection with one reference under tag, or null while there
// is none (a request then waits for one).
CliAuConn* AcquireActive(const char* tag);

// A reply read past its head (the transaction id, then the result): a
// receive function reads its own fields, then asks Is() once before it
// applies anything.
class AuthReply : public NetMsgRecord {
public:
    AuthReply(const uint8_t msg[], uint32_t bytes) : NetMsgRecord(msg, bytes) {
        U32();
        result = static_cast<ENetError>(U32());
    }
    // Every field read, and the reply the transaction waits for.
    bool Is(uint32_t replyId) const { return Ok() && MessageId() == replyId; }

    ENetError result;
};

class NetAuthTrans : public ConnTrans<CliAuConn> {
public:
    explicit NetAuthTrans(ETransType type) : ConnTrans(kNetProtocolCli2Auth, type) {}

protected:
    // A reply that does not read: refused, and its connection dropped.
    bool RefuseReply(const char* msgName) {
        if (m_conn)
            m_conn->Refuse(msgName, "a reply cut short");
        return false;
    }
};

// A request whose reply is its transaction id and result alone.
class ResultTrans : public NetAuthTrans {
public:
    ResultTrans(ETransType type, uint32_t replyId, const char* replyName,
                std::function<void(ENetError)> callback)
        : NetAuthTrans(type), m_replyId(replyId), m_replyName(replyName),
          m_callback(std::move(callback)) {}

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        if (!record.Is(m_replyId))
            return RefuseReply(m_replyName);
        CompleteFromReply(record.result);
        return true;
    }
    void Post() override {
        if (m_callback)
            m_callback(m_result);
    }

private:
    uint32_t m_replyId;
    const char* m_replyName;
    std::function<void(ENetError)> m_callback;
};

// Text as the wire carries it: UTF-16, cut to a number of units at a
// character boundary.
inline std::u16string CutUnits(const std::u16string& text, size_t units) {
    return text.substr(0, ST::utf16_cut_length(text, units));
}

inline std::u16string Utf16(const ST::string& text) {
    return text.to_utf16();
}

// The vault notices (socket threads): each is queued for the pumping thread,
// a notice cut short drops the connection. param is the connection.
bool RecvVaultNotice(const uint8_t msg[], uint32_t bytes, void* param);
// Empties the four vault notice handlers (the module's shutdown).
void ClearVaultHandlers();

} // namespace Ngl::Auth
