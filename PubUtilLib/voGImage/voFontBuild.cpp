// The parts of voFont that build a font rather than read one: emptying it
// before an import and finding where the next glyph goes. Built only into
// the font converter (and the importers' tests and fuzz targets).
#include "voGImage/voFont.h"

void voFont::IClear(bool onConstruction) {
    (void)onConstruction; // the bitmap is a vector: nothing to release apart
    const int32_t ascent = fFontAscent;
    const int32_t descent = fFontDescent;
    IClearFontData();
    fFontAscent = ascent;
    fFontDescent = descent;

    const voClipRect clip = fRenderInfo.fClipRect;
    fRenderInfo = voRenderInfo();
    fRenderInfo.fClipRect = clip;
}

uint8_t* voFont::IGetFreeCharData(uint32_t& offset) {
    offset = 0;
    const uint64_t rowBits = uint64_t(fWidth) * fBPP;
    for (size_t i = fCharacters.size(); i-- > 0;) {
        const voCharacter& c = fCharacters[i];
        const uint64_t end = c.fBitmapOff + rowBits * c.fHeight / 8;
        if (end != 0) {
            if (end >= fBMapData.size())
                return nullptr;
            offset = static_cast<uint32_t>(end);
            break;
        }
    }
    // Measured against the bitmap really held, not the sizes claimed: a
    // file may name sizes and never give the bitmap.
    if (offset >= fBMapData.size())
        return nullptr;
    return fBMapData.data() + offset;
}
