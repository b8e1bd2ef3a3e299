/*
 * Fills each map's mouse map with rows that tie a control code to mouse flags and a box. Base
 * constructors run first, so a basic first-person map holds the two suspended-movement rows, then
 * the ten basic rows, then its own three. The walking maps also change shared mouse and cursor
 * state in their constructor and undo it in their destructor, so the order in which maps are built
 * and destroyed matters.
 */
#include "voInputCore/voAvatarInputMap.h"

#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voMouseDevice.h"

namespace {

// The strips along the window's edges are 5% wide; these are the float
// values nearest to 0.05 and 0.95.
constexpr float kEdge = 0.05f;
constexpr float kFarEdge = 0.95f;

} // namespace

voAvatarInputMap::voAvatarInputMap()
    : fInterface(voAvatarInputInterface::GetInstance()), fMouseMap(std::make_unique<voMouseMap>()) {
}

voAvatarInputMap::~voAvatarInputMap() = default;

// Both x limits come before both y limits: 0.f, 1.f, 0.f, 0.5f is the full width of the upper
// half.
void voAvatarInputMap::IAdd(ControlEventCode code, uint32_t flags, float xMin, float xMax,
                            float yMin, float yMax) {
    fMouseMap->AddMapping(new voMouseInfo(code, flags, xMin, xMax, yMin, yMax));
}

voSuspendedMovementMap::voSuspendedMovementMap() {
    IAdd(B_CONTROL_ACTION_MOUSE, kControlFlagLeftButtonEx);
    IAdd(B_CONTROL_PICK, kControlFlagLeftButton);
}

voBasicControlMap::voBasicControlMap() {
    IAdd(B_CONTROL_ROTATE_RIGHT, kControlFlagLeftButton | kControlFlagBoxDisable, kFarEdge, 1.f,
         0.f, 1.f);
    IAdd(B_CONTROL_ROTATE_LEFT, kControlFlagLeftButton | kControlFlagBoxDisable, 0.f, kEdge, 0.f,
         1.f);
    // The middle boxes run from kEdge to kFarEdge, so the corners belong to the side strips: a
    // left press at x 0.02, y 0.97 falls in the rotate-left box, one at x 0.5, y 0.97 in the
    // walk-back box.
    IAdd(B_CONTROL_TURN_TO, kControlFlagLeftButtonEx, kEdge, kFarEdge, 0.f, kFarEdge);
    IAdd(S_SET_WALK_MODE, kControlFlagLeftButton, kEdge, kFarEdge, 0.f, kFarEdge);
    IAdd(S_SET_WALK_BACK_LB_MODE, kControlFlagLeftButton, kEdge, kFarEdge, kFarEdge, 1.f);
    IAdd(S_SET_WALK_BACK_MODE, kControlFlagMiddleButton, kEdge, kFarEdge, 0.f, 1.f);
    // These four boxes use the same limits as the left-button rows, so the cursor matches what a
    // press there does; change both together.
    IAdd(S_SET_CURSOR_UP, kControlFlagNormal | kControlFlagInBox, kEdge, kFarEdge, 0.f, kFarEdge);
    IAdd(S_SET_CURSOR_DOWN, kControlFlagNormal | kControlFlagInBox, kEdge, kFarEdge, kFarEdge, 1.f);
    IAdd(S_SET_CURSOR_RIGHT, kControlFlagNormal | kControlFlagInBox, kFarEdge, 1.f, 0.f, 1.f);
    IAdd(S_SET_CURSOR_LEFT, kControlFlagNormal | kControlFlagInBox, 0.f, kEdge, 0.f, 1.f);
}

voBasicThirdPersonControlMap::voBasicThirdPersonControlMap() {
    IAdd(S_SET_FREELOOK, kControlFlagRightButton);
    IAdd(B_CAMERA_ADJUST_OFFSET, kControlFlagDelta | kControlFlagWheel);
}

