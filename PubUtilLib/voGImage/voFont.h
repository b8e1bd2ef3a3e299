// voFont: a bitmap font and the renderer that draws text with it.
//
// All glyphs live in one bitmap, stacked one below the other; every glyph is
// as wide as the bitmap (fWidth, the cell width) and fHeight rows of the
// bitmap starting at its byte offset. Glyph pixels are 1 bit (most
// significant bit first) or 8 bits of coverage. Glyph i is the character
// fFirstChar + i.
//
// The renderer draws wide-character text into 32-bit mipmaps with
// justification, clipping, word wrapping, 2x2 anti-aliasing of 1-bit glyphs,
// alpha modes and a drop shadow, or only measures it. Its settings and the
// results of the last call live in fRenderInfo; the font is shared (the font
// cache hands the same object to every user), so each user sets the
// settings it needs before it draws.
//
// Owned through its key like every keyed object (the font cache only points
// at it). A font read from a file or record has glyphs that lie inside its
// bitmap and sizes that the 16-bit render state can hold; a damaged record
// is refused and leaves the font empty. Every pixel the renderer writes lies
// inside the destination image, whatever the pen position. Used on the main
// thread (and by the font converter's preview).
#pragma once

#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>
#include <string>
#include <vector>

class crStream;
class voBDFConvertCallback;
class voFileName;
class voMipmap;

class voFont : public crKeyedObject {
    VO_CREATABLE(voFont, crKeyedObject)

public:
    // Face flags (fFlags): they describe the face, they do not change
    // rendering.
    enum Flags : uint32_t {
        kFlagBold = 0x1,
        kFlagItalic = 0x2,
    };

    // Render flags (fRenderInfo.fFlags).
    enum RenderFlags : uint32_t {
        kRenderItalic = 0x0001,  // slant 1-bit glyphs
        kRenderBold = 0x0002,    // carried; no renderer reads it
        kRenderScaleAA = 0x0004, // 1-bit glyphs at half size, 2x2 anti-aliased
        kRenderClip = 0x0008,    // clip to the clip rectangle
        kRenderWrap = 0x0010,    // wrap words inside the clip rectangle

        kRenderJustXLeft = 0x0000,
        kRenderJustXRight = 0x0020,
        kRenderJustXCenter = 0x0040,
        kRenderJustXForceLeft = 0x0080, // lines start at the pen, less the first left kerning
        kRenderJustXMask = 0x00E0,

        kRenderJustYBaseline = 0x0000, // y is the baseline
        kRenderJustYTop = 0x0100,      // y is the top of the text
        kRenderJustYCenter = 0x0200,
        kRenderJustYBottom = 0x0400,
        kRenderJustYMask = 0x0700,

        kRenderIntoAlpha = 0x0800,          // glyph coverage goes into the alpha channel
        kRenderAlphaPremultiplied = 0x1000, // destination holds premultiplied alpha
        kRenderShadow = 0x2000,             // soft drop shadow (with the two above)
    };

    // One glyph. The pen advances by left kerning + cell width + right
    // kerning.
    struct voCharacter {
        uint32_t fBitmapOff = 0; // byte offset of the glyph's top row in the bitmap
        uint32_t fHeight = 0;    // rows
        int32_t fBaseline = 0;   // rows from the glyph's top row to its baseline
        float fLeftKern = 0.f;   // pixels to move the pen before the glyph
        float fRightKern = 0.f;  // pixels added to the cell width after it
    };

    struct voClipRect {
        int16_t fX = 0;
        int16_t fY = 0;
        int16_t fWidth = 0;
        int16_t fHeight = 0;
    };

    using CharRenderFunc = void (voFont::*)(const voCharacter&);

