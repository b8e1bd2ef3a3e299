#include "voInputCore/voMouseDevice.h"

#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voTimeMsg.h"
#include "voDebugText.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voPlate.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

uint16_t IClampPixel(float value) {
    if (!(value > 0.f))
        return 0;
    return static_cast<uint16_t>(std::min(value, 65535.f));
}

} // namespace

voMouseDevice::voMouseDevice() {
    fInstance = this;
}

voMouseDevice::~voMouseDevice() {
    if (fCursor) {
        if (voPlateManager* plates = voPlateManager::Instance())
            plates->DestroyPlate(fCursor);
        fCursor = nullptr;
    }
    if (fInstance == this)
        fInstance = nullptr;
}

// ---- Messages -------------------------------------------------------------

crRef<voMouseEventMsg> voMouseDevice::INewMsg() const {
    crRef<voMouseEventMsg> msg(new voMouseEventMsg, crStealRef);
    msg->SetXPos(fXPos);
    msg->SetYPos(fYPos);
    return msg;
}

void voMouseDevice::ISend(crRef<voMouseEventMsg>& msg) {
    // A new mouse-event message is already broadcast by type, local, with
    // event -1 and no receivers.
    vogDispatch::MsgSend(msg.Release());
}

bool voMouseDevice::MsgReceive(voMessage* msg) {
    if (auto* scale = voDisplayScaleChangedMsg::ConvertNoRef(msg)) {
        SetDisplayScale(scale->GetScale());
        return true;
    }
    if (voEvalMsg::ConvertNoRef(msg)) {
        IEval();
        return false;
    }
    if (auto* xMsg = voIMouseXEventMsg::ConvertNoRef(msg)) {
        const float x = xMsg->GetX();
        crRef<voMouseEventMsg> motion = INewMsg();
        motion->SetXPos(x);
        motion->SetDX(fXPos - x);
        fXMsg = std::move(motion); // an unsent older motion is dropped
        fXPos = x;
        SetCursorX(x);
        fWXPos = xMsg->GetWx();
        return true;
    }
    if (auto* yMsg = voIMouseYEventMsg::ConvertNoRef(msg)) {
        const float y = yMsg->GetY();
        crRef<voMouseEventMsg> motion = INewMsg();
        motion->SetYPos(y);
        motion->SetDY(fYPos - y);
        fYMsg = std::move(motion);
        fYPos = y;
        fWYPos = yMsg->GetWy();
        SetCursorY(y);
        return true;
    }
    if (auto* bMsg = voIMouseBEventMsg::ConvertNoRef(msg))
        return IHandleButtons(bMsg->GetButton());
    return false;
}

void voMouseDevice::SetDisplayScale(float scale) {
    fScale = scale;
    IUpdateCursorSize();
}

void voMouseDevice::IEval() {
    crRef<voMouseEventMsg> x = fXMsg ? std::move(fXMsg) : INewMsg();
    fXMsg = nullptr;
    ISend(x);
    crRef<voMouseEventMsg> y = fYMsg ? std::move(fYMsg) : INewMsg();
    fYMsg = nullptr;
    ISend(y);

    for (ButtonQueue* queue : {&fLeftBMsg, &fRightBMsg, &fMiddleBMsg}) {
        if (!queue->fFirst)
            continue;
        ISend(queue->fFirst);
        queue->fFirst = std::move(queue->fSecond);
        queue->fSecond = nullptr;
    }
}

bool voMouseDevice::IHandleButtons(int16_t buttons) {
    struct Button {
        uint32_t fDown;
        uint32_t fUp;
        ButtonQueue* fQueue;
    };
    const Button kButtons[] = {
        {kLeftButtonDown, kLeftButtonUp, &fLeftBMsg},
        {kRightButtonDown, kRightButtonUp, &fRightBMsg},
        {kMiddleButtonDown, kMiddleButtonUp, &fMiddleBMsg},
    };
    const auto flags = static_cast<uint16_t>(buttons);

    // Only the first button whose state the message changes counts.
    for (const Button& button : kButtons) {
        const bool held = (fButtonState & button.fDown) != 0;
        uint32_t change = 0;
        if (!held && (flags & button.fDown)) {
            fButtonState |= button.fDown;
            change = button.fDown;
        } else if (held && (flags & button.fUp)) {
            fButtonState &= ~button.fDown;
            change = button.fUp;
        } else {
            continue;
        }

        crRef<voMouseEventMsg> msg = INewMsg();
        msg->SetButton(static_cast<int16_t>(change));
        ButtonQueue& queue = *button.fQueue;
        if (!queue.fFirst) {
            queue.fFirst = std::move(msg);
        } else if (!queue.fSecond) {
            queue.fSecond = std::move(msg);
        } else if (change == button.fUp && queue.fSecond->GetButton() == int16_t(button.fDown)) {
            // A release that follows a queued press that cannot be sent
            // this frame: the two cancel out.
            queue.fSecond = nullptr;
        }
        // Otherwise the queue is full and this change is dropped.
        return true;
    }
    return true;
}

