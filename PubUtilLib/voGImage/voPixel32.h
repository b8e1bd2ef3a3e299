// voPixel32: the one description of a 32-bit pixel as the image and font
// code keep it in memory.
//
// A pixel is a 0xAARRGGBB word stored in host order; the engine runs on
// little-endian machines only, so byte 0 of a pixel is blue and byte 3 is
// alpha. Pixel rows need not be aligned, hence the byte copies: compilers
// turn them into single loads and stores.
#pragma once

#include <cstdint>
#include <cstring>

namespace voPixel32 {

// Byte offsets of the channels within a pixel.
inline constexpr int kB = 0, kG = 1, kR = 2, kA = 3;

inline uint32_t Load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// One channel (kB ... kA) of a 0xAARRGGBB word.
inline uint8_t Channel(uint32_t argb, int channel) {
    return static_cast<uint8_t>(argb >> (channel * 8));
}

} // namespace voPixel32
