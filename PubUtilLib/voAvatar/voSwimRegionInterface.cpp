/*
 * Computes the push that water gives a swimmer and streams the settings behind it. Reading runs
 * from the shared part outwards: IReadRegion takes the common fields, the subclass takes its own
 * floats, and last comes the key of the current object, read with a request that brings the object
 * back as a reference message. MsgReceive hands that message to IHandleCurrentRef, which fills
 * fCurrentSO. Until then both current regions answer zero; afterwards GetCurrent brings the object
 * into the swimmer's frame through ICurrentInWorld and derives a velocity from where the swimmer
 * is relative to it.
 */
#include "voAvatar/voSwimRegionInterface.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>

// ---- voSwimRegionInterface -------------------------------------------------------

void voSwimRegionInterface::GetCurrent(voPhysicalControllerCore*, crVector3& linearResult,
                                       float& angularResult, float) {
    // Both results are written even without a current, so a caller may pass uninitialised
    // variables.
    linearResult = crVector3(0, 0, 0);
    angularResult = 0.f;
}

// Fields go straight into the members, so a record that ends early leaves the ones before the cut
// changed. The false result keeps a subclass from reading its own fields at a wrong stream
// position.
bool voSwimRegionInterface::IReadRegion(crStream* stream, crResMgr* mgr) {
    if (!IReadInterface(stream, mgr))
        return false;
    crCheckedReader in(stream);
    if (!in.Float(&fDownBuoyancy) || !in.Float(&fUpBuoyancy) || !in.Float(&fMaxUpwardVel)) {
        voStatusLog::RefuseRecord(ClassName(), "swim region record cut short");
        return false;
    }
    return true;
}

void voSwimRegionInterface::Read(crStream* stream, crResMgr* mgr) {
    // The result can be dropped here because nothing follows the three floats in a plain region's
    // record.
    IReadRegion(stream, mgr);
}

void voSwimRegionInterface::Write(crStream* stream, crResMgr* mgr) {
    voObjInterface::Write(stream, mgr);
    stream->WriteLEFloat(fDownBuoyancy);
    stream->WriteLEFloat(fUpBuoyancy);
    stream->WriteLEFloat(fMaxUpwardVel);
}

bool voSwimRegionInterface::IHandleCurrentRef(voMessage* msg, voSceneObject*& currentSO) {
    auto* ref = voGenRefMsg::ConvertNoRef(msg);
    if (!ref)
        return false;
    // A reference to something other than a scene object is not consumed, so the caller can still
    // pass the message to its base class.
    auto* so = voSceneObject::ConvertNoRef(ref->GetRef());
    if (!so)
        return false;
    const uint8_t context = ref->GetContext();
    if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace))
        currentSO = so;
    else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove))
        currentSO = nullptr;
    // A scene object reference counts as handled even when its context matches neither group;
    // currentSO then stays as it was.
    return true;
}

crPoint3 voSwimRegionInterface::ICurrentInWorld(const voSceneObject* currentSO,
                                                const voPhysicalControllerCore* controller,
                                                crVector3* axis) {
    const crMatrix44 l2w = currentSO->GetLocalToWorld();
    crPoint3 c(l2w.GetTranslate());
    if (axis)
        *axis = l2w * crVector3(0, 1, 0);
    // A swimmer in a subworld moves in that subworld's frame.
    if (const voCoordinateInterface* subworld = controller->GetSubworldCI()) {
        // Position and axis must go through the same matrix: with only one of them converted, the
        // offset to the swimmer and the flow direction would belong to different frames.
        const crMatrix44& w2l = subworld->GetWorldToLocal();
        c = w2l * c;
        if (axis)
            *axis = w2l * *axis;
    }
    return c;
}

