/*
 * Carries out the client's half of the channel protocol on a blocking socket. Open sends the
 * connect packet, one of the two handshakes follows, and only the keyed one sets up a pair of RC4
 * streams. From then on Send encodes, enciphers and writes, while Receive reads, deciphers and
 * feeds the decoder until a whole message comes out.
 */
#include "ChannelTestClient.h"

#include <openssl/bn.h>

#include <poll.h>
#include <sys/socket.h>

namespace test {

TestRc4::TestRc4(const Seed& key) {
    for (int i = 0; i < 256; ++i)
        fS[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key is repeated over the 256 steps: with seven bytes, step 7 uses key[0] again. The
        // cast keeps j within 0 to 255.
        j = static_cast<uint8_t>(j + fS[i] + key[i % key.size()]);
        std::swap(fS[i], fS[j]);
    }
}

// Works in place, and the same call enciphers or deciphers. The position is kept between calls, so
// a stream may be cut anywhere, but each byte must pass exactly once and in order.
void TestRc4::Process(std::string& bytes) {
    for (char& c : bytes) {
        fI = static_cast<uint8_t>(fI + 1);
        fJ = static_cast<uint8_t>(fJ + fS[fI]);
        std::swap(fS[fI], fS[fJ]);
        // The sum of two bytes is an int of up to 510; the cast wraps it back into the table.
        c = static_cast<char>(uint8_t(c) ^ fS[uint8_t(fS[fI] + fS[fJ])]);
    }
}

ClientKeyExchange ClientKeyExchange::Compute(uint32_t g, const std::string& nBigEndian,
                                             const std::string& xBigEndian) {
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(nBigEndian.data()),
                          static_cast<int>(nBigEndian.size()), nullptr);
    BIGNUM* x = BN_bin2bn(reinterpret_cast<const unsigned char*>(xBigEndian.data()),
                          static_cast<int>(xBigEndian.size()), nullptr);
    BIGNUM* gen = BN_new();
    BN_set_word(gen, g);
    BIGNUM* b = BN_new();
    // The top bit is forced to one, so b is always a full 512 bits long.
    BN_rand(b, 512, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
    BIGNUM* y = BN_new();
    BN_mod_exp(y, gen, b, n, ctx);
    BIGNUM* shared = BN_new();
    BN_mod_exp(shared, x, b, n, ctx);

    ClientKeyExchange out;
    // The size is taken from the number itself, so y has no padding and can be shorter than the
    // modulus.
    out.y.resize(BN_num_bytes(y));
    BN_bn2lebinpad(y, reinterpret_cast<unsigned char*>(out.y.data()),
                   static_cast<int>(out.y.size()));
    std::string sharedLE(BN_num_bytes(shared), '\0');
    BN_bn2lebinpad(shared, reinterpret_cast<unsigned char*>(sharedLE.data()),
                   static_cast<int>(sharedLE.size()));
    // Takes the least significant bytes. If the shared value is shorter than the seed, the
    // remaining seed bytes stay zero: five bytes would leave the last two at 0.
    for (size_t i = 0; i < out.seed.size() && i < sharedLE.size(); ++i)
        out.seed[i] = uint8_t(sharedLE[i]);

    BN_free(shared);
    BN_free(y);
    BN_free(b);
    BN_free(gen);
    BN_free(x);
    BN_free(n);
    BN_CTX_free(ctx);
    return out;
}

bool ChannelTestClient::Open(uint16_t port, const std::string& connectPacket) {
    return fSocket.Connect(port) == 0 && fSocket.Send(connectPacket);
}

bool ChannelTestClient::HandshakeClear() {
    // The explicit length is needed because the text starts with a zero byte and would otherwise
    // be empty.
    return fSocket.Send(std::string("\x00\x02", 2)) &&
           fSocket.Read(2) == std::string("\x01\x02", 2);
}

std::optional<Seed> ChannelTestClient::HandshakeKeyed(const KeyExchange& server) {
    const ClientKeyExchange mine =
        ClientKeyExchange::Compute(server.g, server.n, server.PublicValue());
    std::string packet;
    packet.push_back('\x00');
    // The length byte counts the two header bytes as well: a 64-byte y gives 66.
    packet.push_back(static_cast<char>(2 + mine.y.size()));
    packet += mine.y;
    if (!fSocket.Send(packet))
        return std::nullopt;
    const std::string answer = fSocket.Read(9);
    if (answer.size() != 9 || answer[0] != '\x01' || answer[1] != '\x09')
        return std::nullopt;
    Seed key;
    // The server's seven bytes are combined with the client's seed by exclusive or, so both sides
    // contribute to the key.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = mine.seed[i] ^ uint8_t(answer[2 + i]);
    // Both streams start from the same key but advance separately, one per direction. They are
    // created only now because the handshake itself travels in the clear.
    fIn = std::make_unique<TestRc4>(key);
    fOut = std::make_unique<TestRc4>(key);
    return key;
}

void ChannelTestClient::Send(uint16_t id, FieldValues values) {
    const MsgDesc* desc = fSendTable.Find(id);
    std::string bytes, error;
    // An unknown id or values that do not fit the message send nothing and leave the cipher where
    // it was, so later messages still decipher.
    if (!desc || !EncodeMsg(*desc, values, &bytes, &error))
        return;
    if (fOut)
        fOut->Process(bytes);
    fSocket.Send(bytes);
}

// An empty result stands for a timeout, a closed connection and undecodable data alike.
std::optional<ChannelMsg> ChannelTestClient::Receive(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        ChannelMsg msg;
        std::string error;
        // The decoder is asked before the socket, since one read may have brought several messages
        // and waiting for more bytes would then stall.
        const auto result = fDecoder.Next(&msg, &error);
        if (result == ChannelDecoder::kMessage)
            return msg;
        if (result == ChannelDecoder::kError)
            return std::nullopt;
        // Recomputed on each pass, so data that trickles in does not extend the deadline. Less
        // than a millisecond left is cut to 0 and ends the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fSocket.Fd(), POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[65536];
        const ssize_t n = recv(fSocket.Fd(), buffer, sizeof(buffer), 0);
        if (n <= 0)
            return std::nullopt;
        std::string bytes(buffer, static_cast<size_t>(n));
        // Deciphered as it arrives, whatever the message boundaries, because the key stream counts
        // bytes and not messages.
        if (fIn)
            fIn->Process(bytes);
        fDecoder.Feed(bytes);
    }
}

std::optional<ChannelMsg> ChannelTestClient::ReceiveId(uint16_t id,
                                                       std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        // Each call gets only what is left of the one deadline, so a run of other messages cannot
        // prolong the wait.
        auto msg = Receive(left);
        if (!msg || msg->id == id)
            return msg;
    }
}

} // namespace test
