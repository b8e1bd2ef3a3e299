// voParticleEffect: what a particle system asks of every effect it lists.
// Effects are keyed objects of their own; systems refer to them by key and
// never own them. During one emitter step an effect is prepared once, applied
// to each particle and ended once.
#pragma once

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
