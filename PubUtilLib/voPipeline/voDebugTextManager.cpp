#include "voPipeline/voDebugTextManager.h"

#include "voDebugText.h"
#include "voPipeline.h"
#include "voPipeline/voTextFont.h"

#include <initializer_list>
#include <utility>

void voDebugTextManager::AddString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color,
                                   uint8_t style, bool drawOnTop) {
    voDebugTextNode node;
    if (!fSpareTexts.empty()) {
        node.fText = std::move(fSpareTexts.back());
        fSpareTexts.pop_back();
    }
    node.fText = text; // into the spare's storage when it is large enough
    node.fColor = color;
    node.fX = x;
    node.fY = y;
    node.fStyle = style;
    (drawOnTop ? fDrawOnTopList : fList).push_back(std::move(node));
}

void voDebugTextManager::DrawRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                  uint32_t color, bool drawOnTop) {
    voDebugTextNode node;
    node.fColor = color;
    node.fX = left;
    node.fY = top;
    node.fRight = right;
    node.fBottom = bottom;
    node.fKind = voDebugTextNode::kRect;
    (drawOnTop ? fDrawOnTopList : fList).push_back(std::move(node));
}

void voDebugTextManager::Draw3DBorder(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                      uint32_t color, uint32_t darkColor, bool drawOnTop) {
    voDebugTextNode node;
    node.fColor = color;
    node.fDarkColor = darkColor;
    node.fX = left;
    node.fY = top;
    node.fRight = right;
    node.fBottom = bottom;
    node.fKind = voDebugTextNode::kBorder;
    (drawOnTop ? fDrawOnTopList : fList).push_back(std::move(node));
}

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
        fSWidth = pipe->Width();
        fSHeight = pipe->Height();
        if (!fFont) {
            const voDebugText* writer = voDebugText::Instance();
            fFont = writer ? pipe->MakeTextFont(writer->GetFontFace(), writer->GetFontSize())
                           : pipe->MakeTextFont("Trebuchet MS Bold", 8);
        }
    }
    if (fFont && (!fList.empty() || !fDrawOnTopList.empty())) {
        fFont->SaveStates();
        for (const voDebugTextNode& node : fList)
            IDraw(node);
        for (const voDebugTextNode& node : fDrawOnTopList)
            IDraw(node);
        fFont->FlushDraws();
        fFont->RestoreStates();
    }
    // Keeps the storage for the next frame, the texts' included.
    for (std::vector<voDebugTextNode>* list : {&fList, &fDrawOnTopList}) {
        for (voDebugTextNode& node : *list) {
            if (node.fKind == voDebugTextNode::kText)
                fSpareTexts.push_back(std::move(node.fText));
        }
        list->clear();
    }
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
