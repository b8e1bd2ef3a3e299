/*
 * Cuts ripple decals into the targets under avatar parts and print shapes. Messages lead to
 * IRippleFromShape, directly for a ripple-shape message or through IRippleFromParts for an
 * armature update; it asks IRippleDue, sets the cutter and cuts through ICutoutTargets. The
 * per-shape info holds the time and place that the next due test measures from. The shader kind
 * follows the same path, but cuts nothing until its wave set has arrived by message and the
 * run-time material is set up.
 */
#include "voDrawable/voDynaRippleMgr.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/voRandom.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voDecalArmature.h"
#include "voDrawable/voDynaDecal.h"
#include "voDrawable/voPrintShape.h"
#include "voDrawable/voWaveSetBase.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voReplaceGeometryMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

// Where a shape's owner stands.
crPoint3 IShapePos(const voPrintShape* shape) {
    const voSceneObject* owner = shape->GetOwner();
    const crMatrix44 l2w = owner ? owner->GetLocalToWorld() : crMatrix44();
    return crPoint3(l2w.fMap[0][3], l2w.fMap[1][3], l2w.fMap[2][3]);
}

float IDistance(const crPoint3& a, const crPoint3& b) {
    const crVector3 d = a - b;
    return std::sqrt(d.InnerProduct(d));
}

} // namespace

voDynaRippleMgr::voDynaRippleMgr() {
    fPartIDs = {12, 40, 60, 4, 9};
}

// ---- Record ----

void voDynaRippleMgr::Read(crStream* stream, crResMgr* mgr) {
    voDynaDecalMgr::Read(stream, mgr);
    crCheckedReader in(stream);
    // All six floats are read before any member changes, so a short record leaves the scales as
    // they were and skips the registration for armature updates.
    float v[6] = {};
    for (float& f : v) {
        if (!in.Float(&f)) {
            voStatusLog::RefuseRecord(ClassName(), "ripple scales cut short");
            return;
        }
    }
    fInitUVW = crVector3(v[0], v[1], v[2]);
    fFinalUVW = crVector3(v[3], v[4], v[5]);
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey())
        dispatch->RegisterForExactType(voArmatureUpdateMsg::Index(), GetKey());
}

void voDynaRippleMgr::Write(crStream* stream, crResMgr* mgr) {
    voDynaDecalMgr::Write(stream, mgr);
    for (const crVector3* v : {&fInitUVW, &fFinalUVW}) {
        stream->WriteLEFloat(v->fX);
        stream->WriteLEFloat(v->fY);
        stream->WriteLEFloat(v->fZ);
    }
}

// ---- Messages ----

bool voDynaRippleMgr::IHandleArmatureUpdate(const voArmatureUpdateMsg* msg) {
    voDecalArmature* avatar = voDecalArmature::OfSender(msg->GetArmature(), msg->GetSender());
    if (!avatar)
        return true;
    IRippleFromParts(avatar, false);
    return true;
}

void voDynaRippleMgr::IRippleFromParts(voDecalArmature* avatar, bool force) {
    // Works on a copy, so a change to fPartIDs during the loop cannot disturb it. Parts without a
    // bone or print shape are passed over with no notice to listeners.
    for (uint32_t id : std::vector<uint32_t>(fPartIDs)) {
        voSceneObject* bone = avatar->FindBone(id);
        auto* shape = voPrintShape::ConvertNoRef(
            bone ? bone->GetVolatileGenericInterface(voPrintShape::Index()) : nullptr);
        if (!shape)
            continue;
        voDynaDecalInfo& info = IGetDecalInfo(reinterpret_cast<uintptr_t>(shape), shape->GetKey());
        if (IRippleFromShape(shape, force))
            INotifyActive(info, avatar->GetDecalKey(), id);
        else
            INotifyInactive(info, avatar->GetDecalKey(), id);
    }
}

bool voDynaRippleMgr::MsgReceive(voMessage* msg) {
    // Updates for an invisible armature fall through to the base and make no ripple here.
    if (auto* update = voArmatureUpdateMsg::ConvertNoRef(msg); update && !update->IsInvis())
        return IHandleArmatureUpdate(update);
    if (auto* ripple = voRippleShapeMsg::ConvertNoRef(msg)) {
        if (ripple->GetShape())
            IRippleFromShape(ripple->GetShape(), false);
        return true;
    }
    return voDynaDecalMgr::MsgReceive(msg);
}

