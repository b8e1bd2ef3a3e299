/*
 * Changes particles during an emitter's step: holds them out of a volume or reports them inside
 * it, wraps them around the camera, carries them with a moving object, or pushes them by wind or
 * flock steering. PrepareEffect works out the values the particles share, and ApplyEffect then
 * changes one slot through references into the emitter's arrays, so preparation must come first.
 * Several emitters may run the same effect object, which is why the wind classes remember the
 * context time they last advanced at. Wind effects also share two random generators. Read and
 * Write must keep the same field order.
 */
#include "voParticleSystem/voParticleEffect.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voRandom.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voParticleSystem/voBoundInterface.h"
#include "voParticleSystem/voConvexVolume.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>

// ---- Collision effects ----

void voParticleCollisionEffect::PrepareEffect(const voEffectTargetInfo& target) {
    (void)target;
    // The volume is looked up once and kept. With no object yet, or one without a bound interface,
    // fBounds stays null, the ApplyEffect methods leave particles alone, and the lookup is tried
    // again at the next step.
    if (fBounds || !fSceneObj)
        return;
    if (auto* bi = voBoundInterface::ConvertNoRef(
            fSceneObj->GetVolatileGenericInterface(voBoundInterface::Index())))
        fBounds = bi->GetVolume();
}

bool voParticleCollisionEffect::MsgReceive(voMessage* msg) {
    if (voRefMsg* ref = voRefMsg::ConvertNoRef(msg)) {
        if (voSceneObject* so = voSceneObject::ConvertNoRef(ref->GetRef())) {
            // Any one of these bits means the object is arriving. A message with none of them
            // clears the pointer, which is not counted and so must not be kept once the object
            // goes.
            const bool adding = ref->GetContext() &
                                (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace);
            fSceneObj = adding ? so : nullptr;
            // The volume belongs to that object's interface: look it up again.
            fBounds = nullptr;
            return true;
        }
    }
    return voParticleEffect::MsgReceive(msg);
}

void voParticleCollisionEffect::Read(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Read(stream, mgr);
    // The object comes back through MsgReceive, which sets fSceneObj; nothing here may rely on it
    // being present yet.
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, 0),
                         voRefFlags::kActiveRef);
    fBounds = nullptr;
}

void voParticleCollisionEffect::Write(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Write(stream, mgr);
    mgr->WriteKey(stream, fSceneObj);
}

bool voParticleCollisionEffectBeat::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    // Pos(i) is a reference, so the volume moves the particle itself. Returning false keeps the
    // particle when this effect is listed as a constraint.
    if (fBounds)
        fBounds->ResolvePoint(target.Pos(i));
    return false;
}

bool voParticleCollisionEffectDie::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    if (!fBounds)
        return false;
    const crPoint3& p = target.Pos(i);
    for (uint32_t k = 0; k < fBounds->GetNumPlanes(); ++k) {
        const crPlane3& pl = fBounds->GetWorldPlane(k);
        // A point is inside only if its signed distance to every plane is negative, so the first
        // zero or positive one settles it. With normal (0, 0, 1) and fD = -5, a particle at z = 5
        // gives 0 and is kept, while z = 4 gives -1 and goes on to the next plane.
        if (pl.fN.fX * p.fX + pl.fN.fY * p.fY + pl.fN.fZ * p.fZ + pl.fD >= 0.f)
            return false;
    }
    return true;
}

bool voParticleCollisionEffectBounce::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    if (fBounds)
        fBounds->BouncePoint(target.Pos(i), target.Velocity(i), fBounce, fFriction);
    return false;
}

void voParticleCollisionEffectBounce::Read(crStream* stream, crResMgr* mgr) {
    voParticleCollisionEffect::Read(stream, mgr);
    crCheckedReader in(stream);
    float bounce = 1.f, friction = 0.f;
    if (!in.Float(&bounce) || !in.Float(&friction)) {
        voStatusLog::RefuseRecord("voParticleCollisionEffectBounce", "record ends early");
        // Both values fall back together, so a record that holds a bounce but no friction does not
        // leave a mixture.
        bounce = 1.f;
        friction = 0.f;
    }
    fBounce = bounce;
    fFriction = friction;
}

