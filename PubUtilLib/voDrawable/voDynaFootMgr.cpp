/*
 * Turns avatar foot messages into footprint decals. A message leads to the avatar's foot bone, its
 * print shape and that shape's info record; IPrintFromShape then works out the print's strength,
 * places the cutter and cuts each target. Its result decides whether listeners hear that the foot
 * is active or inactive. fInitAtten and fCutter belong to the manager and are overwritten for each
 * print, so both are set before the cutting starts.
 */
#include "voDrawable/voDynaFootMgr.h"

#include "CoreLib/crMatrix44.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voDecalArmature.h"
#include "voDrawable/voDynaDecal.h"
#include "voDrawable/voPrintShape.h"
#include "voMessage/voAvatarMsg.h"
#include "vogDispatch.h"

void voDynaFootMgr::Read(crStream* stream, crResMgr* mgr) {
    voDynaDecalMgr::Read(stream, mgr);
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey())
        dispatch->RegisterForExactType(voAvatarFootMsg::Index(), GetKey());
}

size_t voDynaFootMgr::INewDecal() {
    fDecals.push_back(std::make_unique<voDynaSplot>());
    return fDecals.size() - 1;
}

bool voDynaFootMgr::MsgReceive(voMessage* msg) {
    auto* foot = voAvatarFootMsg::ConvertNoRef(msg);
    if (!foot)
        return voDynaDecalMgr::MsgReceive(msg);
    voDecalArmature* avatar = voDecalArmature::OfSender(foot->GetArmature(), foot->GetSender());
    const uint32_t id =
        foot->IsLeft() ? voDecalArmature::kLFootPrint : voDecalArmature::kRFootPrint;
    voSceneObject* bone = avatar ? avatar->FindBone(id) : nullptr;
    auto* shape = voPrintShape::ConvertNoRef(
        bone ? bone->GetVolatileGenericInterface(voPrintShape::Index()) : nullptr);
    // Also covers a missing avatar, since bone and shape are then null; past this point avatar can
    // be dereferenced.
    if (!shape)
        return true;
    // The shape's address is the key, so each foot keeps its own wet time and IPrintFromShape
    // finds this same record again.
    voDynaDecalInfo& info = IGetDecalInfo(reinterpret_cast<uintptr_t>(shape), shape->GetKey());
    if (IPrintFromShape(shape, foot->IsLeft()))
        INotifyActive(info, avatar->GetDecalKey(), id);
    else
        INotifyInactive(info, avatar->GetDecalKey(), id);
    return true;
}

bool voDynaFootMgr::IPrintFromShape(const voPrintShape* shape, bool flip) {
    if (!shape)
        return false;
    voDynaDecalInfo& info = IGetDecalInfo(reinterpret_cast<uintptr_t>(shape), shape->GetKey());
    const double now = crTimer::GetSysSeconds();
    float wetness = fIntensity;
    if (fWaitOnEnable) {
        if (info.fFlags & voDynaDecalInfo::kImmersed) {
            info.fWetTime = now;
        } else {
            // Prints fade linearly to nothing over the wet length after the
            // foot left the water.
            const float len = info.fWetLength;
            if (len <= 0.f) {
                fInitAtten = 0.f;
                return true;
            }
            // With a wet length of 10, a foot 4 seconds out of the water gives k = 0.6 and prints
            // at 0.6 of fIntensity; past 10 seconds k is negative and nothing is cut.
            const float k = 1.f - static_cast<float>(now - info.fWetTime) / len;
            if (k < 0.f) {
                fInitAtten = 0.f;
                return true;
            }
            if (k <= 1.f)
                wetness *= k;
        }
    }
    fInitAtten = wetness;
    if (fInitAtten <= 0.f)
        return true;

    const crMatrix44 l2w = shape->GetOwner() ? shape->GetOwner()->GetLocalToWorld() : crMatrix44();
    const crPoint3 pos(l2w.fMap[0][3], l2w.fMap[1][3], l2w.fMap[2][3]);
    const crVector3 dir(-l2w.fMap[0][1], -l2w.fMap[1][1], -l2w.fMap[2][1]);
    const crVector3 up(0.f, 0.f, 1.f);

    fCutter->SetLengthU(shape->GetWidth() * fScale.fX);
    fCutter->SetLengthV(shape->GetLength() * fScale.fY);
    fCutter->SetLengthW(2.f * shape->GetHeight() * fScale.fZ);
    fCutter->Set(pos, dir, up, flip);

    // Recorded before cutting, so the record moves on even when no target is hit.
    info.fLastTime = now;
    info.fLastPos = pos;

    bool printed = false;
    for (voSceneObject* target : fTargets) {
        // ICutoutObject stands left of the || so that it still runs for the remaining targets
        // after a hit.
        if (target)
            printed = ICutoutObject(target, now) || printed;
    }
    return printed;
}