// ---- Ripples ----

void voDynaRippleMgr::IGetCoefficients(float& c1u, float& c2u, float& c1v, float& c2v) const {
    const float life = fLifeSpan;
    c1u = fInitUVW.fX;
    // Chosen so that init / (1 + c2 * t) starts at init and reaches final at t = life: with init
    // 2, final 1 and life 10, c2 is 0.1 and 2 / (1 + 1) gives 1. The final scales and the life
    // span are divisors, so they must not be zero.
    c2u = (fInitUVW.fX - fFinalUVW.fX) / (fFinalUVW.fX * life);
    c1v = fInitUVW.fY;
    c2v = (fInitUVW.fY - fFinalUVW.fY) / (life * fFinalUVW.fY);
}

size_t voDynaRippleMgr::INewDecal() {
    auto ripple = std::make_unique<voDynaRipple>();
    IGetCoefficients(ripple->fC1U, ripple->fC2U, ripple->fC1V, ripple->fC2V);
    fDecals.push_back(std::move(ripple));
    return fDecals.size() - 1;
}

crVector3 voDynaRippleMgr::IPerturb(voRandom& rand) {
    const float y = rand.RandMinusOneToOne();
    const float x = rand.RandMinusOneToOne();
    crVector3 pert(x, y, 0.f);
    const float len = std::sqrt(pert.InnerProduct(pert));
    // Two zero draws stay a zero vector, which puts the ripple on pos itself, instead of dividing
    // by zero.
    if (len != 0.f)
        pert = pert / len;
    return pert;
}

bool voDynaRippleMgr::IRippleDue(voRandom& rand, const voDynaDecalInfo& info, const crPoint3& pos,
                                 double t, bool force, crPoint3& centre) {
    // The draw scales the time since the last ripple, so rest alone is not enough before 1.5
    // seconds; at 3 seconds a draw of 0.5 or more passes, at 6 seconds 0.25. The number is drawn
    // even when force or movement decides.
    const bool longEnough = rand.RandZeroToOne() * (t - info.fLastTime) >= 1.5;
    const bool moved = IDistance(info.fLastPos, pos) > 2.f;
    if (!longEnough && !force && !moved)
        return false;
    centre = pos + IPerturb(rand) * (moved ? 0.15f : 0.5f);
    return true;
}

bool voDynaRippleMgr::ICutoutTargets(double t) {
    bool hit = false;
    for (voSceneObject* target : std::vector<voSceneObject*>(fTargets)) {
        if (target)
            hit = ICutoutObject(target, t) || hit;
    }
    return hit;
}

bool voDynaRippleMgr::IRippleFromShape(const voPrintShape* shape, bool force) {
    if (!shape)
        return false;
    // Each kind's routine has a generator of its own, so that the scatter of
    // one family does not depend on how often another ripples.
    static voRandom rand(1);
    voDynaDecalInfo& info = IGetDecalInfo(reinterpret_cast<uintptr_t>(shape), shape->GetKey());
    const crPoint3 pos = IShapePos(shape);
    const double t = crTimer::GetSysSeconds();

    crPoint3 centre;
    if (!IRippleDue(rand, info, pos, t, force, centre))
        return false;
    // Lifts the centre by a quarter of the scaled height: height 2 at scale 1 gives 0.5.
    centre.fZ += 0.25f * (fScale.fZ * shape->GetHeight());

    // The larger side serves both directions, so the cut is as wide as it is long when fScale.fX
    // and fScale.fY are equal, whatever the shape's proportions.
    const float wid = std::max(shape->GetWidth(), shape->GetLength());
    fCutter->SetLengthU(fScale.fX * wid);
    fCutter->SetLengthV(fScale.fY * wid);
    fCutter->SetLengthW(fScale.fZ * shape->GetHeight());
    fCutter->Set(centre, crVector3(0.f, 1.f, 0.f), crVector3(0.f, 0.f, 1.f), false);

    const bool hit = ICutoutTargets(t);
    // Stored even on a miss, so a shape away from the targets has to pass the tests afresh instead
    // of retrying at once.
    info.fLastTime = t;
    info.fLastPos = pos;
    return hit;
}

// ---- Shader kinds ----

