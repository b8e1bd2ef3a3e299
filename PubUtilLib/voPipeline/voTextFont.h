// voTextFont: the bitmap font the renderer draws debug text with.
//
// A font holds one glyph record per character code 0 to 255 (its size in
// pixels and its corners in the glyph texture) and turns strings, rectangles
// and frames into vertices that its device operations draw. Code points are
// mapped to glyphs as the debug text has always drawn them: 32 to 255 and
// the tab to themselves, everything else to 191 (an inverted question mark
// in Latin-1). Each glyph advances by its width plus 2 pixels.
//
// The device operations are virtual: a pipeline that draws derives its font
// and fills the glyph records when the font first creates its objects
// (IInitObjects); this base draws nothing and has empty glyphs. The pipeline
// that made a font keeps it in its font list (Link) and owns it.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/stString.h"

#include <array>
#include <cstdint>

class voPipeline;

// One vertex of text, rectangle or frame: screen position in pixels, ARGB
// colour and glyph-texture coordinate.
struct voFontVertex {
    crPoint3 fP;
    uint32_t fColor = 0;
    crPoint3 fUV;
};

// One glyph: its size in pixels and its top-left and bottom-right corners in
// the glyph texture.
struct voDXCharInfo {
    uint16_t fW = 0;
    uint16_t fH = 0;
    crPoint3 fUVs[2];
};

class voTextFont {
public:
    explicit voTextFont(voPipeline* pipe = nullptr) : fPipe(pipe) {}
    // Leaves the pipeline's font list.
    virtual ~voTextFont();
    voTextFont(const voTextFont&) = delete;
    voTextFont& operator=(const voTextFont&) = delete;

    // ---- Setup ----
    // Remembers face and size; the device objects are made on first use.
    void Create(const ST::string& face, uint16_t size);
    // Links the font into a list whose head is *back.
    void Link(voTextFont** back);

    // ---- Drawing ----
    // Text from (x, y), its top-left; glyphs that would pass rightEdge (when
    // not 0) are dropped.
    void DrawString(const ST::string& text, int x, int y, uint32_t color, uint8_t style,
                    uint32_t rightEdge = 0);
    void DrawRect(int left, int top, int right, int bottom, uint32_t color);
    // Top and left edges in color, bottom and right in darkColor.
    void Draw3DBorder(int left, int top, int right, int bottom, uint32_t color, uint32_t darkColor);

    // ---- Measuring ----
    // The sum over the glyphs of (width + 2), in pixels; 0 for an empty text.
    uint32_t CalcStringWidth(const ST::string& text);
    uint16_t GetFontSize() const { return fSize; }
    uint16_t GetFontHeight() const { return fFontHeight; }
    const ST::string& GetFace() const { return fFace; }
    bool IsInitialized() const { return fInitialized; }
    // The glyph a code point is drawn with.
    static uint8_t GlyphFor(char32_t codePoint);

    // ---- Device state (slots after the destructor) ----
    virtual void DestroyObjects() { fInitialized = false; }
    virtual void SaveStates() {}
    virtual void RestoreStates() {}
    virtual void FlushDraws() {}

protected:
    // Device operations, in slot order. IInitObjects makes the glyph
    // texture and fills fCharInfo and fFontHeight.
    virtual void IInitObjects();
    virtual void ICreateTexture() {}
    virtual void IInitStateBlocks() {}
    // count triangles (three vertices each) / count lines (two each).
    virtual void IDrawPrimitive(uint32_t count, const voFontVertex* vertices) {
        (void)count;
        (void)vertices;
    }
    virtual void IDrawLines(uint32_t count, const voFontVertex* vertices) {
        (void)count;
        (void)vertices;
    }

    void IInitIfNeeded() {
        if (!fInitialized)
            IInitObjects();
    }
    void IUnlink();

    uint32_t fMaxNumIndices = 0;
    uint32_t fTextureWidth = 0;
    uint32_t fTextureHeight = 0;
    ST::string fFace;
    uint16_t fSize = 0;
    bool fInitialized = false;
    uint16_t fFontHeight = 0;
    voPipeline* fPipe = nullptr;     // the pipeline that made the font
    voTextFont* fNext = nullptr;     // next font of the pipeline's list
    voTextFont** fPrevPtr = nullptr; // the link that points at this font
    std::array<voDXCharInfo, 256> fCharInfo{};
};
