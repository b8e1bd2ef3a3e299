/*
 * Queues debug items into two lists and replays them through a borrowed font once per frame. The
 * Add and Draw calls fill a reused record in the list chosen by drawOnTop, and DrawToDevice passes
 * the records to IDraw, which picks the font call by kind. Font metrics and screen size read 0
 * until a font and a size have been set or DrawToDevice has obtained them from a pipeline.
 */
#include "voPipeline/voDebugTextManager.h"

#include "voDebugText.h"
#include "voPipeline.h"
#include "voPipeline/voTextFont.h"

void voDebugTextManager::AddString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color,
                                   uint8_t style, bool drawOnTop) {
    // The reference holds only until the next append to the same list, which may move the records.
    voDebugTextNode& node = (drawOnTop ? fDrawOnTopList : fList).IAppend();
    node.fText = text; // into the record's own storage when it is large enough
    node.fColor = color;
    // Fields a text doesn't use are reset too, since the record may have been a border in an
    // earlier frame and would otherwise keep its dark colour and corner.
    node.fDarkColor = 0;
    node.fX = x;
    node.fY = y;
    node.fRight = 0;
    node.fBottom = 0;
    node.fStyle = style;
    node.fKind = voDebugTextNode::kText;
}

void voDebugTextManager::IAddShape(voDebugTextNode::Kind kind, uint16_t left, uint16_t top,
                                   uint16_t right, uint16_t bottom, uint32_t color,
                                   uint32_t darkColor, bool drawOnTop) {
    voDebugTextNode& node = (drawOnTop ? fDrawOnTopList : fList).IAppend();
    // A shape has no text. Assigning an empty string keeps the record's
    // storage for a later text.
    node.fText = ST::string();
    node.fColor = color;
    node.fDarkColor = darkColor;
    node.fX = left;
    node.fY = top;
    node.fRight = right;
    node.fBottom = bottom;
    node.fStyle = 0;
    node.fKind = kind;
}

void voDebugTextManager::DrawRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                  uint32_t color, bool drawOnTop) {
    IAddShape(voDebugTextNode::kRect, left, top, right, bottom, color, 0, drawOnTop);
}

void voDebugTextManager::Draw3DBorder(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                      uint32_t color, uint32_t darkColor, bool drawOnTop) {
    IAddShape(voDebugTextNode::kBorder, left, top, right, bottom, color, darkColor, drawOnTop);
}

// Needs a font: fFont is used unchecked, so DrawToDevice tests it before looping over the lists.
void voDebugTextManager::IDraw(const voDebugTextNode& node) {
    switch (node.fKind) {
    case voDebugTextNode::kText:
        fFont->DrawString(node.fText, node.fX, node.fY, node.fColor, node.fStyle, fSWidth);
        break;
    case voDebugTextNode::kRect:
        fFont->DrawRect(node.fX, node.fY, node.fRight, node.fBottom, node.fColor);
        break;
    case voDebugTextNode::kBorder:
        fFont->Draw3DBorder(node.fX, node.fY, node.fRight, node.fBottom, node.fColor,
                            node.fDarkColor);
        break;
    }
}

void voDebugTextManager::DrawToDevice(voPipeline* pipe) {
    if (pipe) {
        // Taken before any item is drawn, because IDraw passes fSWidth to the font with each text.
        fSWidth = pipe->Width();
        fSHeight = pipe->Height();
        // The font is made once and kept, so a writer's later change of face or size has no effect
        // here. If the pipeline returns null, the next call with a pipeline tries again.
        if (!fFont) {
            const voDebugText* writer = voDebugText::Instance();
            fFont = writer ? pipe->MakeTextFont(writer->GetFontFace(), writer->GetFontSize())
                           : pipe->MakeTextFont("Trebuchet MS Bold", 8);
        }
    }
    // With nothing queued, the font's state save and restore are skipped as well.
    if (fFont && (!fList.empty() || !fDrawOnTopList.empty())) {
        fFont->SaveStates();
        for (const voDebugTextNode& node : fList)
            IDraw(node);
        for (const voDebugTextNode& node : fDrawOnTopList)
            IDraw(node);
        // Flushing precedes the restore so that draws the font has held back still go out under
        // its own states.
        fFont->FlushDraws();
        fFont->RestoreStates();
    }
    // The records and their texts' storage stay for the next frame.
    fList.IClear();
    fDrawOnTopList.IClear();
}

uint32_t voDebugTextManager::CalcStringWidth(const ST::string& text) {
    return fFont ? fFont->CalcStringWidth(text) : 0;
}

uint16_t voDebugTextManager::GetFontHeight() const {
    return fFont ? fFont->GetFontHeight() : 0;
}

void voDebugTextManager::GetScreenSize(uint32_t* width, uint32_t* height) const {
    if (width)
        *width = fSWidth;
    if (height)
        *height = fSHeight;
}
