// Test support for the image library.
//
// The helpers below make small images with known pixels and read words out
// of byte vectors. Tests that need keys install the shared test resource
// manager (test::TestResMgrScope).
#pragma once

#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "voGImage/voMipmap.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace imgtest {

// ---- Images ----

using Image = crRef<voMipmap>;

// Adopts the one reference of a new mipmap.
inline Image Adopt(voMipmap* mipmap) {
    return Image(mipmap, crStealRef);
}

inline uint32_t GetPixel(const uint8_t* level, uint32_t rowBytes, uint32_t x, uint32_t y) {
    uint32_t v;
    std::memcpy(&v, level + uint64_t(y) * rowBytes + uint64_t(x) * 4, 4);
    return v;
}

inline void SetPixel(uint8_t* level, uint32_t rowBytes, uint32_t x, uint32_t y, uint32_t v) {
    std::memcpy(level + uint64_t(y) * rowBytes + uint64_t(x) * 4, &v, 4);
}

// Pixel (x, y) of a 32-bit mipmap's level.
inline uint32_t Pixel(voMipmap* image, uint32_t x, uint32_t y, uint8_t level = 0) {
    uint32_t rowBytes;
    const uint8_t* p = image->GetLevelPtr(level, nullptr, nullptr, &rowBytes);
    return GetPixel(p, rowBytes, x, y);
}

// A 32-bit ARGB image whose every level is filled by fill(level, x, y).
inline Image MakeImage(uint32_t width, uint32_t height, uint8_t levels,
                       const std::function<uint32_t(uint8_t, uint32_t, uint32_t)>& fill,
                       unsigned config = voMipmap::kARGB32Config) {
    Image image(new voMipmap(width, height, config, levels), crStealRef);
    for (uint8_t level = 0; level < image->GetNumLevels(); ++level) {
        uint32_t w, h, rowBytes;
        uint8_t* p = image->GetLevelPtr(level, &w, &h, &rowBytes);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                SetPixel(p, rowBytes, x, y, fill(level, x, y));
    }
    return image;
}

inline Image SolidImage(uint32_t width, uint32_t height, uint32_t color, uint8_t levels = 1) {
    return MakeImage(width, height, levels, [color](uint8_t, uint32_t, uint32_t) { return color; });
}

inline uint32_t LE32At(const std::vector<uint8_t>& bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
           uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

} // namespace imgtest
