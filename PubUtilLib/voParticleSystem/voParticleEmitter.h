// voParticleEmitter: the particles of one stream of a particle system.
//
// Two parallel arrays of fMaxParticles records, made once when the record is
// read, hold the live particles in slots 0 .. fNumValidParticles - 1; adding
// or removing a particle copies at most one record. The emitter owns its
// generator unless kBorrowedGenerator says another emitter does. The owning
// system is set by the system after reading and is not streamed.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crColor.h"
#include "CoreLib/crMatrix44.h"
#include "voCreatable.h"
#include "voParticleSystem/voParticle.h"

#include <cstdint>
#include <memory>

class voParticleGenerator;
class voParticleSystem;

class voParticleEmitter : public voCreatable {
    VO_CREATABLE(voParticleEmitter, voCreatable)
public:
    enum {
        kMatIsEmissive = 0x1,
        kNormalUp = 0x10,
        kNormalVelUpVel = 0x20,
        kNormalFromCenter = 0x40,
        kNormalDynamicMask = 0x60,
        kNormalPrecalcMask = 0x70,
        kNormalViewFacing = 0x100,
        kNormalNearestLight = 0x200,
        kNeedsUpdate = 0x1000000,
        kBorrowedGenerator = 0x2000000,
        kOverrideLocalToWorld = 0x4000000,
        kOnReserve = 0x8000000,
        kOrientationUp = 0x10000000,
        kOrientationVelocityBased = 0x20000000,
        kOrientationVelocityStretch = 0x40000000,
        kOrientationVelocityFlow = 0x80000000,
        kOrientationVelocityMask = 0xE0000000,
        kOrientationMask = 0xF0000000,
    };

    voParticleEmitter();
    ~voParticleEmitter() override;

    // Set-up by code that makes emitters itself (tests, the decal manager).
    // Takes the generator (null for none); borrowed ones are never deleted.
    void Init(voParticleSystem* system, uint32_t maxParticles, uint32_t spanIndex,
              uint32_t miscFlags, const crColorRGBA& color, voParticleGenerator* gen);
    void ISetupParticleMem();
    void IClear();
    void ISetSystem(voParticleSystem* system) { fSystem = system; }

    // Particles
    void AddParticle(const crPoint3& pos, const crVector3& velocity, uint32_t tileIndex,
                     float hSize, float vSize, float scale, float invMass, float life,
                     const crPoint3& orientation, uint32_t miscFlags, float radsPerSec);
    void IRemoveParticle(uint32_t i);
    // Forgets every live particle (a state record restores them anew).
    void IClearParticles() { fNumValidParticles = 0; }
    // Moves up to count particles from the end of this emitter to the end of
    // dest, each with its core and extension records, as far as dest has
    // room; gives how many moved.
    uint32_t ITransferParticles(voParticleEmitter& dest, uint32_t count);
    void IUpdateParticles(float step);
    void IUpdateBoundsAndNormals(float step);
    // The step, then the box and normals.
    void IUpdate(float step);

    // Accessors
    // Inline for the plain count, so that the drawable reads it without
    // linking the particle code.
    uint32_t GetNumValidParticles(bool immortalOnly = false) const {
        return immortalOnly ? ICountImmortal() : fNumValidParticles;
    }
    uint32_t ICountImmortal() const;
    uint32_t GetMaxParticles() const { return fMaxParticles; }
    voParticleCore* GetParticleArray() const { return fParticleCores.get(); }
    voParticleExt* GetParticleExts() const { return fParticleExts.get(); }
    const crBounds3Ext& GetBoundingBox() const { return fBoundBox; }
    uint32_t GetSpanIndex() const { return fSpanIndex; }
    uint32_t GetMiscFlags() const { return fMiscFlags; }
    void SetMiscFlags(uint32_t flags) { fMiscFlags = flags; }
    const crColorRGBA& GetColor() const { return fColor; }
    voParticleGenerator* GetGenerator() const { return fGenerator; }
    voParticleSystem* GetSystem() const { return fSystem; }
    float GetTimeToLive() const { return fTimeToLive; }
    void SetTimeToLive(float t) { fTimeToLive = t; }
    const voEffectTargetInfo& GetTargetInfo() const { return fTargetInfo; }
    const crMatrix44& GetLocalToWorld() const;
    void OverrideLocalToWorld(const crMatrix44& l2w) {
        fLocalToWorld = l2w;
        fMiscFlags |= kOverrideLocalToWorld;
    }
    // Living tiles: the system's columns times rows, 0 without a system.
    uint32_t GetNumTiles() const;

    // Record: generator creatable, span index, capacity, flags, colour.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // The packed colour of a particle: channels truncated, not rounded.
    static uint32_t PackColor(float r, float g, float b, float a);

    // Most particles one emitter record may ask for; the drawable holds at
    // most this many per system, so no single emitter needs more.
    static constexpr uint32_t kMaxParticlesPerEmitter = 5333;

private:
    // The extremes of the live particles' positions after a step, when the
    // step found them on its way; otherwise the box makes a pass of its own.
    struct Extremes {
        crPoint3 fLo, fHi;
        bool fValid = false;
    };

    void IDropGenerator();
    void IStepParticles(float step, Extremes* extremes);
    // What every particle of one step shares (defined with the step).
    struct StepState;
    // Ages particle i; false when it died and left its slot to the last.
    bool IAgeParticle(uint32_t i, float step);
    // The step when nothing is made and no effect looks at another
    // particle: each particle aged and stepped in one visit.
    void IStepInOneVisit(StepState& s, Extremes* extremes);
    // The step in passes: ageing, generation, then the effects around each
    // particle's move. The extremes are found only without effects.
    void IStepInPasses(StepState& s, bool generating, Extremes* extremes);
    void IBoundsAndNormals(const Extremes& extremes);

    uint32_t fMiscFlags = 0;
    voParticleSystem* fSystem = nullptr;
    std::unique_ptr<voParticleCore[]> fParticleCores;
    std::unique_ptr<voParticleExt[]> fParticleExts;
    voParticleGenerator* fGenerator = nullptr; // one reference, unless borrowed
    uint32_t fSpanIndex = 0;
    uint32_t fNumValidParticles = 0;
    uint32_t fMaxParticles = 0;
    crBounds3Ext fBoundBox;
    voEffectTargetInfo fTargetInfo;
    crColorRGBA fColor{0.f, 0.f, 0.f, 0.f};
    crMatrix44 fLocalToWorld;
    float fTimeToLive = 0.f; // 0 forever, > 0 seconds left, < 0 none
};
