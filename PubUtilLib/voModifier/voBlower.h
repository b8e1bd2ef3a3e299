// voBlower: makes its object sway as if in gusty wind.
//
// A sum of oscillators gives the wind's strength, a slowly wandering
// horizontal heading its direction; random kicks push the object when it
// has strayed far, and a spring pulls it back to where it stood when it was
// set as the target. The blower moves its target's local-to-parent
// transform every frame. All blowers draw from one generator. The target is
// not owned. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/voRandom.h"
#include "vnModifier/voModifier.h"

#include <vector>

class voBlower : public voSingleModifier {
    VO_CREATABLE(voBlower, voSingleModifier)
public:
    struct Oscillator {
        float fFrequency = 0.f;
        float fPhase = 0.f;
        float fPower = 0.f;
    };

    voBlower();

    // ---- Target and frame ----
    // Takes the target's place as the rest position and draws the
    // oscillators again.
    void SetTarget(voSceneObject* so) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // ---- Settings ----
    void SetMasterPower(float p) { fMasterPower = p; }
    float GetMasterPower() const { return fMasterPower; }
    void SetMasterFrequency(float f) { fMasterFrequency = f; }
    float GetMasterFrequency() const { return fMasterFrequency; }
    void SetDirectRate(float r) { fDirectRate = r; }
    float GetDirectRate() const { return fDirectRate; }
    void SetImpulseRate(float r) { fImpulseRate = r; }
    float GetImpulseRate() const { return fImpulseRate; }
    void SetSpringKonst(float k) { fSpringKonst = k; }
    float GetSpringKonst() const { return fSpringKonst; }
    float GetBias() const { return fBias; }

    // ---- State ----
    const std::vector<Oscillator>& GetOscillators() const { return fOscillators; }
    const crVector3& GetDirection() const { return fDirection; }
    const crVector3& GetCurrDel() const { return fCurrDel; }
    float GetMaxOffsetDist() const { return fMaxOffsetDist; }
    float GetAccumTime() const { return fAccumTime; }
    // The generator all blowers share.
    static voRandom& Random() { return fRandom; }

    // ---- Record ----
    // Modifier part, then f32 power, direction rate, impulse rate, spring.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    float fMasterPower = 20.f;
    float fMasterFrequency = 2.f;
    float fDirectRate = 1.f;
    float fImpulseRate = 100.f;
    float fSpringKonst = 20.f;
    float fBias = 0.25f;
    float fAccumTime = 0.f;
    std::vector<Oscillator> fOscillators;
    crVector3 fDirection;
    crPoint3 fRestPos;      // world
    crPoint3 fLocalRestPos; // in the parent's frame
    crVector3 fCurrDel;
    float fMaxOffsetDist = 1.f;

    inline static voRandom fRandom;
};
