/*
 * Takes each connection from its first bytes to decoded messages on the server's thread, while
 * other threads set it up and watch it. OnReceived gathers bytes for ConnectPhase, which checks
 * the connect packet, settles the key and passes any bytes left over to MessagePhase to be
 * decrypted, decoded and dispatched. The connection states and their ciphers are used without a
 * lock on that one thread; what tests set or read is under fMutex and is copied in or out. Closing
 * a connection can end its state, so code that has sent, closed or called a handler must look it
 * up again or return.
 */
#include "support/servers/ChannelPeer.h"

#include "vnEncryption/voCryptHash.h"
#include "vnEncryption/voCryptKey.h"

#include <algorithm>

namespace test {

// The tables are kept by reference and must outlive the peer.
ChannelPeer::ChannelPeer(std::string name, uint8_t connType, uint32_t dataBytes,
                         const MsgTable& recvTable, const MsgTable& sendTable)
    : fName(std::move(name)), fConnType(connType), fDataBytes(dataBytes), fRecvTable(recvTable),
      fSendTable(sendTable) {}

ChannelPeer::~ChannelPeer() {
    // Stopped here, while the maps and the overrides that the server's thread uses still exist.
    Stop();
}

void ChannelPeer::SetKeyExchange(KeyExchange constants) {
    // A handshake copies the constants when the client's key packet is complete, so a change
    // reaches only later ones.
    std::lock_guard lock(fMutex);
    fKex = std::move(constants);
}

void ChannelPeer::SetHandshakeError(uint32_t error) {
    std::lock_guard lock(fMutex);
    fHandshakeError = error;
}

void ChannelPeer::SetHandler(uint16_t id, Handler handler) {
    std::lock_guard lock(fMutex);
    if (handler)
        fHandlers[id] = std::move(handler);
    else
        fHandlers.erase(id);
}

void ChannelPeer::SendMessage(ConnId conn, uint16_t id, FieldValues values) {
    // Reply uses the connection's state and its outgoing cipher, so the work is posted to the
    // server's thread. If the connection is not in its message phase by then, the message is
    // dropped without a record.
    Post([this, conn, id, v = std::move(values)]() mutable { Reply(conn, id, std::move(v)); });
}

std::vector<ChannelPeer::Received> ChannelPeer::Messages() const {
    std::lock_guard lock(fMutex);
    return fReceived;
}

std::vector<ChannelPeer::Received> ChannelPeer::Messages(uint16_t id) const {
    std::lock_guard lock(fMutex);
    std::vector<Received> out;
    for (const Received& r : fReceived)
        if (r.msg.id == id)
            out.push_back(r);
    return out;
}

bool ChannelPeer::WaitForMessage(uint16_t id, size_t count,
                                 std::chrono::milliseconds timeout) const {
    // Counts from the start of the record, not from this call: to wait for a second message of the
    // same id, ask for 2.
    return WaitFor(
        [&] {
            return static_cast<size_t>(
                       std::count_if(fReceived.begin(), fReceived.end(),
                                     [&](const Received& r) { return r.msg.id == id; })) >= count;
        },
        timeout);
}

std::vector<LoopbackServer::ConnId> ChannelPeer::ReadyConnections() const {
    std::lock_guard lock(fMutex);
    std::vector<ConnId> out;
    for (const auto& [id, key] : fReady)
        out.push_back(id);
    return out;
}

bool ChannelPeer::WaitForReady(size_t count, std::chrono::milliseconds timeout) const {
    // Closed connections leave fReady, so this counts those ready at the moment, not all that ever
    // were.
    return WaitFor([&] { return fReady.size() >= count; }, timeout);
}

std::optional<Seed> ChannelPeer::SessionKey(ConnId conn) const {
    std::lock_guard lock(fMutex);
    auto it = fReady.find(conn);
    // Empty both for a connection that is not ready and for one that is ready without a cipher;
    // ReadyConnections tells them apart.
    return it == fReady.end() ? std::nullopt : it->second;
}

std::optional<ConnectPacket> ChannelPeer::ConnectOf(ConnId conn) const {
    std::lock_guard lock(fMutex);
    // Entries stay after a close, so a test can still inspect the packet of a connection that was
    // refused later.
    auto it = fConnects.find(conn);
    if (it == fConnects.end())
        return std::nullopt;
    return it->second;
}

void ChannelPeer::Reply(ConnId conn, uint16_t id, FieldValues values) {
    auto it = fConns.find(conn);
    if (it == fConns.end() || it->second.phase != Conn::kMessages)
        return;
    const MsgDesc* desc = fSendTable.Find(id);
    std::string bytes, error;
    if (!desc)
        error = "no message " + std::to_string(id) + " to send";
    else
        EncodeMsg(*desc, values, &bytes, &error);
    if (!error.empty()) {
        AddRecord(fName + " cannot send: " + error);
        return;
    }
    // Encrypted only once encoding has succeeded, and sent straight after: RC4 moves its key
    // stream on with each byte, so bytes encrypted but not sent would put the client out of step.
    if (it->second.cryptOut)
        Crypt::CryptEncrypt(it->second.cryptOut.get(), static_cast<uint32_t>(bytes.size()),
                            bytes.data());
    SendNow(conn, bytes);
}

void ChannelPeer::Refuse(ConnId conn, const std::string& why) {
    AddRecord(fName + " refused " + std::to_string(conn) + ": " + why);
    CloseNow(conn, false);
}

bool ChannelPeer::IsReady(ConnId conn) const {
    // Looked up with find, because indexing would create a fresh state for a connection that has
    // gone.
    auto it = fConns.find(conn);
    return it != fConns.end() && it->second.phase == Conn::kMessages && IsOpen(conn);
}

void ChannelPeer::OnReceived(ConnId id, std::string_view bytes) {
    // The first bytes of a connection create its state here.
    Conn& conn = fConns[id];
    if (conn.phase == Conn::kMessages) {
        MessagePhase(id, bytes);
        return;
    }
    conn.pending.append(bytes);
    ConnectPhase(id, conn);
}

void ChannelPeer::ConnectPhase(ConnId id, Conn& conn) {
    if (conn.phase == Conn::kConnect) {
        ConnectPacket packet;
        std::string why;
        switch (ParseConnectPacket(conn.pending, fConnType, fDataBytes, &packet, &why)) {
        case ConnectParse::kNeedMore:
            return;
        case ConnectParse::kRefused:
            Refuse(id, why);
            return;
        case ConnectParse::kDone:
            break;
        }
        if (packet.header.buildId != kClientBuildId) {
            Refuse(id, "build id " + std::to_string(packet.header.buildId));
            return;
        }
        // Only the packet's own bytes go; key-exchange bytes that came with it stay and are
        // handled below in the same call.
        conn.pending.erase(0, packet.bytes);
        {
            std::lock_guard lock(fMutex);
            fConnects[id] = packet;
        }
        conn.phase = Conn::kKeyExchange;
    }
    // The client's key-exchange packet: message 0 and its whole length.
    if (conn.pending.size() < 2)
        return;
    const uint8_t message = uint8_t(conn.pending[0]);
    const uint8_t length = uint8_t(conn.pending[1]);
    // The length counts its own two leading bytes, so 2 means no key data and 66 means 64 bytes of
    // it. Anything below 2 would make the subtraction below wrap.
    if (message != kNetCliCli2SrvConnect || length < 2) {
        Refuse(id, "key exchange packet " + std::to_string(message) + " of length " +
                       std::to_string(length));
        return;
    }
    if (conn.pending.size() < length)
        return;
    const std::string y = conn.pending.substr(2, length - 2);
    const std::string rest = conn.pending.substr(length);
    conn.pending.clear();

    KeyExchange kex;
    uint32_t handshakeError;
    {
        std::lock_guard lock(fMutex);
        // Copied so that the key calculation runs without holding the lock.
        kex = fKex;
        handshakeError = fHandshakeError;
    }
    if (handshakeError != 0) {
        AddRecord(fName + " refused handshake " + std::to_string(id) + " with error " +
                  std::to_string(handshakeError));
        SendNow(id, MakeSrv2CliError(handshakeError));
        CloseNow(id, false);
        return;
    }
    std::optional<Seed> key;
    if (!kex.Active()) {
        if (!y.empty()) {
            Refuse(id, "key data without a key exchange");
            return;
        }
        SendNow(id, MakeSrv2CliEncrypt({}));
        if (!IsOpen(id))
            return; // the write failed and ended the connection
    } else {
        if (y.empty()) {
            Refuse(id, "no key data for the key exchange");
            return;
        }
        const Seed clientSeed = kex.ClientSeed(y);
        Seed serverSeed;
        CryptCreateRandomSeed(serverSeed.size(), serverSeed.data());
        Seed shared;
        // Both sides contribute to the key: a client byte 5A and a server byte 0F give 55.
        for (size_t i = 0; i < kSeedBytes; ++i)
            shared[i] = clientSeed[i] ^ serverSeed[i];
        // The Encrypt packet itself travels in the clear.
        SendNow(id, MakeSrv2CliEncrypt(std::string_view(
                        reinterpret_cast<const char*>(serverSeed.data()), serverSeed.size())));
        // Must come before conn is used again, since a failed write may have ended the state it
        // refers to.
        if (!IsOpen(id))
            return;
        // One cipher state per direction, from the same key: each advances with its own traffic,
        // and a shared one would lose its place.
        conn.cryptIn = Crypt::CryptKeyCreate(Crypt::kCryptRc4, kSeedBytes, shared.data());
        conn.cryptOut = Crypt::CryptKeyCreate(Crypt::kCryptRc4, kSeedBytes, shared.data());
        key = shared;
    }
    // The phase and decoder are set before anyone is told, so OnReady can already send through
    // Reply.
    conn.phase = Conn::kMessages;
    conn.decoder = std::make_unique<ChannelDecoder>(fRecvTable);
    {
        std::lock_guard lock(fMutex);
        fReady[id] = key;
    }
    Changed();
    OnReady(id);
    // OnReady may have closed the connection, so it is checked by id. The remaining bytes are
    // already part of the enciphered stream.
    if (!rest.empty() && IsReady(id))
        MessagePhase(id, rest);
}

void ChannelPeer::MessagePhase(ConnId id, std::string_view bytes) {
    {
        Conn& conn = fConns[id];
        std::string plain(bytes);
        // Each byte is decrypted once, in order of arrival. An incomplete message therefore waits
        // in the decoder as plain text.
        if (conn.cryptIn)
            Crypt::CryptDecrypt(conn.cryptIn.get(), static_cast<uint32_t>(plain.size()),
                                plain.data());
        conn.decoder->Feed(plain);
    }
    // A handler may close the connection, which ends its state: look it up
    // again for every message.
    while (IsReady(id)) {
        ChannelMsg msg;
        std::string error;
        const auto result = fConns[id].decoder->Next(&msg, &error);
        if (result == ChannelDecoder::kNeedMore)
            return;
        if (result == ChannelDecoder::kError) {
            Refuse(id, error);
            return;
        }
        Handler handler;
        {
            std::lock_guard lock(fMutex);
            auto it = fHandlers.find(msg.id);
            if (it != fHandlers.end())
                handler = it->second;
            else
                fReceived.push_back({id, msg});
        }
        // Without a handler the message is already recorded, so a test may see it before OnMessage
        // has finished.
        if (!handler) {
            Changed();
            OnMessage(id, msg);
            continue;
        }
        // Recorded once the handler has returned: a test that sees the
        // message sees what the handler did for it.
        handler(id, msg);
        {
            std::lock_guard lock(fMutex);
            fReceived.push_back({id, msg});
        }
        Changed();
    }
}

void ChannelPeer::OnClosed(ConnId id) {
    // Ends the decoder and the ciphers too; received messages and the connect packet stay for
    // tests to read.
    fConns.erase(id);
    {
        std::lock_guard lock(fMutex);
        fReady.erase(id);
    }
    OnChannelClosed(id);
}

} // namespace test
