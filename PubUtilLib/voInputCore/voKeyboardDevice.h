// voKeyboardDevice: the keyboard.
//
// Tracks the Shift and Ctrl modifiers, the Caps Lock state and which keys are
// held, and broadcasts a key-event message (voKeyEventMsg, by type) at once
// for every key event it is given, with the modifiers as they are after the
// event. When the window loses the focus it releases every held key, so that
// no control stays pressed while the player is elsewhere.
//
// The client creates one and hands it to the input manager, which owns it.
// The table of held keys and the instance pointer are process-wide. Main
// thread only.
#pragma once

#include "voInputCore/voInputDevice.h"

#include <array>
#include <cstddef>

class voKeyboardDevice : public voInputDevice {
public:
    // Tells the avatar input layer to force always-run on or off; the avatar
    // layer installs its ForceAlwaysRun here when it is made. Without one,
    // Caps Lock changes only the device's own state.
    using AlwaysRunHook = void (*)(bool on);

    // The first keyboard device made clears the table of held keys; the last
    // one made becomes the instance.
    voKeyboardDevice();
    ~voKeyboardDevice() override;

    static voKeyboardDevice* GetInstance() { return fInstance; }

    // Input from the window.
    void HandleKeyEvent(voKeyDef key, bool down, bool repeat, char32_t character) override;
    void HandleWindowActivate(bool active, crWindowHndl hWnd) override;
    void Shutdown() override {}

    // State
    virtual bool IsCapsLockKeyOn() { return fCapsLockLock; }
    bool GetShiftKeyDown() const { return fShiftKeyDown; }
    bool GetCtrlKeyDown() const { return fCtrlKeyDown; }
    static bool IsKeyHeld(voKeyDef key) { return key < kNumKeys && fKeyboardState[key]; }

    static void SetAlwaysRunHook(AlwaysRunHook hook) { fAlwaysRunHook = hook; }

private:
    static constexpr size_t kNumKeys = 256; // key codes with a held-key entry

    // Broadcasts one key-event message with the given modifier states.
    void ISendKeyEvent(voKeyDef key, bool down, bool repeat, char32_t character, bool shift,
                       bool ctrl);

    bool fShiftKeyDown = false;
    bool fCtrlKeyDown = false;
    bool fCapsLockLock = false; // Caps Lock is held down (it drives always-run)

    inline static std::array<bool, kNumKeys> fKeyboardState{}; // true while held
    inline static bool fStateCleared = false; // the first device cleared fKeyboardState
    inline static voKeyboardDevice* fInstance = nullptr;
    inline static AlwaysRunHook fAlwaysRunHook = nullptr;
};
