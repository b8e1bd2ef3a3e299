/*
 * Flies the avatar from the state of its control flags. Apply reads the scene object's
 * local-to-world matrix, shifts the position along the object's own axes, turns the matrix and
 * writes it back with its inverse. The position therefore lives in the scene object, and the brain
 * keeps nothing between frames but its two rates. Activate and Deactivate frame this with paired
 * physics, control code and camera switches, and MsgReceive ends the flight by asking the armature
 * to pop the brain.
 */
#include "voAvatar/voAvBrainDrive.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crQuat.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voArmatureMod.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"

#include <cmath>

// The stack

void voAvBrainDrive::Activate(voArmatureModBase* armature) {
    voArmatureBrain::Activate(armature);
    if (fArmature)
        fArmature->EnablePhysics(false, voArmatureModBase::kDisableReasonUnknown);
    IToggleCtrlCodes(true);
    SendLocalCameraCommand(voCameraMsg::kNonPhysOn);
}

void voAvBrainDrive::Deactivate() {
    if (!fAvMod)
        return;
    fAvMod->EnablePhysics(true, voArmatureModBase::kDisableReasonUnknown);
    IToggleCtrlCodes(false);
    SendLocalCameraCommand(voCameraMsg::kNonPhysOff);
}

void voAvBrainDrive::IToggleCtrlCodes(bool enable) {
    // Copies of other players' avatars stop here, so their flight leaves this player's control
    // codes alone.
    if (!IsLocalAvatar(fAvMod))
        return;
    for (uint32_t code : {uint32_t(B_CONTROL_MOVE_UP), uint32_t(B_CONTROL_MOVE_DOWN)}) {
        auto* msg = new voCmdIfaceModMsg;
        msg->SetCmd(enable ? voCmdIfaceModMsg::kEnableControlCode
                           : voCmdIfaceModMsg::kDisableControlCode);
        msg->SetControlCode(code);
        msg->SetBCastFlag(voMessage::kBCastByExactType);
        msg->Send();
    }
}

// Messages

bool voAvBrainDrive::MsgReceive(voMessage* msg) {
    auto* control = voControlEventMsg::ConvertNoRef(msg);
    if (control && IRefuseFromOtherClient(msg))
        return true;
    // Testing ControlActivated makes the press count and the release pass by, so one stroke of the
    // key asks for one pop.
    if (control && control->ControlActivated() &&
        control->GetControlCode() == B_CONTROL_TOGGLE_PHYSICAL) {
        // The armature lets the brain go at its next pass: this call is
        // still running inside it.
        if (fArmature && fArmature->GetCurrentBrain() == this)
            fArmature->PopAndRetireBrain();
        return true;
    }
    return false;
}

// The frame

bool voAvBrainDrive::Apply(double time, float elapsed) {
    (void)time;
    (void)elapsed;
    voArmatureMod* avatar = fAvMod;
    voSceneObject* so = avatar ? avatar->GetTarget(0) : nullptr;
    voCoordinateInterface* ci = so ? so->GetVolatileCoordinateInterface() : nullptr;
    if (!ci)
        return true;

    crMatrix44 l2w = so->GetLocalToWorld();
    crVector3 pos = l2w.GetTranslate();
    const crVector3 right = l2w.GetAxis(0); // the avatar faces -Y
    const crVector3 back = l2w.GetAxis(1);
    const crVector3 up = l2w.GetAxis(2);

    // The frame's own step, not the brain's elapsed time, which the
    // armature may have scaled.
    const float dt = crTimer::GetDelSysSeconds();
    // With the defaults, a frame of 0.02 s moves 20 * 0.02 = 0.4 feet, or 1.4 feet with the fast
    // key held.
    const float speed = fMaxVelocity * (avatar->FastKeyDown() ? kFastFactor : 1.f);
    const float step = speed * dt;

    if (avatar->GetInputFlag(B_CONTROL_MOVE_FORWARD))
        pos -= back * step;
    if (avatar->GetInputFlag(B_CONTROL_MOVE_BACKWARD))
        pos += back * step;

    const bool strafeMod = avatar->GetInputFlag(B_CONTROL_MODIFIER_STRAFE);
    const bool left = avatar->GetInputFlag(B_CONTROL_STRAFE_LEFT) ||
                      (strafeMod && avatar->GetInputFlag(B_CONTROL_ROTATE_LEFT));
    const bool rightKey = avatar->GetInputFlag(B_CONTROL_STRAFE_RIGHT) ||
                          (strafeMod && avatar->GetInputFlag(B_CONTROL_ROTATE_RIGHT));
    // Facing -Y with Z up puts +X at the avatar's left hand, so a left strafe adds axis 0 and a
    // right strafe subtracts it.
    if (left)
        pos += right * step;
    if (rightKey)
        pos -= right * step;

    if (avatar->GetInputFlag(B_CONTROL_MOVE_DOWN))
        pos -= up * step;
    if (avatar->GetInputFlag(B_CONTROL_MOVE_UP))
        pos += up * step;

    if (avatar->GetInputFlag(B_CONTROL_ROTATE_LEFT) ||
        avatar->GetInputFlag(B_CONTROL_ROTATE_RIGHT) || avatar->GetInputFlag(A_CONTROL_TURN)) {
        float strength = avatar->GetKeyTurnStrength();
        // The mouse strength is an amount for the whole frame. Dividing by dt cancels the dt in
        // the angle below: 0.1 at dt 0.02 gives 5, and 5 * 1 * 0.02 is 0.1 radians again.
        if (!strafeMod && dt > 0.f)
            strength += avatar->GetMouseFrameTurnStrength() / dt;
        const float angle = strength * fTurnRate * dt;
        if (angle != 0.f) {
            // About the world's up axis; positive angles turn left.
            crMatrix44 turn;
            crQuat(0.f, 0.f, std::sin(angle / 2.f), std::cos(angle / 2.f)).MakeMatrix(&turn);
            l2w = turn * l2w;
        }
    }

    // Multiplying by the turn also swung the translation around the world's origin. Setting pos
    // afterwards makes the avatar turn on the spot, and the inverse must be taken after this.
    l2w.SetTranslate(pos);
    crMatrix44 w2l;
    l2w.GetInverse(&w2l);
    ci->SetTransform(l2w, w2l);
    ci->FlushTransform(true);
    return true;
}