void voParticleCollisionEffectBounce::Write(crStream* stream, crResMgr* mgr) {
    voParticleCollisionEffect::Write(stream, mgr);
    stream->WriteLEFloat(fBounce);
    stream->WriteLEFloat(fFriction);
}

// ---- Fade volume ----

void voParticleFadeVolumeEffect::PrepareEffect(const voEffectTargetInfo& target) {
    voPipeline* pipe = target.fContext.fPipeline;
    // Without a pipeline the box of the last preparation stays in use.
    if (!pipe)
        return;
    const crPoint3 p = pipe->GetViewPositionWorld();
    const crVector3 e = pipe->GetViewDirWorld();
    for (int c = 0; c < 3; ++c) {
        // The sign makes fMax the face farther along the view on each axis, so fMax can be the
        // smaller number. With fLength 100 and the camera at 0, e = 0.6 gives fMax 160 and fMin
        // -40, and e = -0.6 gives -160 and 40.
        const float s = e[c] >= 0.f ? 1.f : -1.f;
        fMax[c] = p[c] + fLength * (e[c] + s);
        fMin[c] = fMax[c] - 2.f * fLength * s;
        // The reciprocal keeps the sign of the span, so t in ApplyEffect runs from 0 at fMin to 1
        // at fMax whichever way the axis points.
        fNorm[c] = 1.f / (fMax[c] - fMin[c]);
    }
}

bool voParticleFadeVolumeEffect::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    crPoint3& p = target.Pos(i);
    float fade = 1.f;
    const int axes = fIgnoreZ ? 2 : 3;
    for (int c = 0; c < axes; ++c) {
        float t = (p[c] - fMin[c]) * fNorm[c];
        if (t < 0.f) {
            // trunc rounds toward zero and leaves a fraction above -1, so a particle several box
            // lengths away still lands inside in one move. For t = -1.25, f is -0.25: the particle
            // goes a quarter of the box back from fMax, and t becomes 0.75.
            const float f = t - std::trunc(t);
            p[c] = fMax[c] + (fMax[c] - fMin[c]) * f;
            t = f + 1.f;
        } else if (t > 1.f) {
            t = t - std::trunc(t);
            p[c] = fMin[c] + (fMax[c] - fMin[c]) * t;
        }
        // Uses t after wrapping, so a particle that re-enters at the far face starts out faint
        // instead of popping in. At t = 0.875 the fade is 0.5, and the axis with the lowest value
        // decides.
        const float axisFade = t > 0.75f ? 4.f * (1.f - t) : 1.f;
        if (axisFade < fade)
            fade = axisFade;
    }
    if (fade < 1.f) {
        uint32_t& color = target.Color(i);
        // Alpha is the top byte and is scaled from what the colour already holds: 200 with a fade
        // of 0.5 becomes 100.
        const uint32_t alpha = uint32_t(float(color >> 24) * fade);
        color = (color & 0x00FFFFFFu) | (alpha << 24);
    }
    return false;
}

void voParticleFadeVolumeEffect::Read(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Read(stream, mgr);
    crCheckedReader in(stream);
    float length = 100.f;
    uint8_t ignoreZ = 1;
    if (!in.Float(&length) || !in.Byte(&ignoreZ)) {
        voStatusLog::RefuseRecord("voParticleFadeVolumeEffect", "record ends early");
        length = 100.f;
        ignoreZ = 1;
    }
    fLength = length;
    fIgnoreZ = ignoreZ != 0;
}

void voParticleFadeVolumeEffect::Write(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Write(stream, mgr);
    stream->WriteLEFloat(fLength);
    stream->WriteByte(fIgnoreZ ? 1 : 0);
}

