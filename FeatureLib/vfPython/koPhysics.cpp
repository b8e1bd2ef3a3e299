/*
 * Carries out physics orders on the scene objects listed in fRecvr. Enabling and warping build one
 * message for the whole list, while moving and turning work out a separate target for each object
 * from its current transform. Resetting goes straight to the physicals without a message.
 * Receivers whose object is not loaded are passed over wherever the list is walked here.
 */
#include "vfPython/koPhysics.h"

#include "CoreLib/crQuat.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voPhysical.h"
#include "vogDispatch.h"

#include <cmath>
#include <limits>

void koPhysics::EnableT(bool state) const {
    // Tested before the message is made, so the early return leaves nothing allocated.
    if (fRecvr.empty())
        return;
    auto* msg = new voEnableMsg;
    IAddressMsg(msg);
    msg->SetCmd(voEnableMsg::kPhysical);
    msg->SetCmd(state ? voEnableMsg::kEnable : voEnableMsg::kDisable);
    msg->SetBCastFlag(voMessage::kPropagateToModifiers);
    vogDispatch::MsgSend(msg);
}

// All receivers share the one matrix, so they all get the same target transform, wherever they
// stood before.
void koPhysics::WarpMat(const crMatrix44& matrix) const {
    if (fRecvr.empty())
        return;
    auto* msg = new voWarpMsg(matrix);
    msg->SetWarpFlags(voWarpMsg::kFlushTransform);
    IAddressMsg(msg);
    vogDispatch::MsgSend(msg);
}

bool koPhysics::Move(const crVector3& direction, float distance) const {
    crMatrix44 step;
    // The direction is not normalised: (0, 0, 2) with distance 3 is a step of 6 along z.
    step.MakeTranslateMat(direction * distance);
    return IApplyStep(step);
}

bool koPhysics::Rotate(float radians, const crVector3& axis) const {
    return IApplyStep(IRotationStep(radians, axis));
}

crMatrix44 koPhysics::IRotationStep(float radians, const crVector3& axis) {
    // Only a unit axis gives exactly the angle asked for. With axis (0, 0, 2) and a quarter turn
    // the quaternion is (0, 0, 1.414, 0.707), length2 is 2.5, and normalising gives (0, 0, 0.894,
    // 0.447), a turn of about 127 degrees.
    const float s = std::sin(radians / 2.f);
    crQuat q(axis.fX * s, axis.fY * s, axis.fZ * s, std::cos(radians / 2.f));
    const float length2 = q.fX * q.fX + q.fY * q.fY + q.fZ * q.fZ + q.fW * q.fW;
    crMatrix44 step;
    // A zero quaternion (or one too short to divide by, or not a number) has
    // no direction to turn about, as crQuat::Rotate treats it; normalising
    // it would send a NaN transform to every client.
    if (!(length2 >= std::numeric_limits<float>::min()) || !std::isfinite(length2))
        return step;
    const float length = std::sqrt(length2);
    q = q * (1.f / length);
    q.MakeMatrix(&step);
    return step;
}

bool koPhysics::IApplyStep(const crMatrix44& step) const {
    ST::string failed; // the last receiver without a coordinate interface
    // Kept apart from the name, so that a receiver with an empty name still counts as a failure.
    bool anyFailed = false;
    for (const voKey& key : fRecvr) {
        voSceneObject* so = voSceneObject::FromLoadedKey(key);
        if (!so)
            continue;
        voCoordinateInterface* ci = so->GetVolatileCoordinateInterface();
        if (!ci) {
            failed = key->GetName();
            anyFailed = true;
            continue;
        }
        // The step is taken in the object's own frame.
        const crMatrix44 target = ci->GetLocalToWorld() * step;
        if (so->GetSimulationInterface()) {
            // Each receiver needs its own message because the target depends on where that object
            // stands.
            auto* warp = new voWarpMsg(target);
            if (fNetForce)
                warp->SetBCastFlag(kNetForceFlags);
            if (fSender)
                warp->SetSender(fSender);
            warp->AddReceiver(key);
            vogDispatch::MsgSend(warp);
        } else {
            // SetTransform takes the matrix together with its inverse, so both are worked out from
            // the same target.
            crMatrix44 inverse;
            target.GetInverse(&inverse);
            ci->SetTransform(target, inverse);
        }
    }
    if (anyFailed) {
        PyErr_Format(PyExc_RuntimeError, "Sceneobject %s does not have a coordinate interface.",
                     failed.c_str());
        return false;
    }
    return true;
}

void koPhysics::ResetSyncState() const {
    for (const voKey& key : fRecvr) {
        voSceneObject* so = voSceneObject::FromLoadedKey(key);
        // An object may lack a simulation interface, and an interface may lack a physical; both
        // cases are skipped silently.
        const voSimulationInterface* si = so ? so->GetSimulationInterface() : nullptr;
        if (si && si->GetPhysical())
            si->GetPhysical()->ResetSyncState();
    }
}
