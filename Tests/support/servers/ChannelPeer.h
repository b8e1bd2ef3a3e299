// The common server side of the gatekeeper, auth and game connections.
//
// Each connection goes through three stages: the connect packet (the
// 31-byte header and the connect data, checked against the values a client
// must send), the key exchange (the client's 00 packet answered with 01 02
// without a modulus, 01 09 and a seed of the server's own with one, or
// 02 06 and an error when the test asks for a refusal), then messages by
// the protocol's tables, enciphered with RC4 in each direction when a key
// was agreed. Bytes may arrive split or merged anywhere.
//
// Every decoded message is recorded. A test may install a handler per
// message id, which then answers in place of the server's own handling, and
// may send any message of the server's table at any time. A connection
// whose bytes do not frame or decode is closed with one line in the record;
// the others go on.
#pragma once

#include "support/servers/ChannelCodec.h"
#include "support/servers/ConnectPacket.h"
#include "support/servers/KeyExchange.h"
#include "support/servers/LoopbackServer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Crypt {
struct CryptKey;
}

namespace test {

class ChannelPeer : public LoopbackServer {
public:
    using Handler = std::function<void(ConnId, const ChannelMsg&)>;

    struct Received {
        ConnId conn = 0;
        ChannelMsg msg;
    };

    ~ChannelPeer() override;

    // Handshake. Set before clients connect; a zero modulus (the default)
    // means no key exchange and no cipher.
    void SetKeyExchange(KeyExchange constants);
    // Non-zero: the key exchange is answered with an Error packet carrying
    // this code and the connection is closed.
    void SetHandshakeError(uint32_t error);

    // Messages
    // Replaces the server's own handling of one message id (null restores
    // it). The handler runs on the server's thread; its message is recorded
    // once it returns.
    void SetHandler(uint16_t id, Handler handler);
    // Sends a message of the server's table (from any thread); values must
    // match its descriptor (a mismatch is recorded and nothing is sent).
    void SendMessage(ConnId conn, uint16_t id, FieldValues values);

    // What arrived
    std::vector<Received> Messages() const;
    std::vector<Received> Messages(uint16_t id) const;
    bool WaitForMessage(uint16_t id, size_t count = 1,
                        std::chrono::milliseconds timeout = kDefaultWait) const;
    // Connections that finished the handshake.
    std::vector<ConnId> ReadyConnections() const;
    bool WaitForReady(size_t count, std::chrono::milliseconds timeout = kDefaultWait) const;
    // The RC4 key agreed on a connection (none without a key exchange).
    std::optional<Seed> SessionKey(ConnId conn) const;
    // The connect packet a connection opened with.
    std::optional<ConnectPacket> ConnectOf(ConnId conn) const;

    const MsgTable& ReceiveTable() const { return fRecvTable; }
    const MsgTable& SendTable() const { return fSendTable; }

protected:
    ChannelPeer(std::string name, uint8_t connType, uint32_t dataBytes, const MsgTable& recvTable,
                const MsgTable& sendTable);

    // The server's own handling (server thread).
    virtual void OnMessage(ConnId, const ChannelMsg&) {}
    virtual void OnReady(ConnId) {}
    virtual void OnChannelClosed(ConnId) {}

    // Server thread only.
    void Reply(ConnId conn, uint16_t id, FieldValues values);
    void Refuse(ConnId conn, const std::string& why);
    bool IsReady(ConnId conn) const;

    const std::string fName; // "gatekeeper", "auth", "game": the record's prefix

private:
    struct Conn {
        enum Phase { kConnect, kKeyExchange, kMessages } phase = kConnect;
        std::string pending; // connect-phase bytes not yet taken
        std::unique_ptr<ChannelDecoder> decoder;
        std::unique_ptr<Crypt::CryptKey> cryptIn, cryptOut;
    };

    void OnReceived(ConnId id, std::string_view bytes) override;
    void OnClosed(ConnId id) override;
    void ConnectPhase(ConnId id, Conn& conn);
    void MessagePhase(ConnId id, std::string_view bytes);

    const uint8_t fConnType;
    const uint32_t fDataBytes;
    const MsgTable& fRecvTable;
    const MsgTable& fSendTable;
    std::map<ConnId, Conn> fConns; // server thread only

    // Under fMutex
    KeyExchange fKex;
    uint32_t fHandshakeError = 0;
    std::map<uint16_t, Handler> fHandlers;
    std::vector<Received> fReceived;
    std::map<ConnId, std::optional<Seed>> fReady;
    std::map<ConnId, ConnectPacket> fConnects;
};

} // namespace test
