// voWaveSetBase: what the ripple decal managers know of a water surface.
//
// The decal managers that float ripples on water reach their wave set only
// through this small interface: the reference types under which the wave
// set takes shore and decal objects, the set-up of a ripple material, the
// water height and the wind direction. The concrete kind (voWaveSet7) does
// the work; this class is abstract and adds no fields.
//
// voRipVSConsts are the ripple constants a manager hands over with its
// material: they go into the shared ripple shader the first time only.
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnModifier/voModifier.h"

class crGMaterial;

struct voRipVSConsts {
    float fC1U = 0.f; // texture-coordinate scales
    float fC2U = 0.f;
    float fC1V = 0.f;
    float fC2V = 0.f;
    float fInitAtten = 0.f; // initial attenuation
    float fLife = 0.f;      // lifetime
    float fDecay = 0.f;     // decay time
    float fRamp = 0.f;      // ramp-up time
};

class voWaveSetBase : public voMultiModifier {
    VO_CREATABLE(voWaveSetBase, voMultiModifier)
public:
    voWaveSetBase() = default;

    // Reference types of shore and decal objects.
    virtual int32_t IShoreRef() const = 0;
    virtual int32_t IDecalRef() const = 0;
    // Prepares a ripple decal material to follow the waves.
    virtual bool SetupRippleMat(crGMaterial* mat, const voRipVSConsts& ripConsts) = 0;
    // The still-water height and the wind direction as the state holds them.
    virtual float GetHeight() const = 0;
    virtual crVector3 GetWindDir() const = 0;
};
