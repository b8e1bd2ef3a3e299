// Ease curves: how the playback speed of an animation changes over a stretch
// of world time, from a start speed to a goal speed over a length in seconds.
//
// The time converter owns up to three of them (ease-in, ease-out and a
// temporary speed ramp) and clones the current one into every play state it
// records. A curve answers how far the animation has moved after a given
// curve time (position, in animation seconds), how fast it moves then
// (velocity) and when it reaches a given velocity. Curve time runs from 0 at
// fBeginWorldTime to fLength; nothing is clamped to that range.
//
// Every answer stays finite: a curve with no length has no acceleration, a
// flat curve (start speed equal to goal speed) reaches its velocity at once,
// and lengths derived from a rate or a distance of zero speed are 0.
#pragma once

#include "voCreatable.h"

#include <cstdint>
#include <memory>

class voATCEaseCurve : public voCreatable {
    VO_CREATABLE(voATCEaseCurve, voCreatable)
public:
    // The stored record's fields, for callers that build curves in code.
    voATCEaseCurve() = default;

    // Makes a new curve: type 1 constant acceleration, type 2 spline, any
    // other type nothing. The curve keeps the three lengths, takes the normal
    // length as its length and starts at world time 0.
    static voATCEaseCurve* CreateEaseCurve(uint8_t type, float minLength, float maxLength,
                                           float normLength, float startSpeed, float goalSpeed);

    // A new curve of the same class with every member copied.
    virtual voATCEaseCurve* Clone() const = 0;

    // Shaping. RecalcToSpeed changes the two speeds; with preserveRate the
    // length follows so that the acceleration stays what it was.
    virtual void RecalcToSpeed(float startSpeed, float goalSpeed, bool preserveRate = false);
    // fLength = |(goal - start) / rate|; a rate of 0 gives a length of 0.
    virtual void SetLengthOnRate(float rate);
    // Sets fLength so that the whole curve covers distance animation seconds.
    virtual void SetLengthOnDistance(float distance) = 0;

    // Questions, in curve time (seconds from fBeginWorldTime).
    virtual float PositionGivenTime(float time) const = 0;
    virtual float VelocityGivenTime(float time) const = 0;
    virtual float TimeGivenVelocity(float velocity) const = 0;

    // The position reached over the minimum, maximum or normal length; 0
    // when that length is not set.
    virtual float GetMinDistance();
    virtual float GetMaxDistance();
    virtual float GetNormDistance();

    // Record: min, max and normal length, start speed, goal speed (f32 each),
    // begin world time (f64). Reading also takes the normal length as the
    // length in effect.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Public: the time converter steers the curves it owns directly.
    float fStartSpeed = 0.f;      // speed at curve time 0
    float fMinLength = 0.f;       // 0: not set
    float fMaxLength = 0.f;       // 0: not set
    float fNormLength = 0.f;      // 0: not set
    double fBeginWorldTime = 0.0; // world time of curve time 0
    float fLength = 0.f;          // length in effect
    float fSpeed = 0.f;           // goal speed, reached at fLength

protected:
    void ICopyFrom(const voATCEaseCurve& other);
    // The position after the given length, fLength being borrowed meanwhile.
    float IDistanceOver(float length);
};

// Speed changes linearly over the curve.
class voConstAccelEaseCurve : public voATCEaseCurve {
    VO_CREATABLE(voConstAccelEaseCurve, voATCEaseCurve)
public:
    voConstAccelEaseCurve() = default;
    voConstAccelEaseCurve(float minLength, float maxLength, float normLength, float startSpeed,
                          float goalSpeed);

    voATCEaseCurve* Clone() const override;
    void SetLengthOnDistance(float distance) override;
    float PositionGivenTime(float time) const override;
    float VelocityGivenTime(float time) const override;
    float TimeGivenVelocity(float velocity) const override;

private:
    // Change of speed per second of curve time; 0 for a curve of no length.
    float IAccel() const;
};

// Speed follows a cubic over normalised time u = t / fLength with zero slope
// at both ends: c0 = start, c1 = 0, c2 = 3 (goal - start), c3 = 2 (start -
// goal).
class voSplineEaseCurve : public voATCEaseCurve {
    VO_CREATABLE(voSplineEaseCurve, voATCEaseCurve)
public:
    voSplineEaseCurve() = default;
    voSplineEaseCurve(float minLength, float maxLength, float normLength, float startSpeed,
                      float goalSpeed);

    voATCEaseCurve* Clone() const override;
    void RecalcToSpeed(float startSpeed, float goalSpeed, bool preserveRate = false) override;
    void SetLengthOnDistance(float distance) override;
    float PositionGivenTime(float time) const override;
    float VelocityGivenTime(float time) const override;
    float TimeGivenVelocity(float velocity) const override;

    // Record: the base record, then the four coefficients.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    float fCoef[4] = {0.f, 0.f, 0.f, 0.f};

private:
    void IRecalcCoefs();
};
