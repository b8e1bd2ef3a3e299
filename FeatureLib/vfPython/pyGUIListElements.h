// The list box rows that scripts make besides the GUI's own text, picture
// and branch elements: a row of one or two texts in colours of their own
// (vfColorListElement), a text row with a minimum size (vfListTextInBox),
// a picture row that shows a rectangle cut out of its image
// (vfListPictureInBox) and that row with two colour swatches in its lower
// right corner (vfListPictureInBoxWithSwatches).
//
// Elements are made by the list box script class and handed to a list box,
// which owns and deletes them like every other element. They exist at run
// time only: they are never read from or written to a page, so their
// records are those of the elements they derive from. Every width and
// position is worked out in plain integers before it reaches the 16-bit
// drawing calls, so a narrow row never wraps round to a wide one. Main
// thread only.
#pragma once

#include "CoreLib/crColor.h"
#include "vfGameGUIMgr/vfGUIListElement.h"

#include <cstdint>

class vfColorListElement : public vfGUIListText {
public:
    // What the texts take from the colour scheme when they are drawn.
    enum InheritTypes : uint32_t {
        kNoInherit = 0,
        kInheritFromNormal = 1, // alpha of the foreground colour
        kInheritFromSelect = 2, // alpha of the selected foreground colour
        kSelectDetermined = 3,  // alpha of either, by the selection
        kSelectUseGUIColor = 4, // selected: the selected foreground colour whole
    };

    vfColorListElement(const ST::string& text, const crColorRGBA& color, uint32_t inheritAlpha,
                       int32_t fontSize);
    vfColorListElement(const ST::string& text1, const crColorRGBA& color1, const ST::string& text2,
                       const crColorRGBA& color2, uint32_t inheritAlpha, int32_t fontSize);

    bool Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
              uint16_t maxHeight) override;
    // The wrapped size of "first second" in the map's visible width, plus 4.
    void GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height = nullptr) override;
    // A search by text never finds a colour row.
    int32_t CompareTo(vfGUIListElement*) override { return -2; }
    // Replaces the first text; GetText keeps reporting the (empty) plain text.
    void SetText(const ST::string& text) override { fString1 = text; }

    const ST::string& GetString1() const { return fString1; }
    uint32_t GetInheritAlpha() const { return fInheritAlpha; }
    int32_t GetOverrideFontSize() const { return fOverrideFontSize; }

private:
    // The two colours as they are drawn, after the inheritance rule.
    void IApplyInherit(const vfGUIColorScheme& scheme, crColorRGBA* c1, crColorRGBA* c2);
    void ISetOverrideFont(voDynamicTextMap* map, const vfGUIColorScheme& scheme) const;
    static void ISetSchemeFont(voDynamicTextMap* map, const vfGUIColorScheme& scheme);

    crColorRGBA fTextColor1;
    crColorRGBA fTextColor2{0.f, 0.f, 0.f, 0.f}; // all 0 with one text
    ST::string fString1;
    ST::string fString2; // empty with one text
    uint32_t fInheritAlpha = kNoInherit;
    int32_t fOverrideFontSize = -1; // for the first text; -1: the scheme's
};

class vfListTextInBox : public vfGUIListText {
public:
    vfListTextInBox(const ST::string& text, uint32_t minWidth, uint32_t minHeight);

    // The one-line size of the text, raised to the minimums.
    void GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height = nullptr) override;

    uint32_t GetMinWidth() const { return fMinWidth; }

private:
    uint32_t fMinWidth;
    uint32_t fMinHeight;
};

class vfListPictureInBox : public vfGUIListPicture {
public:
    vfListPictureInBox(const voKey& mipmapKey, uint32_t x, uint32_t y, uint32_t width,
                       uint32_t height, bool respectAlpha);

    // The source rectangle drawn inside the border; an image that is not
    // loaded draws nothing and fits, one that does not fit answers false.
    bool Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
              uint16_t maxHeight) override;
    // The source rectangle plus the border on each side; 16 x 16 without
    // a loaded image.
    void GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height = nullptr) override;

protected:
    enum class Drawn { kNoImage, kTooSmall, kDrawn };
    // Steps shared with the swatch row: the picture, or why there is none.
    Drawn IDrawPicture(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
                       uint16_t maxHeight);
    voMipmap* IImage() const;

    uint32_t fSrcX;
    uint32_t fSrcY;
    uint32_t fSrcWidth;
    uint32_t fSrcHeight;
};

class vfListPictureInBoxWithSwatches : public vfListPictureInBox {
public:
    vfListPictureInBoxWithSwatches(const voKey& mipmapKey, uint32_t x, uint32_t y, uint32_t width,
                                   uint32_t height, bool respectAlpha, const crColorRGBA& primary,
                                   const crColorRGBA& secondary);

    // The picture (when there is one), then the secondary swatch in the
    // lower right corner and the primary one to its left, when the row is
    // wider than two swatches, the offset and one pixel.
    bool Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
              uint16_t maxHeight) override;

    // Shared by every swatch row; scripts set them through the list box
    // class, and a change shows at each row's next drawing.
    static uint16_t fSwatchSize;   // side of a swatch, pixels
    static uint16_t fSwatchOffset; // from the row's lower and right edges

private:
    crColorRGBA fPColor;
    crColorRGBA fSColor;
};
