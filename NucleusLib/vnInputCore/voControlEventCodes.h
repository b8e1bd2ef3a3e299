// Control codes: what a key or a mouse action means to the game.
//
// Key maps bind key combos to control codes, mouse maps bind screen boxes and
// buttons to them, and control-event messages carry them to the avatar, the
// camera, the console and the scripts. The prefix tells the kind: B_ a
// button (on or off), A_ an axis, S_ a state change of the input layers
// themselves. The codes are consecutive from 0 and are stored in key
// bindings, scripts and network records, so their order never changes; the
// dead__ codes keep the places of retired controls.
//
// Also here: the control flags of a key-binding row or mouse mapping, which
// say how events drive the control, and the mouse button flags of mouse
// messages and of the mouse device's button state.
#pragma once

#include <cstdint>

enum ControlEventCode : int32_t {
    B_CONTROL_ACTION = 0,
    B_CONTROL_ACTION_MOUSE,
    B_CONTROL_JUMP,
    B_CONTROL_MOVE_FORWARD,
    B_CONTROL_MOVE_BACKWARD,
    B_CONTROL_STRAFE_LEFT,
    B_CONTROL_STRAFE_RIGHT,
    B_CONTROL_MOVE_UP,
    B_CONTROL_MOVE_DOWN,
    B_CONTROL_ROTATE_LEFT,
    B_CONTROL_ROTATE_RIGHT,
    B_CONTROL_ROTATE_UP,
    B_CONTROL_ROTATE_DOWN,
    B_CONTROL_MODIFIER_FAST,
    B_CONTROL_ALWAYS_RUN,
    B_CONTROL_EQUIP,
    B_CONTROL_DROP,
    B_CONTROL_TURN_TO,
    B_TOGGLE_DRIVE_MODE, // 18
    B_CAMERA_MOVE_FORWARD,
    B_CAMERA_MOVE_BACKWARD,
    B_CAMERA_MOVE_UP,
    B_CAMERA_MOVE_DOWN,
    B_CAMERA_MOVE_LEFT,
    B_CAMERA_MOVE_RIGHT,
    B_CAMERA_PAN_UP,
    B_CAMERA_PAN_DOWN,
    B_CAMERA_PAN_LEFT,
    B_CAMERA_PAN_RIGHT,
    B_CAMERA_MOVE_FAST,
    B_CAMERA_ROTATE_RIGHT,
    B_CAMERA_ROTATE_LEFT,
    B_CAMERA_ROTATE_UP,
    B_CAMERA_ROTATE_DOWN,
    B_CAMERA_RECENTER, // 34
    B_CAMERA_DRIVE_SPEED_UP,
    B_CAMERA_DRIVE_SPEED_DOWN,
    B_CAMERA_ZOOM_IN,
    B_CAMERA_ZOOM_OUT,
    B_SET_CONSOLE_MODE,        // 39
    B_CONTROL_CONSOLE_COMMAND, // 40
    B_CONTROL_TOGGLE_PHYSICAL,
    B_CONTROL_PICK,
    A_CONTROL_MOVE, // 43
    A_CONTROL_TURN,
    A_CONTROL_MOUSE_X,
    A_CONTROL_MOUSE_Y,
    S_SET_CURSOR_UP, // 47
    S_SET_CURSOR_DOWN,
    S_SET_CURSOR_RIGHT,
    S_SET_CURSOR_LEFT,
    S_SET_CURSOR_POISED,
    S_SET_CURSOR_HIDDEN,
    S_SET_CURSOR_UNHIDDEN,
    S_SET_CURSOR_ARROW,
    S_SEARCH_FOR_PICKABLE,
    S_INCREASE_MIC_VOL,
    S_DECREASE_MIC_VOL,
    S_PUSH_TO_TALK,
    S_SET_THIRD_PERSON_MODE,
    S_SET_FIRST_PERSON_MODE,
    S_SET_WALK_MODE,
    S_SET_FREELOOK,
    S_SET_CONSOLE_SINGLE,
    S_SET_CONSOLE_HIDDEN,
    dead__B_CONTROL_SET_EQUIPED_STATE, // 65
    dead__B_CONTROL_SCROLL_UP_LIST,
    dead__B_CONTROL_SCROLL_DOWN_LIST,
    dead__B_CONTROL_SET_INVENTORY_ACTIVE,
    dead__B_CONTROL_SET_INVENTORY_DISACTIVE,
    dead__B_CONTROL_REMOVE_INV_OBJECT,
    dead__B_CONTROL_ENABLE_OBJECT, // 71
    B_CONTROL_EMOTE,
    B_CONTROL_EXIT_MODE, // 73
    B_CONTROL_DIVE,
    B_CAMERA_PAN_TO_CURSOR,
    B_CONTROL_OPEN_TAK, // 76
    B_CONTROL_OPEN_BOOK,
    B_CONTROL_EXIT_GUI_MODE,
    B_CONTROL_MODIFIER_STRAFE,
    B_CONTROL_CAMERA_WALK_PAN,
    S_SET_BASIC_MODE,
    B_CONTROL_IGNORE_AVATARS,
    B_CONTROL_LADDER_INVERTED,
    B_CONTROL_CONSUMABLE_JUMP,
    S_SET_WALK_BACK_MODE,
    S_SET_WALK_BACK_LB_MODE,
    S_SET_CURSOR_UPWARD,
    S_SET_LADDER_CONTROL,
    S_CLEAR_LADDER_CONTROL,
    B_CAMERA_ADJUST_OFFSET, // 90
    // One past the last control; also the answer for a name no control has.
    END_CONTROLS, // 91
};

