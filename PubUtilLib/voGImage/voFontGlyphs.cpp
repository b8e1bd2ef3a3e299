// The font's glyph renderers: 1-bit and 8-bit glyphs drawn into 32-bit
// images in each blending mode the render flags choose, always clipped to
// the clip box and to the destination image.
#include "voGImage/voFont.h"

#include "voGImage/voPixel32.h"

#include <algorithm>
#include <cstdint>

namespace {

using voPixel32::kA;
using voPixel32::kB;
using voPixel32::kG;
using voPixel32::kR;

} // namespace

// Gives the address of one destination pixel, or null when there is no image or the position lies
// outside it, so callers may pass positions that slant or blur has pushed past an edge.
uint8_t* voFont::IDestPixel(int32_t x, int32_t y) const {
    if (!fRenderInfo.fDestPtr || x < 0 || y < 0 || x >= fDestWidth || y >= fDestHeight)
        return nullptr;
    return fRenderInfo.fDestPtr + uint64_t(y) * fRenderInfo.fDestStride + uint64_t(x) * 4;
}

// IMeasureRun selects this as the render function, so the layout loop advances the pen and no
// pixel is touched.
void voFont::IRenderCharNull(const voCharacter& c) {
    (void)c;
}

// Clips in glyph coordinates: row 0 is the cell's top and column 0 is at the pen. The ends are
// exclusive, and a glyph wholly outside gives a start at or past its end, which the callers' loops
// skip. With fY 20 and baseline 12, top is 8; a clip box starting at row 10 makes rowStart 2.
voFont::voGlyphWindow voFont::IGlyphWindow(const voCharacter& c, int32_t margin) const {
    const voRenderInfo& ri = fRenderInfo;
    voGlyphWindow w;
    w.top = ri.fY - c.fBaseline;
    w.rowStart = std::max(-margin, ri.fClipRect.fY - w.top);
    // fMaxHeight counts rows from the baseline down, hence the added baseline: height 16, baseline
    // 12 and fMaxHeight 3 end at row 15.
    w.rowEnd = static_cast<int32_t>(
        std::min<int64_t>(int64_t(c.fHeight) + margin, int64_t(c.fBaseline) + ri.fMaxHeight));
    w.colStart = std::max(-margin, ri.fClipRect.fX - ri.fX);
    w.colEnd = static_cast<int32_t>(std::min<int64_t>(int64_t(fWidth) + margin, ri.fMaxWidth));
    // Never outside the destination image.
    w.rowStart = std::max(w.rowStart, -w.top);
    w.rowEnd = std::min(w.rowEnd, fDestHeight - w.top);
    w.colStart = std::max(w.colStart, -int32_t(ri.fX));
    w.colEnd = std::min(w.colEnd, fDestWidth - ri.fX);
    return w;
}

// Calls op with the coverage and destination address of each nonzero glyph pixel. The window is
// the sole bounds check here; margin 0 keeps it inside the glyph's own cell, so neither pointer
// needs a test per pixel.
template <class Op>
void voFont::IForEach8BitPixel(const voCharacter& c, Op op) {
    const voRenderInfo& ri = fRenderInfo;
    const voGlyphWindow w = IGlyphWindow(c, 0);
    const uint8_t* glyph = fBMapData.data() + c.fBitmapOff;
    for (int32_t row = w.rowStart; row < w.rowEnd; ++row) {
        const uint8_t* src = glyph + uint64_t(row) * fWidth;
        uint8_t* dst = ri.fDestPtr + uint64_t(w.top + row) * ri.fDestStride;
        for (int32_t col = w.colStart; col < w.colEnd; ++col) {
            const uint32_t g = src[col];
            if (g != 0)
                op(g, dst + uint64_t(ri.fX + col) * 4);
        }
    }
}

// Blends over the existing image. Partly covered pixels leave the destination's alpha byte as it
// was, while full coverage stores the whole colour, alpha included.
void voFont::IRenderChar8To32(const voCharacter& c) {
    const uint32_t color = fRenderInfo.fColor;
    const uint32_t alpha = color >> 24;
    IForEach8BitPixel(c, [&](uint32_t g, uint8_t* d) {
        if (g == 255) {
            voPixel32::Store(d, color);
            return;
        }
        // With alpha 255 and g 128, u is 128; a channel of 200 under a colour of 100 becomes 99 +
        // 50 = 149. The two weights add up to 255 of 256, so the sum cannot overflow a byte.
        const uint32_t u = alpha * g / 255;
        for (int ch : {kB, kG, kR})
            d[ch] = static_cast<uint8_t>(((d[ch] * (255 - u)) >> 8) +
                                         (voPixel32::Channel(color, ch) * u / 256));
    });
}

