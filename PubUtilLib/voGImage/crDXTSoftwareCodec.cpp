#include "voGImage/crDXTSoftwareCodec.h"

#include "voGImage/voMipmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// ---- Little helpers ----

uint16_t Load16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4); // little-endian host
}

// One output pixel of 4, 2 or 1 bytes.
void StorePixel(uint8_t* p, uint32_t pixel, uint32_t bytes) {
    if (bytes == 4)
        Store32(p, pixel);
    else if (bytes == 2)
        Store16(p, static_cast<uint16_t>(pixel));
    else
        *p = static_cast<uint8_t>(pixel);
}

// The 48 bits of 3-bit alpha indices of a DXT5 block: its first 8 bytes as
// one word, less the two alpha endpoints in its low bytes.
uint64_t LoadAlphaBits(const uint8_t* block) {
    uint64_t word;
    std::memcpy(&word, block, 8); // little-endian host
    return word >> 16;
}

uint16_t To565(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Fields of an RGB565 colour.
unsigned R5(uint16_t c) {
    return c >> 11;
}
unsigned G6(uint16_t c) {
    return (c >> 5) & 63;
}
unsigned B5(uint16_t c) {
    return c & 31;
}

// ---- Compression ----

struct Pixel {
    uint8_t b, g, r, a;
};

int ColorDistance(const Pixel& p, const Pixel& q) {
    const int dr = p.r - q.r, dg = p.g - q.g, db = p.b - q.b;
    return dr * dr + dg * dg + db * db;
}

// Alpha part of a DXT5 block (8 bytes) for the 16 pixels in scan order
// (column by column); scanToBlock maps a scan index to its block index.
void CompressAlpha(const Pixel (&px)[16], const int (&scanToBlock)[16], uint8_t* out) {
    unsigned maxAlpha = 0, minAlpha = 255, upper = 0, lower = 255;
    for (const Pixel& p : px) {
        const unsigned a = p.a;
        maxAlpha = std::max(maxAlpha, a);
        if (a != 255) {
            minAlpha = std::min(minAlpha, a);
            upper = std::max(upper, a);
        }
        if (a >= 1 && a <= 254 && a < lower)
            lower = minAlpha;
    }

    unsigned a0, a1, entries[8];
    if ((maxAlpha == 255 && minAlpha == 0) || maxAlpha == minAlpha) {
        // Six interpolated values plus fully transparent and fully opaque.
        if (maxAlpha == minAlpha) {
            a0 = a1 = maxAlpha;
        } else if (lower == 255) {
            a0 = 0;
            a1 = 255;
        } else {
            a0 = lower;
            a1 = upper;
        }
        entries[0] = a0;
        entries[1] = a1;
        entries[2] = (4 * a0 + a1) / 5;
        entries[3] = (3 * a0 + 2 * a1) / 5;
        entries[4] = (2 * a0 + 3 * a1) / 5;
        entries[5] = (a0 + 4 * a1) / 5;
        entries[6] = 0;
        entries[7] = 255;
    } else {
        a0 = maxAlpha;
        a1 = minAlpha;
        entries[0] = a0;
        entries[1] = a1;
        for (unsigned k = 2; k < 8; ++k)
            entries[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    }

    uint64_t bits = 0;
    for (int s = 0; s < 16; ++s) {
        const int a = px[s].a;
        unsigned best = 0;
        int bestDiff = 256;
        for (unsigned k = 0; k < 8; ++k) {
            const int diff = std::abs(a - int(entries[k]));
            if (diff < bestDiff) {
                bestDiff = diff;
                best = k;
            }
        }
        bits |= uint64_t(best) << (3 * scanToBlock[s]);
    }

    out[0] = static_cast<uint8_t>(a0);
    out[1] = static_cast<uint8_t>(a1);
    for (int i = 0; i < 6; ++i)
        out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Colour part (8 bytes, the DXT1 layout).
void CompressColor(const Pixel (&px)[16], const int (&scanToBlock)[16], bool dxt1, uint8_t* out) {
    bool anyNotOpaque = false;
    for (const Pixel& p : px)
        anyNotOpaque |= p.a != 255;

    // The two pixels farthest apart; the last such pair in scan order wins.
    int maxDist = 0, end0 = 0, end1 = 0;
    for (int p = 0; p < 16; ++p) {
        for (int q = 0; q < 16; ++q) {
            const int d = ColorDistance(px[p], px[q]);
            if (d >= maxDist) {
                maxDist = d;
                end0 = p;
                end1 = q;
            }
        }
    }

    Pixel e0 = px[end0], e1 = px[end1];
    uint16_t c0 = To565(e0.r, e0.g, e0.b);
    uint16_t c1 = To565(e1.r, e1.g, e1.b);

    const bool threeColor = c0 == c1 || (dxt1 && anyNotOpaque);
    Pixel palette[4];
    int paletteSize;
    if (threeColor) {
        if (c0 > c1) {
            std::swap(c0, c1);
            std::swap(e0, e1);
        }
        palette[2] = {uint8_t((e0.b + e1.b) / 2), uint8_t((e0.g + e1.g) / 2),
                      uint8_t((e0.r + e1.r) / 2), 255};
        palette[3] = {0, 0, 0, 0};
        paletteSize = 3;
    } else {
        if (c0 < c1) {
            std::swap(c0, c1);
            std::swap(e0, e1);
        }
        palette[2] = {uint8_t((2 * e0.b + e1.b) / 3), uint8_t((2 * e0.g + e1.g) / 3),
                      uint8_t((2 * e0.r + e1.r) / 3), 255};
        palette[3] = {uint8_t((e0.b + 2 * e1.b) / 3), uint8_t((e0.g + 2 * e1.g) / 3),
                      uint8_t((e0.r + 2 * e1.r) / 3), 255};
        paletteSize = 4;
    }
    palette[0] = e0;
    palette[1] = e1;

    uint32_t indices = 0;
    for (int s = 0; s < 16; ++s) {
        unsigned best = 0;
        if (threeColor && px[s].a == 0) {
            best = 3;
        } else {
            int bestDist = ColorDistance(px[s], palette[0]);
            for (int k = 1; k < paletteSize; ++k) {
                const int d = ColorDistance(px[s], palette[k]);
                if (d < bestDist) {
                    bestDist = d;
                    best = static_cast<unsigned>(k);
                }
            }
        }
        indices |= best << (2 * scanToBlock[s]);
    }

    Store16(out, c0);
    Store16(out + 2, c1);
    Store32(out + 4, indices);
}

// ---- Decompression palettes ----
//
// Every decoder builds, per block, a colour palette of four finished output
// pixels (without alpha for the DXT5 family) and, for DXT5, a palette of
// eight alpha values already shifted into place; a pixel is then the OR of
// its two entries.

// DXT5 alpha entries with 24 fraction bits (8-bit output alpha).
inline void AlphaPalette8(unsigned a0, unsigned a1, unsigned (&alpha)[8]) {
    alpha[0] = a0;
    alpha[1] = a1;
    if (a0 > a1) {
        const int d = int(a1 / 7) - int(a0 / 7);
        for (int k = 2; k < 8; ++k)
            alpha[k] = static_cast<unsigned>(int(a0) + (k - 1) * d) & 0xFF;
    } else {
        const uint64_t step = (uint64_t(a1 - a0) << 24) / 5;
        for (int k = 2; k < 6; ++k)
            alpha[k] = static_cast<unsigned>(((uint64_t(a0) << 24) + (k - 1) * step) >> 24);
        alpha[6] = 0;
        alpha[7] = 255;
    }
}

// DXT5 alpha entries with 8 fraction bits, reduced to their top 4 bits.
inline void AlphaPalette4(unsigned a0, unsigned a1, unsigned (&alpha)[8]) {
    unsigned fixed[8];
    fixed[0] = a0 << 8;
    fixed[1] = a1 << 8;
    if (a0 > a1) {
        const int d = int(a1 * 256 / 7) - int(a0 * 256 / 7);
        for (int k = 2; k < 8; ++k)
            fixed[k] = static_cast<unsigned>(int(a0 * 256) + (k - 1) * d) & 0xFFFF;
    } else {
        const unsigned step = (a1 - a0) * 256 / 5;
        for (unsigned k = 2; k < 6; ++k)
            fixed[k] = a0 * 256 + (k - 1) * step;
        fixed[6] = 0;
        fixed[7] = 255 << 8;
    }
    for (int k = 0; k < 8; ++k)
        alpha[k] = (fixed[k] >> 12) & 0xF;
}

// Colour entries of reduced components: the two endpoints, then thirds, or
// (three-colour DXT1) the average and a transparent entry.
struct Reduced {
    unsigned c[3]; // red, green, blue in the output's precision
};

inline void MiddleEntries(const Reduced& e0, const Reduced& e1, bool fourColor, Reduced& m2,
                          Reduced& m3) {
    for (int i = 0; i < 3; ++i) {
        if (fourColor) {
            m2.c[i] = (2 * e0.c[i] + e1.c[i]) / 3;
            m3.c[i] = (e0.c[i] + 2 * e1.c[i]) / 3;
        } else {
            m2.c[i] = (e0.c[i] + e1.c[i]) / 2;
            m3.c[i] = 0;
        }
    }
}

// An endpoint's fields in the output's precision.
Reduced To888(uint16_t c) {
    return {{R5(c) << 3, G6(c) << 2, B5(c) << 3}};
}
Reduced To444(uint16_t c) {
    return {{R5(c) >> 1, G6(c) >> 2, B5(c) >> 1}};
}
Reduced To555(uint16_t c) {
    return {{R5(c), G6(c) >> 1, B5(c)}};
}
Reduced ToBlue8(uint16_t c) { // intensity images keep the blue field
    return {{0, 0, B5(c) << 3}};
}

// What sets one output format apart: how an endpoint is reduced, how an
// entry is packed into a pixel and, for DXT5, which alpha palette is used
// and where its entries are shifted to. Each decoder takes its format as a
// template argument, so that these are known where the blocks are decoded
// and inline there: called through the pointers once a block, they cost
// more than the block's pixels.
struct OutputFormat {
    Reduced (*reduce)(uint16_t c);
    uint32_t (*pack)(const Reduced& e);
    void (*alphaPalette)(unsigned a0, unsigned a1, unsigned (&alpha)[8]) = nullptr;
    int alphaShift = 0;
};

// Fills a block's colour[4] and (DXT5) alpha[8] palettes. A DXT5 colour
// block always has four colours; a DXT1 block with c0 <= c1 has three and a
// transparent black entry.
template <bool kDXT5, const OutputFormat& kFormat>
void BlockPalette(uint16_t c0, uint16_t c1, const uint8_t* block, uint32_t (&colors)[4],
                  uint32_t (&alphas)[8]) {
    const bool four = kDXT5 || c0 > c1;
    Reduced e[4] = {kFormat.reduce(c0), kFormat.reduce(c1), {}, {}};
    MiddleEntries(e[0], e[1], four, e[2], e[3]);
    for (int i = 0; i < 4; ++i)
        colors[i] = kFormat.pack(e[i]);
    if (!four)
        colors[3] = 0;
    if constexpr (kDXT5) {
        unsigned a[8];
        kFormat.alphaPalette(block[0], block[1], a);
        for (int k = 0; k < 8; ++k)
            alphas[k] = uint32_t(a[k]) << kFormat.alphaShift;
    }
}

// One decoder: (w / 4) x (h / 4) blocks into pixels kBytesPerPixel wide.
template <bool kDXT5, int kBytesPerPixel, const OutputFormat& kFormat>
void DecodeLevel(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* out, uint32_t outRowBytes) {
    const uint32_t blocksWide = w / 4, blocksHigh = h / 4;
    const int blockSize = kDXT5 ? 16 : 8;
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx, src += blockSize) {
            const uint8_t* color = kDXT5 ? src + 8 : src;
            uint32_t colors[4];
            uint32_t alphas[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            BlockPalette<kDXT5, kFormat>(Load16(color), Load16(color + 2), src, colors, alphas);
            uint32_t indices = Load32(color + 4);
            uint64_t alphaBits = kDXT5 ? LoadAlphaBits(src) : 0;

            uint8_t* rowPtr =
                out + uint64_t(by) * 4 * outRowBytes + uint64_t(bx) * 4 * kBytesPerPixel;
            // Unrolled: a pixel is a few operations, of which the loops'
            // counting would be a good part.
#pragma GCC unroll 4
            for (int row = 0; row < 4; ++row, rowPtr += outRowBytes) {
                uint8_t* p = rowPtr;
#pragma GCC unroll 4
                for (int col = 0; col < 4; ++col, p += kBytesPerPixel) {
                    uint32_t pixel = colors[indices & 3];
                    indices >>= 2;
                    if constexpr (kDXT5) {
                        pixel |= alphas[alphaBits & 7];
                        alphaBits >>= 3;
                    }
                    StorePixel(p, pixel, kBytesPerPixel);
                }
            }
        }
    }
}

// Small levels: 32-bit rows of the compressed image into the output format.
enum class Conversion { k8888, k4444, k4444Weird, k1555, k1555Weird, kInten8, kAInten88 };

uint32_t ConvertPixel(uint32_t argb, Conversion conversion) {
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (conversion) {
    case Conversion::k8888:
        return argb;
    case Conversion::k4444:
        return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    case Conversion::k4444Weird:
        return (a >> 4) << 12 | (b >> 4) << 8 | (g >> 4) << 4 | (r >> 4);
    case Conversion::k1555:
        return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case Conversion::k1555Weird:
        return (r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (a >> 7);
    case Conversion::kInten8:
        return b;
    case Conversion::kAInten88:
        return a << 8 | b;
    }
    return 0;
}

// ---- Recolouring ----

uint16_t RecolorEndpoint(uint16_t c, const uint8_t* colorMask) {
    const unsigned grey = (R5(c) + (G6(c) >> 1) + B5(c)) / 3;
    const unsigned f = 31 - ((31 - grey) >> 1);
    auto pick = [f](uint8_t selector) -> unsigned {
        return selector == 2 ? f : selector == 1 ? f >> 1 : 0;
    };
    return static_cast<uint16_t>(pick(colorMask[0]) << 11 | pick(colorMask[1]) << 6 |
                                 pick(colorMask[2]));
}

// True when the image's blocks are the DXT1 or DXT5 layout this codec knows.
bool IsKnownBlockLayout(const voMipmap* mipmap, bool* dxt5) {
    const auto& info = mipmap->GetDirectXInfo();
    if (info.fCompressionType == voBitmap::kDXT1 && info.fBlockSize == 8) {
        *dxt5 = false;
        return true;
    }
    if (info.fCompressionType == voBitmap::kDXT5 && info.fBlockSize == 16) {
        *dxt5 = true;
        return true;
    }
    return false;
}

} // namespace

crDXTSoftwareCodec& crDXTSoftwareCodec::Instance() {
    static crDXTSoftwareCodec codec;
    return codec;
}

// ---- Compression ----

void crDXTSoftwareCodec::CompressMipmapLevel(const uint8_t* src, uint32_t srcRowBytes,
                                             uint32_t width, uint32_t height, uint8_t* dest,
                                             bool dxt5) {
    // Scan order inside a block is column by column; the block layout counts
    // pixels row by row.
    static constexpr int kScanToBlock[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    const int blockSize = dxt5 ? 16 : 8;
    for (uint32_t by = 0; by < height / 4; ++by) {
        for (uint32_t bx = 0; bx < width / 4; ++bx, dest += blockSize) {
            Pixel px[16];
            for (int col = 0; col < 4; ++col) {
                for (int row = 0; row < 4; ++row) {
                    const uint8_t* p =
                        src + uint64_t(by * 4 + row) * srcRowBytes + uint64_t(bx * 4 + col) * 4;
                    px[col * 4 + row] = {p[0], p[1], p[2], p[3]};
                }
            }
            if (dxt5) {
                CompressAlpha(px, kScanToBlock, dest);
                CompressColor(px, kScanToBlock, false, dest + 8);
            } else {
                CompressColor(px, kScanToBlock, true, dest);
            }
        }
    }
}

voMipmap* crDXTSoftwareCodec::CreateCompressedMipmap(voMipmap* uncompressed) {
    if (!uncompressed || !uncompressed->GetImage() || uncompressed->GetPixelSize() != 32 ||
        uncompressed->GetCompressionType() == voBitmap::kDirectXCompression)
        return nullptr;
    const uint32_t width = uncompressed->GetWidth(), height = uncompressed->GetHeight();
    if (width == 0 || height == 0 || width % 4 != 0 || height % 4 != 0)
        return nullptr;
    if (uint64_t(uncompressed->GetRowBytes()) < uint64_t(width) * 4)
        return nullptr;

    const bool dxt5 = (uncompressed->GetFlags() & voBitmap::kAlphaChannelFlag) != 0;
    const uint8_t levels = uncompressed->GetNumLevels();
    crRef<voMipmap> result(new voMipmap(width, height, voMipmap::kARGB32Config, levels,
                                        voBitmap::kDirectXCompression,
                                        dxt5 ? voBitmap::kDXT5 : voBitmap::kDXT1),
                           crStealRef);

    for (uint8_t level = 0; level < levels; ++level) {
        uint32_t w, h, srcRowBytes;
        const uint8_t* src = uncompressed->GetLevelPtr(level, &w, &h, &srcRowBytes);
        uint8_t* dest = result->GetLevelPtr(level);
        if (!src || !dest)
            break;
        if (w % 4 == 0 && h % 4 == 0) {
            CompressMipmapLevel(src, srcRowBytes, w, h, dest, dxt5);
        } else {
            // Too small for blocks: the 32-bit rows as they are.
            const uint32_t size =
                std::min(result->GetLevelSize(level), uncompressed->GetLevelSize(level));
            std::memcpy(dest, src, size);
        }
    }

    uncompressed->SetCurrLevel(0);
    result->SetCurrLevel(0);
    return result.Release();
}

// ---- Decompression ----

void crDXTSoftwareCodec::IUncompressMipmapDXT5To32(const uint8_t* src, uint32_t w, uint32_t h,
                                                   uint8_t* out, uint32_t outRowBytes) {
    static constexpr OutputFormat kFormat{
        To888, [](const Reduced& e) { return e.c[0] << 16 | e.c[1] << 8 | e.c[2]; }, AlphaPalette8,
        24};
    DecodeLevel<true, 4, kFormat>(src, w, h, out, outRowBytes);
}

void crDXTSoftwareCodec::IUncompressMipmapDXT1To32(const uint8_t* src, uint32_t w, uint32_t h,
                                                   uint8_t* out, uint32_t outRowBytes) {
    static constexpr OutputFormat kFormat{
        To888, [](const Reduced& e) { return 0xFF000000u | e.c[0] << 16 | e.c[1] << 8 | e.c[2]; }};
    DecodeLevel<false, 4, kFormat>(src, w, h, out, outRowBytes);
}

void crDXTSoftwareCodec::IUncompressMipmapDXT5To16(const uint8_t* src, uint32_t w, uint32_t h,
                                                   uint8_t* out, uint32_t outRowBytes) {
    static constexpr OutputFormat kFormat{
        To444, [](const Reduced& e) { return e.c[0] << 8 | e.c[1] << 4 | e.c[2]; }, AlphaPalette4,
        12};
    DecodeLevel<true, 2, kFormat>(src, w, h, out, outRowBytes);
}

void crDXTSoftwareCodec::IUncompressMipmapDXT5To16Weird(const uint8_t* src, uint32_t w, uint32_t h,
                                                        uint8_t* out, uint32_t outRowBytes) {
    static constexpr OutputFormat kFormat{
        To444, [](const Reduced& e) { return e.c[2] << 8 | e.c[1] << 4 | e.c[0]; }, AlphaPalette4,
        12};
    DecodeLevel<true, 2, kFormat>(src, w, h, out, outRowBytes);
}

void crDXTSoftwareCodec::IUncompressMipmapDXT1To16(const uint8_t* src, uint32_t w, uint32_t h,
                                                   uint8_t* out, uint32_t outRowBytes) {
    static constexpr OutputFormat kFormat{
        To555, [](const Reduced& e) { return 0x8000u | e.c[0] << 10 | e.c[1] << 5 | e.c[2]; }};
    DecodeLevel<false, 2, kFormat>(src, w, h, out, outRowBytes);
}

void crDXTSoftwareCodec::IUncompressMipmapDXT1To16Weird(const uint8_t* src, uint32_t w, uint32_t h,
                                                        uint8_t* out, uint32_t outRowBytes) {
    static constexpr OutputFormat kFormat{
        To555, [](const Reduced& e) { return e.c[0] << 11 | e.c[1] << 6 | e.c[2] << 1 | 1u; }};
    DecodeLevel<false, 2, kFormat>(src, w, h, out, outRowBytes);
}

void crDXTSoftwareCodec::IUncompressMipmapDXT1ToInten(const uint8_t* src, uint32_t w, uint32_t h,
                                                      uint8_t* out, uint32_t outRowBytes) {
    static constexpr OutputFormat kFormat{ToBlue8, [](const Reduced& e) { return e.c[2]; }};
    DecodeLevel<false, 1, kFormat>(src, w, h, out, outRowBytes);
}

void crDXTSoftwareCodec::IUncompressMipmapDXT5ToAInten(const uint8_t* src, uint32_t w, uint32_t h,
                                                       uint8_t* out, uint32_t outRowBytes) {
    static constexpr OutputFormat kFormat{ToBlue8, [](const Reduced& e) { return e.c[2]; },
                                          AlphaPalette8, 8};
    DecodeLevel<true, 2, kFormat>(src, w, h, out, outRowBytes);
}

voMipmap* crDXTSoftwareCodec::CreateUncompressedMipmap(voMipmap* compressed, uint8_t flags) {
    if (!compressed || !compressed->GetImage() ||
        compressed->GetCompressionType() != voBitmap::kDirectXCompression)
        return nullptr;
    bool dxt5 = false;
    if (!IsKnownBlockLayout(compressed, &dxt5))
        return nullptr;

    // Output format: from the image's flags and the requested depth.
    using Decoder = void (*)(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t);
    const uint16_t imageFlags = compressed->GetFlags();
    const bool alpha = (imageFlags & voBitmap::kAlphaChannelFlag) != 0;
    const bool weird = (flags & kCompOrderMask) == kWeirdCompOrder;
    unsigned bitsPerPixel;
    uint8_t outType;
    Decoder decoder;
    Conversion conversion;
    bool needsDXT5;
    if (imageFlags & voBitmap::kIntensityMap) {
        needsDXT5 = alpha;
        if (alpha) {
            bitsPerPixel = 16;
            outType = voBitmap::kAInten88;
            decoder = IUncompressMipmapDXT5ToAInten;
            conversion = Conversion::kAInten88;
        } else {
            bitsPerPixel = 8;
            outType = voBitmap::kInten8;
            decoder = IUncompressMipmapDXT1ToInten;
            conversion = Conversion::kInten8;
        }
    } else if ((flags & kBitDepthMask) == k16BitDepth) {
        bitsPerPixel = 16;
        needsDXT5 = alpha;
        if (alpha) {
            outType = voBitmap::kRGB4444;
            decoder = weird ? IUncompressMipmapDXT5To16Weird : IUncompressMipmapDXT5To16;
            conversion = weird ? Conversion::k4444Weird : Conversion::k4444;
        } else {
            outType = voBitmap::kRGB1555;
            decoder = weird ? IUncompressMipmapDXT1To16Weird : IUncompressMipmapDXT1To16;
            conversion = weird ? Conversion::k1555Weird : Conversion::k1555;
        }
    } else {
        bitsPerPixel = 32;
        outType = voBitmap::kRGB8888;
        needsDXT5 = dxt5;
        decoder = dxt5 ? IUncompressMipmapDXT5To32 : IUncompressMipmapDXT1To32;
        conversion = Conversion::k8888;
    }
    // A decoder reads blocks of its own layout only.
    if (needsDXT5 != dxt5)
        return nullptr;

    // Every block and row read must lie inside the compressed levels.
    const uint8_t levels = compressed->GetNumLevels();
    const uint32_t blockSize = dxt5 ? 16 : 8;
    for (uint8_t level = 0; level < levels; ++level) {
        uint32_t w, h, rowBytes;
        compressed->GetLevelPtr(level, &w, &h, &rowBytes);
        const uint64_t size = compressed->GetLevelSize(level);
        const uint64_t needed =
            (w % 4 == 0 && h % 4 == 0)
                ? uint64_t(w / 4) * (h / 4) * blockSize
                : (rowBytes >= uint64_t(w) * 4 ? uint64_t(h) * rowBytes : UINT64_MAX);
        if (needed > size)
            return nullptr;
    }

    crRef<voMipmap> result(new voMipmap(compressed->GetWidth(), compressed->GetHeight(),
                                        bitsPerPixel, levels, voBitmap::kUncompressed, outType),
                           crStealRef);
    result->SetFlags(imageFlags);

    const uint32_t outBytes = bitsPerPixel / 8;
    for (uint8_t level = 0; level < levels; ++level) {
        uint32_t w, h, rowBytes, outW, outH, outRowBytes;
        const uint8_t* src = compressed->GetLevelPtr(level, &w, &h, &rowBytes);
        uint8_t* out = result->GetLevelPtr(level, &outW, &outH, &outRowBytes);
        if (!src || !out)
            break;
        if (w % 4 == 0 && h % 4 == 0) {
            decoder(src, w, h, out, outRowBytes);
            continue;
        }
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t pixel = ConvertPixel(
                    Load32(src + uint64_t(y) * rowBytes + uint64_t(x) * 4), conversion);
                StorePixel(out + uint64_t(y) * outRowBytes + uint64_t(x) * outBytes, pixel,
                           outBytes);
            }
        }
    }

    compressed->SetCurrLevel(0);
    result->SetCurrLevel(0);
    return result.Release();
}

// ---- Recolouring ----

bool crDXTSoftwareCodec::ColorizeCompMipmap(voMipmap* mipmap, const uint8_t* colorMask) {
    if (!mipmap || !colorMask || mipmap->GetCompressionType() != voBitmap::kDirectXCompression)
        return false;
    bool dxt5 = false;
    if (!IsKnownBlockLayout(mipmap, &dxt5))
        return false;

    uint8_t* block = mipmap->GetCurrLevelPtr();
    const uint64_t blocks = uint64_t(mipmap->GetCurrWidth()) * mipmap->GetCurrHeight() / 16;
    const uint32_t blockSize = dxt5 ? 16 : 8;
    if (blocks == 0)
        return true;
    if (!block || blocks * blockSize > mipmap->GetLevelSize(mipmap->GetCurrLevel()))
        return false;

    for (uint64_t i = 0; i < blocks; ++i, block += blockSize) {
        uint8_t* color = dxt5 ? block + 8 : block;
        const uint16_t old0 = Load16(color), old1 = Load16(color + 2);
        uint16_t new0 = RecolorEndpoint(old0, colorMask);
        uint16_t new1 = RecolorEndpoint(old1, colorMask);

        if (old0 > old1) {
            // Four-colour block: keep c0 > c1.
            if (new0 <= new1) {
                if (new0 == new1)
                    new0 = static_cast<uint16_t>(new1 + 1);
                else
                    std::swap(new0, new1);
                Store32(color + 4, Load32(color + 4) ^ 0x55555555u);
            }
        } else if (new1 < new0) {
            // Three-colour block: keep c0 <= c1 and swap indices 0 and 1.
            std::swap(new0, new1);
            for (int half = 0; half < 2; ++half) {
                uint8_t* p = color + 4 + half * 2;
                const uint16_t w = Load16(p);
                Store16(p, static_cast<uint16_t>(w ^ ((static_cast<uint16_t>(~w) >> 1) & 0x5555)));
            }
        }
        Store16(color, new0);
        Store16(color + 2, new1);
    }
    return true;
}
