// voFixedWaterState7: the tweakable state of one water surface.
//
// Every field is a timed value: a setter may blend it from wherever it is
// now to a new goal over some seconds, and readers always take the value of
// this moment. The state has no limits of its own; every field takes any
// float. Its stream form is 60 plain floats, each field's value of the
// moment in declaration order (vectors and points x, y, z; colours r, g, b,
// a); reading settles every field at the value read.
//
// A plain value owned by its wave set. Main thread only, like the clock
// that the timed values read.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "vnTimer/voTimedValue.h"

class crCheckedReader;
class crStream;

class voFixedWaterState7 {
public:
    // One set of wave parameters.
    struct WaveState {
        voTimedValue<float> fMaxLength; // wavelength range, world units
        voTimedValue<float> fMinLength;
        voTimedValue<float> fAmpOverLen; // amplitude as a fraction of the length
        voTimedValue<float> fChop;       // steepness of the crests
        voTimedValue<float> fAngleDev;   // largest deviation from the wind, radians
    };

    // Components of fSpecVec.
    enum { kNoise = 0, kSpecStart = 1, kSpecEnd = 2 };

    // Floats in the stream form.
    static constexpr int kNumFloats = 60;

    // All fields zero; voWaveSet7 installs its defaults with SetDefaults.
    voFixedWaterState7() = default;

    // The defaults of a new wave set, settled.
    void SetDefaults();

    // Record: kNumFloats floats. Read returns false, the state as it was,
    // when the stream holds fewer.
    bool Read(crCheckedReader& in);
    void Write(crStream* stream) const;

    WaveState fGeoState; // the four geometric waves
    WaveState fTexState; // the sixteen texture waves
    voTimedValue<float> fRippleScale;
    voTimedValue<crVector3> fWindDir; // only x and y are used
    voTimedValue<crVector3> fSpecVec; // noise, specular start, specular end
    voTimedValue<float> fWaterHeight;
    voTimedValue<crVector3> fWaterOffset; // opacity, reflection and wave depths
    voTimedValue<crVector3> fMaxAtten;
    voTimedValue<crVector3> fMinAtten;
    voTimedValue<crVector3> fDepthFalloff;
    voTimedValue<float> fWispiness;
    voTimedValue<crColorRGBA> fShoreTint; // kept and streamed only
    voTimedValue<crColorRGBA> fMaxColor;
    voTimedValue<crColorRGBA> fMinColor;
    voTimedValue<float> fEdgeOpac;
    voTimedValue<float> fEdgeRadius;
    voTimedValue<float> fPeriod;
    voTimedValue<float> fFingerLength;
    voTimedValue<crColorRGBA> fWaterTint;    // rgb colour, a opacity
    voTimedValue<crColorRGBA> fSpecularTint; // rgb colour, a mute
    voTimedValue<crPoint3> fEnvCenter;
    voTimedValue<float> fEnvRefresh;
    voTimedValue<float> fEnvRadius;
};
