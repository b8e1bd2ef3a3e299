// Test support for fonts, the font cache and text maps.
//
// Tests install the shared test resource manager, which records a reference
// request for a key already in hand on the key and delivers it at once when
// the object is loaded, as the resource layer's manager does (the font cache
// relies on it). FontSpec and BuildV2F write ".v2f" bytes independently of
// the engine's writer, so that the reader and the writer are each checked
// against a second party. The block font has one glyph per printable
// character, each filled with its own character code, so that text rendered
// in the full-alpha mode can be read back from the image's alpha channel.
#pragma once

#include "ImageTestSupport.h"

#include "CoreLib/crStream.h"
#include "voGImage/voFont.h"
#include "voGImage/voMipmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fonttest {

struct Glyph {
    uint32_t height = 0;
    int32_t baseline = 0;
    float leftKern = 0.f;
    float rightKern = 0.f;
    std::vector<uint8_t> rows; // height rows of (width * bpp / 8) bytes
};

struct FontSpec {
    std::string face = "Test";
    uint8_t size = 12;
    uint32_t flags = 0;
    uint32_t width = 4;
    uint8_t bpp = 8;
    uint16_t firstChar = 32;
    std::vector<Glyph> glyphs; // characters firstChar, firstChar + 1, ...
};

// The font file that a FontSpec describes: glyphs stacked in list order,
// the stored largest glyph height the true one (so that the engine's writer
// gives the same bytes back).
inline std::vector<uint8_t> BuildV2F(const FontSpec& spec) {
    const uint32_t rowBytes = spec.width * spec.bpp / 8;
    uint32_t rows = 0, maxHeight = 0;
    for (const Glyph& g : spec.glyphs) {
        rows += g.height;
        maxHeight = std::max(maxHeight, g.height);
    }

    std::vector<uint8_t> face(256, 0);
    std::memcpy(face.data(), spec.face.data(), std::min<size_t>(spec.face.size(), 256));
    test::ExpectedBytes out;
    out.Raw(face)
        .U8(spec.size)
        .U32(spec.flags)
        .U32(spec.width)
        .U32(rows)
        .U32(maxHeight)
        .U8(spec.bpp);
    const uint64_t bits = uint64_t(spec.width) * rows * spec.bpp;
    if (bits >= 8) {
        std::vector<uint8_t> bitmap(bits / 8, 0);
        size_t offset = 0;
        for (const Glyph& g : spec.glyphs) {
            std::copy(g.rows.begin(), g.rows.end(), bitmap.begin() + offset);
            offset += size_t(g.height) * rowBytes;
        }
        out.Raw(bitmap);
    }
    out.U16(spec.firstChar).U32(static_cast<uint32_t>(spec.glyphs.size()));
    uint32_t offset = 0;
    for (const Glyph& g : spec.glyphs) {
        out.U32(offset).U32(g.height).I32(g.baseline).F32(g.leftKern).F32(g.rightKern);
        offset += g.height * rowBytes;
    }
    return out.Get();
}

// A glyph of 8-bit cells filled with one value.
inline Glyph SolidGlyph(uint32_t width, uint32_t height, int32_t baseline, uint8_t value) {
    Glyph g;
    g.height = height;
    g.baseline = baseline;
    g.rows.assign(size_t(width) * height, value);
    return g;
}

// Cells 4 pixels wide, glyphs 4 rows high with the baseline on row 3
// (ascent 3, descent 1), one glyph for each character from first to last,
// each filled with its own code; the space is empty.
inline FontSpec BlockFontSpec(const std::string& face = "Test", uint8_t size = 12,
                              uint32_t flags = 0, char first = ' ', char last = '~') {
    FontSpec spec;
    spec.face = face;
    spec.size = size;
    spec.flags = flags;
    spec.width = 4;
    spec.bpp = 8;
    spec.firstChar = static_cast<uint8_t>(first);
    for (int c = first; c <= last; ++c)
        spec.glyphs.push_back(SolidGlyph(4, 4, 3, c == ' ' ? 0 : static_cast<uint8_t>(c)));
    return spec;
}

// A font read from bytes by the engine's reader.
inline crRef<voFont> ReadFont(const std::vector<uint8_t>& bytes) {
    crRef<voFont> font(new voFont, crStealRef);
    crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
    EXPECT_TRUE(font->ReadRaw(&stream));
    return font;
}

inline crRef<voFont> BlockFont(const std::string& face = "Test", uint8_t size = 12,
                               uint32_t flags = 0) {
    return ReadFont(BuildV2F(BlockFontSpec(face, size, flags)));
}

// A keyed font, as the cache's fonts are: the key holds one reference and
// the returned handle another.
inline crRef<voFont> KeyedFont(test::TestResMgr* mgr, const std::vector<uint8_t>& bytes,
                               const char* name) {
    crRef<voFont> font = ReadFont(bytes);
    font->Ref();
    mgr->MakeKey(name, font.Get());
    return font;
}

// Row y of an image as one character per column: the character whose code
// is the pixel's alpha, '.' for an alpha of 0 (or of 255, the opaque
// background of a text map).
inline std::string AlphaRow(voMipmap* image, uint32_t y, uint32_t x0 = 0, uint32_t count = 0) {
    if (count == 0)
        count = image->GetWidth() - x0;
    std::string row;
    for (uint32_t x = x0; x < x0 + count; ++x) {
        const uint32_t a = imgtest::Pixel(image, x, y) >> 24;
        row.push_back(a == 0 || a == 255 ? '.' : static_cast<char>(a));
    }
    return row;
}

// Row y read cell by cell (one character per cell, from each cell's first
// column), with the trailing empty cells dropped: the text of one line.
inline std::string CellLine(voMipmap* image, uint32_t y, uint32_t x0 = 0, uint32_t cellWidth = 4) {
    std::string line;
    for (uint32_t x = x0; x + cellWidth <= image->GetWidth(); x += cellWidth) {
        const uint32_t a = imgtest::Pixel(image, x, y) >> 24;
        line.push_back(a == 0 || a == 255 ? ' ' : static_cast<char>(a));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

} // namespace fonttest
