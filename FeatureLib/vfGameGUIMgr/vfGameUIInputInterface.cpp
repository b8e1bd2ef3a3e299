/*
 * Turns raw input events into mouse calls on the GUI manager and key calls on the focused controls
 * of the active dialogs. The return value of each handler says whether the event was consumed: a
 * control took it, or a modal dialog keeps it from going further. Mouse routing also fills in
 * fCurrentCursor, from which the cursor queries answer. Button, wheel and modifier state is kept
 * between events, so their order matters. The leave-GUI control code takes a separate path,
 * through the key map to the top modal dialog's handler.
 */
#include "vfGameGUIMgr/vfGameUIInputInterface.h"

#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voMessage/voConsoleMsg.h"
#include "voMessage/voInputEventMsg.h"

#include <cmath>

namespace {

// Wheel movement is passed on in whole notches.
constexpr float kWheelNotch = 120.f;

} // namespace

vfGameUIInputInterface::vfGameUIInputInterface(vfGameGUIMgr* manager) : fGUIManager(manager) {
    SetEnabled(true);
    // Must be in the map before RestoreDefaultKeyMappings runs, which looks this binding up and
    // gives it no keys when it is missing.
    GetKeyMap()->AddCode(B_CONTROL_EXIT_GUI_MODE, kControlFlagNormal | kControlFlagNoRepeat);
}

// ---- Cursor --------------------------------------------------------------------

uint32_t vfGameUIInputInterface::GetCurrentCursorID() const {
    // Zero means that no control under the mouse asked for a cursor; IHandleMouse writes it in
    // that case, and the manager's default is used.
    if (fCurrentCursor != 0)
        return fCurrentCursor;
    return fGUIManager ? fGUIManager->GetDefaultCursor() : uint32_t(kCursorUp);
}

float vfGameUIInputInterface::GetCurrentCursorOpacity() const {
    return fGUIManager ? fGUIManager->GetCursorOpacity() : 1.f;
}

// ---- The leave-GUI binding ----------------------------------------------------------

void vfGameUIInputInterface::RestoreDefaultKeyMappings() {
    voKeyMap* map = GetKeyMap();
    if (!map)
        return;
    // Clears the keys of the whole map, not just those of the leave-GUI binding.
    for (size_t i = 0; i < map->GetNumBindings(); ++i)
        map->GetBinding(i)->ClearKeys();
    voKeyBinding* exit = map->FindBinding(B_CONTROL_EXIT_GUI_MODE);
    if (!exit)
        return;
    const voKeyCombo backspace(KEY_BACKSPACE, 0);
    const voKeyCombo escape(KEY_ESCAPE, 0);
    // Each default is assigned only while the map has no binding on that key.
    if (!map->FindBindingByKey(backspace))
        exit->SetKey1(backspace);
    if (!map->FindBindingByKey(escape))
        exit->SetKey2(escape);
}

namespace {

vfGUIDialogMod* TopModal(vfGameGUIMgr* mgr) {
    if (!mgr)
        return nullptr;
    // The active dialogs come most recently shown first, so the first match is the topmost modal
    // one.
    for (vfGUIDialogMod* dlg : mgr->GetActiveDialogs()) {
        if (dlg->HasFlag(vfGUIDialogMod::kModal))
            return dlg;
    }
    return nullptr;
}

} // namespace

bool vfGameUIInputInterface::IControlCodeEnabled(ControlEventCode code) {
    if (code != B_CONTROL_EXIT_GUI_MODE)
        return true;
    // Leaving needs a modal dialog, and its focused control must not want special keys itself.
    // Otherwise Backspace, a default key for leaving, would close a dialog in which the user is
    // correcting text.
    vfGUIDialogMod* modal = TopModal(fGUIManager);
    if (!modal)
        return false;
    vfGUIControlMod* focus = modal->GetFocus();
    return !focus || !focus->HasFlag(vfGUIControlMod::kTakesSpecialKeys);
}