// ---- Follow system ----

namespace {
voSceneObject* ITargetOf(const voEffectTargetInfo& target) {
    voParticleSystem* sys = target.fContext.fSystem;
    return sys ? sys->GetTarget(0) : nullptr;
}
} // namespace

void voParticleFollowSystemEffect::PrepareEffect(const voEffectTargetInfo& target) {
    // Cleared first because ApplyEffect looks only at this flag; a step that returns early must
    // not reuse the matrix of an earlier one.
    fCarry = false;
    voSceneObject* so = ITargetOf(target);
    if (!so) {
        fEvalThisFrame = false;
        return;
    }
    const crMatrix44 w = so->GetWorldToLocal();
    if ((fOldW2L.fFlags & crMatrix44::kIsIdent) && (w.fFlags & crMatrix44::kIsIdent)) {
        fEvalThisFrame = false;
        return;
    }
    // The flag also tells EndEffect to store the new matrix, even in a step that carries nothing
    // because fOldW2L is still the identity.
    fEvalThisFrame = false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (fOldW2L.fMap[r][c] != w.fMap[r][c])
                fEvalThisFrame = true;
    // The object does not move during the step: one product serves every
    // particle.
    if (fEvalThisFrame && !fOldW2L.IsIdentity()) {
        // Applied right to left: the old world-to-local gives the particle's place relative to the
        // object, and the new local-to-world puts it back into the world. When the object moves
        // from x = 10 to 13, a particle at 12 passes through local 2 and ends at 15.
        fCarryXform = so->GetLocalToWorld() * fOldW2L;
        fCarry = true;
    }
}

bool voParticleFollowSystemEffect::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    // Slots from fFirstNewParticle on were filled during this step, so they have no earlier object
    // position to be carried from.
    if (fCarry && i < target.fFirstNewParticle) {
        crPoint3& p = target.Pos(i);
        p = fCarryXform * p;
    }
    return true;
}

void voParticleFollowSystemEffect::EndEffect(const voEffectTargetInfo& target) {
    if (!fEvalThisFrame)
        return;
    if (voSceneObject* so = ITargetOf(target))
        fOldW2L = so->GetWorldToLocal();
}

// ---- Wind ----

namespace {
// Every wind effect's direction draws from this one.
voRandom& IWindRandom() {
    // The sequence is common to the wind effects, so what one of them draws depends on which
    // others were prepared before it.
    static voRandom random(1);
    return random;
}
// The uniform wind's frequency draws from its own.
voRandom& IFreqRandom() {
    static voRandom random(1);
    return random;
}
float ITableCos(float angle) {
    float s = 0.f, c = 0.f;
    crFastMath::SinCosAppr(angle, s, c);
    return c;
}
} // namespace

void voParticleWindEffect::PrepareEffect(const voEffectTargetInfo& target) {
    const voParticleContext& ctx = target.fContext;
    // The stamp starts at -1, so a step at time 0 still prepares. Further emitters at the same
    // time reuse fDir and fWindVec.
    if (fLastDirSecs == ctx.fSecs)
        return;
    voRandom& rnd = IWindRandom();
    fRandDir.fX += fSwirl * rnd.RandMinusOneToOne();
    fRandDir.fY += fSwirl * rnd.RandMinusOneToOne();
    // This only stops the random part from gaining height; fRefDir can still tilt the wind.
    if (!fHorizontal)
        fRandDir.fZ += fSwirl * rnd.RandMinusOneToOne();
    fRandDir = fRandDir * crFastMath::InvSqrtAppr(fRandDir.MagnitudeSquared());
    // The length of fRefDir is its weight against the random direction, which is about one unit
    // long. With fRefDir (3, 0, 0) and fRandDir (0, 1, 0), fDir is about (0.95, 0.32, 0).
    const crVector3 sum = fRandDir + fRefDir;
    fDir = sum * crFastMath::InvSqrtAppr(sum.MagnitudeSquared());
    const float mult = ctx.fSystem ? ctx.fSystem->GetWindMult() : 1.f;
    // This is the velocity change of the whole step, so ApplyEffect must not multiply by the step
    // length again. A multiplier of 1, strength 10 and 0.05 seconds give a length of about 0.5.
    fWindVec = fDir * (mult * fStrength * ctx.fDelSecs);
    fLastDirSecs = ctx.fSecs;
}

