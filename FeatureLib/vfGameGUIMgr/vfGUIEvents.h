// The GUI's event kinds and modifier bits, shared by the GUI manager, its
// input layer, dialogs and controls.
#pragma once

#include <cstdint>

struct vfGUIEvents {
    enum EventType : uint32_t {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kKeyRepeat = 6,
        kMouseDblClick = 7,
        kMouseWheel = 8,
    };
    enum Modifiers : uint8_t {
        kShiftDown = 0x1,
        kCtrlDown = 0x2,
        kCapsDown = 0x4,
    };
};
