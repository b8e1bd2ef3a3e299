/*
 * Fills the font in two passes. The first loads every code of the ranges, keeps the rendered
 * glyphs and measures them, because the bitmap's size must be known before anything is copied; the
 * second copies each kept glyph into the bitmap and fills in its character. A local struct owns
 * the library, face and glyphs, so an early return releases them too.
 */
#include "Tools/voFontConverter/voFontFreeType.h"

#include "CoreLib/stFormat.h"
#include "CoreLib/voFileName.h"
#include "voGImage/voBDFConvertCallback.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <vector>

// Ascending and without overlap: glyphs are collected in this order, so the character table built
// from them only ever has to grow.
const voFontFreeType::voCharacterRange voFontFreeType::s_Characters[6] = {
    {32, 126}, {160, 255}, {256, 383}, {384, 591}, {1024, 1279}, {1280, 1327}};

namespace {

// Everything one import holds from FreeType, released on every way out.
struct FreeTypeImport {
    FT_Library fLibrary = nullptr;
    FT_Face fFace = nullptr;
    struct Loaded {
        FT_Glyph fGlyph;
        uint16_t fCode;
        FT_Vector fAdvance;
    };
    std::vector<Loaded> fGlyphs;

    // The library goes last: ending it also destroys the faces it still holds, and a later
    // FT_Done_Face would touch freed memory.
    ~FreeTypeImport() {
        for (Loaded& g : fGlyphs)
            FT_Done_Glyph(g.fGlyph);
        if (fFace)
            FT_Done_Face(fFace);
        if (fLibrary)
            FT_Done_FreeType(fLibrary);
    }
};

} // namespace

bool voFontFreeType::ImportFreeType(const voFileName& path, const Options& options,
                                    voBDFConvertCallback* callback) {
    IClear(false);
    FreeTypeImport ft;
    if (FT_Init_FreeType(&ft.fLibrary) != 0)
        return false;
    if (FT_New_Face(ft.fLibrary, path.AsString().c_str(), 0, &ft.fFace) != 0)
        return false;
    // Sizes are in 64ths of a point, and a width of 0 means the same as the height: 12 points
    // becomes 768, or 16 pixels per em at 96 dots per inch.
    if (FT_Set_Char_Size(ft.fFace, 0, FT_F26Dot6(options.fSize) * 64, options.fScreenRes,
                         options.fScreenRes) != 0)
        return false;
    for (int i = 0; i < ft.fFace->num_charmaps; ++i) {
        if (ft.fFace->charmaps[i]->encoding == FT_ENCODING_UNICODE) {
            FT_Set_Charmap(ft.fFace, ft.fFace->charmaps[i]);
            break;
        }
    }
    if (!ft.fFace->charmap)
        return false;

    // Glyph pass: render every code of the ranges and measure.
    const bool mono = options.fBitDepth == 1;
    const FT_Int32 flags =
        mono ? (FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_NO_AUTOHINT | FT_LOAD_TARGET_MONO)
             : (FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
    int64_t left = 32000, right = -32000;
    uint64_t totalHeight = 0;
    uint16_t highest = 0;
    for (const voCharacterRange& range : s_Characters) {
        for (uint32_t code = range.fBegin; code <= range.fEnd; ++code) {
            const FT_UInt index = FT_Get_Char_Index(ft.fFace, code);
            if (index == 0 || FT_Load_Glyph(ft.fFace, index, flags) != 0)
                continue;
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(ft.fFace->glyph, &glyph) != 0)
                return false;
            // The copy below steps through rows from the top down, so a bottom-up bitmap is
            // skipped. Not yet in fGlyphs, the glyph must be freed here.
            if (glyph->format != FT_GLYPH_FORMAT_BITMAP ||
                reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap.pitch < 0) {
                FT_Done_Glyph(glyph);
                continue;
            }
            // The next load overwrites the slot, so its advance, in 64ths of a pixel, is saved
            // now.
            ft.fGlyphs.push_back({glyph, uint16_t(code), ft.fFace->glyph->advance});
            FT_BBox box;
            FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
            left = std::min<int64_t>(left, box.xMin);
            right = std::max<int64_t>(right, box.xMax);
            totalHeight += uint64_t(std::max<int64_t>(0, int64_t(box.yMax) - box.yMin + 1));
            highest = std::max<uint16_t>(highest, uint16_t(code));
        }
    }

    // Layout of the font's bitmap.
    fBPP = mono ? 1 : 8;
    // All glyphs share one cell width. Left -1 and right 10 give 12 pixels, rounded up to 16 in
    // monochrome so that each row starts on a whole byte.
    uint64_t width = ft.fGlyphs.empty() ? 0 : uint64_t(right - left + 1);
    if (mono)
        width = (width + 7) / 8 * 8;
    if (!ISizesFit(width, totalHeight, fBPP))
        return false;
    fWidth = static_cast<uint32_t>(width);
    fHeight = static_cast<uint32_t>(totalHeight);
    fBMapData.assign(size_t(uint64_t(fBPP) * fHeight * fWidth / 8), 0);
    fSize = options.fSize;

    const bool italic = (ft.fFace->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    const bool bold = (ft.fFace->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    if (italic)
        fFlags |= kFlagItalic;
    if (bold)
        fFlags |= kFlagBold;
    const ST::string family(ft.fFace->family_name ? ft.fFace->family_name : "");
    const ST::string style(ft.fFace->style_name ? ft.fFace->style_name : "");
    fFace = (italic || bold) ? ST::format("{} {}", family, style) : family;

    const uint32_t rowBytes = mono ? fWidth / 8 : fWidth;
    fCharacters.clear();
    fCharacters.reserve(size_t(highest) + 1);
    if (callback)
        callback->NumChars(static_cast<uint16_t>(highest + 1));

    // Character pass: copy each glyph below the one before.
    for (FreeTypeImport::Loaded& g : ft.fGlyphs) {
        // Codes without a glyph stay default characters: going from 126 to 160 grows the table
        // from 127 to 161 entries and leaves 127 to 159 unfilled.
        if (fCharacters.size() < size_t(g.fCode) + 1)
            fCharacters.resize(size_t(g.fCode) + 1);
        voCharacter& c = fCharacters[g.fCode];
        uint8_t* dest = IGetFreeCharData(c.fBitmapOff);
        if (!dest)
            return false;
        const FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(g.fGlyph)->bitmap;
        const uint64_t rows = bitmap.rows;
        const uint64_t glyphBytes = mono ? (uint64_t(bitmap.width) + 7) / 8 : bitmap.width;
        if (uint64_t(c.fBitmapOff) + rows * rowBytes > fBMapData.size() || glyphBytes > rowBytes)
            return false;
        const auto* glyph = reinterpret_cast<FT_BitmapGlyph>(g.fGlyph);
        c.fHeight = bitmap.rows;
        c.fBaseline = glyph->top;
        c.fLeftKern = static_cast<float>(glyph->left);
        // Left kern, cell width and right kern add up to the advance: 640 is 10 pixels, so a cell
        // of 16 with left 1 needs -7.
        c.fRightKern = static_cast<float>(g.fAdvance.x / 64 - int64_t(fWidth) - glyph->left);
        const uint8_t* src = bitmap.buffer;
        for (uint64_t y = 0; y < rows; ++y) {
            // Source rows may be padded, so each side steps by its own row size.
            std::copy(src, src + glyphBytes, dest);
            src += bitmap.pitch;
            dest += rowBytes;
        }
        if (callback)
            callback->CharDone();
    }
    ICalcFontAscent();
    return true;
}
