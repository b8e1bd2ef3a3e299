/*
 * Supplies the XXTEA block routines and the single signature of the secure format to the base
 * class, which does the reading and writing. Both constructors pass the same format record that
 * the signature check uses, so the two cannot disagree; the second also opens its source at once.
 */
#include "voFile/voSecureStream.h"

namespace {

// XXTEA (the corrected Block TEA) over two words: 6 + 52 / 2 = 32 rounds.
constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kWords = 2;
constexpr int kRounds = 6 + 52 / kWords;

inline uint32_t Mx(uint32_t y, uint32_t z, uint32_t sum, uint32_t p, uint32_t e,
                   const uint32_t k[4]) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void XxteaEncipher(uint32_t v[2], const uint32_t k[4]) {
    uint32_t sum = 0;
    uint32_t z = v[kWords - 1];
    for (int round = 0; round < kRounds; ++round) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = 0;
        for (; p < kWords - 1; ++p) {
            const uint32_t y = v[p + 1];
            z = v[p] += Mx(y, z, sum, p, e, k);
        }
        // p has left the loop as 1, the last word's index, so Mx picks k[1 ^ e] here against k[0 ^
        // e] for the first word.
        const uint32_t y = v[0];
        z = v[kWords - 1] += Mx(y, z, sum, p, e, k);
    }
}

void XxteaDecipher(uint32_t v[2], const uint32_t k[4]) {
    uint32_t sum = kRounds * kDelta;
    uint32_t y = v[0];
    for (int round = 0; round < kRounds; ++round) {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = kWords - 1;
        // Words are undone last to first, the reverse of enciphering, and the sum is lowered only
        // after both.
        for (; p > 0; --p) {
            const uint32_t z = v[p - 1];
            y = v[p] -= Mx(y, z, sum, p, e, k);
        }
        const uint32_t z = v[kWords - 1];
        y = v[0] -= Mx(y, z, sum, p, e, k);
        sum -= kDelta;
    }
}

const voBlockCipherFormat kSecureFormat = {voSecureStream::kMagicString, nullptr, XxteaEncipher,
                                           XxteaDecipher};

} // namespace

voSecureStream::voSecureStream(bool deleteOnExit, const uint32_t* key)
    : voBlockCipherStream(kSecureFormat, key), fDeleteOnExit(deleteOnExit) {}

voSecureStream::voSecureStream(crStream* source, const uint32_t* key)
    : voBlockCipherStream(kSecureFormat, key), fDeleteOnExit(false) {
    Open(source);
}

bool voSecureStream::ICheckMagicString(crStream* file) {
    return IReadMagic(kSecureFormat, file);
}
