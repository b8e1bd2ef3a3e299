/*
 * Checks a YUV to 32-bit pixel conversion at three scales: single pixels with known results, a
 * tiny odd-sized picture with padded planes, and rows wide enough for a sixteen-pixel step. The
 * first two compare against fixed bytes, the last against a scalar formula worked out in the test.
 * Output buffers in the larger two carry spare bytes of 7 whose first must survive the call.
 */
#include "vfMoviePlayer/voPlanarImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

TEST(voPlanarImageTest, ConvertsTheReferencePixels) {
    struct Case {
        uint8_t y, u, v;
        // Memory order is blue, green, red, alpha, although the function's name says Rgba.
        std::array<uint8_t, 4> bgra;
    };
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0, 255}},
        {235, 128, 128, {253, 253, 253, 255}},
        {255, 128, 128, {255, 255, 255, 255}}, // clipped
        {81, 90, 240, {0, 0, 253, 255}},
    };
    for (const Case& c : cases) {
        uint8_t y = c.y, u = c.u, v = c.v;
        uint8_t* planes[3] = {&y, &u, &v};
        const int32_t strides[3] = {1, 1, 1};
        std::array<uint8_t, 4> out{};
        voPlanarImage::Yuv420ToRgba(1, 1, strides, planes, out.data());
        EXPECT_EQ(out, c.bgra) << int(c.y) << " " << int(c.u) << " " << int(c.v);
    }
}

// Chroma is shared by 2 x 2 pixels and rows follow their strides, which may
// be wider than the picture; the destination rows are packed.
TEST(voPlanarImageTest, SharesChromaAndFollowsStrides) {
    const uint32_t w = 3, h = 3;
    std::vector<uint8_t> yPlane(8 * h, 16), uPlane(5 * 2, 128), vPlane(6 * 2, 128);
    // Row 1, column 1 of a plane with stride 6. In a 3 x 3 picture only pixel (2, 2) falls in that
    // block.
    vPlane[6 + 1] = 240; // chroma of rows 2..3, columns 2..3
    uint8_t* planes[3] = {yPlane.data(), uPlane.data(), vPlane.data()};
    const int32_t strides[3] = {8, 5, 6};
    std::vector<uint8_t> out(w * h * 4 + 4, 7);
    voPlanarImage::Yuv420ToRgba(w, h, strides, planes, out.data());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* px = &out[(x + y * w) * 4];
            const bool red = x >= 2 && y >= 2;
            // Luma 16 contributes nothing, so red is 102 * (240 - 128) >> 6 = 178; neutral chroma
            // leaves 0.
            EXPECT_EQ(px[2], red ? 178 : 0) << x << "," << y;
            EXPECT_EQ(px[3], 255);
        }
    EXPECT_EQ(out[w * h * 4], 7) << "written past the packed rows";
}

// Rows wide enough to be converted sixteen pixels a step, with a tail after
// the last sixteen, give every pixel the bytes of the one-pixel formula:
// every luma value beside chroma from 0 to 255, the extremes included.
TEST(voPlanarImageTest, WideRowsGiveThePlainFormulasBytes) {
    const uint32_t w = 16 * 4 + 5, h = 2 * 64;
    // Each plane gets a different padding (3, 2 and 1 bytes), so using one plane's stride for
    // another reads the wrong samples.
    const int32_t strides[3] = {int32_t(w) + 3, int32_t(w + 1) / 2 + 2, int32_t(w + 1) / 2 + 1};
    std::vector<uint8_t> yPlane(size_t(strides[0]) * h), uPlane(size_t(strides[1]) * h / 2),
        vPlane(size_t(strides[2]) * h / 2);
    for (size_t i = 0; i < yPlane.size(); ++i)
        yPlane[i] = uint8_t(i * 7 + i / 256);
    // Extremes repeat every 3 bytes here and every 5 in the V plane, so any 15 neighbouring chroma
    // columns pair each U extreme with each V extreme.
    for (size_t i = 0; i < uPlane.size(); ++i)
        uPlane[i] = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : i * 11);
    for (size_t i = 0; i < vPlane.size(); ++i)
        vPlane[i] = uint8_t(i % 5 == 0 ? 255 : i % 5 == 1 ? 0 : i * 13 + 1);
    uint8_t* planes[3] = {yPlane.data(), uPlane.data(), vPlane.data()};
    std::vector<uint8_t> out(size_t(w) * h * 4 + 4, 7);
    voPlanarImage::Yuv420ToRgba(w, h, strides, planes, out.data());
    auto clip = [](int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Luma below 16 makes this negative; the sums stay signed until clip brings them into
            // 0..255.
            const int32_t c = 74 * (int32_t(yPlane[y * strides[0] + x]) - 16);
            const int32_t u = int32_t(uPlane[(y / 2) * strides[1] + x / 2]) - 128;
            const int32_t v = int32_t(vPlane[(y / 2) * strides[2] + x / 2]) - 128;
            const std::array<uint8_t, 4> expected = {clip((c + 127 * u) >> 6),
                                                     clip((c - 25 * u - 52 * v) >> 6),
                                                     clip((c + 102 * v) >> 6), 255};
            std::array<uint8_t, 4> got;
            std::copy_n(&out[(size_t(y) * w + x) * 4], 4, got.begin());
            ASSERT_EQ(got, expected) << x << "," << y;
        }
    EXPECT_EQ(out[size_t(w) * h * 4], 7) << "written past the packed rows";
}

} // namespace
