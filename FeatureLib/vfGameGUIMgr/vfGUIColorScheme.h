// vfGUIColorScheme: the colours and font of GUI text.
//
// A foreground and background colour, a pair for the selected state, a
// transparency switch and the font's face, size and style. Every dialog owns
// one; a control may own one that overrides its dialog's; list elements and
// menu items share them. Schemes are counted (a new one holds one
// reference) and their fields are plain, read and changed directly by the
// controls and the scripts. Main thread only.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"

#include <cstdint>

class crStream;

class vfGUIColorScheme : public crRefCnt {
public:
    enum FontFlags : uint8_t {
        kFontBold = 0x1,
        kFontItalic = 0x2,
        kFontShadowed = 0x4,
    };

    // The defaults: white on black, white on blue when selected, opaque,
    // "Times New Roman" 10 plain.
    vfGUIColorScheme() = default;

    bool IsBold() const { return (fFontFlags & kFontBold) != 0; }
    bool IsItalic() const { return (fFontFlags & kFontItalic) != 0; }
    bool IsShadowed() const { return (fFontFlags & kFontShadowed) != 0; }

    // Record (little-endian): four colours of four f32 (fore, back, selected
    // fore, selected back), u32 transparency (any non-zero reads as true,
    // true writes 1), safe string face, u8 size, u8 flags. Read gives false,
    // the scheme left as it was, when the record is cut short or the face is
    // not UTF-8; the caller refuses its record.
    bool Read(crStream* stream);
    void Write(crStream* stream) const;

    crColorRGBA fForeColor{1.f, 1.f, 1.f, 1.f};
    crColorRGBA fBackColor{0.f, 0.f, 0.f, 1.f};
    crColorRGBA fSelForeColor{1.f, 1.f, 1.f, 1.f};
    crColorRGBA fSelBackColor{0.f, 0.f, 1.f, 1.f};
    bool fTransparent = false;
    ST::string fFontFace = "Times New Roman";
    uint8_t fFontSize = 10;
    uint8_t fFontFlags = 0; // FontFlags
};
