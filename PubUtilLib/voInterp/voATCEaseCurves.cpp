#include "voInterp/voATCEaseCurves.h"

#include "CoreLib/crStream.h"

#include <cmath>
#include <numbers>

// ---------------------------------------------------------------------------
// voATCEaseCurve

voATCEaseCurve* voATCEaseCurve::CreateEaseCurve(uint8_t type, float minLength, float maxLength,
                                                float normLength, float startSpeed,
                                                float goalSpeed) {
    switch (type) {
    case 1: // kConstAccel
        return new voConstAccelEaseCurve(minLength, maxLength, normLength, startSpeed, goalSpeed);
    case 2: // kSpline
        return new voSplineEaseCurve(minLength, maxLength, normLength, startSpeed, goalSpeed);
    default:
        return nullptr;
    }
}

void voATCEaseCurve::ICopyFrom(const voATCEaseCurve& other) {
    fStartSpeed = other.fStartSpeed;
    fMinLength = other.fMinLength;
    fMaxLength = other.fMaxLength;
    fNormLength = other.fNormLength;
    fBeginWorldTime = other.fBeginWorldTime;
    fLength = other.fLength;
    fSpeed = other.fSpeed;
}

void voATCEaseCurve::RecalcToSpeed(float startSpeed, float goalSpeed, bool preserveRate) {
    if (goalSpeed == fSpeed && startSpeed == fStartSpeed)
        return;
    if (!preserveRate) {
        fStartSpeed = startSpeed;
        fSpeed = goalSpeed;
        return;
    }
    // A curve of no length has no rate to keep; its length stays 0.
    const float oldRate = fLength != 0.f ? (fSpeed - fStartSpeed) / fLength : 0.f;
    fStartSpeed = startSpeed;
    fSpeed = goalSpeed;
    SetLengthOnRate(oldRate);
}

void voATCEaseCurve::SetLengthOnRate(float rate) {
    // A rate of 0 would take for ever; the change happens at once instead,
    // as a speed change without a rate does.
    fLength = rate != 0.f ? std::fabs((fSpeed - fStartSpeed) / rate) : 0.f;
}

float voATCEaseCurve::IDistanceOver(float length) {
    if (length == 0.f)
        return 0.f;
    const float saved = fLength;
    fLength = length;
    const float distance = PositionGivenTime(length);
    fLength = saved;
    return distance;
}

float voATCEaseCurve::GetMinDistance() {
    return IDistanceOver(fMinLength);
}

float voATCEaseCurve::GetMaxDistance() {
    return IDistanceOver(fMaxLength);
}

float voATCEaseCurve::GetNormDistance() {
    return IDistanceOver(fNormLength);
}

void voATCEaseCurve::Read(crStream* stream, crResMgr* mgr) {
    voCreatable::Read(stream, mgr);
    fMinLength = stream->ReadLEFloat();
    fMaxLength = stream->ReadLEFloat();
    fNormLength = stream->ReadLEFloat();
    fLength = fNormLength;
    fStartSpeed = stream->ReadLEFloat();
    fSpeed = stream->ReadLEFloat();
    fBeginWorldTime = stream->ReadLEDouble();
}

void voATCEaseCurve::Write(crStream* stream, crResMgr* mgr) {
    voCreatable::Write(stream, mgr);
    stream->WriteLEFloat(fMinLength);
    stream->WriteLEFloat(fMaxLength);
    stream->WriteLEFloat(fNormLength);
    stream->WriteLEFloat(fStartSpeed);
    stream->WriteLEFloat(fSpeed);
    stream->WriteLEDouble(fBeginWorldTime);
}

// ---------------------------------------------------------------------------
// voConstAccelEaseCurve

voConstAccelEaseCurve::voConstAccelEaseCurve(float minLength, float maxLength, float normLength,
                                             float startSpeed, float goalSpeed) {
    fMinLength = minLength;
    fMaxLength = maxLength;
    fNormLength = normLength;
    fLength = normLength;
    fStartSpeed = startSpeed;
    fSpeed = goalSpeed;
}

voATCEaseCurve* voConstAccelEaseCurve::Clone() const {
    auto* curve = new voConstAccelEaseCurve;
    curve->ICopyFrom(*this);
    return curve;
}

float voConstAccelEaseCurve::IAccel() const {
    return fLength != 0.f ? (fSpeed - fStartSpeed) / fLength : 0.f;
}

void voConstAccelEaseCurve::SetLengthOnDistance(float distance) {
    // Both speeds 0: no length covers any distance; the curve is left empty.
    const float sum = fSpeed + fStartSpeed;
    fLength = sum != 0.f ? 2.f * distance / sum : 0.f;
}

float voConstAccelEaseCurve::PositionGivenTime(float time) const {
    const double t = time;
    return static_cast<float>(fStartSpeed * t + 0.5 * IAccel() * t * t);
}

float voConstAccelEaseCurve::VelocityGivenTime(float time) const {
    return fStartSpeed + IAccel() * time;
}

float voConstAccelEaseCurve::TimeGivenVelocity(float velocity) const {
    // A flat curve is at its one velocity from the start.
    const float accel = IAccel();
    return accel != 0.f ? (velocity - fStartSpeed) / accel : 0.f;
}

