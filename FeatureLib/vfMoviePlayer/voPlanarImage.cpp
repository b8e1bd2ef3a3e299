#include "vfMoviePlayer/voPlanarImage.h"

#include <cstddef>

#include <emmintrin.h>

namespace {

// One pixel in plain integers: the pixels after a row's last sixteen.
inline void ConvertPixel(int32_t yByte, int32_t uByte, int32_t vByte, uint8_t* out) {
    const int32_t c = 74 * (yByte - 16);
    const int32_t u = uByte - 128;
    const int32_t v = vByte - 128;
    out[0] = voPlanarImage::Clip((c + 127 * u) >> 6);
    out[1] = voPlanarImage::Clip((c - 25 * u - 52 * v) >> 6);
    out[2] = voPlanarImage::Clip((c + 102 * v) >> 6);
    out[3] = 255;
}

// Eight pixels' blue, green and red in 16-bit lanes, the same integers as
// ConvertPixel: every term fits in 16 bits, and only blue's sum may pass
// 32767, where the saturating add stops it at a value that clips to 255
// either way. The packs that follow clip each lane to a byte.
inline void Channels(__m128i y, __m128i u, __m128i v, __m128i& b, __m128i& g, __m128i& r) {
    const __m128i c = _mm_mullo_epi16(_mm_sub_epi16(y, _mm_set1_epi16(16)), _mm_set1_epi16(74));
    u = _mm_sub_epi16(u, _mm_set1_epi16(128));
    v = _mm_sub_epi16(v, _mm_set1_epi16(128));
    b = _mm_srai_epi16(_mm_adds_epi16(c, _mm_mullo_epi16(u, _mm_set1_epi16(127))), 6);
    g = _mm_srai_epi16(_mm_sub_epi16(_mm_sub_epi16(c, _mm_mullo_epi16(u, _mm_set1_epi16(25))),
                                     _mm_mullo_epi16(v, _mm_set1_epi16(52))),
                       6);
    r = _mm_srai_epi16(_mm_add_epi16(c, _mm_mullo_epi16(v, _mm_set1_epi16(102))), 6);
}

// Sixteen pixels of a row from x (their eight chroma bytes at x / 2) into
// out: a movie frame is converted every time it is shown, and in 16-bit
// lanes (SSE2, which every x86-64 has) a 720p frame costs a few times less
// than one pixel at a time.
inline void ConvertSixteen(const uint8_t* yRow, const uint8_t* uRow, const uint8_t* vRow,
                           uint32_t x, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi8(char(0xFF));
    const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow + x));
    const __m128i us = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(uRow + x / 2));
    const __m128i vs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vRow + x / 2));
    // Each chroma byte serves two pixels.
    const __m128i u2 = _mm_unpacklo_epi8(us, us), v2 = _mm_unpacklo_epi8(vs, vs);
    __m128i bLo, gLo, rLo, bHi, gHi, rHi;
    Channels(_mm_unpacklo_epi8(ys, zero), _mm_unpacklo_epi8(u2, zero), _mm_unpacklo_epi8(v2, zero),
             bLo, gLo, rLo);
    Channels(_mm_unpackhi_epi8(ys, zero), _mm_unpackhi_epi8(u2, zero), _mm_unpackhi_epi8(v2, zero),
             bHi, gHi, rHi);
    const __m128i b = _mm_packus_epi16(bLo, bHi), g = _mm_packus_epi16(gLo, gHi),
                  r = _mm_packus_epi16(rLo, rHi);
    const __m128i bg0 = _mm_unpacklo_epi8(b, g), bg1 = _mm_unpackhi_epi8(b, g);
    const __m128i ra0 = _mm_unpacklo_epi8(r, opaque), ra1 = _mm_unpackhi_epi8(r, opaque);
    auto* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(bg0, ra0));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg0, ra0));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg1, ra1));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg1, ra1));
}

} // namespace

void voPlanarImage::Yuv420ToRgba(uint32_t w, uint32_t h, const int32_t* strides,
                                 uint8_t* const* planes, uint8_t* dest) {
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* yRow = planes[0] + ptrdiff_t(y) * strides[0];
        const uint8_t* uRow = planes[1] + ptrdiff_t(y / 2) * strides[1];
        const uint8_t* vRow = planes[2] + ptrdiff_t(y / 2) * strides[2];
        uint8_t* out = dest + size_t(y) * w * 4;
        uint32_t x = 0;
        // Sixteen luma and eight chroma bytes a step, read only inside the
        // row (a chroma row holds (w + 1) / 2 bytes, at least x / 2 + 8).
        for (; x + 16 <= w; x += 16, out += 64)
            ConvertSixteen(yRow, uRow, vRow, x, out);
        for (; x < w; ++x, out += 4)
            ConvertPixel(yRow[x], uRow[x / 2], vRow[x / 2], out);
    }
}
