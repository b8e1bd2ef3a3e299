/*
 * Measures and draws list box rows: coloured texts, a text with a floor under its size, and a
 * cut-out of an image with or without swatches. GetSize reports the room a row wants and Draw
 * works inside the room it is given, so the margins and borders used by the two have to agree.
 * Colours and fonts come from the row's scheme or a shared default. The text map keeps the font it
 * was last given, so a row that sets its own puts the scheme's back. Both picture rows draw
 * through IDrawPicture, whose result tells a missing image from a row that is too small.
 */
#include "vfPython/pyGUIListElements.h"

#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voMipmap.h"

#include <algorithm>

namespace {

// Room left for a box of width less inset, as a 16-bit width; 0 when
// nothing is left.
uint16_t IBoxWidth(int32_t width) {
    // Clamping comes before the cast: a width of 3 less 4 gives 0 here, where a bare cast of -1
    // would give 65535. Likewise 70000 becomes 65535 and does not wrap.
    return static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF));
}

// Drawn with when the list box gave the element no scheme.
const vfGUIColorScheme& ISchemeOr(vfGUIColorScheme* scheme) {
    // Static, so that the returned reference stays valid after the call.
    static const vfGUIColorScheme fallback;
    return scheme ? *scheme : fallback;
}

} // namespace

// ---- Colour row ---------------------------------------------------------------

vfColorListElement::vfColorListElement(const ST::string& text, const crColorRGBA& color,
                                       uint32_t inheritAlpha, int32_t fontSize)
    : fTextColor1(color), fString1(text), fInheritAlpha(inheritAlpha), fOverrideFontSize(fontSize) {
}

// The base class is given no text, so the code for this row must read fString1 and fString2, never
// GetText.
vfColorListElement::vfColorListElement(const ST::string& text1, const crColorRGBA& color1,
                                       const ST::string& text2, const crColorRGBA& color2,
                                       uint32_t inheritAlpha, int32_t fontSize)
    : fTextColor1(color1), fTextColor2(color2), fString1(text1), fString2(text2),
      fInheritAlpha(inheritAlpha), fOverrideFontSize(fontSize) {}

// Works on the caller's copies, so the colours set by the script survive and each drawing starts
// from them again. For example, red with alpha 1 under kInheritFromNormal and a foreground alpha
// of 0.5 is drawn as red with alpha 0.5. A value outside the enum changes nothing, like
// kNoInherit.
void vfColorListElement::IApplyInherit(const vfGUIColorScheme& scheme, crColorRGBA* c1,
                                       crColorRGBA* c2) {
    float alpha = 0.f;
    switch (fInheritAlpha) {
    case kInheritFromNormal:
        alpha = scheme.fForeColor.a;
        break;
    case kInheritFromSelect:
        alpha = scheme.fSelForeColor.a;
        break;
    case kSelectDetermined:
        alpha = IsSelected() ? scheme.fSelForeColor.a : scheme.fForeColor.a;
        break;
    // The one rule that can replace red, green and blue too. It returns early when selected
    // because the copied colour already brings its alpha; unselected, it acts like
    // kInheritFromNormal.
    case kSelectUseGUIColor:
        if (IsSelected()) {
            *c1 = scheme.fSelForeColor;
            *c2 = scheme.fSelForeColor;
            return;
        }
        alpha = scheme.fForeColor.a;
        break;
    default:
        return;
    }
    c1->a = alpha;
    c2->a = alpha;
}

// Call this only when the override size is not -1, since the cast would turn that into a size of
// 65535.
void vfColorListElement::ISetOverrideFont(voDynamicTextMap* map,
                                          const vfGUIColorScheme& scheme) const {
    map->SetFont(scheme.fFontFace, static_cast<uint16_t>(fOverrideFontSize), scheme.fFontFlags,
                 true);
}

// Restores the size from the scheme, not whatever font the map had before the row was drawn.
void vfColorListElement::ISetSchemeFont(voDynamicTextMap* map, const vfGUIColorScheme& scheme) {
    map->SetFont(scheme.fFontFace, scheme.fFontSize, scheme.fFontFlags, true);
}