// ---------------------------------------------------------------------------
// voSplineEaseCurve

voSplineEaseCurve::voSplineEaseCurve(float minLength, float maxLength, float normLength,
                                     float startSpeed, float goalSpeed) {
    fMinLength = minLength;
    fMaxLength = maxLength;
    fNormLength = normLength;
    fLength = normLength;
    fStartSpeed = startSpeed;
    fSpeed = goalSpeed;
    IRecalcCoefs();
}

void voSplineEaseCurve::IRecalcCoefs() {
    fCoef[0] = fStartSpeed;
    fCoef[1] = 0.f;
    fCoef[2] = 3.f * (fSpeed - fStartSpeed);
    fCoef[3] = 2.f * (fStartSpeed - fSpeed);
}

voATCEaseCurve* voSplineEaseCurve::Clone() const {
    auto* curve = new voSplineEaseCurve;
    curve->ICopyFrom(*this);
    for (int i = 0; i < 4; ++i)
        curve->fCoef[i] = fCoef[i];
    return curve;
}

void voSplineEaseCurve::RecalcToSpeed(float startSpeed, float goalSpeed, bool preserveRate) {
    voATCEaseCurve::RecalcToSpeed(startSpeed, goalSpeed, preserveRate);
    IRecalcCoefs();
}

void voSplineEaseCurve::SetLengthOnDistance(float distance) {
    // Over the whole curve the cubic's terms sum to L * (s + g) / 2, as for
    // constant acceleration. Solving from the speeds rather than scaling
    // the current length lets a curve whose length became 0 take a length
    // again. Both speeds 0: no length covers any distance.
    const float sum = fSpeed + fStartSpeed;
    fLength = sum != 0.f ? 2.f * distance / sum : 0.f;
}

float voSplineEaseCurve::PositionGivenTime(float time) const {
    if (fLength == 0.f)
        return fCoef[0] * time;
    const float u = time / fLength;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float u4 = u3 * u;
    return fLength *
           (fCoef[0] * u + fCoef[1] * u2 * 0.5f + fCoef[2] * u3 / 3.f + fCoef[3] * u4 * 0.25f);
}

float voSplineEaseCurve::VelocityGivenTime(float time) const {
    if (fLength == 0.f)
        return fCoef[0];
    const float u = time / fLength;
    return fCoef[0] + fCoef[1] * u + fCoef[2] * u * u + fCoef[3] * u * u * u;
}

float voSplineEaseCurve::TimeGivenVelocity(float velocity) const {
    // A flat curve (no cubic term) is at its one velocity from the start.
    if (fCoef[3] == 0.f)
        return 0.f;

    const double a2 = double(fCoef[2]) / fCoef[3];
    const double a1 = double(fCoef[1]) / fCoef[3];
    const double a0 = (double(fCoef[0]) - velocity) / fCoef[3];
    const double Q = (a2 * a2 - 3.0 * a1) / 9.0;
    const double R = (2.0 * a2 * a2 * a2 - 9.0 * a2 * a1 + 27.0 * a0) / 54.0;
    const double Q3 = Q * Q * Q;
    const auto inRange = [](double u) { return u >= 0.0 && u <= 1.0; };

    double u = -1.0;
    bool found = false;
    if (Q3 - R * R >= 0.0) {
        // Three real roots. Rounding can push the cosine a hair outside
        // [-1, 1]; a zero Q is a triple root, where any angle will do.
        const double root = std::sqrt(Q3);
        double ratio = root > 0.0 ? R / root : 0.0;
        ratio = std::fmax(-1.0, std::fmin(1.0, ratio));
        const double theta = std::acos(ratio);
        const double sqrtQ = std::sqrt(Q);
        const double phis[3] = {(theta + 4.0 * std::numbers::pi) / 3.0,
                                (theta + 2.0 * std::numbers::pi) / 3.0, theta / 3.0};
        for (double phi : phis) {
            const double candidate = -2.0 * sqrtQ * std::cos(phi) - a2 / 3.0;
            if (inRange(candidate)) {
                u = candidate;
                found = true;
                break;
            }
        }
    } else {
        const double A = -std::copysign(1.0, R) * std::cbrt(std::fabs(R) + std::sqrt(R * R - Q3));
        const double B = A != 0.0 ? Q / A : 0.0;
        const double candidate = A + B - a2 / 3.0;
        if (inRange(candidate)) {
            u = candidate;
            found = true;
        }
    }
    if (!found)
        u = std::fabs(velocity - fStartSpeed) < std::fabs(velocity - fSpeed) ? 0.0 : 1.0;
    return static_cast<float>(u * fLength);
}

void voSplineEaseCurve::Read(crStream* stream, crResMgr* mgr) {
    voATCEaseCurve::Read(stream, mgr);
    stream->ReadLEFloat(4, fCoef);
}

void voSplineEaseCurve::Write(crStream* stream, crResMgr* mgr) {
    voATCEaseCurve::Write(stream, mgr);
    stream->WriteLEFloat(4, fCoef);
}