static_assert(B_TOGGLE_DRIVE_MODE == 18 && B_CAMERA_RECENTER == 34 && B_SET_CONSOLE_MODE == 39);
static_assert(A_CONTROL_MOVE == 43 && S_SET_CURSOR_UP == 47);
static_assert(dead__B_CONTROL_SET_EQUIPED_STATE == 65 && dead__B_CONTROL_ENABLE_OBJECT == 71);
static_assert(B_CONTROL_EXIT_MODE == 73 && B_CONTROL_OPEN_TAK == 76);
static_assert(B_CAMERA_ADJUST_OFFSET == 90 && END_CONTROLS == 91);

// Control flags: the flag word of a key-binding row or a mouse mapping. The
// key-binding processing reads Normal, NoRepeat, DownEvent, UpEvent, Toggle,
// NetPropagate and NoDeactivate; the button, box, axis and range flags belong
// to the layers that own mouse maps. No flag has the value 0x200 or 0x400.
enum voControlFlags : uint32_t {
    kControlFlagNormal = 0x1,
    kControlFlagNoRepeat = 0x2,
    kControlFlagDownEvent = 0x4,
    kControlFlagUpEvent = 0x8,
    kControlFlagToggle = 0x10,
    kControlFlagXAxisEvent = 0x20,
    kControlFlagYAxisEvent = 0x40,
    kControlFlagRangePos = 0x80,
    kControlFlagRangeNeg = 0x100,
    kControlFlagConsoleCommand = 0x800,
    kControlFlagLeftButton = 0x1000,
    kControlFlagRightButton = 0x2000,
    kControlFlagLeftButtonEx = 0x4000,
    kControlFlagRightButtonEx = 0x8000,
    kControlFlagBoxDisable = 0x10000,
    kControlFlagInBox = 0x20000,
    kControlFlagCapsLock = 0x40000,
    kControlFlagNetPropagate = 0x80000,
    kControlFlagLeftButtonUp = 0x100000,
    kControlFlagRightButtonUp = 0x200000,
    kControlFlagRightButtonRepeat = 0x400000,
    kControlFlagLeftButtonRepeat = 0x800000,
    kControlFlagNoDeactivate = 0x1000000,
    kControlFlagDelta = 0x2000000,
    kControlFlagMiddleButton = 0x4000000,
    kControlFlagMiddleButtonEx = 0x8000000,
    kControlFlagMiddleButtonRepeat = 0x10000000,
    kControlFlagMiddleButtonUp = 0x20000000,
    kControlFlagWheel = 0x40000000,
};

// Mouse button flags: the 16-bit button field of mouse messages and the
// mouse device's button state (which uses only the three down flags).
enum voMouseButtonFlags : uint32_t {
    kLeftButtonDown = 0x1,
    kLeftButtonUp = 0x2,
    kRightButtonDown = 0x4,
    kRightButtonUp = 0x8,
    kMiddleButtonDown = 0x10,
    kMiddleButtonUp = 0x20,
    kWheelPos = 0x40,
    kWheelNeg = 0x80,
    KWheelButtonDown = 0x100,
    kWheelButtonUp = 0x200,
    kLeftButtonRepeat = 0x400,
    kRightButtonRepeat = 0x800,
    kMiddleButtonRepeat = 0x1000,
    kLeftButtonDblClk = 0x2000,
    kRightButtonDblClk = 0x4000,
    kAnyButtonDown = kLeftButtonDown | kRightButtonDown | kMiddleButtonDown,
};
