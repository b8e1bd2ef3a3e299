// voDebugTextManager: the queue of one frame's debug text, owned by the
// renderer and drawn by it once a frame.
//
// Items arrive from voDebugText in call order, into the normal list or the
// list drawn on top. DrawToDevice hands both lists, normal first, to the
// font and empties them, so nothing outlives its frame (also when there is
// no font to draw with). Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "voDebugText.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class voPipeline;
class voTextFont;

// One queued item: a text, a filled rectangle or a frame.
struct voDebugTextNode {
    enum Kind : uint8_t { kText, kRect, kBorder };

    ST::string fText;        // empty for rectangles and frames
    uint32_t fColor = 0;     // ARGB
    uint32_t fDarkColor = 0; // a frame's bottom and right edges
    uint16_t fX = 0, fY = 0; // top-left
    uint16_t fRight = 0, fBottom = 0;
    uint8_t fStyle = 0;
    Kind fKind = kText;
};

// The items of one of a frame's two lists, in call order. Emptying the list
// keeps its records constructed past its end, each text's storage with
// them: the next frame writes its items over the records of the frames
// before, so a frame of debug text allocates nothing and moves no string
// once a frame as long has been drawn.
class voDebugTextList {
public:
    using value_type = voDebugTextNode;
    using const_iterator = const voDebugTextNode*;

    bool empty() const { return fCount == 0; }
    size_t size() const { return fCount; }
    const voDebugTextNode* data() const { return fNodes.data(); }
    const_iterator begin() const { return fNodes.data(); }
    const_iterator end() const { return fNodes.data() + fCount; }
    const voDebugTextNode& operator[](size_t i) const { return fNodes[i]; }
    // A copy of the items, for a caller that keeps them past the frame.
    operator std::vector<voDebugTextNode>() const { return {begin(), end()}; }

private:
    friend class voDebugTextManager;
    // The next record, still holding what an earlier frame wrote in it: the
    // caller sets every field.
    voDebugTextNode& IAppend() {
        if (fCount == fNodes.size())
            fNodes.emplace_back();
        return fNodes[fCount++];
    }
    void IClear() { fCount = 0; }

    std::vector<voDebugTextNode> fNodes; // the first fCount are the list's
    size_t fCount = 0;
};

class voDebugTextManager : public voDebugTextQueue {
public:
    voDebugTextManager() = default;
    voDebugTextManager(const voDebugTextManager&) = delete;
    voDebugTextManager& operator=(const voDebugTextManager&) = delete;

    // ---- Queuing ----
    void AddString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color, uint8_t style,
                   bool drawOnTop) override;
    void DrawRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint32_t color,
                  bool drawOnTop) override;
    void Draw3DBorder(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint32_t color,
                      uint32_t darkColor, bool drawOnTop) override;
    const voDebugTextList& GetList() const { return fList; }
    const voDebugTextList& GetDrawOnTopList() const { return fDrawOnTopList; }

    // ---- Drawing ----
    // Draws the normal items, then the on-top ones, through the font (made
    // by pipe with the writer's face and size when there is none yet), and
    // empties both lists. The screen size follows the pipeline's.
    void DrawToDevice(voPipeline* pipe);

    // ---- Font and screen ----
    // The font is the pipeline's; the manager only borrows it.
    void SetFont(voTextFont* font) { fFont = font; }
    voTextFont* GetFont() const { return fFont; }
    bool HasFont() const override { return fFont != nullptr; }
    uint32_t CalcStringWidth(const ST::string& text) override;
    uint16_t GetFontHeight() const override;
    void SetScreenSize(uint32_t width, uint32_t height) {
        fSWidth = width;
        fSHeight = height;
    }
    void GetScreenSize(uint32_t* width, uint32_t* height) const override;

private:
    void IDraw(const voDebugTextNode& node);
    void IAddShape(voDebugTextNode::Kind kind, uint16_t left, uint16_t top, uint16_t right,
                   uint16_t bottom, uint32_t color, uint32_t darkColor, bool drawOnTop);

    voDebugTextList fList;
    voDebugTextList fDrawOnTopList; // drawn after fList
    voTextFont* fFont = nullptr;
    uint32_t fSWidth = 0, fSHeight = 0;
};
