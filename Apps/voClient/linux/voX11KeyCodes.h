// The X11 key codes of the client window as the engine's key codes.
//
// On Linux an X key code is the kernel's input key code plus 8, whatever the
// keyboard layout. KEYCODE_LINUX_TO_HID maps a kernel key code to the USB HID
// keyboard usage that voKeyDef uses; keys without an entry map to 0
// (KEY_UNMAPPED). Constant data.
#pragma once

#include "vnInputCore/voKeyDef.h"

#include <array>
#include <cstdint>

extern const std::array<uint8_t, 256> KEYCODE_LINUX_TO_HID;

// The engine key code of an X key code; 0 when the X code lies outside the
// table (below 8 or above 263).
inline voKeyDef voX11KeyCodeToHID(uint32_t xKeyCode) {
    if (xKeyCode < 8 || xKeyCode - 8 > 255)
        return KEY_UNMAPPED;
    return static_cast<voKeyDef>(KEYCODE_LINUX_TO_HID[xKeyCode - 8]);
}
