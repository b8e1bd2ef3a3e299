/*
 * Forwards debug text, rectangles and borders to a manager that holds them until it draws the
 * frame. Drawing calls go through only when IQueues() agrees, while the queries answer false or 0
 * when there is no manager. The on-top mode is read at each call, so switching it later leaves
 * items already queued in the list they went to.
 */
#include "voDebugText.h"

#include "CoreLib/crColor.h"
#include "voPipeline/voDebugTextManager.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t ToByte(float channel) {
    // Clamping comes first because a result above 255 would wrap in the byte: 1.2 gives 306,
    // stored as 50. Rounding to nearest turns 0.5 (127.5) into 128.
    return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.f, 1.f) * 255.f));
}

} // namespace

voDebugText::~voDebugText() {
    // Another instance may hold the slot by now, and its pointer must survive this one's
    // destruction.
    if (fInstance == this)
        fInstance = nullptr;
}

void voDebugText::DrawString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color,
                             uint8_t style) {
    if (!IQueues() || text.empty())
        return;
    fManager->AddString(x, y, text, color, style, fDrawOnTopMode);
}

void voDebugText::DrawString(uint16_t x, uint16_t y, const ST::string& text,
                             const crColorRGBA& color, uint8_t style) {
    DrawString(x, y, text,
               IPack(ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)), style);
}

void voDebugText::DrawRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                           uint32_t color) {
    if (IQueues())
        fManager->DrawRect(left, top, right, bottom, color, fDrawOnTopMode);
}

void voDebugText::Draw3DBorder(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                               uint32_t color, uint32_t darkColor) {
    if (IQueues())
        fManager->Draw3DBorder(left, top, right, bottom, color, darkColor, fDrawOnTopMode);
}

bool voDebugText::HasFont() const {
    return fManager && fManager->GetFont();
}

uint16_t voDebugText::GetFontHeight() const {
    return fManager ? fManager->GetFontHeight() : 0;
}

uint32_t voDebugText::CalcStringWidth(const ST::string& text) const {
    return fManager ? fManager->CalcStringWidth(text) : 0;
}

void voDebugText::GetScreenSize(uint32_t* width, uint32_t* height) const {
    if (fManager) {
        fManager->GetScreenSize(width, height);
        return;
    }
    // Without a manager callers still get defined values, and either pointer may be null.
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}
