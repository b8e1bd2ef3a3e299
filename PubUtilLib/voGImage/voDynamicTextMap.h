// voDynamicTextMap: a one-level 32-bit image that is drawn into at run time.
//
// GUI controls, journal books and scripts clear it, fill and frame
// rectangles, write text with fonts from the font cache and composite other
// images into it, directly or through voDynamicTextMsg commands. The image is
// the visible area rounded up to powers of two; its pixels are made on the
// first drawing call after Create (cleared to opaque black, or to 0 with the
// init pixels copied into the visible area) and can be purged, after which
// the next drawing call makes them again. Changes reach the pipeline when the
// owner flushes (the device reference is marked dirty).
//
// Owned through its key. The font in use belongs to the font cache; the map
// holds a counted reference so that it never draws with a font that has
// gone. Every drawing call does nothing before Create and writes only inside
// the image. Used on the main thread.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crRefCnt.h"
#include "voGImage/voMipmap.h"

#include <cstdint>
#include <string>
#include <vector>

class voFont;

class voDynamicTextMap : public voMipmap {
    VO_CREATABLE(voDynamicTextMap, voMipmap)

public:
    enum Justify : uint32_t {
        kLeftJustify = 0,
        kCenter = 1,
        kRightJustify = 2,
    };

    enum DrawMethods {
        kImgNoAlpha = 0, // the image's colour, opaque (or its alpha on a map without alpha)
        kImgBlend = 1,   // blended by the image's alpha
        kImgSprite = 2,  // blended; the clipped form copies the image's alpha
    };

    enum FontFlags : uint8_t {
        kFontBold = 0x1,
        kFontItalic = 0x2,
        kFontShadowed = 0x4,
    };

    // Not created: no size, no pixels, no font.
    voDynamicTextMap();
    ~voDynamicTextMap() override;

    using voMipmap::Read;
    using voMipmap::Write;

    // ---- Creation and pixels ----

    // Sets the visible size and the image size (each side the smallest
    // power of two that holds the visible size plus the extra), drops any
    // pixels (they are made on the next drawing call), sets the font
    // "Arial" 12 and the text colour blue. A size beyond what images may
    // have leaves the map not created.
    void Create(uint32_t width, uint32_t height, bool hasAlpha, uint32_t extraWidth = 0,
                uint32_t extraHeight = 0, bool premultipliedAlpha = false);
    // Frees the pixels; the next drawing call makes them again.
    void PurgeImage();
    // Frees pixels, levels, init pixels and the face; not created any more.
    void Reset() override;
    // Marks the device copy for upload.
    void FlushToHost();
    // Pixels copied into the visible area whenever the image is made: the
    // visible width times height pixels, row after row (none: cleared to
    // opaque black instead).
    void SetInitBuffer(const uint32_t* pixels);
    bool HasInitBuffer() const { return !fInitBuffer.empty(); }

    // ---- Records ----

    // The bitmap header, u32 visible width, u32 visible height, u8 alpha,
    // u32 init pixel count (in pixels, 0 for none), that many u32 pixels.
    // Reading refuses a record cut short or of an unusable size (logged,
    // the map stays not created), then creates the map and drops the init
    // pixels. Both return the bytes of the record.
    uint32_t Read(crStream* stream) override;
    uint32_t Write(crStream* stream) override;

    // The text map's commands, in a fixed order; other messages go to the
    // keyed object.
    bool MsgReceive(voMessage* msg) override;

    // ---- Fonts and text ----

    // Picks the font from the cache (face, size, bold and italic), falling
    // back to "Arial"; without either the map draws and measures no text.
    void SetFont(const ST::string& face, uint16_t size, uint8_t fontFlags = 0,
                 bool antiAliasRGB = true);
    void SetTextColor(const crColorRGBA& color, bool blockRGB = false);
    void SetJustify(Justify justify);
    void SetLineSpacing(int16_t spacing);

    void DrawString(uint16_t x, uint16_t y, const std::wstring& text);
    void DrawString(uint16_t x, uint16_t y, const ST::string& text);
    void DrawClippedString(int16_t x, int16_t y, const std::wstring& text, uint16_t clipX,
                           uint16_t clipY, uint16_t clipWidth, uint16_t clipHeight);
    // Clipped to (x, y, width, height).
    void DrawClippedString(int16_t x, int16_t y, const ST::string& text, uint16_t width,
                           uint16_t height);
    void DrawWrappedString(uint16_t x, uint16_t y, const std::wstring& text, uint16_t width,
                           uint16_t height, uint16_t* lastX = nullptr, uint16_t* lastY = nullptr);
    void DrawWrappedString(uint16_t x, uint16_t y, const ST::string& text, uint16_t width,
                           uint16_t height, uint16_t* lastX = nullptr, uint16_t* lastY = nullptr);

