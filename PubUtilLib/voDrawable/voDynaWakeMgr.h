// voDynaWakeMgr: wakes - ripples stretched along the way something moves
// through the water. The direction of a wake comes from a default, an
// optional animation path's velocity near the source, and the source's own
// velocity while it is immersed. The path is owned; everything else is the
// ripple manager's. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "voDrawable/voDynaRippleMgr.h"

class voAnimPath;

class voDynaWakeMgr : public voDynaRippleMgr {
    VO_CREATABLE(voDynaWakeMgr, voDynaRippleMgr)
public:
    voDynaWakeMgr();
    ~voDynaWakeMgr() override;

    // Record: the ripple record, fDefaultDir, the path as a creatable (the
    // nil index when none), fAnimWgt, fVelWgt.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Cuts a wake when the source rested long enough, moved more than a
    // unit, or force says so.
    bool IRippleFromShape(const voPrintShape* shape, bool force) override;
    // The unit direction of a wake at pos for the source of info.
    virtual crVector3 IGetDirection(const voDynaDecalInfo& info, const crPoint3& pos);

    void SetDefaultDir(const crVector3& dir) { fDefaultDir = dir; }
    voAnimPath* GetAnimPath() const { return fAnimPath.Get(); }
    // Takes a reference on the path.
    void SetAnimPath(voAnimPath* path);
    void SetWeights(float animWgt, float velWgt) {
        fAnimWgt = animWgt;
        fVelWgt = velWgt;
    }

protected:
    size_t INewDecal() override;

    crVector3 fDefaultDir{0.f, 1.f, 0.f};
    crRef<voAnimPath> fAnimPath; // owned, may be null
    float fAnimWgt = 0.f;
    float fVelWgt = 1.f;
};
