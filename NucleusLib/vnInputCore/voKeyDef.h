// voKeyDef: the codes of physical keys.
//
// A key code is the key's USB HID keyboard usage id (usage page 7), so the
// codes do not depend on the keyboard layout or on the window system: the
// window code maps each of its own key codes to one of these, and key maps,
// key events and the console's binding commands all speak them. Codes 1 to
// 255 index the keyboard device's table of held keys.
//
// The values are part of every stored key binding and of the key-event
// record: they never change.
#pragma once

#include <cstdint>

enum voKeyDef : uint32_t {
    KEY_UNMAPPED = 0, // no key

    KEY_A = 4,
    KEY_B,
    KEY_C,
    KEY_D,
    KEY_E,
    KEY_F,
    KEY_G,
    KEY_H,
    KEY_I,
    KEY_J,
    KEY_K,
    KEY_L,
    KEY_M,
    KEY_N,
    KEY_O,
    KEY_P,
    KEY_Q,
    KEY_R,
    KEY_S,
    KEY_T,
    KEY_U,
    KEY_V,
    KEY_W,
    KEY_X,
    KEY_Y,
    KEY_Z, // 29

    KEY_1 = 30,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    KEY_0, // 39: the HID order puts zero after nine

    KEY_ESCAPE = 41,
    KEY_BACKSPACE = 42,
    KEY_TAB = 43,
    KEY_SPACE = 44,
    KEY_DASH = 45,
    KEY_EQUAL = 46,
    KEY_LBRACKET = 47,
    KEY_RBRACKET = 48,
    KEY_BACKSLASH = 49,
    KEY_SEMICOLON = 51,
    KEY_QUOTE = 52,
    KEY_TILDE = 53,
    KEY_COMMA = 54,
    KEY_PERIOD = 55,
    KEY_SLASH = 56,
    KEY_CAPSLOCK = 57,

    KEY_F1 = 58,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12, // 69

    KEY_PRINTSCREEN = 70,
    KEY_SCROLLLOCK = 71,
    KEY_PAUSE = 72,
    KEY_INSERT = 73,
    KEY_HOME = 74,
    KEY_PAGEUP = 75,
    KEY_DELETE = 76,
    KEY_END = 77,
    KEY_PAGEDOWN = 78,
    KEY_RIGHT = 79,
    KEY_LEFT = 80,
    KEY_DOWN = 81,
    KEY_UP = 82,

    KEY_NUMPAD_DIVIDE = 84,
    KEY_NUMPAD_MULTIPLY = 85,
    KEY_NUMPAD_SUBTRACT = 86,
    KEY_NUMPAD_ADD = 87,
    KEY_NUMPAD1 = 89,
    KEY_NUMPAD2,
    KEY_NUMPAD3,
    KEY_NUMPAD4,
    KEY_NUMPAD5,
    KEY_NUMPAD6,
    KEY_NUMPAD7,
    KEY_NUMPAD8,
    KEY_NUMPAD9, // 97
    KEY_NUMPAD0 = 98,
    KEY_NUMPAD_PERIOD = 99,

    // The keypad's Enter usage, which the window gives for both Enter keys
    // (not the main keyboard's usage 40).
    KEY_ENTER = 158,

    // The left-hand modifier usages stand for both sides.
    KEY_CTRL = 224,
    KEY_SHIFT = 225,
    KEY_ALT = 226,
};

static_assert(KEY_Z == 29 && KEY_0 == 39 && KEY_F12 == 69 && KEY_NUMPAD9 == 97);
