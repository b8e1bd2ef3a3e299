// Shared pieces of the list box tests: a font cache holding a block font
// whose glyphs are 4 pixels wide and 10 high, each filled with its own
// character code, so that the text a list draws into its text map can be
// read back from the alpha channel; a colour scheme drawing in that
// channel (transparent background, block RGB), with a selection fill whose
// colour shows in the RGB channels; and readers of the map's pixels.
#pragma once

#include "../../PubUtilLib/voGImage/FontTestSupport.h"
#include "GUITestSupport.h"

#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voFontCache.h"

#include <string>

namespace listtest {

// Glyph cells of the list font.
inline constexpr uint32_t kGlyphWidth = 4;
inline constexpr uint32_t kGlyphHeight = 10;
// The selection fill: red, with no alpha, so that it leaves the text's
// alpha channel alone.
inline constexpr uint32_t kSelRGB = 0xFF0000;

// Installs a font cache with the face "Tall" 12 for the life of the object.
class TallFont {
public:
    explicit TallFont(test::TestResMgr* mgr) {
        voFontCache* cache = new voFontCache;
        cache->Ref();
        fCache = crRef<voFontCache>(cache, crStealRef);
        fonttest::FontSpec spec;
        spec.face = "Tall";
        spec.size = 12;
        spec.width = kGlyphWidth;
        spec.firstChar = ' ';
        for (int c = ' '; c <= '~'; ++c)
            spec.glyphs.push_back(fonttest::SolidGlyph(kGlyphWidth, kGlyphHeight, 8,
                                                       c == ' ' ? 0 : static_cast<uint8_t>(c)));
        fFont = fonttest::KeyedFont(mgr, fonttest::BuildV2F(spec), "Tall-12");
        crRef<voGenRefMsg> ref(new voGenRefMsg(fCache->GetKey(), voRefMsg::kOnCreate, 0, -1),
                               crStealRef);
        ref->SetRef(fFont.Get());
        fCache->MsgReceive(ref.Get());
    }
    // The keys go with the resource manager: the handles first.
    void Release() {
        fFont = nullptr;
        fCache = nullptr;
    }

private:
    crRef<voFontCache> fCache;
    crRef<voFont> fFont;
};

// Black text in the alpha channel on a transparent background; the
// selection fills red (no alpha) and writes its text the same way.
inline crRef<vfGUIColorScheme> AlphaScheme() {
    crRef<vfGUIColorScheme> scheme(new vfGUIColorScheme, crStealRef);
    scheme->fFontFace = "Tall";
    scheme->fFontSize = 12;
    scheme->fTransparent = true;
    scheme->fForeColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
    scheme->fBackColor = crColorRGBA(0.f, 0.f, 0.f, 0.f);
    scheme->fSelForeColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
    scheme->fSelBackColor = crColorRGBA(1.f, 0.f, 0.f, 0.f);
    return scheme;
}

// A map with alpha, its font the list font.
inline crRef<voDynamicTextMap> Map(uint32_t width, uint32_t height) {
    crRef<voDynamicTextMap> map(new voDynamicTextMap, crStealRef);
    map->Create(width, height, true);
    map->SetFont("Tall", 12, 0, false);
    return map;
}

// The character whose code is the alpha at (x, y), '.' for none. A map
// nothing has drawn into yet makes its (cleared) pixels first.
inline char At(voDynamicTextMap* map, uint32_t x, uint32_t y) {
    map->IsValid();
    const uint32_t a = imgtest::Pixel(map, x, y) >> 24;
    return a == 0 || a == 255 ? '.' : static_cast<char>(a);
}
inline uint32_t RGB(voDynamicTextMap* map, uint32_t x, uint32_t y) {
    map->IsValid();
    return imgtest::Pixel(map, x, y) & 0xFFFFFF;
}

} // namespace listtest
