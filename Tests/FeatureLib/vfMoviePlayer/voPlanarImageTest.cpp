#include "vfMoviePlayer/voPlanarImage.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

TEST(voPlanarImageTest, ConvertsTheReferencePixels) {
    struct Case {
        uint8_t y, u, v;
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
    vPlane[6 + 1] = 240; // chroma of rows 2..3, columns 2..3
    uint8_t* planes[3] = {yPlane.data(), uPlane.data(), vPlane.data()};
    const int32_t strides[3] = {8, 5, 6};
    std::vector<uint8_t> out(w * h * 4 + 4, 7);
    voPlanarImage::Yuv420ToRgba(w, h, strides, planes, out.data());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* px = &out[(x + y * w) * 4];
            const bool red = x >= 2 && y >= 2;
            EXPECT_EQ(px[2], red ? 178 : 0) << x << "," << y;
            EXPECT_EQ(px[3], 255);
        }
    EXPECT_EQ(out[w * h * 4], 7) << "written past the packed rows";
}

} // namespace
