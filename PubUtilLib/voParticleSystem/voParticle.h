// The plain records every part of the particle code shares: one particle's
// drawn state (voParticleCore) and simulation state (voParticleExt), the
// context of the update under way (voParticleContext) and the strided view
// of an emitter's particles that effects read and change
// (voEffectTargetInfo). Emitters own the arrays; effects only see them
// through the view for the length of one step.
#pragma once

#include "CoreLib/crGeometry3.h"

#include <cstdint>

class voPipeline;
class voParticleSystem;

// What the drawable needs to build one quad.
struct voParticleCore {
    crPoint3 fPos;
    uint32_t fColor = 0; // a << 24 | r << 16 | g << 8 | b
    crPoint3 fOrientation;
    crVector3 fNormal;
    float fHSize = 0.f;
    float fVSize = 0.f;
    crPoint3 fUVCoords[4];
};

// What only the simulation needs.
struct voParticleExt {
    enum { kImmortal = 0x1 };

    crVector3 fVelocity;
    float fInvMass = 0.f;
    crVector3 fAcceleration;
    float fLife = 0.f;
    float fStartLife = 0.f;
    float fScale = 0.f;
    float fRadsPerSec = 0.f;
    uint32_t fMiscFlags = 0;
};

// The update under way, as every emitter and effect sees it.
struct voParticleContext {
    voPipeline* fPipeline = nullptr;
    voParticleSystem* fSystem = nullptr;
    double fSecs = 0.0;
    float fDelSecs = 0.f; // never above 0.3
};

// Particle i's field lies at base + i * stride bytes.
struct voEffectTargetInfo {
    uint8_t* fPos = nullptr;
    uint8_t* fVelocity = nullptr;
    uint8_t* fInvMass = nullptr;
    uint8_t* fAcceleration = nullptr;
    uint8_t* fColor = nullptr;
    uint8_t* fRadsPerSec = nullptr;
    uint8_t* fMiscFlags = nullptr;

    uint32_t fPosStride = 0;
    uint32_t fVelocityStride = 0;
    uint32_t fInvMassStride = 0;
    uint32_t fAccelerationStride = 0;
    uint32_t fColorStride = 0;
    uint32_t fRadsPerSecStride = 0;
    uint32_t fMiscFlagsStride = 0;

    voParticleContext fContext;
    uint32_t fNumValidParticles = 0;
    uint32_t fFirstNewParticle = 0; // particles from here on were made this step

    crPoint3& Pos(uint32_t i) const { return *reinterpret_cast<crPoint3*>(fPos + i * fPosStride); }
    crVector3& Velocity(uint32_t i) const {
        return *reinterpret_cast<crVector3*>(fVelocity + i * fVelocityStride);
    }
    float& InvMass(uint32_t i) const {
        return *reinterpret_cast<float*>(fInvMass + i * fInvMassStride);
    }
    uint32_t& Color(uint32_t i) const {
        return *reinterpret_cast<uint32_t*>(fColor + i * fColorStride);
    }
    uint32_t& MiscFlags(uint32_t i) const {
        return *reinterpret_cast<uint32_t*>(fMiscFlags + i * fMiscFlagsStride);
    }
};
