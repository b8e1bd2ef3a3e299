#include "vfMoviePlayer/voPlanarImage.h"

#include <cstddef>

void voPlanarImage::Yuv420ToRgba(uint32_t w, uint32_t h, const int32_t* strides,
                                 uint8_t* const* planes, uint8_t* dest) {
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* yRow = planes[0] + ptrdiff_t(y) * strides[0];
        const uint8_t* uRow = planes[1] + ptrdiff_t(y / 2) * strides[1];
        const uint8_t* vRow = planes[2] + ptrdiff_t(y / 2) * strides[2];
        uint8_t* out = dest + size_t(y) * w * 4;
        for (uint32_t x = 0; x < w; ++x) {
            const int32_t c = 74 * (int32_t(yRow[x]) - 16);
            const int32_t u = int32_t(uRow[x / 2]) - 128;
            const int32_t v = int32_t(vRow[x / 2]) - 128;
            out[0] = Clip((c + 127 * u) >> 6);
            out[1] = Clip((c - 25 * u - 52 * v) >> 6);
            out[2] = Clip((c + 102 * v) >> 6);
            out[3] = 255;
            out += 4;
        }
    }
}
