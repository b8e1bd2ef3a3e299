// voFogEnvironment: distance fog, its kind, its range or density and its
// colour.
//
// Pages hold fog environments that spans name by key, and the pipeline keeps
// one by value as each view's default fog (its key stays empty). Scripts and
// console commands fill an unkeyed one on the stack and hand it to the
// pipeline, which copies the values. Copying a fog environment copies the
// values only, never the key.
//
// The values of every kind are kept whatever the type says, so a record read
// and written again comes out unchanged (a kNoFog record keeps its range,
// density and colour). Main thread only.
#pragma once

#include "CoreLib/crColor.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>

class voFogEnvironment : public crKeyedObject {
    VO_CREATABLE(voFogEnvironment, crKeyedObject)

public:
    enum FogType : uint8_t { kLinearFog = 0, kExpFog = 1, kExp2Fog = 2, kNoFog = 3 };

    // Construction: no fog; linear fog; exponential fog of the given kind.
    voFogEnvironment() = default;
    voFogEnvironment(float start, float end, float density, const crColorRGBA& color);
    voFogEnvironment(FogType type, float end, float density, const crColorRGBA& color);
    voFogEnvironment(const voFogEnvironment& other);
    voFogEnvironment& operator=(const voFogEnvironment& other);

    // Setting. Set gives linear fog, SetExp exponential fog of the given kind
    // starting at 0; a null colour keeps the colour. Clear switches fog off
    // and keeps the values.
    void Set(float start, float end, float density, const crColorRGBA* color = nullptr);
    void SetExp(FogType type, float end, float density, const crColorRGBA* color = nullptr);
    void SetColor(const crColorRGBA& color) { fColor = color; }
    void Clear() { fType = kNoFog; }
    // The values as a whole, the key excepted (what the pipeline's default
    // fog takes from the fog it is given).
    void CopyValues(const voFogEnvironment& other);

    // Reading.
    uint8_t GetType() const { return fType; }
    const crColorRGBA& GetColor() const { return fColor; }
    void GetParameters(float* start, float* end, float* density, crColorRGBA* color) const;
    // What the device needs: the range of linear fog, the density of the
    // exponential kinds; each with the colour. A null output is skipped.
    void GetPipelineParams(float* start, float* end, crColorRGBA* color) const;
    void GetPipelineParams(float* density, crColorRGBA* color) const;

    // Record, after the keyed-object part, little-endian: u8 type, f32
    // start, end and density, then the colour as four f32 (r, g, b, a). A
    // record cut short is refused and leaves the values as they were.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint8_t fType = kNoFog; // a FogType
    float fStart = 0.f;     // linear fog begins here
    float fEnd = 0.f;       // and is full here
    float fDensity = 0.f;   // of the exponential kinds
    crColorRGBA fColor;
};
