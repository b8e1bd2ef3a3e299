/*
 * Cuts three ripple decals along the path of each shot. A bullet message leads to IHandleShot,
 * which sets the cutter from the shot and cuts through ICutoutTargets; other messages go on to the
 * ripple base, so armature updates still make ripples. The shader kind derives from the plain
 * torpedo manager, not from the ripple shader kind, so it does its own wave set handling through
 * the shared helpers and refuses shots until its material is ready.
 */
#include "voDrawable/voDynaTorpedoMgr.h"

#include "CoreLib/voRandom.h"
#include "crResMgr.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voDynaDecal.h"
#include "voDrawable/voWaveSetBase.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "vogDispatch.h"

void voDynaTorpedoMgr::Read(crStream* stream, crResMgr* mgr) {
    voDynaRippleMgr::Read(stream, mgr);
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey())
        dispatch->RegisterForExactType(voBulletMsg::Index(), GetKey());
}

bool voDynaTorpedoMgr::MsgReceive(voMessage* msg) {
    if (auto* bullet = voBulletMsg::ConvertNoRef(msg)) {
        if (bullet->Shot())
            IHandleShot(bullet);
        return true;
    }
    return voDynaRippleMgr::MsgReceive(msg);
}

bool voDynaTorpedoMgr::IHandleShot(const voBulletMsg* bullet) {
    static voRandom rand(1);
    const float savedPartyTime = fPartyTime;
    const crVector3 d = bullet->Dir();
    for (int i = 0; i < 3; ++i) {
        const crVector3 up = IRandomUp(d);
        const crVector3 side = d % up;
        // A zero spread holds the first decal on the midpoint, 10 units along a path of range 20;
        // the random draws are made all the same.
        const float maxPert = i == 0 ? 0.f : bullet->Radius();
        const float a = rand.RandMinusOneToOne() * maxPert * fScale.fX;
        const float b = rand.RandMinusOneToOne() * maxPert * fScale.fY;
        const crPoint3 centre = bullet->From() + d * (bullet->Range() / 2.f) + side * a + up * b;

        float u = bullet->Radius() * fScale.fX * fInitUVW.fX;
        float v = bullet->Radius() * fScale.fY * fInitUVW.fY;
        if (i > 0) {
            // With radius 2, scale 1 and an initial scale of 3, the first decal measures 6 and the
            // other two between 1.5 and 4.5; one k serves both sides, which keeps the proportions.
            const float k = 0.25f + 0.5f * rand.RandZeroToOne();
            u *= k;
            v *= k;
        }
        fCutter->SetLengthU(u);
        fCutter->SetLengthV(v);
        fCutter->SetLengthW(bullet->Range());
        fCutter->Set(centre, up, -d, false);

        // Keyed by the manager itself, so all its shots share one record.
        voDynaDecalInfo& info = IGetDecalInfo(reinterpret_cast<uintptr_t>(this), GetKey());
        if (bullet->PartyTime() > 0.f)
            fPartyTime = bullet->PartyTime();
        const double t = crTimer::GetSysSeconds();
        if (ICutoutTargets(t))
            info.fLastTime = t;
        // Only the shot's own particle time makes bursts.
        fPartyTime = 0.f;
    }
    // The loop leaves fPartyTime at zero, so the saved value is put back for later ripples.
    fPartyTime = savedPartyTime;
    return true;
}

void voDynaTorpedoVSMgr::Read(crStream* stream, crResMgr* mgr) {
    voDynaTorpedoMgr::Read(stream, mgr);
    IReadWaveSetKey(stream, mgr);
}

void voDynaTorpedoVSMgr::Write(crStream* stream, crResMgr* mgr) {
    voDynaTorpedoMgr::Write(stream, mgr);
    mgr->WriteKey(stream, fWaveSetBase);
}

bool voDynaTorpedoVSMgr::MsgReceive(voMessage* msg) {
    if (IHandleWaveSetRef(msg, fWaveSetBase))
        return true;
    return voDynaTorpedoMgr::MsgReceive(msg);
}

size_t voDynaTorpedoVSMgr::INewDecal() {
    auto ripple = std::make_unique<voDynaRippleVS>();
    IGetCoefficients(ripple->fC1U, ripple->fC2U, ripple->fC1V, ripple->fC2V);
    fDecals.push_back(std::move(ripple));
    return fDecals.size() - 1;
}

bool voDynaTorpedoVSMgr::ICheckRTMat() {
    return ICheckRTMatFor(fWaveSetBase);
}

bool voDynaTorpedoVSMgr::IHandleShot(const voBulletMsg* bullet) {
    // MsgReceive ignores this result, so a shot that comes before the material is ready is
    // dropped.
    if (!ICheckRTMat())
        return false;
    return voDynaTorpedoMgr::IHandleShot(bullet);
}