    // One-line width in the current font (height: the final baseline plus
    // the descent).
    uint16_t CalcStringWidth(const std::wstring& text, uint16_t* height = nullptr);
    uint16_t CalcStringWidth(const ST::string& text, uint16_t* height = nullptr);
    // Measures the text wrapped into (0, 0, *width, *height): the widest
    // line's end, the height, the UTF-8 bytes that fit, the first line's
    // ascent and the pen after the last line.
    void CalcWrappedStringSize(const ST::string& text, uint16_t* width, uint16_t* height,
                               uint32_t* firstClippedChar = nullptr, uint16_t* maxAscent = nullptr,
                               uint16_t* lastX = nullptr, uint16_t* lastY = nullptr);

    // ---- Rectangles and images ----

    void ClearToColor(const crColorRGBA& color);
    // Cut at the image's right and bottom edges.
    void FillRect(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                  const crColorRGBA& color);
    void FrameRect(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                   const crColorRGBA& color);
    void DrawImage(uint16_t x, uint16_t y, voMipmap* image, DrawMethods method = kImgNoAlpha);
    void DrawClippedImage(uint16_t x, uint16_t y, voMipmap* image, uint16_t srcClipX,
                          uint16_t srcClipY, uint16_t srcClipWidth, uint16_t srcClipHeight,
                          DrawMethods method = kImgNoAlpha);

    // Exchanges pixels and text settings with a map of the same size.
    void Swap(voDynamicTextMap* other);

    // ---- voMipmap ----

    uint8_t GetNumLevels() const override { return 1; }
    void CopyFrom(const voMipmap* source) override;
    [[nodiscard]] voMipmap* Clone() const override;

    // ---- State ----

    bool IsValid() { return IIsValid(); }
    bool HasCreateBeenCalled() const { return fHasCreateBeenCalled; }
    uint32_t GetVisibleWidth() const { return fVisWidth; }
    uint32_t GetVisibleHeight() const { return fVisHeight; }
    bool HasAlpha() const { return fHasAlpha; }
    bool IsPremultipliedAlpha() const { return fPremultipliedAlpha; }
    Justify GetJustify() const { return fJustify; }
    const ST::string& GetFontFace() const { return fFontFace; }
    uint16_t GetFontSize() const { return fFontSize; }
    uint8_t GetFontFlags() const { return fFontFlags; }
    bool GetFontAntiAliasRGB() const { return fFontAntiAliasRGB; }
    const crColorRGBA& GetFontColor() const { return fFontColor; }
    bool GetFontBlockRGB() const { return fFontBlockRGB; }
    int16_t GetLineSpacing() const { return fLineSpacing; }
    voFont* GetCurrFont() const { return fCurrFont.Get(); }

protected:
    // Makes the pixels when they are missing and the map was created;
    // true when the map has pixels.
    bool IIsValid();
    // Hands the map's text settings to the font before it draws.
    void IPropagateFlags();
    // True when text can be drawn (pixels, a font, not block-compressed).
    bool ICanDrawText();
    // A colour as a pixel of this map.
    uint32_t IPackColor(const crColorRGBA& color) const;
    void IFillPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t pixel);

    uint32_t fVisWidth = 0;
    uint32_t fVisHeight = 0;
    bool fHasAlpha = false;
    bool fPremultipliedAlpha = false;
    bool fShadowed = false;
    Justify fJustify = kLeftJustify;
    ST::string fFontFace;
    uint16_t fFontSize = 0;
    uint8_t fFontFlags = 0;
    bool fFontAntiAliasRGB = false;
    crColorRGBA fFontColor{0.f, 0.f, 0.f, 1.f};
    bool fFontBlockRGB = false;
    int16_t fLineSpacing = 0;
    crRef<voFont> fCurrFont;           // from the font cache
    std::vector<uint32_t> fInitBuffer; // visible width * height pixels, or empty
    bool fHasCreateBeenCalled = false;
};
