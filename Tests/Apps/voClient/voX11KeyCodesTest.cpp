// The X key code table, entry by entry where it matters: the groups of the
// table, the codes that differ from plain HID, and the ends of the range.
#include "Apps/voClient/linux/voX11KeyCodes.h"

#include <gtest/gtest.h>

namespace {

TEST(voX11KeyCodes, LinuxKeyCodesMapToHidUsages) {
    struct Case {
        unsigned linuxCode;
        unsigned hid;
        const char* key;
    };
    const Case cases[] = {
        {1, 41, "Escape"},   {2, 30, "1"},        {11, 39, "0"},        {14, 42, "Backspace"},
        {16, 20, "Q"},       {25, 19, "P"},       {28, 158, "Enter"},   {29, 224, "LCtrl"},
        {30, 4, "A"},        {38, 15, "L"},       {41, 53, "`"},        {42, 225, "LShift"},
        {43, 49, "\\"},      {44, 29, "Z"},       {50, 16, "M"},        {53, 56, "/"},
        {54, 229, "RShift"}, {55, 85, "kp *"},    {56, 226, "LAlt"},    {57, 44, "Space"},
        {58, 57, "Caps"},    {59, 58, "F1"},      {68, 67, "F10"},      {69, 83, "NumLock"},
        {70, 71, "Scroll"},  {71, 95, "kp 7"},    {74, 86, "kp -"},     {78, 87, "kp +"},
        {81, 91, "kp 3"},    {82, 98, "kp 0"},    {83, 99, "kp ."},     {86, 100, "102nd"},
        {87, 68, "F11"},     {88, 69, "F12"},     {96, 88, "kp Enter"}, {97, 228, "RCtrl"},
        {98, 84, "kp /"},    {99, 154, "SysRq"},  {100, 230, "RAlt"},   {102, 74, "Home"},
        {103, 82, "Up"},     {105, 80, "Left"},   {106, 79, "Right"},   {108, 81, "Down"},
        {110, 73, "Insert"}, {111, 76, "Delete"}, {117, 103, "kp ="},   {119, 72, "Pause"},
        {125, 227, "LMeta"}, {126, 231, "RMeta"}, {139, 118, "Menu"},   {183, 104, "F13"},
        {194, 115, "F24"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KEYCODE_LINUX_TO_HID[c.linuxCode], c.hid) << c.key;
        EXPECT_EQ(voX11KeyCodeToHID(c.linuxCode + 8), c.hid) << c.key;
    }
    // Gaps stay unmapped; print screen is never produced.
    for (unsigned gap :
         {0u, 84u, 85u, 89u, 95u, 101u, 112u, 118u, 120u, 124u, 127u, 138u, 140u, 182u, 195u, 255u})
        EXPECT_EQ(KEYCODE_LINUX_TO_HID[gap], 0) << gap;
    for (uint8_t code : KEYCODE_LINUX_TO_HID)
        EXPECT_NE(code, KEY_PRINTSCREEN);
}

TEST(voX11KeyCodes, XKeyCodesOutsideTheTableGiveZero) {
    for (uint32_t xCode : {0u, 7u, 264u, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(voX11KeyCodeToHID(xCode), KEY_UNMAPPED) << xCode;
    EXPECT_EQ(voX11KeyCodeToHID(8), KEY_UNMAPPED); // kernel code 0 has no key
    EXPECT_EQ(voX11KeyCodeToHID(9), KEY_ESCAPE);
    EXPECT_EQ(voX11KeyCodeToHID(263), KEY_UNMAPPED); // last entry, empty
}

} // namespace
