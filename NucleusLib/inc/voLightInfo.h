// voLightInfo, voOmniLightInfo and voSpotLightInfo: the lights of a scene
// object, as the layers below the scene see them.
//
// Animation applicators and light modifiers change lights only through these
// setters; the scene's lights implement them. Each setter stores the value
// and marks the light's derived data for recomputation; SetSpecular also
// tells the light whether it has a specular colour at all (not when red,
// green and blue are all 0). Spot angles are half cone angles in radians.
// Callers never own a light: it belongs to its scene object.
#pragma once

#include "CoreLib/crColor.h"

class voLightInfo {
public:
    virtual ~voLightInfo() = default;

    // Colours
    virtual void SetAmbient(const crColorRGBA& color) = 0;
    virtual void SetDiffuse(const crColorRGBA& color) = 0;
    virtual void SetSpecular(const crColorRGBA& color) = 0;
};

// A point light with distance attenuation.
class voOmniLightInfo : public voLightInfo {
public:
    virtual void SetLinearAttenuation(float atten) = 0;
    virtual void SetQuadraticAttenuation(float atten) = 0;
    virtual void SetCutoffAttenuation(float atten) = 0;
};

// An omni light restricted to a cone.
class voSpotLightInfo : public voOmniLightInfo {
public:
    virtual void SetSpotInner(float radians) = 0;
    virtual void SetSpotOuter(float radians) = 0;
};
