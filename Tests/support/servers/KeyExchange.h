// The servers' half of the connection key exchange.
//
// A test gives each channel server a generator g, a modulus n and a private
// exponent k; the client is built with g, n and the public value
// x = g^k mod n. The client sends y = g^b mod n; both sides then hold the
// same shared value (y^k = x^b mod n), and the first seven bytes of it,
// least significant first, are the client's half of the cipher key. The
// server adds seven random bytes of its own; the key is the XOR of the two.
// With a zero modulus there is no exchange and no cipher.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace test {

constexpr size_t kSeedBytes = 7;
using Seed = std::array<uint8_t, kSeedBytes>;

struct KeyExchange {
    uint32_t g = 0;
    std::string n; // modulus, big-endian; empty or zero: no key exchange
    std::string k; // the server's private exponent, big-endian

    bool Active() const;
    // x = g^k mod n, big-endian in 64 bytes (the form the client is built with).
    std::string PublicValue() const;
    // The client's half of the key from its public value y (little-endian).
    Seed ClientSeed(std::string_view yLittleEndian) const;

    // Fresh constants for a test: a 512-bit prime modulus and a random
    // 512-bit exponent with the given generator.
    static KeyExchange Generate(uint32_t generator);
};

// Bytes in Base64 with padding: the form "server.ini" gives the keys in.
std::string Base64(std::string_view bytes);

} // namespace test
