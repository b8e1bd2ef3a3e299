#include "vnInputCore/voInputMap.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnInputCore/voKeyDef.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Values that stored bindings, scripts and network records depend on.
TEST(ControlCodes, TellingValues) {
    struct Case {
        int32_t fCode;
        int32_t fValue;
    };
    const Case cases[] = {
        {B_CONTROL_ACTION, 0},
        {B_CONTROL_JUMP, 2},
        {B_CONTROL_MOVE_FORWARD, 3},
        {B_CONTROL_ALWAYS_RUN, 14},
        {B_TOGGLE_DRIVE_MODE, 18},
        {B_CAMERA_RECENTER, 34},
        {B_SET_CONSOLE_MODE, 39},
        {B_CONTROL_CONSOLE_COMMAND, 40},
        {A_CONTROL_MOVE, 43},
        {S_SET_CURSOR_UP, 47},
        {S_SET_WALK_MODE, 61},
        {dead__B_CONTROL_SET_EQUIPED_STATE, 65},
        {dead__B_CONTROL_ENABLE_OBJECT, 71},
        {B_CONTROL_EXIT_MODE, 73},
        {B_CONTROL_OPEN_TAK, 76},
        {B_CONTROL_MODIFIER_STRAFE, 79},
        {B_CONTROL_LADDER_INVERTED, 83},
        {B_CONTROL_CONSUMABLE_JUMP, 84},
        {B_CAMERA_ADJUST_OFFSET, 90},
        {END_CONTROLS, 91},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fCode, c.fValue);

    EXPECT_EQ(kControlFlagNoRepeat | kControlFlagDownEvent | kControlFlagNoDeactivate, 0x1000006u);
    EXPECT_EQ(kAnyButtonDown, 0x15u);
    EXPECT_EQ(kControlFlagWheel, 0x40000000u);
}

TEST(KeyDef, UsageIds) {
    struct Case {
        uint32_t fKey;
        uint32_t fValue;
    };
    const Case cases[] = {
        {KEY_UNMAPPED, 0}, {KEY_A, 4},        {KEY_Z, 29},      {KEY_1, 30},
        {KEY_9, 38},       {KEY_0, 39},       {KEY_ESCAPE, 41}, {KEY_SEMICOLON, 51},
        {KEY_F1, 58},      {KEY_F12, 69},     {KEY_UP, 82},     {KEY_NUMPAD_DIVIDE, 84},
        {KEY_NUMPAD1, 89}, {KEY_NUMPAD0, 98}, {KEY_ENTER, 158}, {KEY_CTRL, 224},
        {KEY_SHIFT, 225},  {KEY_ALT, 226},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fKey, c.fValue);
}

TEST(ControlNames, TableIsAscendingUniqueAndRoundTrips) {
    std::set<std::string> names;
    int32_t previous = -1;
    for (const voInputMap::CmdName& row : voInputMap::fCmdConvert) {
        EXPECT_GT(row.fCode, previous) << row.fName;
        previous = row.fCode;
        EXPECT_TRUE(names.insert(row.fName).second) << row.fName;
        EXPECT_EQ(voInputMap::ConvertCharToControlCode(row.fName), row.fCode) << row.fName;
        EXPECT_EQ(voInputMap::ConvertControlCodeToString(row.fCode), row.fName);
    }
    EXPECT_EQ(names.size(), 53u);
}

TEST(ControlNames, Conversions) {
    struct Case {
        const char* fName;
        ControlEventCode fCode;
    };
    const Case cases[] = {
        {"walk forward", B_CONTROL_MOVE_FORWARD},
        {"WALK FORWARD", B_CONTROL_MOVE_FORWARD},
        {"Walk", END_CONTROLS},
        {"Walk Forward ", END_CONTROLS},
        {"", END_CONTROLS},
        {"Decrease Camera Drive Speed", B_CAMERA_DRIVE_SPEED_UP},
        {"Increase Camera Drive Speed", B_CAMERA_DRIVE_SPEED_DOWN},
        {"push to talk", S_PUSH_TO_TALK},
        {"Camera Offset", B_CAMERA_ADJUST_OFFSET},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voInputMap::ConvertCharToControlCode(c.fName), c.fCode) << c.fName;

    // Codes without a row have no name.
    for (ControlEventCode code : {B_CONTROL_ACTION_MOUSE, B_CONTROL_CONSOLE_COMMAND, A_CONTROL_MOVE,
                                  S_SET_CURSOR_UP, dead__B_CONTROL_SCROLL_UP_LIST, END_CONTROLS})
        EXPECT_EQ(voInputMap::ConvertControlCodeToString(code), "") << code;
    EXPECT_EQ(voInputMap::ConvertControlCodeToString(B_CONTROL_ACTION), "Use Key");
}

} // namespace
