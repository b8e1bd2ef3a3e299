/*
 * Hashes a byte stream in 64-byte blocks. AddTo gathers input in fData and runs ProcessChunk on
 * each full block, which folds it into the five words of fHash; Finish pads the remainder, runs
 * the last one or two blocks and writes the words out. fIndex links them: it is below 64 whenever
 * AddTo returns, because ProcessChunk sets it back to 0.
 */
#include "vnEncryption/voSha0.h"

#include <cstring>

namespace {

// bits must be 1 to 31: 0 would shift right by 32, which is undefined for a 32-bit value.
inline uint32_t RotL(uint32_t value, unsigned bits) {
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

void voSha0::Start() {
    fHash[0] = 0x67452301;
    fHash[1] = 0xEFCDAB89;
    fHash[2] = 0x98BADCFE;
    fHash[3] = 0x10325476;
    fHash[4] = 0xC3D2E1F0;
    fIndex = 0;
    fSize = 0;
    std::memset(fData, 0, sizeof(fData));
}

void voSha0::AddTo(size_t size, const uint8_t* data) {
    fSize += size;
    while (size > 0) {
        size_t take = sizeof(fData) - fIndex;
        if (take > size)
            take = size;
        std::memcpy(fData + fIndex, data, take);
        fIndex += take;
        data += take;
        size -= take;
        if (fIndex == sizeof(fData))
            ProcessChunk();
    }
}

void voSha0::Finish(uint8_t* digest) {
    const uint64_t bits = fSize * 8;
    // AddTo never leaves the block full, so this byte has room. A 55-byte message gives fIndex 56
    // and its length still fits; a 56-byte one gives 57 and takes a second block.
    fData[fIndex++] = 0x80;
    // The length needs the last 8 bytes of a block; start a new one when
    // fewer remain.
    if (fIndex > sizeof(fData) - 8) {
        std::memset(fData + fIndex, 0, sizeof(fData) - fIndex);
        ProcessChunk();
    }
    std::memset(fData + fIndex, 0, sizeof(fData) - 8 - fIndex);
    for (int i = 0; i < 8; ++i)
        fData[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    ProcessChunk();

    for (int i = 0; i < 5; ++i) {
        digest[4 * i + 0] = static_cast<uint8_t>(fHash[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(fHash[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(fHash[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(fHash[i]);
    }
    Start();
}

void voSha0::ProcessChunk() {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = (uint32_t(fData[4 * t]) << 24) | (uint32_t(fData[4 * t + 1]) << 16) |
               (uint32_t(fData[4 * t + 2]) << 8) | uint32_t(fData[4 * t + 3]);
    }
    // The only difference from SHA-1: no rotation here.
    for (int t = 16; t < 80; ++t)
        w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];

    uint32_t a = fHash[0], b = fHash[1], c = fHash[2], d = fHash[3], e = fHash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t temp = RotL(a, 5) + f + e + k + w[t];
        // Shifted from e back to a, so each word is copied before it is overwritten.
        e = d;
        d = c;
        c = RotL(b, 30);
        b = a;
        a = temp;
    }
    fHash[0] += a;
    fHash[1] += b;
    fHash[2] += c;
    fHash[3] += d;
    fHash[4] += e;
    fIndex = 0;
}
