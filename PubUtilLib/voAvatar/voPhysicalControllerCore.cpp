/*
 * Keeps an avatar's capsule and its scene object at the same place through a simulation step.
 * IApply takes over a placement made from outside, turns the requested velocity into the capsule's
 * frame and runs the movement strategy; IUpdate then reads where the capsule ended, and
 * IUpdateNonPhysical blends between the last two positions on frames without a step. They share
 * fLastGlobalLoc, the transform last sent: an owner transform that differs from it was set by
 * someone else. IApply has to come before IUpdate, which uses the step length it stored.
 */
#include "voAvatar/voPhysicalControllerCore.h"

#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voMovementStrategy.h"
#include "voPhysical.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

// The single-precision 2 pi that headings wrap at.
constexpr float kTwoPi = 6.2831855f;
// Two transforms closer than this in every element are the same placement.
constexpr float kSameLoc = 0.0001f;

} // namespace

crMatrix44 voControllerInverse(const crMatrix44& m) {
    crMatrix44 inv;
    m.GetInverse(&inv);
    return inv;
}

crMatrix44 voControllerTransform(const crQuat& rotation, const crPoint3& translation) {
    crMatrix44 m;
    rotation.MakeMatrix(&m);
    m.SetTranslate(translation);
    return m;
}

voPhysical* voControllerHitRecord::GetPhysical() const {
    return PhysHit ? voPhysical::ConvertNoRef(PhysHit->ObjectIsLoaded()) : nullptr;
}

std::unique_ptr<voPhysicalControllerCore>
voPhysicalControllerCore::Create(const voKey& ownerSO, float height, float width) {
    return fCreator ? fCreator(ownerSO, height, width) : nullptr;
}

voPhysicalControllerCore::voPhysicalControllerCore(const voKey& ownerSO, float height, float radius)
    : fOwner(ownerSO), fHeight(height), fRadius(radius) {}

voPhysicalControllerCore::~voPhysicalControllerCore() = default;

const voCoordinateInterface* voPhysicalControllerCore::GetSubworldCI() const {
    const voSceneObject* so = voSceneObject::FromLoadedKey(fWorldKey);
    return so ? so->GetCoordinateInterface() : nullptr;
}

// Reads the angle out of the quaternion, adds delta and builds a pure Z turn again. One wrap each
// way is enough while delta is shorter than a full turn. With W 0.707 and Z -0.707 the half angle
// is pi/4 and the turn pi/2 about -Z, which counts as 3 pi/2; adding pi gives 5 pi/2, wrapped to
// pi/2.
void voPhysicalControllerCore::IncrementAngle(float delta) {
    fLocalRotation.NormalizeIfNeeded();
    // Rounding can leave W just outside [-1, 1], where acos gives NaN.
    const float h = std::acos(std::clamp(fLocalRotation.fW, -1.f, 1.f));
    float angle = 2.f * h;
    const float s = std::sin(h);
    if (s != 0.f && fLocalRotation.fZ / s < 0.f)
        angle = kTwoPi - angle;
    angle += delta;
    if (angle < 0.f)
        angle += kTwoPi;
    // Tested after the first wrap too: a tiny negative angle plus 2 pi rounds to 2 pi itself and
    // must become 0.
    if (angle >= kTwoPi)
        angle -= kTwoPi;
    fLocalRotation.Set(0.f, 0.f, std::sin(angle / 2.f), std::cos(angle / 2.f));
}

void voPhysicalControllerCore::ISendCorrectionMessages(bool dirtySynch) {
    // Delivered after the current message when sent from inside a handler:
    // nothing here counts on the owner having it yet.
    vogDispatch::MsgSend(new voCorrectionMsg(fOwner, fLastGlobalLoc,
                                             voControllerInverse(fLastGlobalLoc), dirtySynch));
}

// Takes the capsule back to subworld coordinates with the old inverse, then out again with the new
// transform. If the subworld slides from 10 to 15, a capsule at 12 is at 2 inside it and lands at
// 17. The inverse has to be stored afterwards, or the next call would add the same motion again.
void voPhysicalControllerCore::ICarryWithSubworld(const voCoordinateInterface* subworld) {
    fLastGlobalLoc = subworld->GetLocalToWorld() * fPrevSubworldW2L * fLastGlobalLoc;
    fPrevSubworldW2L = subworld->GetWorldToLocal();
}

