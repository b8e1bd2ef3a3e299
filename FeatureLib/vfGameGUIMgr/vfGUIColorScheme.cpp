/*
 * Reads and writes a colour scheme in one fixed order of fields. The stream carries no field
 * names, so Read and Write must change together.
 */
#include "vfGameGUIMgr/vfGUIColorScheme.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"

namespace {

bool ReadColor(crCheckedReader& in, crColorRGBA* color) {
    crColorRGBA c;
    // The components arrive in the order r, g, b, a, and *color is assigned only when all four
    // were read.
    if (!in.Float(&c.r) || !in.Float(&c.g) || !in.Float(&c.b) || !in.Float(&c.a))
        return false;
    *color = c;
    return true;
}

void WriteColor(crStream* stream, const crColorRGBA& c) {
    stream->WriteLEFloat(c.r);
    stream->WriteLEFloat(c.g);
    stream->WriteLEFloat(c.b);
    stream->WriteLEFloat(c.a);
}

} // namespace

bool vfGUIColorScheme::Read(crStream* stream) {
    // Everything lands in a copy first, so a refused record changes nothing.
    crCheckedReader in(stream);
    crColorRGBA fore, back, selFore, selBack;
    uint32_t transparent = 0;
    ST::string face;
    uint8_t size = 0, flags = 0;
    if (!ReadColor(in, &fore) || !ReadColor(in, &back) || !ReadColor(in, &selFore) ||
        !ReadColor(in, &selBack) || !in.LE32(&transparent) ||
        !in.SafeString(&face, ST::check_validity) || !in.Byte(&size) || !in.Byte(&flags))
        return false;
    fForeColor = fore;
    fBackColor = back;
    fSelForeColor = selFore;
    fSelBackColor = selBack;
    fTransparent = transparent != 0;
    fFontFace = face;
    fFontSize = size;
    fFontFlags = flags;
    return true;
}

void vfGUIColorScheme::Write(crStream* stream) const {
    WriteColor(stream, fForeColor);
    WriteColor(stream, fBackColor);
    WriteColor(stream, fSelForeColor);
    WriteColor(stream, fSelBackColor);
    // The switch takes four bytes although it holds one bit of meaning: a stored 7 reads as true
    // and is written back as 1.
    stream->WriteLE32(fTransparent ? 1 : 0);
    stream->WriteSafeString(fFontFace);
    stream->WriteByte(fFontSize);
    stream->WriteByte(fFontFlags);
}
