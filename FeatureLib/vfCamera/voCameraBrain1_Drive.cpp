/*
 * Flies a camera from held controls and mouse movement. Mouse messages only record a delta and
 * raise a rotate flag; Update moves along the axes of the last view, applies each recorded turn
 * once and stores position, aim and up vector. These three are both result and input, since the
 * next Update rebuilds its axes from them, so they must be changed together.
 */
#include "vfCamera/voCameraBrain1_Drive.h"

#include "CoreLib/crQuat.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnTimer/crTimer.h"
#include "voInputCore/voInputManager.h"
#include "voMessage/voInputEventMsg.h"

#include <algorithm>
#include <cmath>

namespace {

// The longest step of one frame: a slow frame does not throw the camera.
constexpr double kMaxStep = 0.01;
// A mouse movement beyond this is a jump (the cursor re-centred), not a turn.
constexpr float kJump = 0.4f;

crMatrix44 RotationOf(crQuat q) {
    q.NormalizeIfNeeded();
    crMatrix44 m;
    q.MakeMatrix(&m);
    return m;
}

} // namespace

void voCameraBrain1_Drive::Update(bool forced) {
    (void)forced;
    if (!fCamera)
        return;
    fTargetMatrix.Make(fGoal, fPOAGoal, -fUp);

    const double now = crTimer::GetSysSeconds();
    // At 30 frames a second the 0.033 s are cut to 0.01, so the default speed of 100 moves the
    // camera 1 unit a frame, or 10 with the fast modifier.
    const float e = static_cast<float>(std::min(now - fLastTime, kMaxStep));
    fLastTime = now;

    if (HasMoveFlag(B_CAMERA_DRIVE_SPEED_UP)) {
        fAcceleration += 5.f * e;
        fDeceleration += 5.f * e;
        fMaxVelocity += 5.f * e;
    }
    if (HasMoveFlag(B_CAMERA_DRIVE_SPEED_DOWN)) {
        fAcceleration = std::max(0.f, fAcceleration - 5.f * e);
        fDeceleration = std::max(0.f, fDeceleration - 5.f * e);
        fMaxVelocity = std::max(0.f, fMaxVelocity - 5.f * e);
    }
    fTurnRate = std::max(0.f, fTurnRate);
    // Writes the shared setting itself, so it overrules the speed controls above, and its value
    // stays after the override is switched off.
    if (voVirtualCam1::fUseAccelOverride)
        fMaxVelocity = voVirtualCam1::fVel;

    float v = fMaxVelocity;
    float turnFactor = 1.f;
    if (HasMoveFlag(B_CONTROL_MODIFIER_FAST)) {
        v *= 10.f;
        turnFactor = 0.25f;
    }

    const crVector3 side = fTargetMatrix.GetAxis(0);
    const crVector3 back = fTargetMatrix.GetAxis(1);
    const crVector3 up = fTargetMatrix.GetAxis(2);
    const float step = e * v;
    crPoint3 pos = fCamera->GetFrom();
    if (HasMoveFlag(B_CAMERA_MOVE_FORWARD))
        pos += back * -step;
    if (HasMoveFlag(B_CAMERA_MOVE_BACKWARD))
        pos += back * step;
    if (HasMoveFlag(B_CAMERA_MOVE_LEFT))
        pos += side * step;
    if (HasMoveFlag(B_CAMERA_MOVE_RIGHT))
        pos += side * -step;
    if (HasMoveFlag(B_CAMERA_MOVE_UP))
        pos += up * step;
    if (HasMoveFlag(B_CAMERA_MOVE_DOWN))
        pos += up * -step;
    fGoal = pos;
    IMoveTowardGoal(e);

    // With the default turn rate of 100, a full step of 0.01 s and a mouse delta of 0.1, the angle
    // is 0.1 radian. Its sign comes from the delta, so the left and right flags lead to the same
    // code.
    const float a = turnFactor * fTurnRate * e * deltaX;
    const float b = turnFactor * fTurnRate * e * deltaY;
    if (HasMoveFlag(B_CAMERA_ROTATE_RIGHT) || HasMoveFlag(B_CAMERA_ROTATE_LEFT)) {
        // The z part of the up axis scales the turn: 1 when level gives all of it, 0 with the up
        // axis horizontal gives none, and a negative value, upside down, reverses it. Values in
        // between make the quaternion shorter than 1, which RotationOf corrects.
        const float m = fTargetMatrix.fMap[2][2];
        fTargetMatrix = RotationOf(crQuat(0.f, 0.f, m * std::sin(a * 0.5f), std::cos(a * 0.5f))) *
                        fTargetMatrix;
        // One mouse movement turns the camera once; left set, the flag would repeat the last delta
        // every frame.
        SetMoveFlag(B_CAMERA_ROTATE_RIGHT, false);
        SetMoveFlag(B_CAMERA_ROTATE_LEFT, false);
    }
    if (HasMoveFlag(B_CAMERA_ROTATE_UP) || HasMoveFlag(B_CAMERA_ROTATE_DOWN)) {
        const float s = std::sin(b * 0.5f);
        fTargetMatrix =
            RotationOf(crQuat(-side.fX * s, -side.fY * s, -side.fZ * s, std::cos(b * 0.5f))) *
            fTargetMatrix;
        SetMoveFlag(B_CAMERA_ROTATE_UP, false);
        SetMoveFlag(B_CAMERA_ROTATE_DOWN, false);
    }

    const crVector3 newUp = fTargetMatrix.GetAxis(2);
    const crPoint3 at = pos - fTargetMatrix.GetAxis(1) * 2.f;
    fTargetMatrix.MakeCamera(pos, at, newUp);
    fUp = newUp;
    fPOAGoal = at;
    fCamera->SetFrom(pos);
    fCamera->SetAt(at);
}

bool voCameraBrain1_Drive::MsgReceive(voMessage* msg) {
    voMouseEventMsg* mouse = voMouseEventMsg::ConvertNoRef(msg);
    if (!mouse)
        return voCameraBrain1::MsgReceive(msg);
    const float dx = mouse->GetDX();
    const float dy = mouse->GetDY();
    if (std::fabs(dx) > kJump || std::fabs(dy) > kJump) {
        // The small movement that follows a jump is the jump's echo.
        if (std::fabs(dx) > kJump)
            bDisregardY = true;
        if (std::fabs(dy) > kJump)
            bDisregardX = true;
        return true;
    }
    if (bDisregardY && dy != 0.f) {
        bDisregardY = false;
        return true;
    }
    bool turned = false;
    if (dx != 0.f) {
        if (bDisregardX) {
            bDisregardX = false;
        } else {
            SetMoveFlag(dx < 0.f ? B_CAMERA_ROTATE_RIGHT : B_CAMERA_ROTATE_LEFT);
            deltaX = dx;
            turned = true;
        }
    }
    // One message turns about one axis and sideways movement wins: dx 0.02 with dy 0.3 gives no
    // tilt.
    if (!turned && !bDisregardY && dy != 0.f) {
        SetMoveFlag(dy > 0.f ? B_CAMERA_ROTATE_DOWN : B_CAMERA_ROTATE_UP);
        deltaY = dy;
    }
    return true;
}

void voCameraBrain1_Drive::Push(bool recenter) {
    voCameraBrain1::Push(recenter);
    voInputManager::SetRecenterMouse(true);
    // Starts the clock on taking control, so time spent out of control is not counted in the first
    // step.
    fLastTime = crTimer::GetSysSeconds();
}

void voCameraBrain1_Drive::Pop() {
    voInputManager::SetRecenterMouse(false); // only while above 0
}