void voParticleWindEffect::Read(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Read(stream, mgr);
    crCheckedReader in(stream);
    uint8_t horizontal = 0;
    // Reading stops at the first missing value: fields before it keep what was read, and later
    // ones keep their former values.
    if (!in.Float(&fStrength) || !in.Float(&fConstancy) || !in.Float(&fSwirl) ||
        !in.Byte(&horizontal) || !in.Float(&fRefDir.fX) || !in.Float(&fRefDir.fY) ||
        !in.Float(&fRefDir.fZ) || !in.Float(&fDir.fX) || !in.Float(&fDir.fY) || !in.Float(&fDir.fZ))
        voStatusLog::RefuseRecord(ClassName(), "record ends early");
    fHorizontal = horizontal != 0;
    // The random direction is not in the record, so its walk restarts from the stored direction.
    fRandDir = fDir;
}

void voParticleWindEffect::Write(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Write(stream, mgr);
    stream->WriteLEFloat(fStrength);
    stream->WriteLEFloat(fConstancy);
    stream->WriteLEFloat(fSwirl);
    stream->WriteByte(fHorizontal ? 1 : 0);
    for (const crVector3* v : {&fRefDir, &fDir}) {
        stream->WriteLEFloat(v->fX);
        stream->WriteLEFloat(v->fY);
        stream->WriteLEFloat(v->fZ);
    }
}

void voParticleLocalWind::PrepareEffect(const voEffectTargetInfo& target) {
    const voParticleContext& ctx = target.fContext;
    // A separate stamp is needed because the base method returns without a sign when it has
    // already run for this time; the phase would otherwise advance once per emitter.
    if (fLastPhaseSecs == ctx.fSecs)
        return;
    voParticleWindEffect::PrepareEffect(target);
    // Must follow the base call, which refreshes fDir.
    fPhase += fDir * (fSpeed * ctx.fDelSecs);
    // A scale of zero or less gives 0, which holds the cosine at its crest so the wind does not
    // vary along that axis. Otherwise the wave repeats every 2 pi times the scale: a scale of 10
    // spans about 63 units.
    for (int c = 0; c < 3; ++c)
        fInvScale[c] = fScale[c] > 0.f ? 1.f / fScale[c] : 0.f;
    fLastPhaseSecs = ctx.fSecs;
}

bool voParticleLocalWind::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    const crPoint3& p = target.Pos(i);
    const float wx = ITableCos((p.fX - fPhase.fX) * fInvScale.fX) + fConstancy;
    // Each factor is tested on its own, since two negative ones would multiply into a push where
    // the air should be calm.
    if (wx <= 0.f)
        return false;
    const float wy = ITableCos((p.fY - fPhase.fY) * fInvScale.fY) + fConstancy;
    if (wy <= 0.f)
        return false;
    // Dividing by the highest possible product keeps the wave at 1 or below before the mass is
    // applied. With fConstancy 0.5, two crests give 1.5 * 1.5 / 2.25 = 1, and two cosines of 0
    // give 0.25 / 2.25, about 0.11.
    const float strength = wx * wy / ((fConstancy + 1.f) * (fConstancy + 1.f)) * target.InvMass(i);
    target.Velocity(i) += fWindVec * strength;
    return false;
}

void voParticleLocalWind::Read(crStream* stream, crResMgr* mgr) {
    voParticleWindEffect::Read(stream, mgr);
    crCheckedReader in(stream);
    if (!in.Float(&fScale.fX) || !in.Float(&fScale.fY) || !in.Float(&fScale.fZ) ||
        !in.Float(&fSpeed))
        voStatusLog::RefuseRecord("voParticleLocalWind", "record ends early");
}

