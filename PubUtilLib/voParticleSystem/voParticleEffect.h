// voParticleEffect: what a particle system asks of every effect it lists.
// Effects are keyed objects of their own; systems refer to them by key and
// never own them. During one emitter step an effect is prepared once, applied
// to each particle and ended once.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voParticleSystem/voParticle.h"

#include <vector>

class voParticleEffect : public crKeyedObject {
    VO_CREATABLE(voParticleEffect, crKeyedObject)
public:
    virtual void PrepareEffect(const voEffectTargetInfo& target) { (void)target; }
    // True asks a constraint's caller to remove the particle.
    virtual bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) = 0;
    virtual void EndEffect(const voEffectTargetInfo& target) { (void)target; }
};

class voConvexVolume;
class voSceneObject;

// Effects that test particles against the convex volume of a scene object's
// bound interface. The volume is looked up on the first preparation after
// the object's reference has arrived and used from then on.
class voParticleCollisionEffect : public voParticleEffect {
    VO_CREATABLE(voParticleCollisionEffect, voParticleEffect)
public:
    void PrepareEffect(const voEffectTargetInfo& target) override;
    bool MsgReceive(voMessage* msg) override;

    void SetSceneObject(voSceneObject* so) { fSceneObj = so; }
    voSceneObject* GetSceneObject() const { return fSceneObj; }
    voConvexVolume* GetVolume() const { return fBounds; }

    // Record: keyed-object record, then the scene object's key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    voSceneObject* fSceneObj = nullptr; // not counted
    voConvexVolume* fBounds = nullptr;  // the bound interface's, not owned
};

// Moves particles inside the volume onto its nearest face.
class voParticleCollisionEffectBeat : public voParticleCollisionEffect {
    VO_CREATABLE(voParticleCollisionEffectBeat, voParticleCollisionEffect)
public:
    bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) override;
};

// Reports particles strictly inside the volume, so a constraint removes them.
class voParticleCollisionEffectDie : public voParticleCollisionEffect {
    VO_CREATABLE(voParticleCollisionEffectDie, voParticleCollisionEffect)
public:
    bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) override;
};

// Moves inner particles onto the nearest face and reflects their velocity.
class voParticleCollisionEffectBounce : public voParticleCollisionEffect {
    VO_CREATABLE(voParticleCollisionEffectBounce, voParticleCollisionEffect)
public:
    bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) override;
    void SetBounce(float b) { fBounce = b; }
    void SetFriction(float f) { fFriction = f; }

    // Record: collision record, bounce, friction.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    float fBounce = 1.f;
    float fFriction = 0.f;
};

// Keeps particles in a cube of side 2 x fLength ahead of the camera: a
// particle leaving on one side comes back on the other, and particles fade
// over the last quarter toward the far faces.
class voParticleFadeVolumeEffect : public voParticleEffect {
    VO_CREATABLE(voParticleFadeVolumeEffect, voParticleEffect)
public:
    void PrepareEffect(const voEffectTargetInfo& target) override;
    bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) override;

    void SetLength(float l) { fLength = l; }
    void SetIgnoreZ(bool b) { fIgnoreZ = b; }
    const crPoint3& GetMin() const { return fMin; }
    const crPoint3& GetMax() const { return fMax; }

    // Record: keyed-object record, length, ignore-z byte.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crPoint3 fMax;
    crPoint3 fMin;
    crPoint3 fNorm;
    float fLength = 100.f;
    bool fIgnoreZ = true;
};

// Carries particles along when the system's object moves, so that they keep
// their place relative to it.
class voParticleFollowSystemEffect : public voParticleEffect {
    VO_CREATABLE(voParticleFollowSystemEffect, voParticleEffect)
public:
    void PrepareEffect(const voEffectTargetInfo& target) override;
    bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) override;
    void EndEffect(const voEffectTargetInfo& target) override;

private:
    crMatrix44 fOldW2L;
    // The move of this step (new local-to-world after the old world-to-local),
    // made once in PrepareEffect rather than for every particle; used only
    // while fCarry is set.
    crMatrix44 fCarryXform;
    bool fCarry = false;
    bool fEvalThisFrame = true;
};

// Wind: pushes particles along a direction that swirls at random around a
// reference direction, once per context time however many emitters use it.
class voParticleWindEffect : public voParticleEffect {
    VO_CREATABLE(voParticleWindEffect, voParticleEffect)
public:
    void PrepareEffect(const voEffectTargetInfo& target) override;

    void SetStrength(float s) { fStrength = s; }
    void SetConstancy(float c) { fConstancy = c; }
    void SetRefDirection(const crVector3& v) { fRefDir = v; }
    void SetDirection(const crVector3& v) { fDir = fRandDir = v; }
    const crVector3& GetDirection() const { return fDir; }

