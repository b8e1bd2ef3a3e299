// Particle generators: when an emitter gets new particles, and with which
// position, velocity, orientation, tile, size, life, mass and spin.
//
// voSimpleParticleGenerator emits a steady stream from a set of source
// points, carrying fractions of particles from step to step;
// voOneTimeParticleGenerator places one immortal particle at each stored
// position once and then reports itself finished. Both draw from one shared
// voRandom (voParticleRandom) so that a scene replays the same particles.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/voRandom.h"
#include "voCreatable.h"

#include <cstdint>
#include <vector>

class voParticleEmitter;

// The generators' random numbers; starts with seed 1.
voRandom& voParticleRandom();

class voParticleGenerator : public voCreatable {
    VO_CREATABLE(voParticleGenerator, voCreatable)
public:
    // Makes the particles due for a step, or exactly numForced when that is
    // not 0. False: finished, the emitter drops the generator.
    virtual bool AddAutoParticles(voParticleEmitter* emitter, float step,
                                  uint32_t numForced = 0) = 0;
    // One parameter by voParticleUpdateMsg::ParamID.
    virtual void UpdateParam(uint32_t paramID, float value) = 0;
};

class voSimpleParticleGenerator : public voParticleGenerator {
    VO_CREATABLE(voSimpleParticleGenerator, voParticleGenerator)
public:
    enum { kImmortal = 0x1, kDisabled = 0x2 };

    // One source point: local position and aim.
    struct Source {
        crPoint3 fPos;
        float fPitch = 0.f;
        float fYaw = 0.f;
    };

    void Init(float genLife, float partLifeMin, float partLifeMax, float particlesPerSecond,
              const std::vector<Source>& sources, float angleRange, float velMin, float velMax,
              float xSize, float ySize, float scaleMin, float scaleMax, float massRange,
              float radsPerSecRange);

    bool AddAutoParticles(voParticleEmitter* emitter, float step, uint32_t numForced = 0) override;
    void UpdateParam(uint32_t paramID, float value) override;

    // Record: the Init arguments in order, sources as 5 floats each.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    float GetParticlesPerSecond() const { return fParticlesPerSecond; }
    float GetParticleSum() const { return fParticleSum; }
    float GetGenLife() const { return fGenLife; }
    uint32_t GetMiscFlags() const { return fMiscFlags; }
    float GetAngleRange() const { return fAngleRange; }
    float GetVelMin() const { return fVelMin; }
    float GetVelMax() const { return fVelMax; }
    float GetScaleMin() const { return fScaleMin; }
    float GetScaleMax() const { return fScaleMax; }
    float GetPartLifeMin() const { return fPartLifeMin; }
    float GetPartLifeMax() const { return fPartLifeMax; }
    uint32_t GetNumSources() const { return fNumSources; }

private:
    float fParticlesPerSecond = 0.f;
    uint32_t fNumSources = 0;
    std::vector<crPoint3> fInitPos;
    std::vector<float> fInitPitch;
    std::vector<float> fInitYaw;
    float fAngleRange = 0.f;
    float fVelMin = 0.f, fVelMax = 0.f;
    float fXSize = 0.f, fYSize = 0.f;
    float fScaleMin = 0.f, fScaleMax = 0.f;
    float fGenLife = 0.f;
    float fPartLifeMin = 0.f, fPartLifeMax = 0.f;
    float fPartInvMassMin = 0.f;
    float fPartInvMassRange = 0.f;
    float fPartRadsPerSecRange = 0.f;
    float fParticleSum = 0.f; // fractions carried between steps
    uint32_t fMiscFlags = 0;
};

class voOneTimeParticleGenerator : public voParticleGenerator {
    VO_CREATABLE(voOneTimeParticleGenerator, voParticleGenerator)
public:
    void Init(const std::vector<crPoint3>& positions, const std::vector<crVector3>& directions,
              float xSize, float ySize, float scaleMin, float scaleMax, float radsPerSecRange);

    bool AddAutoParticles(voParticleEmitter* emitter, float step, uint32_t numForced = 0) override;
    void UpdateParam(uint32_t paramID, float value) override {
        (void)paramID;
        (void)value;
    }

    // Record: u32 count, sizes, scales, spin range, count x (pos, dir).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    float GetCount() const { return fCount; }

private:
    float fCount = 0.f;
    std::vector<crPoint3> fPosition;
    std::vector<crVector3> fDirection;
    float fXSize = 0.f, fYSize = 0.f;
    float fScaleMin = 0.f, fScaleMax = 0.f;
    float fPartRadsPerSecRange = 0.f;
};