voRipVSConsts voDynaRippleMgr::IRipConsts() const {
    voRipVSConsts c;
    IGetCoefficients(c.fC1U, c.fC2U, c.fC1V, c.fC2V);
    c.fInitAtten = fInitAtten;
    c.fLife = fLifeSpan;
    c.fDecay = fDecayStart;
    c.fRamp = fRampEnd;
    return c;
}

bool voDynaRippleMgr::ICheckRTMatFor(voWaveSetBase* waveSet) {
    if (!fMatRTShade || !waveSet)
        return false;
    // A vertex shader on the first layer counts as earlier setup, so SetupRippleMat is not called
    // again for each ripple.
    if (voLayerInterface* first = fMatRTShade->GetLayer(0); first && first->GetVertexShader())
        return true;
    return waveSet->SetupRippleMat(fMatRTShade, IRipConsts());
}

bool voDynaRippleMgr::IHandleWaveSetRef(voMessage* msg, voWaveSetBase*& waveSet) {
    auto* ref = voGenRefMsg::ConvertNoRef(msg);
    if (!ref || ref->GetType() != kRefWaveSetBase)
        return false;
    const bool add = (ref->GetContext() &
                      (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
    waveSet = add ? voWaveSetBase::ConvertNoRef(ref->GetRef()) : nullptr;
    return true;
}

void voDynaRippleMgr::IReadWaveSetKey(crStream* stream, crResMgr* mgr) {
    // The reference message is made out to this manager, so the pointer comes in through
    // MsgReceive; until then fWaveSetBase is null and ICheckRTMatFor answers false.
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefWaveSetBase),
                         voRefFlags::kPassiveRef);
}

void voDynaRippleVSMgr::Read(crStream* stream, crResMgr* mgr) {
    voDynaRippleMgr::Read(stream, mgr);
    IReadWaveSetKey(stream, mgr);
}

void voDynaRippleVSMgr::Write(crStream* stream, crResMgr* mgr) {
    voDynaRippleMgr::Write(stream, mgr);
    mgr->WriteKey(stream, fWaveSetBase);
}

bool voDynaRippleVSMgr::MsgReceive(voMessage* msg) {
    // The base kinds take no reference of this type.
    if (IHandleWaveSetRef(msg, fWaveSetBase))
        return true;
    return voDynaRippleMgr::MsgReceive(msg);
}

size_t voDynaRippleVSMgr::INewDecal() {
    auto ripple = std::make_unique<voDynaRippleVS>();
    IGetCoefficients(ripple->fC1U, ripple->fC2U, ripple->fC1V, ripple->fC2V);
    fDecals.push_back(std::move(ripple));
    return fDecals.size() - 1;
}

bool voDynaRippleVSMgr::ICheckRTMat() {
    return ICheckRTMatFor(fWaveSetBase);
}

bool voDynaRippleVSMgr::IRippleFromShape(const voPrintShape* shape, bool force) {
    // Passing this check also means that fWaveSetBase is not null, which the height and wind calls
    // below rely on.
    if (!ICheckRTMat() || !shape)
        return false;
    static voRandom rand(1);
    voDynaDecalInfo& info = IGetDecalInfo(reinterpret_cast<uintptr_t>(shape), shape->GetKey());
    const crPoint3 pos = IShapePos(shape);
    const double t = crTimer::GetSysSeconds();

    crPoint3 centre;
    if (!IRippleDue(rand, info, pos, t, force, centre))
        return false;

    // Only where the shape reaches the water.
    const float h = fWaveSetBase->GetHeight();
    const float s = fScale.fZ * shape->GetHeight();
    // The water must lie strictly within one scaled height of the centre: with the centre at 5 and
    // s at 2, h must be between 3 and 7.
    if (!(centre.fZ - s < h && h < centre.fZ + s))
        return false;

    const float wid = std::max(shape->GetWidth(), shape->GetLength());
    fCutter->SetLengthU(fScale.fX * wid);
    fCutter->SetLengthV(fScale.fY * wid);
    // The height test has already settled contact, so W is a fixed length here instead of
    // following the shape's height.
    fCutter->SetLengthW(1000.f);
    fCutter->Set(centre, fWaveSetBase->GetWindDir(), crVector3(0.f, 0.f, 1.f), false);

    // The last position is kept as well, so a shape that has moved more than 2 units stays due.
    if (!ICutoutTargets(t))
        return false;
    info.fLastTime = t;
    info.fLastPos = pos;
    return true;
}
