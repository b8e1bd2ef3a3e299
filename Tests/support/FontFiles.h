// Bitmap font files made the way their published formats lay them out, for
// the font importers' tests and the seeds of their fuzz targets.
//
// FNTResource builds a Windows FNT resource field by field (versions 2.0 and
// 3.0): header, character table, glyph bitmaps stored strip by strip, then
// the face name. BDFFile builds a small BDF text. Header-only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct FNTResource {
    uint16_t version = 0x0300;
    uint16_t points = 12;
    uint16_t ascent = 12;
    uint16_t pixHeight = 16;
    uint8_t firstChar = 32;
    uint8_t lastChar = 126;
    std::string face = "Test Face";
    // Width of each entry (lastChar - firstChar + 2 of them); an entry whose
    // width is negative has no bitmap (offset 0).
    std::vector<int> widths;

    std::string Bytes() const {
        std::string out;
        auto u8 = [&](uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); };
        auto u16 = [&](uint32_t v) {
            u8(v);
            u8(v >> 8);
        };
        auto u32 = [&](uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        const size_t headerBytes = version == 0x0300 ? 148 : 118;
        const size_t entryBytes = version == 0x0200 ? 4 : 6;
        const size_t tableEnd = headerBytes + widths.size() * entryBytes;
        // Glyphs after the table, the face last.
        std::vector<uint32_t> offsets;
        size_t at = tableEnd;
        for (int w : widths) {
            offsets.push_back(w < 0 ? 0 : static_cast<uint32_t>(at));
            if (w >= 0)
                at += size_t((w + 7) / 8) * pixHeight;
        }
        const uint32_t faceAt = static_cast<uint32_t>(at);

        u16(version);
        u32(0);              // size
        out.append(60, 'c'); // copyright
        u16(0);              // type
        u16(points);
        u16(96); // vertRes
        u16(96); // horzRes
        u16(ascent);
        u16(0); // internalLeading
        u16(0); // externalLeading
        u8(0);
        u8(0);
        u8(0);    // italic, underline, strikeout
        u16(400); // weight
        u8(0);    // charSet
        u16(0);   // pixWidth
        u16(pixHeight);
        u8(0);  // pitchFamily
        u16(8); // avgWidth
        u16(9); // maxWidth
        u8(firstChar);
        u8(lastChar);
        u8(0);  // defaultChar
        u8(0);  // breakChar
        u16(0); // widthBytes
        u32(0); // device
        u32(face.empty() ? 0 : faceAt);
        u32(0); // bitsPointer
        u32(0); // bitsOffset
        u8(0);  // reserved
        if (version == 0x0300) {
            u32(0); // flags
            u16(0);
            u16(0);
            u16(0);               // aSpace, bSpace, cSpace
            u32(0);               // colorPointer
            out.append(16, '\0'); // reserved1
        }
        for (size_t i = 0; i < widths.size(); ++i) {
            u16(static_cast<uint32_t>(widths[i] < 0 ? 0 : widths[i]));
            if (version == 0x0200)
                u16(offsets[i]);
            else
                u32(offsets[i]);
        }
        // Glyph i, strip s, row y holds a byte made of all three.
        for (size_t i = 0; i < widths.size(); ++i) {
            if (widths[i] < 0)
                continue;
            for (int s = 0; s < (widths[i] + 7) / 8; ++s) {
                for (uint32_t y = 0; y < pixHeight; ++y)
                    u8(GlyphByte(i, s, y));
            }
        }
        if (!face.empty()) {
            out += face;
            u8(0);
        }
        return out;
    }

    static uint8_t GlyphByte(size_t glyph, int strip, uint32_t row) {
        return static_cast<uint8_t>(glyph * 7 + strip * 31 + row * 3 + 1);
    }
};

// A resource of codes 32 to 126 at height 16, all present, the widest 9.
inline FNTResource StandardFNT(uint16_t version) {
    FNTResource fnt;
    fnt.version = version;
    for (int code = 32; code <= 127; ++code)
        fnt.widths.push_back(code == 'W' ? 9 : 5 + code % 4);
    return fnt;
}

// A BDF file of the given header lines and characters (each "code width
// height rows...", rows as hex text), with the usual sections around them.
inline std::string BDFFile(const std::string& version, const std::string& extraHeader,
                           const std::string& chars) {
    return "STARTFONT " + version + "\n" +
           "COMMENT made for the importer's tests\n"
           "FONT -Foundry-Family-Bold-R-Normal--12-120-75-75-P-70-ISO8859-1\n"
           "SIZE 12 75 75\n"
           "FONTBOUNDINGBOX 8 8 0 -2\n" +
           extraHeader +
           "STARTPROPERTIES 1\n"
           "FONT_ASCENT 6\n"
           "ENDPROPERTIES\n"
           "CHARS 2\n" +
           chars + "ENDFONT\n";
}

inline std::string BDFChar(const std::string& name, int encoding, int width, int height,
                           const std::vector<std::string>& rows, int yOffset = -2) {
    std::string out = "STARTCHAR " + name + "\nENCODING " + std::to_string(encoding) +
                      "\nSWIDTH 500 0\nDWIDTH " + std::to_string(width + 1) + " 0\nBBX " +
                      std::to_string(width) + " " + std::to_string(height) + " 0 " +
                      std::to_string(yOffset) + "\nBITMAP\n";
    for (const std::string& row : rows)
        out += row + "\n";
    return out + "ENDCHAR\n";
}

} // namespace test
