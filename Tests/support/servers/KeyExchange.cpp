/*
 * Does the server's side of a Diffie-Hellman exchange, and Base64 encoding. The modulus and
 * exponent stay big-endian byte strings and become big numbers only for each calculation.
 * PublicValue gives what the client is built with, and ClientSeed turns the client's answer into
 * its key half.
 */
#include "support/servers/KeyExchange.h"

#include <algorithm>

#include "vnEncryption/voBigNum.h"

namespace test {

namespace {

voBigNum FromBE(const std::string& bytes) {
    voBigNum value;
    value.FromData_BE(static_cast<uint32_t>(bytes.size()), bytes.data());
    return value;
}

// Pads on the left with zero bytes, so a 62-byte value at width 64 gets two in front. A value
// longer than width is kept whole.
std::string ToBE(const voBigNum& value, size_t width) {
    uint32_t size = 0;
    auto data = value.GetData_BE(&size);
    std::string out(size < width ? width - size : 0, '\0');
    out.append(reinterpret_cast<const char*>(data.get()), size);
    return out;
}

} // namespace

bool KeyExchange::Active() const {
    return !n.empty() && !FromBE(n).isZero();
}

std::string KeyExchange::PublicValue() const {
    voBigNum x;
    x.PowMod(voBigNum(g), FromBE(k), FromBE(n));
    return ToBE(x, 64);
}

Seed KeyExchange::ClientSeed(std::string_view yLittleEndian) const {
    voBigNum y;
    y.FromData_LE(static_cast<uint32_t>(yLittleEndian.size()), yLittleEndian.data());
    voBigNum shared;
    shared.PowMod(y, FromBE(k), FromBE(n));
    uint32_t size = 0;
    auto data = shared.GetData_LE(&size);
    Seed seed{};
    // A shared value shorter than seven bytes leaves the remaining seed bytes zero.
    for (uint32_t i = 0; i < size && i < kSeedBytes; ++i)
        seed[i] = data[i];
    return seed;
}

KeyExchange KeyExchange::Generate(uint32_t generator) {
    voBigNum n, k;
    n.RandPrime(512);
    k.Rand(512, nullptr);
    KeyExchange out;
    out.g = generator;
    out.n = ToBE(n, 64);
    out.k = ToBE(k, 64);
    return out;
}

std::string Base64(std::string_view bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < n ? static_cast<uint8_t>(bytes[i + j]) : 0u);
        // n input bytes give n + 1 characters, then padding: the single byte 0x4D makes group
        // 0x4D0000 and the text TQ==.
        for (size_t j = 0; j < 4; ++j)
            out += j <= n ? kAlphabet[group >> (18 - 6 * j) & 63] : '=';
    }
    return out;
}

} // namespace test
