// vfGameUIInputInterface: the input layer through which the GUI gets the
// keyboard and the mouse while a dialog is shown (priority 75, above the
// scene and avatar layers, below the console). It turns mouse events into
// GUI events for the manager's routing, gives keys and typed characters to
// the focused controls of the active dialogs, binds the leave-GUI control,
// reports the cursor the control under the mouse wants, and lets the
// screenshot key through.
//
// The GUI manager makes it on activation and releases it on deactivation;
// it keeps a plain pointer to the manager, which outlives it (the manager
// removes the layer before it goes). Main thread only.
#pragma once

#include "voInputCore/voInputInterface.h"

#include <cstdint>

class vfGameGUIMgr;

class vfGameUIInputInterface : public voInputInterface {
public:
    explicit vfGameUIInputInterface(vfGameGUIMgr* manager);

    bool IHandleCtrlCmd(voCtrlCmd* cmd) override;
    bool IControlCodeEnabled(ControlEventCode code) override;
    uint32_t GetPriorityLevel() const override { return kGUISystemPriority; }
    bool InterpretInputEvent(voInputEventMsg* msg) override;
    uint32_t GetCurrentCursorID() const override;
    float GetCurrentCursorOpacity() const override;
    bool HasInterestingCursorID() const override { return fHaveInterestingCursor; }
    void RestoreDefaultKeyMappings() override;
    virtual bool SwitchInterpretOrder() const { return true; }

    uint8_t GetModifiers() const { return fModifiers; }

private:
    bool IInterpretMouse(class voMouseEventMsg* mouse);
    bool IInterpretKey(class voKeyEventMsg* key);
    // Either Alt key is held on the keyboard.
    static bool IAltHeld();
    // True when an active dialog is modal (a modal dialog swallows keys
    // nothing took).
    bool IModalResult() const;
    // A press with no character that nothing took: the screenshot key
    // still takes its picture; then the modal result.
    bool ICharacterCheck(class voKeyEventMsg* key);
    void IScreenshotCheck(class voKeyEventMsg* key);

    vfGameGUIMgr* fGUIManager; // the manager that made it
    uint8_t fModifiers = 0;    // kShiftDown, kCtrlDown, kCapsDown
    uint8_t fButtonState = 0;  // bit 0: the left button went down on the GUI
    bool fHaveInterestingCursor = false;
    uint32_t fCurrentCursor = kCursorUp;
    float fAccumulatedWheelDelta = 0.f;
};