    // Record: keyed-object record, strength, constancy, swirl, horizontal
    // byte, reference direction, direction.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    float fStrength = 0.f;
    float fConstancy = 0.f;
    float fSwirl = 0.1f;
    bool fHorizontal = false;
    crVector3 fRefDir{0.f, 0.f, 0.f};
    crVector3 fWindVec{0.f, 0.f, 0.f};
    crVector3 fRandDir{1.f, 0.f, 0.f};
    crVector3 fDir{1.f, 0.f, 0.f};
    double fLastDirSecs = -1.0;
};

// Wind whose strength varies over space as two travelling cosine waves.
class voParticleLocalWind : public voParticleWindEffect {
    VO_CREATABLE(voParticleLocalWind, voParticleWindEffect)
public:
    void PrepareEffect(const voEffectTargetInfo& target) override;
    bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) override;

    void SetScale(const crVector3& s) { fScale = s; }
    void SetSpeed(float s) { fSpeed = s; }

    // Record: the wind record, wave lengths, wave speed.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crVector3 fScale{0.f, 0.f, 0.f};
    float fSpeed = 0.f;
    crVector3 fPhase{0.f, 0.f, 0.f};
    crVector3 fInvScale{0.f, 0.f, 0.f};
    double fLastPhaseSecs = -1.0;
};

// Wind whose strength varies over time with a wandering frequency.
class voParticleUniformWind : public voParticleWindEffect {
    VO_CREATABLE(voParticleUniformWind, voParticleWindEffect)
public:
    void PrepareEffect(const voEffectTargetInfo& target) override;
    bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) override;

    void SetFrequencyRange(float minF, float maxF) {
        fFreqMin = minF;
        fFreqMax = maxF;
        fFreqCurr = minF;
    }

    // Record: the wind record, lowest and highest frequency, rate.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    float fFreqMin = 0.1f;
    float fFreqMax = 0.2f;
    float fFreqCurr = 0.1f;
    float fFreqRate = 0.05f;
    double fCurrPhase = 0.0;
    double fLastFreqSecs = -1.0;
    float fCurrentStrength = 0.f;
};

// Steers the first fMaxParticles particles as a flock: toward a goal (the
// system's object, or a dissenter point for mortal particles), matching the
// velocity of and keeping away from the others.
class voParticleFlockEffect : public voParticleEffect {
    VO_CREATABLE(voParticleFlockEffect, voParticleEffect)
public:
    // Most particles a flock steers: its distance table grows with the
    // square of the count.
    static constexpr uint16_t kMaxFlockParticles = 1024;

    void PrepareEffect(const voEffectTargetInfo& target) override;
    bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) override;
    bool MsgReceive(voMessage* msg) override;

    void SetMaxParticles(uint16_t num);
    uint16_t GetMaxParticles() const { return fMaxParticles; }
    const crVector3& GetTargetOffset() const { return fTargetOffset; }
    const crPoint3& GetDissenterTarget() const { return fDissenterTarget; }
    // Radii (squared), strengths, goal distances (squared) and speed limits.
    void SetInfluence(float avgRadSq, float repRadSq, float avgVelStr, float repDirStr) {
        fInfAvgRadSq = avgRadSq;
        fInfRepRadSq = repRadSq;
        fAvgVelStr = avgVelStr;
        fRepDirStr = repDirStr;
    }
    void SetGoal(float orbitStr, float chaseStr, float goalDistSq, float fullChaseDistSq,
                 float maxOrbitSpeed, float maxChaseSpeed) {
        fGoalOrbitStr = orbitStr;
        fGoalChaseStr = chaseStr;
        fGoalDistSq = goalDistSq;
        fFullChaseDistSq = fullChaseDistSq;
        fMaxOrbitSpeed = maxOrbitSpeed;
        fMaxChaseSpeed = maxChaseSpeed;
    }

    // Record: keyed-object record, offset, dissenter point, ten floats of
    // radii, strengths and speeds, and the particle count as a float.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    struct Influence {
        crVector3 fAvgVel;
        crVector3 fRepDir;
    };

    crVector3 fTargetOffset{0.f, 0.f, 0.f};
    crPoint3 fDissenterTarget{0.f, 0.f, 0.f};
    float fInfAvgRadSq = 1.f;
    float fInfRepRadSq = 1.f;
    float fAvgVelStr = 1.f;
    float fRepDirStr = 1.f;
    float fGoalOrbitStr = 1.f;
    float fGoalChaseStr = 1.f;
    float fGoalDistSq = 1.f;
    float fFullChaseDistSq = 1.f;
    float fMaxOrbitSpeed = 1.f;
    float fMaxChaseSpeed = 1.f;
    uint16_t fMaxParticles = 0;
    std::vector<float> fDistSq;
    std::vector<Influence> fInfluences;
};