void voParticleLocalWind::Write(crStream* stream, crResMgr* mgr) {
    voParticleWindEffect::Write(stream, mgr);
    stream->WriteLEFloat(fScale.fX);
    stream->WriteLEFloat(fScale.fY);
    stream->WriteLEFloat(fScale.fZ);
    stream->WriteLEFloat(fSpeed);
}

void voParticleUniformWind::PrepareEffect(const voEffectTargetInfo& target) {
    voParticleWindEffect::PrepareEffect(target);
    const voParticleContext& ctx = target.fContext;
    if (fLastFreqSecs == ctx.fSecs)
        return;
    // The angle the wave had reached at the last update, taken with the old frequency and so
    // before fFreqCurr changes.
    const double theta =
        std::fmod(double(fFreqCurr) * fLastFreqSecs + fCurrPhase, 6.283185307179586);
    fFreqCurr += fFreqRate * ctx.fDelSecs * IFreqRandom().RandZeroToOne();
    // At either limit the frequency is clamped and the rate changes sign, so it wanders back. From
    // 0.19 with rate 0.05, a one-second step and a draw of 0.5, it would reach 0.215; it becomes
    // 0.2 and the rate -0.05.
    if (fFreqCurr > fFreqMax) {
        fFreqCurr = fFreqMax;
        fFreqRate = -fFreqRate;
    } else if (fFreqCurr < fFreqMin) {
        fFreqCurr = fFreqMin;
        fFreqRate = -fFreqRate;
    }
    // Chooses the phase so that the new frequency gives the same angle at the last update;
    // otherwise the strength would jump. At 100 seconds, frequency 0.1 and phase 0 give 10, or
    // 3.717 after the modulo. With 0.12 the phase becomes 3.717 - 12 = -8.283, and the wave goes
    // on from 3.717.
    fCurrPhase = theta - double(fFreqCurr) * fLastFreqSecs;
    const float angle = float(double(fFreqCurr) * ctx.fSecs + fCurrPhase);
    // The crest gives 1 and negative values become calm. With fConstancy 0.5, a cosine of -1 gives
    // -0.33, which is raised to 0.
    fCurrentStrength = std::max(0.f, (ITableCos(angle) + fConstancy) / (fConstancy + 1.f));
    fLastFreqSecs = ctx.fSecs;
}

bool voParticleUniformWind::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    target.Velocity(i) += fWindVec * (target.InvMass(i) * fCurrentStrength);
    return false;
}

void voParticleUniformWind::Read(crStream* stream, crResMgr* mgr) {
    voParticleWindEffect::Read(stream, mgr);
    crCheckedReader in(stream);
    if (!in.Float(&fFreqMin) || !in.Float(&fFreqMax) || !in.Float(&fFreqRate))
        voStatusLog::RefuseRecord("voParticleUniformWind", "record ends early");
    // The current frequency is not in the record, so it starts at the lower limit, as in
    // SetFrequencyRange.
    fFreqCurr = fFreqMin;
}

void voParticleUniformWind::Write(crStream* stream, crResMgr* mgr) {
    voParticleWindEffect::Write(stream, mgr);
    stream->WriteLEFloat(fFreqMin);
    stream->WriteLEFloat(fFreqMax);
    stream->WriteLEFloat(fFreqRate);
}

// ---- Flock ----

void voParticleFlockEffect::SetMaxParticles(uint16_t num) {
    fDistSq.clear();
    fInfluences.clear();
    fMaxParticles = num;
    if (num > 0) {
        // The table has one row and one column per slot. Widening before the multiplication keeps
        // the product from being computed as an int, which a large count would overflow.
        fDistSq.assign(size_t(num) * num, 0.f);
        fInfluences.assign(num, Influence());
    }
}