// Replaces the pixel instead of blending: the colour stays unmultiplied and coverage scales only
// the alpha, so alpha 128 with g 100 stores alpha 50.
void voFont::IRenderChar8To32Alpha(const voCharacter& c) {
    const uint32_t color = fRenderInfo.fColor;
    const uint32_t alpha = color >> 24;
    IForEach8BitPixel(c, [&](uint32_t g, uint8_t* d) {
        if (g == 255)
            voPixel32::Store(d, color);
        else
            voPixel32::Store(d, (alpha * g / 255) << 24 | (color & 0x00FFFFFF));
    });
}

// The coverage itself becomes the alpha; the alpha of fColor is ignored.
void voFont::IRenderChar8To32FullAlpha(const voCharacter& c) {
    const uint32_t rgb = fRenderInfo.fColor & 0x00FFFFFF;
    IForEach8BitPixel(c, [&](uint32_t g, uint8_t* d) { voPixel32::Store(d, g << 24 | rgb); });
}

void voFont::IRenderChar8To32AlphaPremultiplied(const voCharacter& c) {
    const uint32_t color = fRenderInfo.fColor;
    const uint32_t alpha = color >> 24;
    IForEach8BitPixel(c, [&](uint32_t g, uint8_t* d) {
        // Adding 127 rounds the division to nearest: alpha 128 with g 200 gives 100. The channels
        // below are scaled by this same value, so none can exceed the stored alpha, as
        // premultiplied pixels require.
        const uint32_t a = alpha == 255 ? g : (g * alpha + 127) / 255;
        for (int ch : {kB, kG, kR})
            d[ch] = static_cast<uint8_t>((voPixel32::Channel(color, ch) * a + 127) / 255);
        d[kA] = static_cast<uint8_t>(a);
    });
}

// Draws the glyph and a soft black shadow in one pass, as premultiplied pixels. The destination's
// alpha must already be meaningful, because it decides whether a pixel is replaced.
void voFont::IRenderChar8To32AlphaPremShadow(const voCharacter& c) {
    // Weights of the 5x5 neighbourhood, by vertical then horizontal offset
    // -2..+2: the rows just above a pixel weigh most, so the shadow falls
    // below the glyph.
    static constexpr uint32_t kKernel[5][5] = {
        {1, 2, 2, 2, 1}, {1, 13, 13, 13, 1}, {1, 10, 10, 10, 1}, {1, 7, 7, 7, 1}, {1, 1, 1, 1, 1},
    };

    const voRenderInfo& ri = fRenderInfo;
    const uint32_t color = ri.fColor;
    const uint32_t alpha = color >> 24;
    if (alpha == 0)
        return;
    // The darker the text, the stronger its shadow: black gives 220, white 220 - 111 = 109. The
    // value is always positive, so it can be compared as unsigned below.
    const int32_t strength =
        220 - ((voPixel32::Channel(color, kB) + 2 * voPixel32::Channel(color, kR) +
                4 * voPixel32::Channel(color, kG)) >>
               4);

    const int32_t height = static_cast<int32_t>(c.fHeight);
    const int32_t width = static_cast<int32_t>(fWidth);
    const uint8_t* glyph = fBMapData.data() + c.fBitmapOff;
    // Positions outside the cell count as empty. Characters share one bitmap, so an unchecked read
    // could pick up a neighbouring glyph's pixels.
    auto value = [&](int32_t gx, int32_t gy) -> uint32_t {
        if (gx < 0 || gy < 0 || gx >= width || gy >= height)
            return 0;
        return glyph[uint64_t(gy) * fWidth + gx];
    };

    // The blur reaches two pixels beyond the glyph on every side.
    const voGlyphWindow win = IGlyphWindow(c, 2);
    for (int32_t gy = win.rowStart; gy < win.rowEnd; ++gy) {
        for (int32_t gx = win.colStart; gx < win.colEnd; ++gx) {
            uint32_t sum = 0;
            for (int32_t dy = -2; dy <= 2; ++dy)
                for (int32_t dx = -2; dx <= 2; ++dx)
                    sum += kKernel[dy + 2][dx + 2] * value(gx + dx, gy + dy);
            // The kernel weights add up to 109, so a solid area sums to 27795; for black text that
            // scales to 746 and is capped at 220.
            uint32_t v = std::min<uint32_t>(strength, (sum * strength) >> 13);
            uint32_t w = value(gx, gy);
            if (alpha < 255) {
                v = (alpha * v + 127) / 255;
                w = (w * alpha + 127) / 255;
            }
            // Joins shadow and glyph coverage as two overlapping layers: v 109 and w 128 give 237
            // - 55 = 182, and the result stays within 255.
            const uint32_t combined = v + w - (v * w + 127) / 255;
            uint8_t* d = IDestPixel(ri.fX + gx, win.top + gy);
            // The more opaque pixel wins, so the shadow of one character does not wipe out a
            // neighbour already drawn.
            if (!d || combined <= d[kA])
                continue;
            // Colour is scaled by the glyph's share w alone; where only shadow falls the channels
            // become 0, which is black under the combined alpha.
            for (int ch : {kB, kG, kR})
                d[ch] = static_cast<uint8_t>((voPixel32::Channel(color, ch) * w + 127) / 255);
            d[kA] = static_cast<uint8_t>(combined);
        }
    }
}