// Reads the current object's key; the object arrives through MsgReceive
// once loaded.
static voKey IReadCurrentKey(voObjInterface* region, crStream* stream, crResMgr* mgr) {
    // The request is addressed to the region's own key, which is why the loaded object turns up in
    // the region's MsgReceive. The returned key is kept for Write.
    return mgr->ReadKeyNotifyMe(stream,
                                new voGenRefMsg(region->GetKey(), voRefMsg::kOnCreate, -1, -1),
                                voRefFlags::kActiveRef);
}

// The loaded current object's key, or else the one read: a region written
// before its current object has loaded keeps naming it.
static voKey ICurrentKey(const voSceneObject* currentSO, const voKey& readKey) {
    return currentSO ? currentSO->GetKey() : readKey;
}

// ---- voSwimCircularCurrentRegion -------------------------------------------------

void voSwimCircularCurrentRegion::GetCurrent(voPhysicalControllerCore* controller,
                                             crVector3& linearResult, float& angularResult,
                                             float elapsed) {
    linearResult = crVector3(0, 0, 0);
    angularResult = 0.f;
    // The zero results above stand for each of these cases. The elapsed test also protects the
    // division by elapsed at the end.
    if (elapsed <= 0.f || !fCurrentSO || !controller || GetProperty(kDisable))
        return;

    const crPoint3 c = ICurrentInWorld(fCurrentSO, controller);
    crPoint3 p;
    controller->GetPositionSim(p);
    const float dx = c.fX - p.fX, dy = c.fY - p.fY;
    const float s = dx * dx + dy * dy;
    const float r = std::sqrt(s);

    // The pull goes linearly with the squared distance between the near and
    // the far ring; right at the centre there is none, so that a swimmer
    // there is not flung to and fro.
    float pull;
    // The first matching case wins, so the interpolation runs only with s strictly between the
    // rings and its divisor is above zero, even if both distances are equal. With near 100 at
    // speed 2 and far 400 at speed 6, s = 250 gives 2 + 4 * 150 / 300 = 4.
    if (s < 0.5f)
        pull = 0.f;
    else if (s <= fPullNearDistSq)
        pull = fPullNearVel;
    else if (s >= fPullFarDistSq)
        pull = fPullFarVel;
    else
        pull = fPullNearVel + (fPullFarVel - fPullNearVel) * (s - fPullNearDistSq) /
                                  (fPullFarDistSq - fPullNearDistSq);

    // (ux, uy) is the unit vector from the swimmer to the centre. At the exact centre r is 0 and
    // the division would yield NaN, so the direction becomes zero and the rotation term vanishes
    // with it.
    const float ux = r > 0.f ? dx / r : 0.f;
    const float uy = r > 0.f ? dy / r : 0.f;
    // The rotation acts at right angles to the pull. For a swimmer 10 feet along +X from the
    // centre, ux is -1 and uy is 0, so pull 2 and rotation 3 give (-2, 3, 0): inward and
    // counter-clockwise.
    linearResult = crVector3(pull * ux + fRotation * uy, pull * uy - fRotation * ux, 0.f);

    // The swimmer turns by the angle the whirl sweeps it round the centre in
    // this step; the angle has no sign, so the turn is always to the left.
    const crVector3 o(p.fX - c.fX, p.fY - c.fY, 0.f);
    const crVector3 n = o + linearResult * elapsed;
    const float lengths = n.Magnitude() * o.Magnitude();
    // Zero when the swimmer is at the centre or this step would land there; no angle exists then
    // and the turn stays 0.
    if (lengths > 0.f) {
        // Rounding can push the quotient slightly past 1, where acos returns NaN, hence the clamp.
        // Example: offset (10, 0), velocity (0, 10) and elapsed 0.1 give n = (10, 1), an angle of
        // about 0.0997 and a turn of about 0.997 radians per second.
        const float cosine = std::clamp(n.InnerProduct(o) / lengths, -1.f, 1.f);
        angularResult = std::acos(cosine) / elapsed;
    }
}

bool voSwimCircularCurrentRegion::MsgReceive(voMessage* msg) {
    if (IHandleCurrentRef(msg, fCurrentSO))
        return true;
    return voObjInterface::MsgReceive(msg);
}