// ---- Cursor ---------------------------------------------------------------

void voMouseDevice::IPlaceCursor(float x, float y) {
    if (!fCursor) {
        if (bCursorHidden)
            return;
        CreateCursor(fCursorID);
        if (!fCursor)
            return;
    }
    // Keeps the plate's depth: the translation becomes
    // ((2x - 1) * depth, (2y - 1) * depth, depth).
    fCursor->SetPosition(2.f * x - 1.f, 2.f * y - 1.f);
}

void voMouseDevice::SetCursorX(float x) {
    IPlaceCursor(x, fYPos);
}

void voMouseDevice::SetCursorY(float y) {
    IPlaceCursor(fXPos, y);
}

void voMouseDevice::CreateCursor(const ST::string& imageName) {
    if (!fCursor) {
        voPlateManager* plates = voPlateManager::Instance();
        if (!plates)
            return;
        // Through the handle form, so that a manager that goes first (with
        // its pipeline) leaves the mouse without a plate rather than with a
        // dangling one.
        plates->CreatePlate(&fCursor);
        if (!fCursor)
            return;
        fCursor->CreateFromResource(imageName);
    } else if (!imageName.empty()) {
        fCursor->SetImageFromResource(imageName);
    }
    fCursor->SetPosition(0.f, 0.f, 0.f);
    IUpdateCursorSize();
    fCursor->SetVisible(!bCursorHidden);
    SetCursorOpacity(fOpacity);
}

void voMouseDevice::IUpdateCursorSize() {
    if (!fCursor)
        return;
    const float width = static_cast<float>(fCursor->GetImageWidth()) * 2.f * fScale / fWidth;
    const float height = static_cast<float>(fCursor->GetImageHeight()) * 2.f * fScale / fHeight;
    fCursor->SetSize(width, height, false);
}

void voMouseDevice::HideCursor(bool override) {
    if (fInstance && fInstance->fCursor)
        fInstance->fCursor->SetVisible(false);
    bCursorOverride = override;
    bCursorHidden = true;
}

void voMouseDevice::ShowCursor(bool override) {
    if (!bCursorHidden)
        return;
    if (bCursorOverride && !override)
        return;
    bCursorHidden = false;
    bCursorOverride = false;
    if (!fInstance)
        return;
    if (!fInstance->fCursor)
        fInstance->CreateCursor(fInstance->fCursorID);
    if (fInstance->fCursor)
        fInstance->fCursor->SetVisible(true);
}

void voMouseDevice::SetCursorOpacity(float opacity) {
    fOpacity = opacity;
    if (fCursor) {
        fCursor->SetMaterialOpacity(opacity);
        fCursor->SetOpacity(opacity);
    }
}

void voMouseDevice::AddNameToCursor(const ST::string& text) {
    voDebugText* writer = voDebugText::Instance();
    if (!fInstance || text.empty() || !writer)
        return;
    const float x = static_cast<float>(fInstance->fWXPos) + 12.f * fScale;
    int32_t y = fInstance->fWYPos;
    if (writer->HasManager()) {
        // Centred on the pointer when the font's height is known.
        if (writer->HasFont())
            y -= writer->GetFontHeight() / 2;
        else
            y -= 5;
    }
    writer->DrawString(IClampPixel(std::trunc(x)), IClampPixel(static_cast<float>(y)), text,
                       voDebugText::kColorWhite, voDebugText::kStylePlain);
}

void voMouseDevice::SetDisplayResolution(float width, float height) {
    if (!fInstance)
        return;
    fWidth = width;
    fHeight = height;
    fInstance->IUpdateCursorSize();
}
