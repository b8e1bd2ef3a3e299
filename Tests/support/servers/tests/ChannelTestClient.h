// A blocking client of the channel servers for their own tests, written
// apart from the engine's client: its key exchange is computed here with
// OpenSSL's big numbers and its cipher is a plain RC4, so that the servers
// are checked against an independent computation.
#pragma once

#include "LoopbackClient.h"
#include "support/servers/ChannelCodec.h"
#include "support/servers/ConnectPacket.h"
#include "support/servers/KeyExchange.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace test {

// RC4 as published: one key stream per direction.
class TestRc4 {
public:
    explicit TestRc4(const Seed& key);
    void Process(std::string& bytes);

private:
    std::array<uint8_t, 256> fS{};
    uint8_t fI = 0, fJ = 0;
};

// The client's side of the key exchange: y = g^b mod n for a random 512-bit
// b, and the first seven bytes (least significant first) of x^b mod n.
struct ClientKeyExchange {
    std::string y; // little-endian, minimal length
    Seed seed{};
    static ClientKeyExchange Compute(uint32_t g, const std::string& nBigEndian,
                                     const std::string& xBigEndian);
};

class ChannelTestClient {
public:
    ChannelTestClient(const MsgTable& sendTable, const MsgTable& recvTable)
        : fSendTable(sendTable), fRecvTable(recvTable), fDecoder(recvTable) {}

    // Connects and sends the connect packet.
    bool Open(uint16_t port, const std::string& connectPacket);
    // Without a key exchange: 00 02, then the server's 01 02.
    bool HandshakeClear();
    // With one: the agreed key, or none when the server did not answer 01 09.
    std::optional<Seed> HandshakeKeyed(const KeyExchange& server);

    void Send(uint16_t id, FieldValues values);
    void SendRaw(const std::string& bytes) { fSocket.Send(bytes); }
    // The next message, or none before the deadline.
    std::optional<ChannelMsg> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads until a message with this id arrives (others are dropped).
    std::optional<ChannelMsg>
    ReceiveId(uint16_t id, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    LoopbackClient& Socket() { return fSocket; }

private:
    const MsgTable& fSendTable;
    const MsgTable& fRecvTable;
    LoopbackClient fSocket;
    ChannelDecoder fDecoder;
    std::unique_ptr<TestRc4> fIn, fOut;
};

// A product id for the tests' connect packets.
inline Uuid TestProductId() {
    return {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
            0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x01};
}

} // namespace test