bool vfColorListElement::Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
                              uint16_t maxHeight) {
    if (!map)
        return true;
    const vfGUIColorScheme& scheme = ISchemeOr(GetColorScheme());
    // The justification is carried over by number, so the element's values and the map's must stay
    // in step.
    map->SetJustify(static_cast<voDynamicTextMap::Justify>(fJustify));
    crColorRGBA c1 = fTextColor1, c2 = fTextColor2;
    IApplyInherit(scheme, &c1, &c2);
    const bool blockRGB = scheme.fTransparent && scheme.fBackColor.a == 0.f;
    // Held in 32 bits because adding a text width to a 16-bit position could wrap round.
    int32_t penX = x;
    if (!fString1.empty()) {
        const bool ownFont = fOverrideFontSize != -1;
        if (ownFont)
            ISetOverrideFont(map, scheme);
        map->SetTextColor(c1, blockRGB);
        // The 4 is a margin of 2 pixels on either side; the text starts 2 pixels after the pen.
        const uint16_t box = IBoxWidth(int32_t(maxWidth) - 4);
        if (box > 0)
            map->DrawWrappedString(static_cast<uint16_t>(penX + 2), y, fString1, box, maxHeight);
        // Both variables are passed in as limits and come back as the measured size. Measuring
        // must happen before the scheme font is restored, or the pen would advance by the width of
        // the wrong font.
        uint16_t w = box, h = maxHeight;
        map->CalcWrappedStringSize(fString1, &w, &h);
        penX += w + 2;
        if (ownFont)
            ISetSchemeFont(map, scheme);
    }
    if (!fString2.empty()) {
        // By now the scheme font is back, so an override size never reaches this text. With x 0, a
        // row of 200 and a first text 50 wide, the pen is at 52, the box is 144 and the text
        // starts at 54, ending at 198, which leaves the 2 pixel margin.
        map->SetTextColor(c2, blockRGB);
        // The box is what is left of the row after the pen; once the first
        // text has used it all, the second text is not drawn.
        const int32_t box = int32_t(maxWidth) - 4 - penX;
        if (box > 0 && penX + 2 <= 0xFFFF)
            map->DrawWrappedString(static_cast<uint16_t>(penX + 2), y, fString2, IBoxWidth(box),
                                   maxHeight);
    }
    return true;
}

// Without a map nothing can be measured, and the answer is a width of 4, the bare margins, and a
// height of 0.
void vfColorListElement::GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height) {
    uint16_t w = 0, h = 0;
    if (map) {
        const vfGUIColorScheme& scheme = ISchemeOr(GetColorScheme());
        ST::string text = fString1;
        if (!fString2.empty()) {
            text += " ";
            text += fString2;
        }
        const bool ownFont = fOverrideFontSize != -1;
        if (ownFont)
            ISetOverrideFont(map, scheme);
        // The width goes in as the wrapping limit, and 0xFFFF leaves the height as good as
        // unlimited. With a visible width of 200 the limit is 196; a text measured at 120 is
        // reported as 124, and Draw in a row of 124 gets back a box of exactly 120.
        w = IBoxWidth(int32_t(map->GetVisibleWidth()) - 4);
        h = 0xFFFF;
        map->CalcWrappedStringSize(text, &w, &h);
        if (ownFont)
            ISetSchemeFont(map, scheme);
    }
    if (width)
        *width = static_cast<uint16_t>(w + 4);
    if (height)
        *height = h;
}

// ---- Text with a minimum size -------------------------------------------------

vfListTextInBox::vfListTextInBox(const ST::string& text, uint32_t minWidth, uint32_t minHeight)
    : vfGUIListText(text), fMinWidth(minWidth), fMinHeight(minHeight) {
    // Centred, so that a text narrower than the minimum sits in the middle of its row.
    fJustify = kCenter;
}

void vfListTextInBox::GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height) {
    uint16_t w = 0, h = 0;
    // Each direction is raised on its own: a text of 30 x 12 with minimums of 100 x 10 gives 100 x
    // 12.
    IMeasureText(map, GetText(), &w, &h);
    if (width)
        *width = static_cast<uint16_t>(std::max<uint32_t>(w, fMinWidth));
    if (height)
        *height = static_cast<uint16_t>(std::max<uint32_t>(h, fMinHeight));
}

// ---- Picture of a rectangle ---------------------------------------------------

vfListPictureInBox::vfListPictureInBox(const voKey& mipmapKey, uint32_t x, uint32_t y,
                                       uint32_t width, uint32_t height, bool respectAlpha)
    : vfGUIListPicture(mipmapKey, respectAlpha), fSrcX(x), fSrcY(y), fSrcWidth(width),
      fSrcHeight(height) {}

