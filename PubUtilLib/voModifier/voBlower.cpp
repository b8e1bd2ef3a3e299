/*
 * Shifts the target a little in each evaluation, adding up a gust along a wandering heading,
 * random kicks and a spring. SetTarget must come first: it stores the rest place in world and
 * parent coordinates and draws the oscillators that IEval sums into the gust's strength. IEval
 * then measures how far the object has strayed and writes the moved transform and its inverse
 * back. No velocity is carried from one call to the next.
 */
#include "voModifier/voBlower.h"

#include "CoreLib/crFastMath.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr int kNumOscillators = 5;
// Longer frames are taken as this long, so a hitch does not fling the object.
constexpr float kMaxDelta = 0.1f;

} // namespace

voBlower::voBlower() {
    fDirection = crVector3(fRandom.RandMinusOneToOne(), fRandom.RandMinusOneToOne(), 0.f);
    fDirection = fDirection * crFastMath::InvSqrtAppr(fDirection.MagnitudeSquared());
}

// A null target leaves the rest place as it was, but the oscillators are drawn again either way.
// Accumulated time and the offset limit are not reset.
void voBlower::SetTarget(voSceneObject* so) {
    voSingleModifier::SetTarget(so);
    if (so) {
        if (const voCoordinateInterface* ci = so->GetCoordinateInterface()) {
            fRestPos = crPoint3(ci->GetLocalToWorld().GetTranslate());
            fLocalRestPos = crPoint3(ci->GetLocalToParent().GetTranslate());
        } else {
            fRestPos = fLocalRestPos = crPoint3();
        }
        if (GetKey()) {
            if (voDispatchBase* dispatch = crgResMgr::Dispatch())
                dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
        }
    }
    fOscillators.resize(kNumOscillators);
    for (int i = 0; i < kNumOscillators; ++i) {
        Oscillator& o = fOscillators[static_cast<size_t>(i)];
        const float r = fRandom.RandZeroToOne();
        // Later oscillators get higher frequencies: with r = 0.5 the first gets 1/pi, about 0.32,
        // and the fifth 5/pi, about 1.59.
        o.fFrequency = (r * 0.5f + 0.75f) * static_cast<float>(i + 1) / kPi;
        o.fPhase = fRandom.RandZeroToOne();
        o.fPower = (fRandom.RandZeroToOne() * 0.5f + 0.75f) * 5.f;
    }
}

bool voBlower::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)dirty;
    if (!fTarget)
        return false;
    voCoordinateInterface* ci = fTarget->GetVolatileCoordinateInterface();
    const float dt = std::min(delSecs, kMaxDelta);
    const crPoint3 world = ci ? crPoint3(ci->GetLocalToWorld().GetTranslate()) : fRestPos;
    const crPoint3 local = ci ? crPoint3(ci->GetLocalToParent().GetTranslate()) : fLocalRestPos;
    fAccumTime += dt;

    // Each oscillator's argument grows from the one before it.
    float strength = 0.f;
    float a = fAccumTime;
    for (const Oscillator& o : fOscillators) {
        a = fMasterFrequency * o.fFrequency * a + o.fPhase;
        // fmod keeps the sign of its argument, so -1 is shifted to about 5.28. An infinite
        // argument gives NaN, which becomes 0 so that it cannot spread into the position.
        float theta = std::fmod(a, kTwoPi);
        if (theta < 0.f)
            theta += kTwoPi;
        if (!std::isfinite(theta))
            theta = 0.f;
        strength += (crFastMath::CosInRange(theta) + fBias) * o.fPower;
    }
    // A negative sum counts as calm, so the gust never pushes against the heading.
    const float force = std::max(0.f, fMasterPower * strength);

    fDirection.fX += fRandom.RandMinusOneToOne() * dt * fDirectRate;
    fDirection.fY += fRandom.RandMinusOneToOne() * dt * fDirectRate;
    fDirection = fDirection * crFastMath::InvSqrtAppr(fDirection.MagnitudeSquared());

    const float d = (fRestPos - world).Magnitude();
    // m is at least d, so the ratio below does not exceed 1. With the limit at 1, a distance of
    // 0.4 gives no kick and 0.6 does.
    const float m = std::max(d, fMaxOffsetDist);
    crVector3 push = fDirection * force;
    if (d > 0.5f * m) {
        // Strayed far: kick it about, harder the farther it is.
        const float k = fMasterPower * (d / m) * dt * fImpulseRate;
        const float r3 = fRandom.RandMinusOneToOne();
        const float r4 = fRandom.RandMinusOneToOne();
        const float r5 = fRandom.RandMinusOneToOne();
        push += crVector3(r3, r4, r5) * k;
    }
    // The distance was measured in world space, but this step is in the parent's frame. With dt =
    // 0.1 and a spring of 20, an object one unit off is drawn back by 0.2.
    fCurrDel = (push + (fLocalRestPos - local) * fSpringKonst) * (dt * dt);
    fMaxOffsetDist = m * 0.999f;

    if (ci) {
        crMatrix44 l2p = ci->GetLocalToParent();
        crMatrix44 p2l = ci->GetParentToLocal();
        l2p.fMap[0][3] += fCurrDel.fX;
        l2p.fMap[1][3] += fCurrDel.fY;
        l2p.fMap[2][3] += fCurrDel.fZ;
        // The inverse's translation is the new position taken through the
        // inverse rotation, so a turned object keeps a true inverse.
        const crVector3 t = l2p.GetTranslate();
        for (int i = 0; i < 3; ++i)
            p2l.fMap[i][3] =
                -(p2l.fMap[i][0] * t.fX + p2l.fMap[i][1] * t.fY + p2l.fMap[i][2] * t.fZ);
        l2p.NotIdentity();
        p2l.NotIdentity();
        ci->SetLocalToParent(l2p, p2l);
    }
    return true;
}

// Master frequency and bias are not in the record and keep their current values.
void voBlower::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    fMasterPower = stream->ReadLEFloat();
    fDirectRate = stream->ReadLEFloat();
    fImpulseRate = stream->ReadLEFloat();
    fSpringKonst = stream->ReadLEFloat();
}

void voBlower::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLEFloat(fMasterPower);
    stream->WriteLEFloat(fDirectRate);
    stream->WriteLEFloat(fImpulseRate);
    stream->WriteLEFloat(fSpringKonst);
}