bool voParticleFlockEffect::MsgReceive(voMessage* msg) {
    if (voParticleFlockMsg* flock = voParticleFlockMsg::ConvertNoRef(msg)) {
        if (flock->fCmd == voParticleFlockMsg::kFlockCmdSetOffset)
            fTargetOffset = crVector3(flock->fX, flock->fY, flock->fZ);
        else if (flock->fCmd == voParticleFlockMsg::kFlockCmdSetDissentPoint)
            fDissenterTarget = crPoint3(flock->fX, flock->fY, flock->fZ);
        // A flock message counts as handled even when its command is neither of the two.
        return true;
    }
    return voParticleEffect::MsgReceive(msg);
}

void voParticleFlockEffect::PrepareEffect(const voEffectTargetInfo& target) {
    const uint32_t n = std::min<uint32_t>(target.fNumValidParticles, fMaxParticles);
    if (n == 0)
        return;
    const uint32_t m = fMaxParticles;
    // Each pair is measured once and stored both ways. Rows are fMaxParticles long, not n, so the
    // index must use m even when fewer particles are alive.
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t k = j + 1; k < n; ++k)
            fDistSq[j * m + k] = fDistSq[k * m + j] =
                (target.Pos(j) - target.Pos(k)).MagnitudeSquared();
    for (uint32_t j = 0; j < n; ++j) {
        Influence& inf = fInfluences[j];
        inf.fAvgVel = crVector3(0.f, 0.f, 0.f);
        inf.fRepDir = crVector3(0.f, 0.f, 0.f);
        uint32_t avgCount = 0, repCount = 0;
        for (uint32_t k = 0; k < n; ++k) {
            if (k == j)
                continue;
            const float d = fDistSq[j * m + k];
            if (d > fInfAvgRadSq) {
                inf.fAvgVel += target.Velocity(k);
                ++avgCount;
            }
            if (d > fInfRepRadSq) {
                const crVector3 diff = target.Pos(j) - target.Pos(k);
                const float len = diff.Magnitude();
                // A zero difference is added as it stands, because dividing by its length would
                // give NaN and spoil the whole sum.
                inf.fRepDir += len == 0.f ? diff : diff / len;
                ++repCount;
            }
        }
        if (avgCount > 0)
            inf.fAvgVel = inf.fAvgVel / float(avgCount);
        if (repCount > 0)
            inf.fRepDir = inf.fRepDir / float(repCount);
    }
}

bool voParticleFlockEffect::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    // fInfluences has fMaxParticles entries, so particles in later slots are left unsteered.
    if (i >= fMaxParticles)
        return false;
    crVector3& v = target.Velocity(i);
    const float speed = v.Magnitude();
    crPoint3 goal = fDissenterTarget;
    // Immortal particles follow the system's object plus the offset, or the offset from the origin
    // when there is no object; the others head for the dissenter point.
    if (target.MiscFlags(i) & voParticleExt::kImmortal) {
        voSceneObject* so =
            target.fContext.fSystem ? target.fContext.fSystem->GetTarget(0) : nullptr;
        const crVector3 t = so ? so->GetLocalToWorld().GetTranslate() : crVector3(0, 0, 0);
        goal = crPoint3(t.fX, t.fY, t.fZ) + fTargetOffset;
    }
    const crVector3 d = goal - target.Pos(i);
    const float distSq = d.MagnitudeSquared();
    const float len = d.Magnitude();
    const crVector3 dir = len == 0.f ? d : d / len;
    crVector3 goalDir;
    float goalStr, maxSpeed;
    if (distSq <= fGoalDistSq) {
        // Near the goal the direction is turned a quarter circle in the xy plane, odd slots one
        // way and even slots the other. A dir of (1, 0, 0) becomes (0, -1, 0) for slot 1 and (0,
        // 1, 0) for slot 2.
        goalDir = (i & 1) ? crVector3(dir.fY, -dir.fX, dir.fZ) : crVector3(-dir.fY, dir.fX, dir.fZ);
        goalStr = fGoalOrbitStr;
        maxSpeed = fMaxOrbitSpeed;
    } else {
        goalDir = dir;
        if (distSq >= fFullChaseDistSq) {
            goalStr = fGoalChaseStr;
            maxSpeed = fMaxChaseSpeed;
        } else {
            // This branch is reached only when distSq lies strictly between the two limits, so the
            // divisor is positive. The blend runs over squared distance: limits 100 and 400 with
            // distSq 250 give t = 0.5.
            const float t = (distSq - fGoalDistSq) / (fFullChaseDistSq - fGoalDistSq);
            goalStr = fGoalOrbitStr + (fGoalChaseStr - fGoalOrbitStr) * t;
            maxSpeed = fMaxOrbitSpeed + (fMaxChaseSpeed - fMaxOrbitSpeed) * t;
        }
    }
    const float dt = target.fContext.fDelSecs;
    const Influence& inf = fInfluences[i];
    const crVector3 before = v;
    // The goal and repulsion terms scale with the speed on entry, so a particle at rest can be set
    // moving only by the average velocity.
    v = before + (inf.fAvgVel - before) * (dt * fAvgVelStr) + goalDir * (speed * goalStr * dt);
    v += inf.fRepDir * (speed * fRepDirStr * dt);
    // Here v is longer than the limit and therefore not zero, so dividing by its magnitude is well
    // defined.
    if (v.MagnitudeSquared() > maxSpeed * maxSpeed)
        v = v / v.Magnitude() * maxSpeed;
    return false;
}

