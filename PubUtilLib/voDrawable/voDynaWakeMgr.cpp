/*
 * Cuts stretched ripple decals into the water along the heading of a shape. IRippleFromShape
 * decides from elapsed time, distance or force whether a source is due, asks IGetDirection for a
 * heading, places the inherited cutter and ends in ICutoutTargets. The record from IGetDecalInfo
 * carries the time and place of a source's last cut from one call to the next, so it may be
 * overwritten only after the heading is computed. Read and Write must keep the same field order.
 */
#include "voDrawable/voDynaWakeMgr.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "CoreLib/voRandom.h"
#include "crResMgr.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voDynaDecal.h"
#include "voDrawable/voPrintShape.h"
#include "voInterp/voAnimPath.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>

voDynaWakeMgr::voDynaWakeMgr() = default;
voDynaWakeMgr::~voDynaWakeMgr() = default;

void voDynaWakeMgr::SetAnimPath(voAnimPath* path) {
    fAnimPath = path;
}

void voDynaWakeMgr::Read(crStream* stream, crResMgr* mgr) {
    voDynaRippleMgr::Read(stream, mgr);
    crCheckedReader in(stream);
    // Gathered apart from the member, so that a short record leaves fDefaultDir whole.
    float dir[3] = {};
    if (!in.Float(&dir[0]) || !in.Float(&dir[1]) || !in.Float(&dir[2])) {
        voStatusLog::RefuseRecord(ClassName(), "wake direction cut short");
        return;
    }
    fDefaultDir = crVector3(dir[0], dir[1], dir[2]);

    // Any other class in the path's place is dropped.
    crRef<voCreatable> cre(mgr->ReadCreatable(stream), crStealRef);
    // The member takes its own reference here, before cre gives up the one it adopted from
    // ReadCreatable.
    fAnimPath = voAnimPath::ConvertNoRef(cre.Get());
    if (cre && !fAnimPath)
        voStatusLog::RefuseRecord(ClassName(), ST::format("a {} as its path", cre->ClassName()));

    if (!in.Float(&fAnimWgt) || !in.Float(&fVelWgt))
        voStatusLog::RefuseRecord(ClassName(), "wake weights cut short");
}

void voDynaWakeMgr::Write(crStream* stream, crResMgr* mgr) {
    voDynaRippleMgr::Write(stream, mgr);
    stream->WriteLEFloat(fDefaultDir.fX);
    stream->WriteLEFloat(fDefaultDir.fY);
    stream->WriteLEFloat(fDefaultDir.fZ);
    mgr->WriteCreatable(stream, fAnimPath.Get());
    stream->WriteLEFloat(fAnimWgt);
    stream->WriteLEFloat(fVelWgt);
}

size_t voDynaWakeMgr::INewDecal() {
    auto wake = std::make_unique<voDynaWake>();
    IGetCoefficients(wake->fC1U, wake->fC2U, wake->fC1V, wake->fC2V);
    fDecals.push_back(std::move(wake));
    return fDecals.size() - 1;
}

crVector3 voDynaWakeMgr::IGetDirection(const voDynaDecalInfo& info, const crPoint3& pos) {
    crVector3 dir = fDefaultDir;
    if (fAnimPath) {
        // This changes the path's current time and leaves it there; the velocity below is the one
        // at that time.
        fAnimPath->SetCurTime(fAnimPath->GetExtremePoint(pos));
        dir += fAnimPath->GetVelocity() * fAnimWgt;
    }
    if (info.fFlags & voDynaDecalInfo::kImmersed) {
        // Velocity is averaged since the last cut: 2 units in 0.5 s with fVelWgt 1 add a vector of
        // length 4. The threshold keeps a tiny dt from blowing up the quotient.
        const double dt = crTimer::GetSysSeconds() - info.fLastTime;
        if (dt > 0.001)
            dir += (pos - info.fLastPos) * (fVelWgt / static_cast<float>(dt));
    }
    return dir * crFastMath::InvSqrt(dir.InnerProduct(dir));
}

bool voDynaWakeMgr::IRippleFromShape(const voPrintShape* shape, bool force) {
    if (!shape)
        return false;
    static voRandom rand(1);
    voDynaDecalInfo& info = IGetDecalInfo(reinterpret_cast<uintptr_t>(shape), shape->GetKey());
    const voSceneObject* owner = shape->GetOwner();
    const crMatrix44 l2w = owner ? owner->GetLocalToWorld() : crMatrix44();
    const crPoint3 pos(l2w.fMap[0][3], l2w.fMap[1][3], l2w.fMap[2][3]);
    const double t = crTimer::GetSysSeconds();

    // The random factor staggers the cuts: after 0.5 s a draw of at least 0.5 is needed, and
    // before 0.25 s time alone cannot trigger one.
    const bool longEnough = rand.RandZeroToOne() * (t - info.fLastTime) >= 0.25;
    const crVector3 step = info.fLastPos - pos;
    const bool moved = std::sqrt(step.InnerProduct(step)) > 1.f;
    if (!longEnough && !force && !moved)
        return false;

    const crVector3 dir = IGetDirection(info, pos);
    const crVector3 pert = IPerturb(rand);
    const float width = shape->GetWidth();
    const float length = shape->GetLength();
    const float height = shape->GetHeight();
    // Shifted back so that the wake trails behind its source.
    crPoint3 centre = pos + pert * (0.05f * width) + dir * (0.5f * length * (1.f - fScale.fY));
    centre.fZ += 0.25f * (fScale.fZ * height);

    fCutter->SetLengthU(fScale.fX * width);
    // With length 2 and fScale.fY 3 the cutter is 6 long and its centre sits 2 behind pos, so its
    // front stays 1 ahead, at the shape's own half length (perturbation aside).
    fCutter->SetLengthV(fScale.fY * length);
    fCutter->SetLengthW(fScale.fZ * height);
    fCutter->Set(centre, dir, crVector3(0.f, 0.f, 1.f), false);

    // Stored whatever ICutoutTargets returns, so the next wait and distance count from this
    // attempt.
    info.fLastTime = t;
    info.fLastPos = pos;
    return ICutoutTargets(t);
}
