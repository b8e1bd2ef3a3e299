// Little-endian words in byte buffers.
//
// Every file and network format of the engine stores its multi-byte words
// low byte first, whatever the host's order; these read and write one word
// at a time through a byte pointer, with no alignment asked of it. The
// streams, the block ciphers, the hashes and the tools all go through them.
#pragma once

#include <cstdint>
#include <vector>

namespace crByteOrder {

// Reading
inline uint16_t GetLE16(const uint8_t* in) {
    return static_cast<uint16_t>(in[0] | (in[1] << 8));
}
inline uint32_t GetLE32(const uint8_t* in) {
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) |
           (uint32_t(in[3]) << 24);
}
inline uint64_t GetLE64(const uint8_t* in) {
    return uint64_t(GetLE32(in)) | (uint64_t(GetLE32(in + 4)) << 32);
}

// Writing
inline void PutLE16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLE32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void PutLE64(uint8_t* out, uint64_t value) {
    PutLE32(out, static_cast<uint32_t>(value));
    PutLE32(out + 4, static_cast<uint32_t>(value >> 32));
}

// Appending to a buffer that grows
inline void AppendLE16(std::vector<uint8_t>& out, uint16_t value) {
    out.resize(out.size() + 2);
    PutLE16(out.data() + out.size() - 2, value);
}
inline void AppendLE32(std::vector<uint8_t>& out, uint32_t value) {
    out.resize(out.size() + 4);
    PutLE32(out.data() + out.size() - 4, value);
}
inline void AppendLE64(std::vector<uint8_t>& out, uint64_t value) {
    out.resize(out.size() + 8);
    PutLE64(out.data() + out.size() - 8, value);
}

} // namespace crByteOrder
