// voSha0: the original Secure Hash Standard of 1993 (SHA-0).
//
// OpenSSL 3 no longer ships SHA-0, but the auth server's account hash and
// log-in challenge are built on it, so the engine keeps its own copy. It is
// SHA-1 without the one-bit rotation in the message schedule. Not for new
// uses: SHA-0 is broken as a collision-resistant hash.
//
// One object hashes one message at a time: Start, any number of AddTo, then
// Finish; Start again begins a new message. It owns no memory outside itself.
#pragma once

#include <cstddef>
#include <cstdint>

class voSha0 {
public:
    static constexpr size_t kDigestSize = 20;

    voSha0() { Start(); }

    void Start();
    void AddTo(size_t size, const uint8_t* data);
    // Pads the message, writes the 20-byte digest and leaves the object to be
    // started again.
    void Finish(uint8_t* digest);

private:
    void ProcessChunk();

    uint8_t fData[64];  // the block being filled
    uint32_t fHash[5];  // running hash words
    size_t fIndex = 0;  // bytes in fData
    uint64_t fSize = 0; // total bytes added
};
