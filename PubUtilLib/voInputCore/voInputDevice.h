// voInputDevice: base of the input devices (keyboard and mouse).
//
// The input manager owns its devices. The window hands key presses and
// releases straight to every device (HandleKeyEvent) and tells them when it
// gains or loses the focus (HandleWindowActivate); the input manager offers
// them the raw mouse messages and the frame's evaluation message
// (MsgReceive). A device turns what it receives into input messages that it
// sends through the dispatcher; the base class ignores everything.
//
// Main thread only.
#pragma once

#include "CoreLib/crWindowHndl.h"
#include "vnInputCore/voKeyDef.h"

#include <cstdint>

class voMessage;

class voInputDevice {
public:
    voInputDevice() = default;
    virtual ~voInputDevice() = default;
    voInputDevice(const voInputDevice&) = delete;
    voInputDevice& operator=(const voInputDevice&) = delete;

    // One key press or release (character 0), or one character that a
    // press typed (key down, with the character).
    virtual void HandleKeyEvent(voKeyDef key, bool down, bool repeat, char32_t character) {
        (void)key;
        (void)down;
        (void)repeat;
        (void)character;
    }
    // The client window became active or inactive.
    virtual void HandleWindowActivate(bool active, crWindowHndl hWnd) {
        (void)active;
        (void)hWnd;
    }
    // True when the device handled the message.
    virtual bool MsgReceive(voMessage* msg) {
        (void)msg;
        return false;
    }
    virtual void Shutdown() {}
};
