// voDynaBulletMgr: marks where shots land.
//
// Each shot message stretches the cutting box along the shot, centred
// halfway along its range, cuts a mark out of every target and bursts the
// party particles where the shot hit. Enable messages mean nothing to it.
// Main thread only.
#pragma once

#include "voDrawable/voDynaDecalMgr.h"

class voBulletMsg;

class voDynaBulletMgr : public voDynaDecalMgr {
    VO_CREATABLE(voDynaBulletMgr, voDynaDecalMgr)
public:
    voDynaBulletMgr() = default;

    // Registers for the bullet messages after reading.
    void Read(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    bool IHandleShot(const voBulletMsg* msg);

protected:
    void IHandleEnableMsg(voDynaDecalEnableMsg* msg) override { (void)msg; }
    size_t INewDecal() override;
};