voBasicFirstPersonControlMap::voBasicFirstPersonControlMap() {
    IAdd(A_CONTROL_TURN,
         kControlFlagXAxisEvent | kControlFlagRightButtonRepeat | kControlFlagDelta);
    IAdd(S_SET_FREELOOK, kControlFlagRightButton, kEdge, kFarEdge, 0.f, kFarEdge);
    IAdd(B_CONTROL_CAMERA_WALK_PAN, kControlFlagRightButton, kEdge, kFarEdge, 0.f, kFarEdge);
}

vo3rdWalkMap::vo3rdWalkMap() {
    IAdd(B_CONTROL_MODIFIER_FAST, kControlFlagRightButton);
    IAdd(A_CONTROL_TURN, kControlFlagXAxisEvent | kControlFlagDelta);

    // While walking the mouse steers: it is kept in the middle of the
    // window and its cursor is out of sight.
    voInputManager::SetRecenterMouse(true);
    voMouseDevice::HideCursor(false);
    if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
        mgr->ForceCursorHidden(true);
}

// IChangeInputMaps receives a map that is already built, so this runs after the new map's
// constructor. A walking map must not directly replace another, or the cursor would reappear and
// re-centring stop under the new one.
vo3rdWalkMap::~vo3rdWalkMap() {
    voInputManager::SetRecenterMouse(false);
    voMouseDevice::ShowCursor(false);
    if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
        mgr->ForceCursorHidden(false);
}

// The release row names the same button as the two held rows, so letting go of what drives the
// walk also ends this map.
vo3rdWalkForwardMap::vo3rdWalkForwardMap() {
    IAdd(S_SET_BASIC_MODE, kControlFlagLeftButtonUp);
    IAdd(B_CONTROL_MOVE_FORWARD, kControlFlagLeftButton);
    IAdd(B_CONTROL_CAMERA_WALK_PAN, kControlFlagLeftButton);
}

vo3rdWalkBackwardMap::vo3rdWalkBackwardMap() {
    IAdd(S_SET_BASIC_MODE, kControlFlagMiddleButtonUp);
    IAdd(B_CONTROL_MOVE_BACKWARD, kControlFlagMiddleButton);
    IAdd(B_CONTROL_CAMERA_WALK_PAN, kControlFlagMiddleButton);
}

vo3rdWalkBackwardLBMap::vo3rdWalkBackwardLBMap() {
    IAdd(S_SET_BASIC_MODE, kControlFlagLeftButtonUp);
    IAdd(B_CONTROL_MOVE_BACKWARD, kControlFlagLeftButton);
    IAdd(B_CONTROL_CAMERA_WALK_PAN, kControlFlagLeftButton);
}

voLadderControlMap::voLadderControlMap() {
    IAdd(B_CONTROL_MOVE_FORWARD, kControlFlagLeftButton | kControlFlagBoxDisable, 0.f, 1.f, 0.f,
         0.5f);
    IAdd(B_CONTROL_MOVE_BACKWARD, kControlFlagLeftButton | kControlFlagBoxDisable, 0.f, 1.f, 0.5f,
         1.f);
    // The cursor boxes split at the same 0.5 as the climbing rows above and must move with them.
    IAdd(S_SET_CURSOR_UPWARD, kControlFlagNormal | kControlFlagInBox, 0.f, 1.f, 0.f, 0.5f);
    IAdd(S_SET_CURSOR_DOWN, kControlFlagNormal | kControlFlagInBox, 0.f, 1.f, 0.5f, 1.f);
    IAdd(S_SET_FREELOOK, kControlFlagRightButton, kEdge, kFarEdge, 0.f, kFarEdge);
}

// One row per button, so whichever is released first leads on to climbing.
voLadderMountMap::voLadderMountMap() {
    IAdd(S_SET_LADDER_CONTROL, kControlFlagLeftButtonUp);
    IAdd(S_SET_LADDER_CONTROL, kControlFlagRightButtonUp);
    IAdd(S_SET_LADDER_CONTROL, kControlFlagMiddleButtonUp);
}
