/*
 * Tracks which keys are held and reports each change as a voKeyEventMsg through vogDispatch.
 * HandleKeyEvent updates the held state before sending, and HandleWindowActivate makes up releases
 * when the window loses activation, so that no key stays down in the game.
 */
#include "voInputCore/voKeyboardDevice.h"

#include "voMessage/voInputEventMsg.h"
#include "vogDispatch.h"

voKeyboardDevice::voKeyboardDevice() {
    if (!fStateCleared) {
        fKeyboardState.fill(false);
        fStateCleared = true;
    }
    fInstance = this;
}

voKeyboardDevice::~voKeyboardDevice() {
    // A device constructed later has taken over fInstance, and destroying an older one must not
    // clear it.
    if (fInstance == this)
        fInstance = nullptr;
}

void voKeyboardDevice::ISendKeyEvent(voKeyDef key, bool down, bool repeat, char32_t character,
                                     bool shift, bool ctrl) {
    auto* msg = new voKeyEventMsg; // broadcast by type, local, event -1
    msg->SetKeyChar(character);
    msg->SetKeyCode(static_cast<int32_t>(key));
    msg->SetKeyDown(down);
    msg->SetCapsLockKeyDown(fCapsLockLock);
    msg->SetShiftKeyDown(shift);
    msg->SetCtrlKeyDown(ctrl);
    msg->SetRepeat(repeat);
    vogDispatch::MsgSend(msg);
}

void voKeyboardDevice::HandleKeyEvent(voKeyDef key, bool down, bool repeat, char32_t character) {
    // The range check guards the index into fKeyboardState. As the modifier flags change before
    // the send, a Shift press reports Shift as held and its release reports it as up.
    if (key >= 1 && key < kNumKeys) {
        fKeyboardState[key] = down;
        if (key == KEY_SHIFT)
            fShiftKeyDown = down;
        else if (key == KEY_CTRL)
            fCtrlKeyDown = down;
        else if (key == KEY_CAPSLOCK && !repeat) {
            // Repeats are left out, so holding Caps Lock does not run the hook again.
            fCapsLockLock = down;
            if (fAlwaysRunHook)
                fAlwaysRunHook(down);
        }
    }
    // Every key is reported, also those without a held-key entry.
    ISendKeyEvent(key, down, repeat, character, fShiftKeyDown, fCtrlKeyDown);
}

void voKeyboardDevice::HandleWindowActivate(bool active, crWindowHndl hWnd) {
    (void)hWnd;
    if (active) {
        // Caps Lock may have changed while another window had the focus.
        HandleKeyEvent(KEY_CAPSLOCK, false, false, 0);
        return;
    }
    for (size_t i = 0; i < kNumKeys; ++i) {
        const auto key = static_cast<voKeyDef>(i);
        // With Shift and W held, W is released first, still marked as shifted, then Shift. Caps
        // Lock is skipped because reactivation resets it.
        if (!fKeyboardState[i] || key == KEY_CTRL || key == KEY_SHIFT || key == KEY_CAPSLOCK)
            continue;
        fKeyboardState[i] = false;
        ISendKeyEvent(key, false, false, 0, fShiftKeyDown, fCtrlKeyDown);
    }
    // The modifiers go last, so that the keys above are released with the
    // modifiers they were pressed with.
    if (fShiftKeyDown) {
        fKeyboardState[KEY_SHIFT] = false;
        fShiftKeyDown = false;
        ISendKeyEvent(KEY_SHIFT, false, false, 0, false, false);
    }
    if (fCtrlKeyDown) {
        fKeyboardState[KEY_CTRL] = false;
        fCtrlKeyDown = false;
        ISendKeyEvent(KEY_CTRL, false, false, 0, false, false);
    }
}