bool vfGameUIInputInterface::IHandleCtrlCmd(voCtrlCmd* cmd) {
    if (cmd->fControlCode != B_CONTROL_EXIT_GUI_MODE)
        return false;
    // Acts on the press; the release is consumed without effect. The dialog is not hidden here:
    // its handler receives kExitMode and decides.
    if (cmd->fControlActivated) {
        vfGUIDialogMod* modal = TopModal(fGUIManager);
        if (modal && modal->GetHandler())
            modal->GetHandler()->OnControlEvent(vfGUIDialogProc::kExitMode);
    }
    return true;
}

// ---- Events --------------------------------------------------------------------

bool vfGameUIInputInterface::InterpretInputEvent(voInputEventMsg* msg) {
    if (auto* mouse = voMouseEventMsg::ConvertNoRef(msg))
        return IInterpretMouse(mouse);
    if (auto* key = voKeyEventMsg::ConvertNoRef(msg))
        return IInterpretKey(key);
    return false;
}

bool vfGameUIInputInterface::IInterpretMouse(voMouseEventMsg* mouse) {
    voInputInterfaceMgr* input = GetManager() ? GetManager() : voInputInterfaceMgr::GetInstance();
    // With clicks disabled, moves and wheel turns are declined as well, not just button events.
    if ((input && !input->IsClickEnabled()) || !fGUIManager)
        return false;
    const float x = mouse->GetXPos(), y = mouse->GetYPos();
    const auto route = [&](uint32_t event, float wheel) {
        return fGUIManager->IHandleMouse(event, x, y, wheel, fModifiers, &fCurrentCursor);
    };
    bool r = false;
    const int16_t button = mouse->GetButton();
    if (button == kLeftButtonDown) {
        r = route(vfGameGUIMgr::kMouseDown, 0.f);
        // Remembered only when a dialog took the press, so moving with a button pressed outside
        // the GUI is routed as a move and not as a drag.
        if (r)
            fButtonState |= 1;
    } else if (button == kLeftButtonUp) {
        r = route(vfGameGUIMgr::kMouseUp, 0.f);
        if (r || (fButtonState & 1))
            fButtonState &= ~1;
    } else if (button == kLeftButtonDblClk) {
        r = route(vfGameGUIMgr::kMouseDblClick, 0.f);
    } else if (button == kWheelPos || button == kWheelNeg) {
        // Small turns add up across events: two of 60 send one event of 120, while a single turn
        // of 150 is passed on as 150. The sum then restarts at zero. Until the threshold is
        // reached the event is reported as not taken.
        fAccumulatedWheelDelta += mouse->GetWheelDelta();
        if (std::fabs(fAccumulatedWheelDelta) >= kWheelNotch) {
            r = route(vfGameGUIMgr::kMouseWheel, fAccumulatedWheelDelta);
            fAccumulatedWheelDelta = 0.f;
        }
    } else {
        // Every other button value ends up here, plain movement included.
        r = route((fButtonState & 1) ? vfGameGUIMgr::kMouseDrag : vfGameGUIMgr::kMouseMove, 0.f);
    }
    fHaveInterestingCursor = r;
    return r;
}

bool vfGameUIInputInterface::IModalResult() const {
    // The answer for keys that no control took: a modal dialog still consumes them.
    return fGUIManager && fGUIManager->IsModalBlocking();
}

bool vfGameUIInputInterface::ICharacterCheck(voKeyEventMsg* key) {
    // Keys that carry a character skip the screenshot test.
    if (key->GetKeyChar() == 0)
        IScreenshotCheck(key);
    return IModalResult();
}

void vfGameUIInputInterface::IScreenshotCheck(voKeyEventMsg* key) {
    voInputInterfaceMgr* input = GetManager() ? GetManager() : voInputInterfaceMgr::GetInstance();
    voKeyMap* map = input ? input->IGetRoutedKeyMap(B_CONTROL_CONSOLE_COMMAND) : nullptr;
    voKeyBinding* binding = map ? map->FindConsoleBinding("Game.TakTakePicture") : nullptr;
    if (!binding)
        return;
    // Shift and Ctrl are tested only when the binding asks for them; holding an extra one does not
    // prevent a match.
    const auto matches = [&](const voKeyCombo& combo) {
        return static_cast<int32_t>(combo.fKey) == key->GetKeyCode() &&
               (!(combo.fFlags & voKeyCombo::kShift) || key->GetShiftKeyDown()) &&
               (!(combo.fFlags & voKeyCombo::kCtrl) || key->GetCtrlKeyDown());
    };
    if (matches(binding->GetKey1()) || matches(binding->GetKey2()))
        (new voConsoleMsg(voConsoleMsg::kExecuteLine, "Game.TakTakePicture"))->Send(voKey(), true);
}