    // The render settings (kept between calls) and the state of the current
    // call, whose results stay readable afterwards: fFarthestX (right end of
    // the widest line), fY, fMaxAscent, fLastX and fLastY (pen after the last
    // drawn line) and fVolatileStringPtr (first character not laid out, valid
    // only while the text of that call lives).
    struct voRenderInfo {
        int16_t fFirstLineIndent = 0;
        int16_t fX = 0;       // pen
        int16_t fY = 0;       // baseline of the current line
        int16_t fNumCols = 0; // bytes per glyph row
        int16_t fFarthestX = 0;
        int16_t fLastX = 0;
        int16_t fLastY = 0;
        int16_t fMaxWidth = 0;  // width left from the pen to the right bound
        int16_t fMaxHeight = 0; // height left from the baseline to the bottom bound
        int16_t fMaxAscent = 0;
        int16_t fMaxDescent = 0;
        int16_t fLineSpacing = 0;
        uint8_t* fDestPtr = nullptr; // first pixel of the destination; the pen is (fX, fY)
        uint32_t fDestStride = 0;    // destination row bytes
        uint8_t fDestBPP = 0;        // destination bytes per pixel
        uint32_t fColor = 0;         // 0xAARRGGBB
        voMipmap* fMipmap = nullptr; // destination of the current call; borrowed
        uint32_t fFlags = 0;         // RenderFlags
        voClipRect fClipRect;
        float fFloatWidth = 0.f;
        const wchar_t* fVolatileStringPtr = nullptr;
        CharRenderFunc fRenderFunc = nullptr;
    };

    // An empty font: no face, no bitmap, no characters, no key.
    voFont();
    ~voFont() override;

    // ---- Font files and records ----

    // The ".v2f" record (the whole file): 256-byte face name, u8 size, u32
    // flags, u32 width, u32 height, u32 largest glyph height (recomputed on
    // reading), u8 bits per pixel, the bitmap (width * height * bpp / 8 bytes,
    // absent when that product is below 8 bits), u16 first character, u32
    // character count, 20 bytes per character. ReadRaw gives false, logs the
    // reason and leaves the font empty when the record is cut short, its face
    // is not UTF-8, its sizes do not fit the render state or a glyph does not
    // lie inside the bitmap. WriteRaw gives false (writing nothing) only for a
    // bitmap too large for the format's 32-bit size.
    bool ReadRaw(crStream* stream);
    bool WriteRaw(crStream* stream) const;

    // ---- Importers (built only into the font converter) ----

    // A Windows FNT resource (versions 2.0 and 3.0) read from the stream's
    // position, or a BDF file (2.1 and later): one bit per pixel, glyphs
    // stacked in one bitmap. False, with the font empty, for a resource or
    // file that cannot be read whole or holds glyphs that do not fit; a BDF
    // file that cannot be opened leaves the font untouched.
    bool LoadFromFNTStream(crStream* stream);
    bool LoadFromBDF(const voFileName& path, voBDFConvertCallback* callback);

    // Creatable record: the key, then the ".v2f" record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // ---- Face and metrics ----

    const ST::string& GetFace() const { return fFace; }
    uint8_t GetSize() const { return fSize; }
    uint32_t GetFlags() const { return fFlags; }
    bool IsFlagSet(uint32_t flag) const { return (fFlags & flag) != 0; }
    uint32_t GetWidth() const { return fWidth; }
    uint32_t GetHeight() const { return fHeight; }
    uint8_t GetBPP() const { return fBPP; }
    uint16_t GetFirstChar() const { return fFirstChar; }
    size_t GetNumChars() const { return fCharacters.size(); }
    const voCharacter& GetCharacter(size_t index) const { return fCharacters[index]; }
    uint32_t GetMaxCharHeight() const { return fMaxCharHeight; }
    int32_t GetFontAscent() const { return fFontAscent; }
    int32_t GetFontDescent() const { return fFontDescent; }

    // ---- Render settings ----

