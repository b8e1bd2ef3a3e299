// Particle applicators: animation applicators that send the value of their
// scalar channel to one parameter of the generator of the particle system on
// the animated object, so that a clip can drive a particle stream's rate,
// life, speed, spread or scale over time.
//
// Only the first particle system in the object's modifier order is driven,
// and only its emitter 0's generator. The concrete classes answer the
// applicator base's index but not the particle applicator's own.
#pragma once

#include "voAnimation/voAGApplicator.h"
#include "voMessage/voParticleUpdateMsg.h"

#include <cstdint>

class voParticleGenerator;
class voSceneObject;

class voParticleApplicator : public voAGApplicator {
    VO_CREATABLE(voParticleApplicator, voAGApplicator)
public:
    void IApply(voAGApplicatorTarget* target, double time) override;

    // The generator of emitter 0 of the object's first particle system.
    static voParticleGenerator* IGetParticleGen(voSceneObject* so);

protected:
    // The generator parameter set and the value sent for a channel value v.
    virtual uint32_t IParam() const { return voParticleUpdateMsg::kParamParticlesPerSecond; }
    virtual float IConvert(float v) const { return v; }
};

// Each concrete applicator: one parameter, one conversion of v.
#define VO_PARTICLE_APPLICATOR(Class, Param, Convert)                                              \
    class Class : public voParticleApplicator {                                                    \
        VO_CREATABLE(Class, voAGApplicator)                                                        \
    protected:                                                                                     \
        uint32_t IParam() const override { return voParticleUpdateMsg::Param; }                    \
        float IConvert(float v) const override { return Convert; }                                 \
    }

VO_PARTICLE_APPLICATOR(voParticleLifeMinApplicator, kParamPartLifeMin, v);
VO_PARTICLE_APPLICATOR(voParticleLifeMaxApplicator, kParamPartLifeMax, v);
VO_PARTICLE_APPLICATOR(voParticlePPSApplicator, kParamParticlesPerSecond, v);
// Degrees to radians.
VO_PARTICLE_APPLICATOR(voParticleAngleApplicator, kParamInitPitchRange, v * 0.017453292f);
VO_PARTICLE_APPLICATOR(voParticleVelMinApplicator, kParamVelMin, v);
VO_PARTICLE_APPLICATOR(voParticleVelMaxApplicator, kParamVelMax, v);
// Percent to a factor.
VO_PARTICLE_APPLICATOR(voParticleScaleMinApplicator, kParamScaleMin, v / 100.f);
VO_PARTICLE_APPLICATOR(voParticleScaleMaxApplicator, kParamScaleMax, v / 100.f);

#undef VO_PARTICLE_APPLICATOR