void voParticleFlockEffect::Read(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Read(stream, mgr);
    crCheckedReader in(stream);
    // All values go into a local array first, so a short record leaves the steering fields
    // unchanged and only sets the particle count to zero.
    float f[17] = {};
    for (float& x : f) {
        if (!in.Float(&x)) {
            voStatusLog::RefuseRecord("voParticleFlockEffect", "record ends early");
            SetMaxParticles(0);
            return;
        }
    }
    fTargetOffset = crVector3(f[0], f[1], f[2]);
    fDissenterTarget = crPoint3(f[3], f[4], f[5]);
    fInfAvgRadSq = f[6];
    fInfRepRadSq = f[7];
    fGoalDistSq = f[8];
    fFullChaseDistSq = f[9];
    fAvgVelStr = f[10];
    fRepDirStr = f[11];
    fGoalOrbitStr = f[12];
    fGoalChaseStr = f[13];
    fMaxOrbitSpeed = f[14];
    fMaxChaseSpeed = f[15];
    // The distance table grows with the square of the count, so a record may
    // not ask for more than a flock ever steers.
    const float count = f[16];
    // The negated comparison also catches NaN. The test must precede the cast below, since
    // converting a float outside the range of uint16_t is undefined.
    if (!(count >= 0.f) || count > float(kMaxFlockParticles)) {
        voStatusLog::RefuseRecord("voParticleFlockEffect", ST::format("{} particles, more than {}",
                                                                      count, kMaxFlockParticles));
        SetMaxParticles(0);
        return;
    }
    // The cast drops a fraction: a count of 12.9 gives 12 particles.
    SetMaxParticles(uint16_t(count));
}

void voParticleFlockEffect::Write(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Write(stream, mgr);
    // The order must match the indices Read uses, f[0] to f[16]. A float holds every uint16_t
    // exactly, so the count survives the round trip.
    for (float x : {fTargetOffset.fX, fTargetOffset.fY, fTargetOffset.fZ, fDissenterTarget.fX,
                    fDissenterTarget.fY, fDissenterTarget.fZ, fInfAvgRadSq, fInfRepRadSq,
                    fGoalDistSq, fFullChaseDistSq, fAvgVelStr, fRepDirStr, fGoalOrbitStr,
                    fGoalChaseStr, fMaxOrbitSpeed, fMaxChaseSpeed, float(fMaxParticles)})
        stream->WriteLEFloat(x);
}
