// voStereizer: places one channel of a stereo sound.
//
// Near the listener (within fAmbientDist) the channel sits beside the
// listener; far away it stands beside the sound's own position (fInitPos),
// separated sideways in proportion to the distance within
// [fMinSepDist, fMaxSepDist]; in the fTransition zone between, the two
// positions blend. A stereizer is driven by listener messages, or, with
// kHasMaster, by the line-follow modifier that carries it along a path.
// The target is not owned. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnModifier/voModifier.h"

class voStereizer : public voSingleModifier {
    VO_CREATABLE(voStereizer, voSingleModifier)
public:
    // Bit numbers of the modifier's flags.
    enum { kLeftChannel = 0, kHasMaster = 1 };

    voStereizer() = default;

    // ---- Placement ----
    // Moves the target to the channel's position for the listener.
    void Stereize();
    // fInitPos in the world (through the target's parent, when it has one).
    crPoint3 GetWorldInitPos() const;

    // ---- Settings ----
    void SetAmbientDist(float d) { fAmbientDist = d; }
    float GetAmbientDist() const { return fAmbientDist; }
    void SetTransition(float d) { fTransition = d; }
    float GetTransition() const { return fTransition; }
    void SetMaxSepDist(float d) { fMaxSepDist = d; }
    float GetMaxSepDist() const { return fMaxSepDist; }
    void SetMinSepDist(float d) { fMinSepDist = d; }
    float GetMinSepDist() const { return fMinSepDist; }
    void SetSepAngle(float rads);
    float GetTanAng() const { return fTanAng; }
    void SetInitPos(const crPoint3& p) { fInitPos = p; }
    const crPoint3& GetInitPos() const { return fInitPos; }
    void SetListener(const crPoint3& pos, const crVector3& dir, const crVector3& up) {
        fListPos = pos;
        fListDirection = dir;
        fListUp = up;
    }
    const crPoint3& GetListPos() const { return fListPos; }
    void SetLeftChannel(bool on);

    // ---- Messages and record ----
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    bool MsgReceive(voMessage* msg) override;
    // Modifier part, five f32 settings, fInitPos.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crPoint3 IGetAmbientPos() const;
    crPoint3 IGetLocalizedPos(const crVector3& v, float dist) const;
    void ISetNewPos(const crPoint3& pos);

    float fAmbientDist = 0.f;
    float fTransition = 0.f;
    float fMaxSepDist = 0.f;
    float fMinSepDist = 0.f;
    float fTanAng = 0.f;
    crPoint3 fInitPos; // in the target's parent frame
    crPoint3 fListPos;
    crVector3 fListDirection{0.f, 1.f, 0.f};
    crVector3 fListUp{0.f, 0.f, 1.f};
};