    void SetRenderColor(uint32_t argb) { fRenderInfo.fColor = argb; }
    void SetRenderFlag(uint32_t flag, bool on);
    bool IsRenderFlagSet(uint32_t flag) const { return (fRenderInfo.fFlags & flag) != 0; }
    // Replace the horizontal or vertical justification bits.
    void SetRenderXJustify(uint32_t justify);
    void SetRenderYJustify(uint32_t justify);
    void SetRenderClipRect(int16_t x, int16_t y, int16_t width, int16_t height);
    // Clip rectangle with kRenderClip on and kRenderWrap off, or the reverse.
    void SetRenderClipping(int16_t x, int16_t y, int16_t width, int16_t height);
    void SetRenderWrapping(int16_t x, int16_t y, int16_t width, int16_t height);
    void SetRenderFirstLineIndent(int16_t indent) { fRenderInfo.fFirstLineIndent = indent; }
    void SetRenderLineSpacing(int16_t spacing) { fRenderInfo.fLineSpacing = spacing; }
    const voRenderInfo& GetRenderInfo() const { return fRenderInfo; }

    // ---- Drawing and measuring ----

    // Draws text into a 32-bit mipmap at (x, y) with the current settings;
    // lastX and lastY (optional) receive the pen after the last drawn line.
    void RenderString(voMipmap* mip, uint16_t x, uint16_t y, const std::wstring& text,
                      uint16_t* lastX = nullptr, uint16_t* lastY = nullptr);
    void RenderString(voMipmap* mip, uint16_t x, uint16_t y, const ST::string& text,
                      uint16_t* lastX = nullptr, uint16_t* lastY = nullptr);

    // Lays the text out at (0, 0) with the current settings without drawing:
    // width is the right end of the widest line, height the final y plus the
    // font's descent, ascent the (first line's) largest ascent,
    // firstClippedChar the number of characters laid out, and lastX, lastY
    // the pen after the last line.
    void CalcStringExtents(const std::wstring& text, uint16_t& width, uint16_t& height,
                           uint16_t& ascent, uint32_t& firstClippedChar, uint16_t& lastX,
                           uint16_t& lastY);
    // The same with firstClippedChar counted in UTF-8 bytes of the text.
    void CalcStringExtents(const ST::string& text, uint16_t& width, uint16_t& height,
                           uint16_t& ascent, uint32_t& firstClippedChar, uint16_t& lastX,
                           uint16_t& lastY);
    uint16_t CalcStringWidth(const std::wstring& text);
    uint16_t CalcStringWidth(const ST::string& text);

    // ---- Measuring a text one character at a time ----

    // For callers that look for where a growing text passes a width (text
    // layout) without measuring every leading part anew: BeginMeasure with
    // the text's first character, then MeasureChar for each character in
    // turn; after each, Width() is what CalcStringWidth gives for the
    // characters measured so far with the current settings, neither wrapped
    // nor clipped. A 0 ends the text there, as it ends CalcStringWidth's.
    struct voMeasurePen {
        int16_t fX = 0;
        bool fEnded = false;
        uint16_t Width() const { return static_cast<uint16_t>(fX); }
    };
    voMeasurePen BeginMeasure(wchar_t first) const;
    void MeasureChar(voMeasurePen& pen, wchar_t c) const;

    // The layout and drawing engine. With justCalc nothing is drawn and mip
    // may be null; otherwise nothing is drawn unless mip is an uncompressed
    // 32-bit image with pixels.
    void IRenderString(voMipmap* mip, uint16_t x, uint16_t y, const wchar_t* text, bool justCalc);

protected:
    // Font data back to empty (the render settings stay).
    void IClearFontData();
    // Ascent, descent and largest glyph height from the characters.
    void ICalcFontAscent();
    // True when a bitmap of these sizes stays within what a font may hold:
    // the cell width the render state can carry, and the format's 32-bit
    // bitmap size.
    static bool ISizesFit(uint64_t width, uint64_t height, uint64_t bpp);

    // ---- Building a font (the importers; built only into the font converter) ----

    // Font data and render state back to empty; ascent, descent and the clip
    // rectangle stay (every import sets the first two at its end).
    void IClear(bool onConstruction);
    // The write position for the next glyph: just past the bitmap data of
    // the highest-coded character that has any, stored in offset; null when
    // that lies at or past the end of the bitmap.
    uint8_t* IGetFreeCharData(uint32_t& offset);

