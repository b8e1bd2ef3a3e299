// voParticleEffect: what a particle system asks of every effect it lists.
// Effects are keyed objects of their own; systems refer to them by key and
// never own them. During one emitter step an effect is prepared once, applied
// to each particle and ended once.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voParticleSystem/voParticle.h"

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
    bool fEvalThisFrame = true;
};