void voSwimCircularCurrentRegion::Read(crStream* stream, crResMgr* mgr) {
    // Stopping here or at the next check also means that no key is read and no object requested
    // from a broken record.
    if (!IReadRegion(stream, mgr))
        return;
    crCheckedReader in(stream);
    if (!in.Float(&fRotation) || !in.Float(&fPullNearDistSq) || !in.Float(&fPullNearVel) ||
        !in.Float(&fPullFarDistSq) || !in.Float(&fPullFarVel)) {
        voStatusLog::RefuseRecord(ClassName(), "whirlpool record cut short");
        return;
    }
    fCurrentKey = IReadCurrentKey(this, stream, mgr);
}

void voSwimCircularCurrentRegion::Write(crStream* stream, crResMgr* mgr) {
    voSwimRegionInterface::Write(stream, mgr);
    stream->WriteLEFloat(fRotation);
    stream->WriteLEFloat(fPullNearDistSq);
    stream->WriteLEFloat(fPullNearVel);
    stream->WriteLEFloat(fPullFarDistSq);
    stream->WriteLEFloat(fPullFarVel);
    // The key comes last, matching Read; the order of all these writes is the file format.
    mgr->WriteKey(stream, ICurrentKey(fCurrentSO, fCurrentKey));
}

// ---- voSwimStraightCurrentRegion -------------------------------------------------

void voSwimStraightCurrentRegion::GetCurrent(voPhysicalControllerCore* controller,
                                             crVector3& linearResult, float& angularResult,
                                             float elapsed) {
    linearResult = crVector3(0, 0, 0);
    angularResult = 0.f;
    if (elapsed <= 0.f || GetProperty(kDisable) || !fCurrentSO || !controller)
        return;

    crVector3 dir;
    const crPoint3 c = ICurrentInWorld(fCurrentSO, controller, &dir);
    crPoint3 p;
    controller->GetPositionSim(p);
    // Signed distance along the flow: negative upstream of the object, which falls under the near
    // case below. Sideways offset does not count. A scaled axis stretches t as well as the
    // resulting velocity.
    const float t = (p - c).InnerProduct(dir);

    float speed;
    // As in the whirlpool, testing near first keeps equal distances away from the division. With
    // near 10 at speed 1 and far 30 at speed 5, t = 20 gives 1 + 4 * 10 / 20 = 3.
    if (t <= fNearDist)
        speed = fNearVel;
    else if (t >= fFarDist)
        speed = fFarVel;
    else
        speed = fNearVel + (fFarVel - fNearVel) * (t - fNearDist) / (fFarDist - fNearDist);
    // The axis keeps its vertical part, so a tilted object also pushes up or down. The angular
    // result remains 0.
    linearResult = dir * speed;
}

bool voSwimStraightCurrentRegion::MsgReceive(voMessage* msg) {
    if (IHandleCurrentRef(msg, fCurrentSO))
        return true;
    return voObjInterface::MsgReceive(msg);
}

void voSwimStraightCurrentRegion::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadRegion(stream, mgr))
        return;
    crCheckedReader in(stream);
    // Near and far pairs alternate here as distance then speed; Write must keep the same sequence.
    if (!in.Float(&fNearDist) || !in.Float(&fNearVel) || !in.Float(&fFarDist) ||
        !in.Float(&fFarVel)) {
        voStatusLog::RefuseRecord(ClassName(), "stream record cut short");
        return;
    }
    fCurrentKey = IReadCurrentKey(this, stream, mgr);
}

void voSwimStraightCurrentRegion::Write(crStream* stream, crResMgr* mgr) {
    voSwimRegionInterface::Write(stream, mgr);
    stream->WriteLEFloat(fNearDist);
    stream->WriteLEFloat(fNearVel);
    stream->WriteLEFloat(fFarDist);
    stream->WriteLEFloat(fFarVel);
    mgr->WriteKey(stream, ICurrentKey(fCurrentSO, fCurrentKey));
}
