/*
 * Sets, loads and saves the water state as a flat run of floats. IVisit fixes the order of the
 * fields for both directions, while the overloads of IPut, ICount and IWriteValue pick the float
 * layout from each field's type. A field of a new kind therefore needs all three overloads, a line
 * in IVisit and a new kNumFloats.
 */
#include "voDrawable/voFixedWaterState7.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"

#include <array>
#include <cstddef>

namespace {

// The state flattened to its stream order: each field is visited with the
// floats it holds, so that the reader and the writer cannot drift apart.
template <class State, class Fn>
void IVisit(State& s, Fn&& fn) {
    // The two wave sets give 10 floats and the fields after them 50, which together must equal
    // kNumFloats; a visit without a matching count would make Read run past its array.
    for (auto* w : {&s.fGeoState, &s.fTexState}) {
        fn(w->fMaxLength);
        fn(w->fMinLength);
        fn(w->fAmpOverLen);
        fn(w->fChop);
        fn(w->fAngleDev);
    }
    fn(s.fRippleScale);
    fn(s.fWindDir);
    fn(s.fSpecVec);
    fn(s.fWaterHeight);
    fn(s.fWaterOffset);
    fn(s.fMaxAtten);
    fn(s.fMinAtten);
    fn(s.fDepthFalloff);
    fn(s.fWispiness);
    fn(s.fShoreTint);
    fn(s.fMaxColor);
    fn(s.fMinColor);
    fn(s.fEdgeOpac);
    fn(s.fEdgeRadius);
    fn(s.fPeriod);
    fn(s.fFingerLength);
    fn(s.fWaterTint);
    fn(s.fSpecularTint);
    fn(s.fEnvCenter);
    fn(s.fEnvRefresh);
    fn(s.fEnvRadius);
}

void IPut(const float* v, float& out) {
    out = v[0];
}
// Vectors and points both bind here through their common base, so one overload serves the two
// types.
void IPut(const float* v, crScalarTriple& out) {
    out = crScalarTriple(v[0], v[1], v[2]);
}
void IPut(const float* v, crColorRGBA& out) {
    out = crColorRGBA(v[0], v[1], v[2], v[3]);
}

// Only the argument's type matters to these overloads; its value is ignored.
size_t ICount(float) {
    return 1;
}
size_t ICount(const crScalarTriple&) {
    return 3;
}
size_t ICount(const crColorRGBA&) {
    return 4;
}

void IWriteValue(crStream* s, float v) {
    s->WriteLEFloat(v);
}
void IWriteValue(crStream* s, const crScalarTriple& v) {
    s->WriteLEFloat(v.fX);
    s->WriteLEFloat(v.fY);
    s->WriteLEFloat(v.fZ);
}
void IWriteValue(crStream* s, const crColorRGBA& c) {
    s->WriteLEFloat(c.r);
    s->WriteLEFloat(c.g);
    s->WriteLEFloat(c.b);
    s->WriteLEFloat(c.a);
}

} // namespace

void voFixedWaterState7::SetDefaults() {
    constexpr float kSixth = 0.5235988f; // pi / 6
    fGeoState.fMaxLength.Set(8.f);
    fGeoState.fMinLength.Set(3.f);
    // Amplitude follows length: at 0.1 a wave 8 units long gets an amplitude of 0.8.
    fGeoState.fAmpOverLen.Set(0.1f);
    fGeoState.fChop.Set(1.f);
    fGeoState.fAngleDev.Set(kSixth);
    fTexState.fMaxLength.Set(30.f);
    fTexState.fMinLength.Set(4.f);
    fTexState.fAmpOverLen.Set(0.1f);
    fTexState.fChop.Set(1.f);
    fTexState.fAngleDev.Set(kSixth);
    fRippleScale.Set(25.f);
    fWindDir.Set(crVector3(0.f, 1.f, 0.f));
    fSpecVec.Set(crVector3(1.f, 50.f, 10000.f));
    fWaterHeight.Set(-10.f);
    fWaterOffset.Set(crVector3(3.f, 3.f, 0.f));
    fMaxAtten.Set(crVector3(1.f, 1.f, 1.f));
    fMinAtten.Set(crVector3(0.f, 0.f, 0.f));
    fDepthFalloff.Set(crVector3(4.f, 4.f, 6.f));
    fWispiness.Set(0.f);
    fShoreTint.Set(crColorRGBA(1.f, 1.f, 1.f, 1.f));
    fMaxColor.Set(crColorRGBA(1.f, 1.f, 1.f, 1.f));
    fMinColor.Set(crColorRGBA(0.2f, 0.4f, 0.4f, 0.6f));
    fEdgeOpac.Set(1.f);
    fEdgeRadius.Set(1.f);
    fPeriod.Set(3.f);
    fFingerLength.Set(1.f);
    fWaterTint.Set(crColorRGBA(0.1f, 0.2f, 0.2f, 1.f));
    fSpecularTint.Set(crColorRGBA(1.f, 1.f, 1.f, 1.f));
    fEnvCenter.Set(crPoint3(0.f, 0.f, 0.f));
    fEnvRefresh.Set(0.f);
    fEnvRadius.Set(500.f);
}

bool voFixedWaterState7::Read(crCheckedReader& in) {
    // All floats are taken in before any field is set, which is what leaves the state untouched
    // when the stream runs short.
    std::array<float, kNumFloats> v{};
    for (float& f : v) {
        if (!in.Float(&f))
            return false;
    }
    const float* at = v.data();
    IVisit(*this, [&at](auto& field) {
        // The current value is fetched just to get a variable of the right type; IPut overwrites
        // it. The cursor then moves by the field's size, for example from 11 to 14 across
        // fWindDir.
        auto value = field.Value();
        IPut(at, value);
        at += ICount(value);
        field.Set(value);
    });
    return true;
}

void voFixedWaterState7::Write(crStream* stream) const {
    IVisit(*this, [stream](const auto& field) { IWriteValue(stream, field.Value()); });
}
