/*
 * Moves a target to where one stereo channel should be heard, given the listener's last known
 * position and axes. A listener message stores those values and calls Stereize, which measures the
 * distance to the initial position, picks or blends two candidate positions and writes the result
 * into the target's transform. The initial position is kept apart from the target's own, which
 * each placement overwrites.
 */
#include "voModifier/voStereizer.h"

#include "CoreLib/crFastMath.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voMessage/voListenerMsg.h"

#include <cmath>

namespace {

// v scaled to unit length, or the zero vector when v has no length (the
// approximate inverse root of 0 is no number to scale by).
crVector3 UnitOrZero(const crVector3& v) {
    const float m2 = v.MagnitudeSquared();
    return m2 > 0.f ? v * crFastMath::InvSqrtAppr(m2) : crVector3();
}

} // namespace

// Keeps the tangent, so that the separation at a distance is one product: 0.1 rad gives about
// 0.1003, hence about 5 units at distance 50.
void voStereizer::SetSepAngle(float rads) {
    fTanAng = std::tan(rads);
}

void voStereizer::SetLeftChannel(bool on) {
    if (on)
        SetFlag(kLeftChannel);
    else
        ClearFlag(kLeftChannel);
}

// Goes through the parent's matrix, not the target's: ISetNewPos rewrites the target's, and a
// start point taken from there would drift with each placement.
crPoint3 voStereizer::GetWorldInitPos() const {
    const voCoordinateInterface* ci = fTarget ? fTarget->GetCoordinateInterface() : nullptr;
    if (ci && ci->GetParent())
        return ci->GetParent()->GetLocalToWorld() * fInitPos;
    return fInitPos;
}

crPoint3 voStereizer::IGetAmbientPos() const {
    // The default axes, direction +Y and up +Z, give side +X, so the left channel lies at -X.
    // Parallel axes give zero, and both channels fall on the listener.
    const crVector3 side = UnitOrZero(fListDirection % fListUp);
    return HasFlag(kLeftChannel) ? fListPos - side * fMinSepDist : fListPos + side * fMinSepDist;
}

crPoint3 voStereizer::IGetLocalizedPos(const crVector3& v, float dist) const {
    // Across the line from the sound to the listener, in the ground plane.
    // A listener straight above or below the sound gives no such line: the
    // channels then part along the listener's own side.
    crVector3 n = UnitOrZero(crVector3(-v.fY, v.fX, 0.f));
    if (n.MagnitudeSquared() == 0.f)
        n = UnitOrZero(fListDirection % fListUp);
    // The limits apply to the size, before the sign picks the side. With tangent 0.5, distance 20
    // and a maximum of 8, the product 10 becomes 8, or -8 for the left channel.
    float sep = dist * fTanAng;
    if (sep > fMaxSepDist)
        sep = fMaxSepDist;
    else if (sep < fMinSepDist)
        sep = fMinSepDist;
    if (HasFlag(kLeftChannel))
        sep = -sep;
    return GetWorldInitPos() + n * sep;
}

void voStereizer::Stereize() {
    if (!fTarget)
        return;
    if (voCoordinateInterface* ci = fTarget->GetVolatileCoordinateInterface())
        ci->FlushTransform(true);
    const crPoint3 init = GetWorldInitPos();
    const crVector3 v = fListPos - init;
    const float dist = v.Magnitude();
    crPoint3 pos;
    // Testing both outer zones first keeps the division below sound: with fTransition 0, a
    // distance beyond fAmbientDist already falls in the second case.
    if (fAmbientDist >= dist) {
        pos = IGetAmbientPos();
    } else if (dist >= fAmbientDist + fTransition) {
        pos = IGetLocalizedPos(v, dist);
    } else {
        const crPoint3 a = IGetAmbientPos();
        const crPoint3 l = IGetLocalizedPos(v, dist);
        // Runs from 0 to 1 across the zone, so the position does not jump at its edges. With
        // fAmbientDist 10 and fTransition 5, distance 12 gives 0.4.
        const float g = (dist - fAmbientDist) / fTransition;
        pos = a + (l - a) * g;
    }
    ISetNewPos(pos);
}

void voStereizer::ISetNewPos(const crPoint3& pos) {
    voCoordinateInterface* ci = fTarget ? fTarget->GetVolatileCoordinateInterface() : nullptr;
    if (!ci)
        return;
    crMatrix44 l2w = ci->GetLocalToWorld();
    crMatrix44 w2l = ci->GetWorldToLocal();
    l2w.fMap[0][3] = pos.fX;
    l2w.fMap[1][3] = pos.fY;
    l2w.fMap[2][3] = pos.fZ;
    // The inverse of a rotation and scale M with translation t has translation -(inverse M) * t.
    // The 3x3 part of w2l is unchanged and still holds inverse M, so this column alone keeps the
    // two matrices inverse to each other.
    for (int i = 0; i < 3; ++i)
        w2l.fMap[i][3] =
            -(w2l.fMap[i][0] * pos.fX + w2l.fMap[i][1] * pos.fY + w2l.fMap[i][2] * pos.fZ);
    l2w.NotIdentity();
    w2l.NotIdentity();
    ci->SetTransform(l2w, w2l);
}

bool voStereizer::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    return false;
}

bool voStereizer::MsgReceive(voMessage* msg) {
    if (voListenerMsg* list = voListenerMsg::ConvertNoRef(msg)) {
        SetListener(list->GetPosition(), list->GetDirection(), list->GetUp());
        Stereize();
        return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

void voStereizer::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    fAmbientDist = stream->ReadLEFloat();
    fTransition = stream->ReadLEFloat();
    fMaxSepDist = stream->ReadLEFloat();
    fMinSepDist = stream->ReadLEFloat();
    fTanAng = stream->ReadLEFloat();
    fInitPos.fX = stream->ReadLEFloat();
    fInitPos.fY = stream->ReadLEFloat();
    fInitPos.fZ = stream->ReadLEFloat();
    // With a master, the placement calls come from there, so no listener messages are asked for.
    // The test follows the base class's Read, and registering needs a key.
    if (!HasFlag(kHasMaster) && GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voListenerMsg::Index(), GetKey());
    }
}

void voStereizer::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLEFloat(fAmbientDist);
    stream->WriteLEFloat(fTransition);
    stream->WriteLEFloat(fMaxSepDist);
    stream->WriteLEFloat(fMinSepDist);
    stream->WriteLEFloat(fTanAng);
    stream->WriteLEFloat(fInitPos.fX);
    stream->WriteLEFloat(fInitPos.fY);
    stream->WriteLEFloat(fInitPos.fZ);
}
