// voDynaDecal and its kinds: one live decal laid over a drawable span.
//
// A decal is a run of vertices and indices inside an auxiliary span
// (voAuxSpan) that its decal manager owns; the manager makes it (INewDecal),
// fills its vertices when it is cut and calls Age on every evaluation, which
// fades it in until the ramp end, holds it, fades it out from the decay
// start and answers true once it is to be removed. Ripples and wakes also
// shrink their texture coordinates as they age. A decal never owns its
// auxiliary span or its vertices; fVtxBase points into the storage of the
// span's buffer group, which holds still for the span's life.
#pragma once

#include "CoreLib/crGeometry3.h"

#include <cstdint>

class voAuxSpan;

// One decal vertex: the format of every decal buffer group (56 bytes).
struct voDecalVtxFormat {
    crPoint3 fPos;
    crVector3 fNorm;
    uint32_t fDiffuse; // 0xAARRGGBB
    uint32_t fSpecular;
    crPoint3 fUVW[2];
};
static_assert(sizeof(voDecalVtxFormat) == 56, "decal vertices are 56 bytes");

class voDynaDecal {
public:
    enum {
        kFresh = 0x1,        // the vertices must be written
        kAttenColor = 0x2,   // the attenuation goes into the vertex colour
        kVertexShader = 0x4, // a vertex shader animates the decal
    };

    // How a decal carries its attenuation in its vertices.
    enum AttenMode : uint8_t {
        kAttenGrey,          // a grey colour (kAttenColor)
        kAttenAlpha,         // the diffuse alpha (a run-time lit span)
        kAttenSecondChannel, // the second coordinate channel's x
    };

    voDynaDecal() = default;
    virtual ~voDynaDecal() = default;

    // Fades the decal for the time t (system seconds); true when it is dead.
    virtual bool Age(double t, float ramp, float decay, float life) = 0;

    // The ramp every kind shares, for a decal born at birth: false (dead)
    // when it is past its life or empty; otherwise its age and attenuation.
    // Static so that the manager's ageing can run it from its own table.
    // Inline: the manager runs it for every print on every evaluation.
    static bool AgeAndAtten(double birth, float initAtten, uint16_t numVerts, double t, float ramp,
                            float decay, float life, float& age, float& atten) {
        age = static_cast<float>(t - birth);
        if (age >= life || numVerts == 0)
            return false;
        atten = initAtten;
        if (age < ramp)
            atten *= age / ramp;
        else if (age > decay)
            atten *= (life - age) / (life - decay);
        return true;
    }
    // Writes attenuation a x the base opacity (z of orig[i], or opacity[i])
    // into n vertices, all carried the same way.
    static void WriteAttenRun(voDecalVtxFormat* vtx, const crPoint3* orig, uint32_t n, float a,
                              AttenMode mode);
    static void WriteAttenRun(voDecalVtxFormat* vtx, const float* opacity, uint32_t n, float a,
                              AttenMode mode);

    uint16_t fStartVtx = 0; // first vertex, a vertex number of the span's buffer
    uint16_t fNumVerts = 0; // 0 marks a dead decal
    uint16_t fStartIdx = 0;
    uint16_t fNumIdx = 0;
    double fBirth = 0.0;
    float fInitAtten = 1.f;
    uint32_t fFlags = 0;
    voDecalVtxFormat* fVtxBase = nullptr; // the first vertex in the group's storage
    voAuxSpan* fAuxSpan = nullptr;        // not owned

protected:
    // The common start of Age: false (dead) when the decal is past its life
    // or empty; otherwise the age and the attenuation for it.
    bool IAgeAndAtten(double t, float ramp, float decay, float life, float& age,
                      float& atten) const;
    // The base opacity of vertex i of the decal (z of its original
    // coordinates), 0 for a vertex outside the span's reserved range.
    const crPoint3* IOrigUVW(uint32_t i) const;
    // Writes attenuation a into vertex i: a grey colour, the diffuse alpha of
    // a run-time lit span, or the second coordinate channel's x.
    void IWriteAtten(uint32_t i, float a);
    // The same for every vertex of the decal.
    void IWriteAttenAll(float a);
    // Writes attenuation a into every vertex and scales the first coordinate
    // channel: u by su about the centre, v by sv about the centre or, with
    // vFromEdge, from the near edge.
    void IWriteSpread(float a, float su, float sv, bool vFromEdge);
};

// A plain print: footprints and bullet marks.
class voDynaSplot : public voDynaDecal {
public:
    bool Age(double t, float ramp, float decay, float life) override;
};

// A ring that spreads: its texture scale starts at fC1 and shrinks by the
// rate fC2 (scale = fC1 / (1 + age x fC2)) about the decal's centre.
class voDynaRipple : public voDynaDecal {
public:
    bool Age(double t, float ramp, float decay, float life) override;

    float fC1U = 1.f;
    float fC2U = 0.f;
    float fC1V = 1.f;
    float fC2V = 0.f;
};

// A ripple whose wave set's vertex shader does the animating.
class voDynaRippleVS : public voDynaRipple {
public:
    bool Age(double t, float ramp, float decay, float life) override;
};

// A wake: as a ripple, but v stretches from the near edge.
class voDynaWake : public voDynaDecal {
public:
    bool Age(double t, float ramp, float decay, float life) override;

    float fC1U = 1.f;
    float fC2U = 0.f;
    float fC1V = 1.f;
    float fC2V = 0.f;
};
