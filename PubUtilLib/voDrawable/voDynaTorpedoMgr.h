// voDynaTorpedoMgr: ripples along a shot's path through water - three
// decals a shot, the first on the path's midpoint at full size, two more
// scattered within the shot's radius at a quarter to three quarters of it.
// voDynaTorpedoVSMgr is the kind animated by a wave set's ripple shader.
// Main thread only.
#pragma once

#include "voDrawable/voDynaRippleMgr.h"

class voBulletMsg;

class voDynaTorpedoMgr : public voDynaRippleMgr {
    VO_CREATABLE(voDynaTorpedoMgr, voDynaRippleMgr)
public:
    voDynaTorpedoMgr() = default;

    // Record: the ripple record. Reading also registers for shots.
    void Read(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    // Cuts the three decals of a shot; true.
    virtual bool IHandleShot(const voBulletMsg* bullet);
};

class voDynaTorpedoVSMgr : public voDynaTorpedoMgr {
    VO_CREATABLE(voDynaTorpedoVSMgr, voDynaTorpedoMgr)
public:
    voDynaTorpedoVSMgr() = default;

    // Record: the ripple record, then the wave set's key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    // False when the material cannot be set up, else the torpedo's shot.
    bool IHandleShot(const voBulletMsg* bullet) override;
    virtual bool ICheckRTMat();

    voWaveSetBase* GetWaveSet() const { return fWaveSetBase; }

protected:
    size_t INewDecal() override;

    voWaveSetBase* fWaveSetBase = nullptr; // not owned
};