    // Glyph of a character, or null when the font has none for it.
    const voCharacter* IGetChar(wchar_t c) const;
    // The left kerning of a measured text's first character (a character
    // without a glyph takes the first glyph's), which a measured width
    // leaves out.
    int32_t IFirstKern(wchar_t first) const;
    // The pen moves before a glyph (its left kerning) and after it (the cell
    // width with its right kerning), halved for half-size glyphs.
    int32_t IKernBefore(const voCharacter& c) const;
    int32_t IAdvanceAfter(const voCharacter& c) const;
    // True when the glyph's rows lie inside the bitmap.
    bool IGlyphFits(const voCharacter& c) const;
    uint32_t IRowBytes() const;

    // Lays out (and draws with fRenderFunc) up to maxCount characters (all
    // of them when negative) from the pen.
    void IRenderLoop(const wchar_t* text, int32_t maxCount);
    // Word-wrapped layout inside the clip rectangle; x is the caller's x,
    // from which the box's width is counted.
    void IRenderWrapped(const wchar_t* text, int32_t x);
    // Where a wrapped line that starts at p ends (fDrawEnd, the first
    // character not drawn on it) and where the next line starts (fResume);
    // fWholeTextDown when the first line's indent leaves no room at all.
    struct voLineBreak {
        const wchar_t* fDrawEnd = nullptr;
        const wchar_t* fResume = nullptr;
        bool fWholeTextDown = false;
    };
    voLineBreak IFindLineBreak(const wchar_t* p, int32_t available, bool indentedFirstLine) const;
    // Width of [begin, end) laid out from the pen, nothing drawn.
    int32_t IMeasureRun(const wchar_t* begin, const wchar_t* end);

    // Glyph renderers (fRenderFunc).
    void IRenderCharNull(const voCharacter& c);
    void IRenderChar1To32(const voCharacter& c);
    void IRenderChar1To32AA(const voCharacter& c);
    void IRenderChar8To32(const voCharacter& c);
    void IRenderChar8To32Alpha(const voCharacter& c);
    void IRenderChar8To32FullAlpha(const voCharacter& c);
    void IRenderChar8To32AlphaPremultiplied(const voCharacter& c);
    void IRenderChar8To32AlphaPremShadow(const voCharacter& c);

    // The rows and columns of a glyph's cell (relative to the cell's top
    // left) that lie inside the clip box, the layout's remaining room and
    // the destination image; margin widens the cell on every side, for
    // renderers that draw beyond the glyph. top is the cell's top row in the
    // destination.
    struct voGlyphWindow {
        int32_t top, rowStart, rowEnd, colStart, colEnd;
    };
    voGlyphWindow IGlyphWindow(const voCharacter& c, int32_t margin) const;
    // Runs op(glyphValue, pixel) over the clipped visible pixels of an 8-bit
    // glyph whose value is not 0.
    template <class Op>
    void IForEach8BitPixel(const voCharacter& c, Op op);
    // The destination pixel at (x, y), or null outside the image.
    uint8_t* IDestPixel(int32_t x, int32_t y) const;

    ST::string fFace;
    uint8_t fSize = 0; // points
    uint32_t fFlags = 0;
    uint32_t fWidth = 0;            // bitmap width in pixels, also every glyph's cell width
    uint32_t fHeight = 0;           // bitmap rows
    uint8_t fBPP = 0;               // bits per glyph pixel: 1 or 8
    std::vector<uint8_t> fBMapData; // the glyph bitmap, top row first
    uint16_t fFirstChar = 0;
    std::vector<voCharacter> fCharacters;
    uint32_t fMaxCharHeight = 0;
    int32_t fFontAscent = 0;
    int32_t fFontDescent = 0;
    voRenderInfo fRenderInfo;

    // The BDF importer's section parsers fill the font's fields through it.
    friend class voBDFFontAccess;

    // Usable size of the current call's destination, in pixels (0 when the
    // call draws nothing); every glyph pixel is checked against it.
    int32_t fDestWidth = 0;
    int32_t fDestHeight = 0;
};
