/*
 * Translates between control codes and their text names by scanning one constant table, in either
 * direction. Both lookups walk the rows from the top and stop at the first match, so a code or
 * name entered twice would only be found at its first row. A named code survives the trip to text
 * and back. The row count is fixed in the class: with fewer rows than that, the array would end in
 * entries with code 0 and a null name, which the name lookup would then compare against.
 */
#include "vnInputCore/voInputMap.h"

// Note the drive-speed pair: SPEED_UP is named "Decrease" and SPEED_DOWN
// "Increase". Bindings are stored by these names, so they stay as they are.
const voInputMap::CmdName voInputMap::fCmdConvert[kNumCmdNames] = {
    {B_CONTROL_ACTION, "Use Key"},
    {B_CONTROL_JUMP, "Jump Key"},
    {B_CONTROL_MOVE_FORWARD, "Walk Forward"},
    {B_CONTROL_MOVE_BACKWARD, "Walk Backward"},
    {B_CONTROL_STRAFE_LEFT, "Strafe Left"},
    {B_CONTROL_STRAFE_RIGHT, "Strafe Right"},
    {B_CONTROL_MOVE_UP, "Move Up"},
    {B_CONTROL_MOVE_DOWN, "Move Down"},
    {B_CONTROL_ROTATE_LEFT, "Turn Left"},
    {B_CONTROL_ROTATE_RIGHT, "Turn Right"},
    {B_CONTROL_ROTATE_UP, "Turn Up"},
    {B_CONTROL_ROTATE_DOWN, "Turn Down"},
    {B_CONTROL_MODIFIER_FAST, "Fast Modifier"},
    {B_CONTROL_ALWAYS_RUN, "Always Run"},
    {B_CONTROL_EQUIP, "PickUp Item"},
    {B_CONTROL_DROP, "Drop Item"},
    {B_CONTROL_TURN_TO, "Turn To Click"},
    {B_TOGGLE_DRIVE_MODE, "Drive"},
    {B_CAMERA_MOVE_FORWARD, "Camera Forward"},
    {B_CAMERA_MOVE_BACKWARD, "Camera Backward"},
    {B_CAMERA_MOVE_UP, "Camera Up"},
    {B_CAMERA_MOVE_DOWN, "Camera Down"},
    {B_CAMERA_MOVE_LEFT, "Camera Left"},
    {B_CAMERA_MOVE_RIGHT, "Camera Right"},
    {B_CAMERA_PAN_UP, "Camera Pan Up"},
    {B_CAMERA_PAN_DOWN, "Camera Pan Down"},
    {B_CAMERA_PAN_LEFT, "Camera Pan Left"},
    {B_CAMERA_PAN_RIGHT, "Camera Pan Right"},
    {B_CAMERA_MOVE_FAST, "Camera Fast"},
    {B_CAMERA_ROTATE_RIGHT, "Camera Yaw Right"},
    {B_CAMERA_ROTATE_LEFT, "Camera Yaw Left"},
    {B_CAMERA_ROTATE_UP, "Camera Pitch Up"},
    {B_CAMERA_ROTATE_DOWN, "Camera Pitch Down"},
    {B_CAMERA_RECENTER, "Camera Recenter"},
    {B_CAMERA_DRIVE_SPEED_UP, "Decrease Camera Drive Speed"},
    {B_CAMERA_DRIVE_SPEED_DOWN, "Increase Camera Drive Speed"},
    {B_CAMERA_ZOOM_IN, "Camera Zoom In"},
    {B_CAMERA_ZOOM_OUT, "Camera Zoom Out"},
    {B_SET_CONSOLE_MODE, "Console"},
    {B_CONTROL_TOGGLE_PHYSICAL, "Toggle Physical"},
    {S_INCREASE_MIC_VOL, "Increase Microphone Sensitivity"},
    {S_DECREASE_MIC_VOL, "Decrease Microphone Sensitivity"},
    {S_PUSH_TO_TALK, "Push to talk"},
    {S_SET_FIRST_PERSON_MODE, "Toggle First Person"},
    {S_SET_WALK_MODE, "Set Walk Mode"},
    {B_CONTROL_EXIT_MODE, "Exit Mode"},
    {B_CONTROL_DIVE, "Dive Key"},
    {B_CAMERA_PAN_TO_CURSOR, "Camera Pan To Cursor"},
    {B_CONTROL_OPEN_TAK, "Open Tak"},
    {B_CONTROL_OPEN_BOOK, "Open Player Book"},
    {B_CONTROL_EXIT_GUI_MODE, "Exit GUI Mode"},
    {B_CONTROL_MODIFIER_STRAFE, "Strafe Modifier"},
    {B_CAMERA_ADJUST_OFFSET, "Camera Offset"},
};

// Case does not matter here, so two names that differ only in case would count as the same: "walk
// forward" finds B_CONTROL_MOVE_FORWARD.
ControlEventCode voInputMap::ConvertCharToControlCode(const ST::string& name) {
    for (const CmdName& row : fCmdConvert) {
        if (name.compare_i(row.fName) == 0)
            return row.fCode;
    }
    // No row carries END_CONTROLS, so this result cannot be confused with a match.
    return END_CONTROLS;
}

// Returns the name as the table spells it, whatever case a user typed when binding it.
ST::string voInputMap::ConvertControlCodeToString(ControlEventCode code) {
    for (const CmdName& row : fCmdConvert) {
        if (row.fCode == code)
            return ST::string(row.fName);
    }
    // B_CONTROL_EMOTE, for one, has no row and ends here. The empty string does not lead back to
    // the code: no row has an empty name, so converting it gives END_CONTROLS.
    return ST::string();
}
