#include "Apps/voClient/linux/voX11KeyCodes.h"

#include <array>
#include <initializer_list>

namespace {

// Kernel key code (index) to HID usage. Two codes differ from the plain HID
// ones on purpose: Enter gives 158 (the engine's KEY_ENTER) and SysRq/Print
// gives 154. Codes that voKeyDef has no name for are delivered all the same.
constexpr std::array<uint8_t, 256> MakeTable() {
    std::array<uint8_t, 256> t{};
    auto run = [&t](int first, std::initializer_list<uint8_t> codes) {
        for (uint8_t code : codes)
            t[first++] = code;
    };
    run(1, {41});                                     // Escape
    run(2, {30, 31, 32, 33, 34, 35, 36, 37, 38, 39}); // 1 .. 9, 0
    run(12, {45, 46, 42, 43});                        // minus, equal, Backspace, Tab
    run(16, {20, 26, 8, 21, 23, 28, 24, 12, 18, 19}); // Q W E R T Y U I O P
    run(26, {47, 48, 158, 224});                      // [ ] Enter, left Ctrl
    run(30, {4, 22, 7, 9, 10, 11, 13, 14, 15});       // A S D F G H J K L
    run(39, {51, 52, 53, 225, 49});                   // ; ' ` left Shift, backslash
    run(44, {29, 27, 6, 25, 5, 17, 16});              // Z X C V B N M
    // , . / right Shift, kp *, left Alt, Space, Caps Lock
    run(51, {54, 55, 56, 229, 85, 226, 44, 57});
    run(59, {58, 59, 60, 61, 62, 63, 64, 65, 66, 67});     // F1 .. F10
    run(69, {83, 71});                                     // Num Lock, Scroll Lock
    run(71, {95, 96, 97, 86, 92, 93, 94, 87, 89, 90, 91}); // kp 7 8 9 - 4 5 6 + 1 2 3
    run(82, {98, 99});                                     // kp 0, kp point
    run(86, {100, 68, 69});                                // key beside left Shift, F11, F12
    run(96, {88, 228, 84, 154, 230}); // kp Enter, right Ctrl, kp /, SysRq, right Alt
    // Home, Up, Page Up, Left, Right, End, Down, Page Down, Insert, Delete
    run(102, {74, 82, 75, 80, 79, 77, 81, 78, 73, 76});
    run(117, {103});                                                        // kp equal
    run(119, {72});                                                         // Pause
    run(125, {227, 231});                                                   // left and right Meta
    run(139, {118});                                                        // Menu
    run(183, {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}); // F13 .. F24
    return t;
}

} // namespace

const std::array<uint8_t, 256> KEYCODE_LINUX_TO_HID = MakeTable();
