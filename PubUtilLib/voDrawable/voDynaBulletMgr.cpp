/*
 * Answers a shot by aiming the cutter inherited from the base manager and running ICutoutObject
 * over the targets; the decals made here then age in the base class. Read registers for bullet
 * messages, which needs the key and the dispatcher in place. The manager's own address identifies
 * its one source entry, and a hit on some target refreshes that entry's last time.
 */
#include "voDrawable/voDynaBulletMgr.h"

#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voDynaDecal.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "vogDispatch.h"

void voDynaBulletMgr::Read(crStream* stream, crResMgr* mgr) {
    voDynaDecalMgr::Read(stream, mgr);
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey())
        dispatch->RegisterForExactType(voBulletMsg::Index(), GetKey());
}

size_t voDynaBulletMgr::INewDecal() {
    fDecals.push_back(std::make_unique<voDynaSplot>());
    return fDecals.size() - 1;
}

bool voDynaBulletMgr::MsgReceive(voMessage* msg) {
    if (auto* bullet = voBulletMsg::ConvertNoRef(msg)) {
        if (bullet->Shot())
            IHandleShot(bullet);
        return true;
    }
    return voDynaDecalMgr::MsgReceive(msg);
}

bool voDynaBulletMgr::IHandleShot(const voBulletMsg* msg) {
    const crVector3 up = IRandomUp(msg->Dir());
    const crPoint3 pos = msg->From() + msg->Dir() * (msg->Range() * 0.5f);

    fCutter->SetLengthW(msg->Range());
    fCutter->SetLengthU(fScale.fX * msg->Radius());
    fCutter->SetLengthV(fScale.fY * msg->Radius());
    // The box's out direction points back along the shot.
    fCutter->Set(pos, up, -msg->Dir(), false);

    voDynaDecalInfo& info = IGetDecalInfo(reinterpret_cast<uintptr_t>(this), GetKey());
    if (msg->PartyTime() > 0.f)
        fPartyTime = msg->PartyTime();
    if (fTargets.empty())
        return true;
    const double now = crTimer::GetSysSeconds();
    bool hit = false;
    for (voSceneObject* target : fTargets) {
        // The call stands on the left of || so that a target is still cut after an earlier one was
        // hit.
        if (target)
            hit = ICutoutObject(target, now) || hit;
    }
    if (hit)
        info.fLastTime = now;
    return true;
}