// The step

bool voPhysicalControllerCore::IApply(float delSecs) {
    const voSceneObject* owner = voSceneObject::FromLoadedKey(fOwner);
    if (!owner)
        return false;
    fSimLength = delSecs;

    // Anything else that placed the avatar since the last update wins.
    const crMatrix44 l2w = owner->GetLocalToWorld();
    if (!l2w.Compare(fLastGlobalLoc, kSameLoc))
        SetGlobalLoc(l2w, true);

    if (!IsEnabled())
        return true;
    // The request is relative to the avatar, so it goes to world coordinates first and then into
    // the subworld's. The result replaces the request in the same field.
    if (fLinearVelocity != crVector3(0, 0, 0)) {
        fLinearVelocity = l2w * fLinearVelocity;
        if (const voCoordinateInterface* subworld = GetSubworldCI())
            fLinearVelocity = subworld->GetWorldToLocal() * fLinearVelocity;
    }
    if (fMovementStrategy)
        fMovementStrategy->Apply(delSecs);
    return true;
}

bool voPhysicalControllerCore::IUpdate(int numSubSteps, float alpha) {
    if (!voSceneObject::FromLoadedKey(fOwner))
        return false;
    const voCoordinateInterface* subworld = GetSubworldCI();
    // A disabled capsule has no motion of its own; without a subworld to carry it, nothing changed
    // and nothing is sent.
    if (!IsEnabled()) {
        fAchievedLinearVelocity = crVector3(0, 0, 0);
        if (subworld) {
            ICarryWithSubworld(subworld);
            ISendCorrectionMessages(false);
        }
        return true;
    }

    fLastLocalPosition = fLocalPosition;
    GetPositionSim(fLocalPosition);
    const crVector3 d = fLocalPosition - fLastLocalPosition;
    // A step of no length achieved nothing (and must not divide by zero).
    fAchievedLinearVelocity = fSimLength > 0.f ? d / fSimLength : crVector3(0, 0, 0);
    const float steps = static_cast<float>(numSubSteps > 0 ? numSubSteps : 1);
    const crVector3 perStep = d / steps;
    // Narrows the stored span to the last substep, the one alpha blends across. Moving from 0 to 4
    // in 2 substeps gives 2 per substep, so the span is 2 to 4 and alpha 0.5 shows the avatar at
    // 3.
    fLastLocalPosition = fLocalPosition - perStep;
    fLastGlobalLoc = voControllerTransform(fLocalRotation, fLastLocalPosition + perStep * alpha);
    if (subworld) {
        fLastGlobalLoc = subworld->GetLocalToWorld() * fLastGlobalLoc;
        fPrevSubworldW2L = subworld->GetWorldToLocal();
    }
    // Runs before the message is made, so a change the strategy makes to fLastGlobalLoc still goes
    // out with it.
    if (fMovementStrategy)
        fMovementStrategy->Update(fSimLength);
    ISendCorrectionMessages(true);
    return true;
}

bool voPhysicalControllerCore::IUpdateNonPhysical(float alpha) {
    const voSceneObject* owner = voSceneObject::FromLoadedKey(fOwner);
    if (!owner)
        return false;
    // An avatar placed from outside keeps that place until the next step
    // takes it over.
    if (!owner->GetLocalToWorld().Compare(fLastGlobalLoc, kSameLoc))
        return true;
    const voCoordinateInterface* subworld = GetSubworldCI();
    if (!IsEnabled()) {
        if (subworld) {
            ICarryWithSubworld(subworld);
            ISendCorrectionMessages(false);
        }
        return true;
    }
    // Blends over the span IUpdate left: from 2 to 4, alpha 0.75 gives 3.5.
    fLastGlobalLoc = voControllerTransform(
        fLocalRotation, fLastLocalPosition + (fLocalPosition - fLastLocalPosition) * alpha);
    if (subworld) {
        fLastGlobalLoc = subworld->GetLocalToWorld() * fLastGlobalLoc;
        fPrevSubworldW2L = subworld->GetWorldToLocal();
    }
    ISendCorrectionMessages(false);
    return true;
}
