// voDynaRippleMgr: rings on water under moving things - the body parts of
// avatars (on their armature updates) and active print shapes (on their
// ripple-shape messages). voDynaRippleVSMgr is the kind whose rings a wave
// set's ripple vertex shader animates instead of the decals' own ageing.
//
// A ripple's texture coordinates start scaled by fInitUVW about the
// centre and shrink towards fFinalUVW over the manager's life span. The
// decal machinery (cutter, targets, decal list, infos, notices) is the
// base's. The wave set of the shader kind is borrowed and arrives by
// reference message. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "voDrawable/voDynaDecalMgr.h"

class voDecalArmature;
class voArmatureUpdateMsg;
class voWaveSetBase;
struct voRipVSConsts;

class voDynaRippleMgr : public voDynaDecalMgr {
    VO_CREATABLE(voDynaRippleMgr, voDynaDecalMgr)
public:
    // The reference type of the wave set (shader kinds).
    enum { kRefWaveSetBase = kRefNextAvailable };

    // Body parts 12, 40, 60, 4, 9.
    voDynaRippleMgr();

    // Record: the decal-manager record, fInitUVW, fFinalUVW. Reading
    // registers for the armature updates.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    // Cuts a ripple under the shape when it has rested long enough, has
    // moved far enough, or force says so; true when one was cut.
    virtual bool IRippleFromShape(const voPrintShape* shape, bool force);

    void SetUVWs(const crVector3& init, const crVector3& final) {
        fInitUVW = init;
        fFinalUVW = final;
    }

protected:
    size_t INewDecal() override;
    // Shared by the ripple kinds: the armature update handling.
    bool IHandleArmatureUpdate(const voArmatureUpdateMsg* msg);
    // Ripples under every part of the avatar that has a print shape and
    // tells the listeners which parts cut one.
    void IRippleFromParts(voDecalArmature* avatar, bool force);
    // The shrink coefficients of a new ripple (fC1U, fC2U, fC1V, fC2V).
    void IGetCoefficients(float& c1u, float& c2u, float& c1v, float& c2v) const;
    // The shader constants that a wave set's ripple shader is made with.
    voRipVSConsts IRipConsts() const;
    // A unit sideways scatter (x, y, 0): y is drawn first, then x.
    static crVector3 IPerturb(class voRandom& rand);
    // The ripple kinds' common test: false when a shape at pos has neither
    // rested long enough since info's last ripple (by the dice) nor moved
    // far enough, and force is off; otherwise the ripple's centre, pos
    // scattered sideways (less when it moved).
    static bool IRippleDue(class voRandom& rand, const voDynaDecalInfo& info, const crPoint3& pos,
                           double t, bool force, crPoint3& centre);
    // The OR of cutting every target at t.
    bool ICutoutTargets(double t);
    // The shader kinds' material check (ICheckRTMat) for their wave set.
    bool ICheckRTMatFor(voWaveSetBase* waveSet);
    // A wave-set reference for the shader kinds: stores it (null on
    // removal) and answers true; false for any other message.
    static bool IHandleWaveSetRef(voMessage* msg, voWaveSetBase*& waveSet);
    // Reads the wave set's key, asking for a passive reference to it.
    void IReadWaveSetKey(crStream* stream, crResMgr* mgr);

    crVector3 fInitUVW{1.f, 1.f, 1.f};
    crVector3 fFinalUVW{1.f, 1.f, 1.f};
};

class voDynaRippleVSMgr : public voDynaRippleMgr {
    VO_CREATABLE(voDynaRippleVSMgr, voDynaRippleMgr)
public:
    voDynaRippleVSMgr() = default;

    // Record: the ripple record, then the wave set's key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    // Cuts only where the shape reaches the water height, oriented by the
    // wind; a miss keeps the last time, so the next update tries again.
    bool IRippleFromShape(const voPrintShape* shape, bool force) override;
    // Makes sure the run-time lit material carries the wave set's ripple
    // shaders; false without that material or a wave set.
    virtual bool ICheckRTMat();

    voWaveSetBase* GetWaveSet() const { return fWaveSetBase; }

protected:
    size_t INewDecal() override;

    voWaveSetBase* fWaveSetBase = nullptr; // not owned
};