void voFont::IRenderChar1To32(const voCharacter& c) {
    const voRenderInfo& ri = fRenderInfo;
    const int64_t height = c.fHeight;
    const int32_t baseline = c.fBaseline;
    // Vertically the glyph is drawn whole or not at all: height 16 with baseline 12 needs
    // fMaxHeight of at least 5 and fY of at least 12.
    if (!(height - baseline < ri.fMaxHeight && ri.fY >= baseline))
        return;

    const uint32_t color = ri.fColor;
    const bool italic = (ri.fFlags & kRenderItalic) != 0;
    const int32_t cols = ri.fNumCols;
    const int32_t top = ri.fY - baseline;
    const uint8_t* glyph = fBMapData.data() + c.fBitmapOff;
    for (int64_t row = 0; row < height; ++row) {
        // Slants by one pixel every two rows: at height 16 the top row moves 8 pixels right and
        // the last row none.
        const int32_t shift = italic ? static_cast<int32_t>((height - row) >> 1) : 0;
        const uint8_t* src = glyph + row * cols;
        for (int32_t b = 0; b < cols; ++b) {
            const uint8_t bits = src[b];
            for (int32_t bit = 0; bits != 0 && bit < 8; ++bit) {
                if (!(bits & (0x80 >> bit)))
                    continue;
                // Whole rows are drawn, but never past the destination row.
                if (uint8_t* d = IDestPixel(ri.fX + b * 8 + bit + shift, top + int32_t(row)))
                    voPixel32::Store(d, color);
            }
        }
    }
}

// Draws at half size: each 2x2 block of glyph bits becomes one pixel, and the number of set bits,
// 0 to 4, is its coverage. Baseline and height are halved to match.
void voFont::IRenderChar1To32AA(const voCharacter& c) {
    const voRenderInfo& ri = fRenderInfo;
    const int64_t height = c.fHeight;
    const int32_t baseline = c.fBaseline >> 1;
    if (!((height >> 1) - baseline < ri.fMaxHeight && ri.fY >= baseline))
        return;

    const uint32_t color = ri.fColor;
    const bool italic = (ri.fFlags & kRenderItalic) != 0;
    const int32_t cols = ri.fNumCols;
    const int32_t bitsWide = cols * 8;
    const int32_t top = ri.fY - baseline;
    const uint8_t* glyph = fBMapData.data() + c.fBitmapOff;
    // An odd height leaves the last block without a second row; the missing bits read as 0.
    auto bit = [&](int64_t row, int32_t col) -> uint32_t {
        if (row >= height || col >= bitsWide)
            return 0;
        return (glyph[row * cols + (col >> 3)] >> (7 - (col & 7))) & 1;
    };

    for (int64_t row = 0; row < height; row += 2) {
        // The slant in halved pixels: at height 16 the first row pair moves 4 and the last none.
        const int32_t shift = italic ? static_cast<int32_t>((height - row) >> 2) : 0;
        const int32_t y = top + static_cast<int32_t>(row >> 1);
        for (int32_t col = 0; col < bitsWide; col += 2) {
            const uint32_t count =
                bit(row, col) + bit(row, col + 1) + bit(row + 1, col) + bit(row + 1, col + 1);
            if (count == 0)
                continue;
            uint8_t* d = IDestPixel(ri.fX + (col >> 1) + shift, y);
            if (!d)
                continue;
            if (count == 4) {
                voPixel32::Store(d, color);
                continue;
            }
            // Mixes in quarters by shifts, the alpha byte included. A colour of 200 over 100 gives
            // 175 for three bits and 125 for one. Each shift rounds down, so the sum stays within
            // a byte.
            for (int ch : {kB, kG, kR, kA}) {
                const uint32_t s = voPixel32::Channel(color, ch);
                const uint32_t o = d[ch];
                uint32_t v;
                if (count == 3)
                    v = (s >> 1) + (s >> 2) + (o >> 2);
                else if (count == 2)
                    v = (s >> 1) + (o >> 1);
                else
                    v = (s >> 2) + (o >> 1) + (o >> 2);
                d[ch] = static_cast<uint8_t>(v);
            }
        }
    }
}