// Looked up anew at each call and not stored, because the image may load or go away between two
// drawings. An empty key is tested first, as there is nothing to ask then.
voMipmap* vfListPictureInBox::IImage() const {
    const voKey& key = GetMipmapKey();
    return key ? voMipmap::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

void vfListPictureInBox::GetSize(voDynamicTextMap*, uint16_t* width, uint16_t* height) {
    uint16_t w = 16, h = 16;
    if (IImage()) {
        const uint16_t border = static_cast<uint16_t>(2 * GetBorderSize());
        // The size follows the requested rectangle, not the image, so a cut-out reaching past the
        // image's edge still reserves its full room. A source width of 64 with a border of 2 gives
        // 68.
        w = static_cast<uint16_t>(static_cast<uint16_t>(fSrcWidth) + border);
        h = static_cast<uint16_t>(static_cast<uint16_t>(fSrcHeight) + border);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

vfListPictureInBox::Drawn vfListPictureInBox::IDrawPicture(voDynamicTextMap* map, uint16_t x,
                                                           uint16_t y, uint16_t maxWidth,
                                                           uint16_t maxHeight) {
    voMipmap* image = IImage();
    // Tested before the size, so a row whose image has not loaded reports kNoImage however small
    // it is, and is not mistaken for one that does not fit.
    if (!image || !map)
        return Drawn::kNoImage;
    // The sums below are made in 64 bits: a source width of 0xFFFFFFFF plus a border would wrap to
    // a small number in 32 bits and pass as fitting. Once the test is passed, the source sides are
    // at most 65535, so the casts after it lose nothing.
    const uint32_t b = GetBorderSize();
    if (maxWidth < uint64_t(fSrcWidth) + 2 * b || maxHeight < uint64_t(fSrcHeight) + 2 * b)
        return Drawn::kTooSmall;
    const auto srcW = static_cast<uint16_t>(fSrcWidth);
    const auto srcH = static_cast<uint16_t>(fSrcHeight);
    const vfGUIColorScheme& scheme = ISchemeOr(GetColorScheme());
    if (IsSelected()) {
        map->FillRect(x, y, srcW, srcH, scheme.fSelForeColor);
    } else if (GetRespectAlpha()) {
        // A copy, because the scheme must keep its own alpha. The backing is made opaque so that
        // the blended image lies on a solid colour.
        crColorRGBA back = scheme.fBackColor;
        back.a = 1.f;
        map->FillRect(x, y, srcW, srcH, back);
    }
    // The rectangle a script asked for is cut to the image, so that a
    // source beyond its edges never reads outside its pixels.
    const uint32_t imgW = image->GetWidth(), imgH = image->GetHeight();
    // The start is clamped first, which keeps the subtractions below from going under zero. For an
    // image 100 wide, a start of 80 and a width of 64 leave 20 columns; a start of 150 becomes 100
    // and leaves none. The row then still counts as drawn, since it did fit.
    const uint32_t clipX = std::min<uint32_t>(static_cast<uint16_t>(fSrcX), imgW);
    const uint32_t clipY = std::min<uint32_t>(static_cast<uint16_t>(fSrcY), imgH);
    const uint32_t clipW = std::min<uint32_t>(srcW, imgW - clipX);
    const uint32_t clipH = std::min<uint32_t>(srcH, imgH - clipY);
    if (clipW > 0 && clipH > 0)
        map->DrawClippedImage(static_cast<uint16_t>(x + b), static_cast<uint16_t>(y + b), image,
                              static_cast<uint16_t>(clipX), static_cast<uint16_t>(clipY),
                              static_cast<uint16_t>(clipW), static_cast<uint16_t>(clipH),
                              GetRespectAlpha() ? voDynamicTextMap::kImgBlend
                                                : voDynamicTextMap::kImgNoAlpha);
    return Drawn::kDrawn;
}

bool vfListPictureInBox::Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
                              uint16_t maxHeight) {
    // A missing image counts as success here; only a lack of room is reported as false.
    return IDrawPicture(map, x, y, maxWidth, maxHeight) != Drawn::kTooSmall;
}

// ---- Picture with swatches ----------------------------------------------------

uint16_t vfListPictureInBoxWithSwatches::fSwatchSize = 16;
// With these defaults a row has to be wider than 2 * 16 + 5 + 1 = 38 pixels, so 39 is the
// narrowest that shows swatches.
uint16_t vfListPictureInBoxWithSwatches::fSwatchOffset = 5;

vfListPictureInBoxWithSwatches::vfListPictureInBoxWithSwatches(const voKey& mipmapKey, uint32_t x,
                                                               uint32_t y, uint32_t width,
                                                               uint32_t height, bool respectAlpha,
                                                               const crColorRGBA& primary,
                                                               const crColorRGBA& secondary)
    : vfListPictureInBox(mipmapKey, x, y, width, height, respectAlpha), fPColor(primary),
      fSColor(secondary) {}

bool vfListPictureInBoxWithSwatches::Draw(voDynamicTextMap* map, uint16_t x, uint16_t y,
                                          uint16_t maxWidth, uint16_t maxHeight) {
    // Only kTooSmall ends the drawing; with kNoImage the swatches still appear while the image is
    // not loaded. A null map also comes back as kNoImage, which is why the map is tested again
    // below.
    if (IDrawPicture(map, x, y, maxWidth, maxHeight) == Drawn::kTooSmall)
        return false;
    const int32_t s = fSwatchSize, o = fSwatchOffset;
    if (!map || int32_t(maxWidth) <= 2 * s + o + 1)
        return true;
    // With x 0 and a row of 100, the secondary swatch covers 79 to 94 and the primary one 62 to
    // 77, with one free pixel between them.
    const int32_t sx = int32_t(x) + maxWidth - s - o;
    // Signed on purpose: with y 0 and a height of 20 this is -1, which the test below can catch;
    // in 16 bits it would be 65535.
    const int32_t sy = int32_t(y) + maxHeight - s - o;
    // A row too low for a swatch and its offset shows none rather than one
    // far down the map.
    if (sy < 0 || sx - s - 1 < 0)
        return true;
    const auto side = static_cast<uint16_t>(s);
    map->FillRect(static_cast<uint16_t>(sx), static_cast<uint16_t>(sy), side, side, fSColor);
    map->FillRect(static_cast<uint16_t>(sx - s - 1), static_cast<uint16_t>(sy), side, side,
                  fPColor);
    return true;
}