bool vfGameUIInputInterface::IAltHeld() {
    // The key message carries no Alt state: the keyboard's table of held
    // keys knows it. The window gives the right-hand Alt its own usage.
    constexpr auto kRightAlt = static_cast<voKeyDef>(230);
    return voKeyboardDevice::IsKeyHeld(KEY_ALT) || voKeyboardDevice::IsKeyHeld(kRightAlt);
}

bool vfGameUIInputInterface::IInterpretKey(voKeyEventMsg* key) {
    const int32_t code = key->GetKeyCode();
    uint8_t bit = 0;
    if (code == KEY_SHIFT)
        bit = vfGameGUIMgr::kShiftDown;
    else if (code == KEY_CTRL)
        bit = vfGameGUIMgr::kCtrlDown;
    else if (code == KEY_CAPSLOCK)
        bit = vfGameGUIMgr::kCapsDown;
    // Shift, Ctrl and Caps Lock update their own bit and are not offered to the controls.
    if (bit != 0) {
        if (key->GetKeyDown()) {
            fModifiers |= bit;
            return ICharacterCheck(key);
        }
        fModifiers &= ~bit;
        return IModalResult();
    }

    // For other keys the modifiers are rebuilt from the event itself, which corrects a press or
    // release that went by unseen.
    fModifiers = static_cast<uint8_t>((key->GetShiftKeyDown() ? vfGameGUIMgr::kShiftDown : 0) |
                                      (key->GetCtrlKeyDown() ? vfGameGUIMgr::kCtrlDown : 0) |
                                      (key->GetCapsLockKeyDown() ? vfGameGUIMgr::kCapsDown : 0));
    // Taken once, so that a control showing or hiding dialogs does not change who is asked during
    // this event.
    const std::vector<vfGUIDialogMod*> active =
        fGUIManager ? fGUIManager->GetActiveDialogs() : std::vector<vfGUIDialogMod*>();
    const auto offerEvent = [&](uint32_t event) {
        for (vfGUIDialogMod* dlg : active) {
            vfGUIControlMod* focus = dlg->GetFocus();
            if (focus && focus->HandleKeyEvent(event, static_cast<uint32_t>(code), fModifiers))
                return true;
        }
        return false;
    };
    // Only printable characters are typed: Enter, Tab, Escape, Backspace,
    // Delete and control combinations reach the controls as key events
    // alone, whatever character the window sent with them (Delete's is DEL,
    // 127; a layout may send a C1 control, 128 to 159). Ctrl with Alt is how
    // some layouts report AltGr, whose characters ("@", "{", "€" ...) are
    // typed.
    const char32_t ch = key->GetKeyChar();
    const bool control = ch < 32 || (ch >= 127 && ch < 160);
    // A plain "a" (97) is typed, and so is "@" (64) with Ctrl and Alt held; "a" with Ctrl alone is
    // not, nor is Enter (13).
    const bool typed = !control && (!key->GetCtrlKeyDown() || IAltHeld());
    const auto offerChar = [&]() {
        for (vfGUIDialogMod* dlg : active) {
            vfGUIControlMod* focus = dlg->GetFocus();
            if (focus && focus->HandleKeyPress(static_cast<wchar_t>(ch), fModifiers))
                return true;
        }
        return false;
    };

    if (!key->GetKeyDown())
        return offerEvent(vfGameGUIMgr::kKeyUp) || IModalResult();
    // The key event comes before the character, and a control that takes the event does not
    // suppress the character: it is still offered, and its result is ignored because the key is
    // already consumed.
    if (offerEvent(key->GetRepeat() ? vfGameGUIMgr::kKeyRepeat : vfGameGUIMgr::kKeyDown)) {
        if (typed)
            offerChar();
        return true;
    }
    // Reached when no control took the key event. If the character is refused too, the screenshot
    // test and the modal rule decide.
    if (typed && offerChar())
        return true;
    return ICharacterCheck(key);
}
