// voFontFreeType: the engine's bitmap font filled from an outline font.
//
// FreeType opens the face (TrueType, OpenType, or any format it knows) and
// renders the glyphs of a fixed set of Unicode ranges at one point size and
// resolution, in monochrome (1 bit per pixel) or 256-level greyscale; their
// bitmaps are stacked one below the other in the font's single bitmap, and
// characters are indexed by their Unicode code. It adds no fields to voFont:
// the font converter keeps its current font as one of these.
//
// Sizes come from FreeType's rendering of outside data: the bitmap's size is
// checked against what a font may hold before it is made, and each glyph
// against the room left.
#pragma once

#include "voGImage/voFont.h"

#include <cstdint>

class voBDFConvertCallback;
class voFileName;

class voFontFreeType : public voFont {
public:
    struct Options {
        uint8_t fSize = 12;       // points
        bool fUseKerning = false; // not read by the import
        uint8_t fBitDepth = 1;    // 1: monochrome, 8: greyscale
        uint32_t fScreenRes = 96; // dots per inch, both directions
    };

    struct voCharacterRange {
        uint16_t fBegin, fEnd; // inclusive
    };
    static const voCharacterRange s_Characters[6];

    // The converter's edits before an export.
    void SetFace(const ST::string& face) { fFace = face; }
    void SetSize(uint8_t size) { fSize = size; }
    void SetFlag(uint32_t flag, bool on) { fFlags = on ? (fFlags | flag) : (fFlags & ~flag); }

    // False when FreeType cannot open or render the face or a glyph does not
    // fit; the font then keeps what was filled in before the failure.
    bool ImportFreeType(const voFileName& path, const Options& options,
                        voBDFConvertCallback* callback);
};
