#include "vfAnimation/vfObjectFlocker.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "vogDispatch.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The longest step the boids take in one frame, in seconds.
constexpr float kMaxStep = 0.3f;
// The travel time's stand-in speed for a boid at rest.
constexpr float kRestSpeed = 0.00001f;

float RandFraction() {
    return static_cast<float>(static_cast<double>(std::rand()) / 2147483647.0);
}

crVector3 Vec(const crPoint3& p) {
    return crVector3(p.fX, p.fY, p.fZ);
}

crVector3 Normalized(crVector3 v) {
    return v.Normalize();
}

// Pursuit's travel-time factor by how far ahead the goal lies (forwardness)
// and how its heading compares with the boid's (parallelness).
float PursuitFactor(float forwardness, float parallelness) {
    static constexpr float kTable[3][3] = {
        // parallel, perpendicular, anti-parallel
        {4.f, 1.8f, 0.85f}, // ahead
        {1.f, 0.8f, 4.f},   // aside
        {0.5f, 2.f, 2.f},   // behind
    };
    const int row = forwardness > 0.707f ? 0 : (forwardness < -0.707f ? 2 : 1);
    const int col = parallelness > 0.707f ? 0 : (parallelness < -0.707f ? 2 : 1);
    return kTable[row][col];
}

// Where a neighbour lies from a boid, for the neighbourhood tests: the
// offset, its squared length, its length and its length along the boid's
// heading, worked out once and shared by both neighbourhoods. The angle test
// compares the length along the heading with the cosine times the distance,
// which is the cosine test without a division. The test has no branch: in a
// dense flock whether a neighbour is close, and whether it lies ahead,
// follows no pattern a branch could learn.
struct NeighborOffset {
    NeighborOffset(const crPoint3& from, const crPoint3& to, const crVector3& forward)
        : fOffset(to - from), fDistSq(fOffset.InnerProduct(fOffset)),
          fAlong(forward.InnerProduct(fOffset)), fDist(std::sqrt(fDistSq)) {}

    // The bounds are given squared, so that a loop squares them once.
    bool Within(float minDistanceSq, float maxDistanceSq, float cosMaxAngle) const {
        return (fDistSq < minDistanceSq) |
               (!(fDistSq > maxDistanceSq) & (fAlong > cosMaxAngle * fDist));
    }

    crVector3 fOffset;
    float fDistSq;
    float fAlong;
    float fDist;
};

// x where keep holds and +0 where it does not, by a mask rather than a
// branch. Adding +0, or the product of a finite value and +0, leaves a sum
// that started at +0 as it was.
float Kept(float x, bool keep) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(x) & (0u - static_cast<uint32_t>(keep)));
}

} // namespace

// ---------------------------------------------------------------------------
// Goal

void vfBoidGoal::Update(const crPoint3& p, float delSecs) {
    if (!fHasLastPos) {
        fCurPos = fLastPos = p;
        fForward = crVector3(1.f, 0.f, 0.f);
        fSpeed = 0.f;
        fHasLastPos = true;
        return;
    }
    fLastPos = fCurPos;
    fCurPos = p;
    const crVector3 v = fCurPos - fLastPos;
    const float len = v.Magnitude();
    // A zero frame delta leaves the speed as it was rather than dividing by 0.
    if (delSecs > 0.f)
        fSpeed = len / delSecs;
    if (len != 0.f)
        fForward = v / len;
}

// ---------------------------------------------------------------------------
// Vehicle

crVector3 vfVehicle::AdjustRawSteeringForce(const crVector3& force, float elapsed) {
    (void)elapsed;
    const float m = 0.2f * fMaxSpeed;
    if (fSpeed > m || force == crVector3(0.f, 0.f, 0.f))
        return force;
    // A slow vehicle steers only within a cone around its heading, widening
    // to every direction as its speed falls to 0.
    const float cosine = 1.f - 2.f * std::pow(fSpeed / m, 20.f);
    const float len = force.Magnitude();
    if (len == 0.f)
        return force;
    if ((force / len).InnerProduct(fForward) >= cosine)
        return force;
    crVector3 p = force - fForward * force.InnerProduct(fForward);
    p.Normalize();
    return (fForward * cosine + p * std::sqrt(std::max(0.f, 1.f - cosine * cosine))) * len;
}

void vfVehicle::RegenerateLocalSpaceForBanking(const crVector3& newVelocity, float elapsed) {
    const float rate = std::clamp(3.f * elapsed, 0.f, 1.f);
    const crVector3 bank = fSmoothedAcceleration * 0.05f + crVector3(0.f, 0.f, 0.2f);
    fUp += (bank - fUp) * rate;
    fUp.Normalize();
    if (fSpeed > 0.f) {
        fForward = newVelocity / fSpeed;
        fSide = fForward % fUp;
        fSide.Normalize();
        fUp = fSide % fForward;
    }
}

// ---------------------------------------------------------------------------
// Boid

vfBoid::vfBoid(vfObjectFlocker* flocker, vfProximityDatabase& db, const crPoint3& pos)
    : fFlockerPtr(flocker) {
    fPos = pos;
    fProximityToken = db.AllocateToken(this);
    fProximityToken->UpdateWithNewPosition(pos);
}

bool vfBoid::IInBoidNeighborhood(const vfVehicle& other, float minDistance, float maxDistance,
                                 float cosMaxAngle) const {
    if (&other == this)
        return false;
    return NeighborOffset(fPos, other.fPos, fForward)
        .Within(minDistance * minDistance, maxDistance * maxDistance, cosMaxAngle);
}

crVector3 vfBoid::ISteerForPursuit(const vfBoidGoal& goal) const {
    const crVector3 offset = goal.fCurPos - fPos;
    const float d = offset.Magnitude();
    if (d == 0.f)
        return crVector3();
    const float forwardness = fForward.InnerProduct(offset) / d;
    const float parallelness = fForward.InnerProduct(goal.fForward);
    const float speed = fSpeed == 0.f ? kRestSpeed : fSpeed;
    float t = d / speed * PursuitFactor(forwardness, parallelness);
    t = std::min(t, 20.f);
    const crPoint3 target = goal.fCurPos + goal.fForward * (goal.fSpeed * t);
    return (target - fPos) - fForward * fSpeed;
}

void vfBoid::Update(const vfBoidGoal& goal, float dt, const std::function<float()>& random) {
    const crVector3 s = ISteerForPursuit(goal);

    const float wanderRate = 10.f * dt;
    fWanderSide = std::clamp(fWanderSide + (2.f * random() - 1.f) * wanderRate, -1.f, 1.f);
    fWanderUp = std::clamp(fWanderUp + (2.f * random() - 1.f) * wanderRate, -1.f, 1.f);
    const crVector3 w = fSide * fWanderSide + fUp * fWanderUp;

    // The neighbours within the separation radius, each tested for both
    // neighbourhoods.
    const float minDistance = 3.f * fRadius;
    crVector3 e;
    int separationCount = 0;
    crVector3 cohesionSum;
    int cohesionCount = 0;
    fNeighbors.clear();
    fProximityToken->FindNeighbors(fPos, fSeparationRadius, fNeighbors);
    // The same tests as IInBoidNeighborhood, with the offset and the facing
    // worked out once per neighbour for both, over the list just gathered.
    // The boid's own values are held in locals for the loop.
    const crPoint3 pos = fPos;
    const crVector3 forward = fForward;
    const float minDistanceSq = minDistance * minDistance;
    const float separationRadiusSq = fSeparationRadius * fSeparationRadius;
    const float cohesionRadiusSq = fCohesionRadius * fCohesionRadius;
    const float separationAngle = fSeparationAngle, cohesionAngle = fCohesionAngle;
    for (vfVehicle* n : fNeighbors) {
        if (n == this)
            continue;
        const crPoint3 at = n->fPos;
        const NeighborOffset near(pos, at, forward);
        // Two boids at one point give no direction to part along (and -o/q
        // would be 0/0): that neighbour adds no separation force. A
        // neighbour outside a neighbourhood adds zero, which leaves the sums
        // as they were.
        const bool separate =
            near.Within(minDistanceSq, separationRadiusSq, separationAngle) & (near.fDistSq > 0.f);
        const float weight = Kept(1.f / near.fDistSq, separate);
        crVector3 push = near.fOffset * weight;
        // Closer than about 1e-19 the reciprocal overflows: divide instead.
        if (weight > std::numeric_limits<float>::max()) [[unlikely]]
            push = near.fOffset / near.fDistSq;
        e -= push;
        separationCount += separate ? 1 : 0;
        const bool cohere = near.Within(minDistanceSq, cohesionRadiusSq, cohesionAngle);
        cohesionSum += Vec(at) * Kept(1.f, cohere);
        cohesionCount += cohere ? 1 : 0;
    }
    if (separationCount)
        e = Normalized(e / static_cast<float>(separationCount));
    crVector3 c;
    if (cohesionCount)
        c = Normalized(cohesionSum / static_cast<float>(cohesionCount) - Vec(fPos));

    crVector3 f = s * fGoalWeight + w * fRandomWeight + e * fSeparationWeight + c * fCohesionWeight;
    f = AdjustRawSteeringForce(f, dt);
    if (f.MagnitudeSquared() > fMaxForce * fMaxForce)
        f = f * (fMaxForce / f.Magnitude());

    if (dt > 0.f) {
        const float rate = std::min(std::max(9.f * dt, 0.15f), 0.4f);
        fSmoothedAcceleration += (f / fMass - fSmoothedAcceleration) * rate;
    }
    crVector3 v = fForward * fSpeed + fSmoothedAcceleration * dt;
    if (v.MagnitudeSquared() > fMaxSpeed * fMaxSpeed)
        v = v * (fMaxSpeed / v.Magnitude());
    fSpeed = v.Magnitude();
    fPos += v * dt;
    RegenerateLocalSpace(v, dt);
    fProximityToken->UpdateWithNewPosition(fPos);
}

// ---------------------------------------------------------------------------
// Flock

vfFlock::vfFlock() : fDatabase(std::make_unique<vfProximityDatabase>()) {}

vfFlock::~vfFlock() {
    // Boids first: their tokens leave the database.
    fBoids.clear();
    fDatabase.reset();
}

void vfFlock::Update(const crPoint3& goalPos, float delSecs, const std::function<float()>& random) {
    fBoidGoal.Update(goalPos, delSecs);
    const float dt = std::min(delSecs, kMaxStep);
    for (auto& boid : fBoids)
        boid->Update(fBoidGoal, dt, random);
}

#define VF_FLOCK_SETTER(Name, field, boidField)                                                    \
    void vfFlock::Name(float v) {                                                                  \
        field = v;                                                                                 \
        for (auto& boid : fBoids)                                                                  \
            boid->boidField = v;                                                                   \
    }
VF_FLOCK_SETTER(SetGoalWeight, fGoalWeight, fGoalWeight)
VF_FLOCK_SETTER(SetWanderWeight, fRandomWeight, fRandomWeight)
VF_FLOCK_SETTER(SetSeparationWeight, fSeparationWeight, fSeparationWeight)
VF_FLOCK_SETTER(SetSeparationRadius, fSeparationRadius, fSeparationRadius)
VF_FLOCK_SETTER(SetCohesionWeight, fCohesionWeight, fCohesionWeight)
VF_FLOCK_SETTER(SetCohesionRadius, fCohesionRadius, fCohesionRadius)
VF_FLOCK_SETTER(SetMaxForce, fMaxForce, fMaxForce)
#undef VF_FLOCK_SETTER

void vfFlock::SetMaxSpeed(float v, const std::function<float()>& random) {
    for (auto& boid : fBoids)
        boid->fMaxSpeed = v - (fMaxSpeed - fMinSpeed) * random();
    fMaxSpeed = v;
}

// ---------------------------------------------------------------------------
// Flocker

vfObjectFlocker::vfObjectFlocker() : fRandom(RandFraction) {}

vfObjectFlocker::~vfObjectFlocker() {
    vogDispatch::RegisterForExactType(voEvalMsg::Index(), GetKey(), false);
    for (auto& boid : fFlock.fBoids) {
        if (boid->fObjKey)
            (new voLoadCloneMsg(boid->fObjKey, GetKey(), 0, false))->Send();
    }
}

void vfObjectFlocker::SetRandomSource(std::function<float()> source) {
    fRandom = source ? std::move(source) : std::function<float()>(RandFraction);
}

void vfObjectFlocker::SetTarget(voSceneObject* so) {
    voSingleModifier::SetTarget(so);
    if (so)
        vogDispatch::RegisterForExactType(voInitialAgeStateLoadedMsg::Index(), GetKey(), true);
}

void vfObjectFlocker::IStartFlock() {
    auto* hide = new voEnableMsg;
    hide->SetCmd(voEnableMsg::kDisable);
    hide->SetCmd(voEnableMsg::kDrawable);
    hide->AddType(voEnableMsg::kDrawable);
    hide->SetBCastFlag(voMessage::kPropagateToChildren);
    hide->SetBCastFlag(voMessage::kPropagateToModifiers);
    hide->Send(fBoidKey);

    const crPoint3 p(fTarget ? fTarget->GetLocalToWorld().GetTranslate() : crVector3());
    for (int i = 0; i < fNumBoids; ++i) {
        voKey cloneKey;
        if (fBoidKey) {
            auto* clone = new voLoadCloneMsg(fBoidKey->GetUoid(), GetKey(), 0);
            cloneKey = clone->GetCloneKey();
            clone->Send();
        }
        const float r1 = fRandom(), r2 = fRandom(), r3 = fRandom();
        const crPoint3 pos = p + crVector3(2.f * r1 - 1.f, 2.f * r2 - 1.f, 2.f * r3 - 1.f);
        auto boid = std::make_unique<vfBoid>(this, *fFlock.fDatabase, pos);
        boid->fObjKey = cloneKey;
        boid->fGoalWeight = fFlock.fGoalWeight;
        boid->fRandomWeight = fFlock.fRandomWeight;
        boid->fSeparationWeight = fFlock.fSeparationWeight;
        boid->fSeparationRadius = fFlock.fSeparationRadius;
        boid->fCohesionWeight = fFlock.fCohesionWeight;
        boid->fCohesionRadius = fFlock.fCohesionRadius;
        boid->fMaxForce = fFlock.fMaxForce;
        boid->fMaxSpeed = fFlock.fMaxSpeed - (fFlock.fMaxSpeed - fFlock.fMinSpeed) * fRandom();
        fFlock.fBoids.push_back(std::move(boid));
    }
    vogDispatch::RegisterForExactType(voInitialAgeStateLoadedMsg::Index(), GetKey(), false);
    vogDispatch::RegisterForExactType(voEvalMsg::Index(), GetKey(), true);
}

bool vfObjectFlocker::MsgReceive(voMessage* msg) {
    if (voInitialAgeStateLoadedMsg::ConvertNoRef(msg)) {
        // The flock is made once; a repeated notice changes nothing.
        if (fFlock.fBoids.empty())
            IStartFlock();
        return true;
    }
    if (voLoadCloneMsg* load = voLoadCloneMsg::ConvertNoRef(msg)) {
        if (load->GetIsLoading() && load->GetCloneKey() && fRandomizeAnimationStart) {
            auto* start = new voAnimCmdMsg(GetKey(), load->GetCloneKey());
            start->SetBCastFlag(voMessage::kPropagateToChildren);
            start->SetBCastFlag(voMessage::kPropagateToModifiers);
            start->SetCmd(voAnimCmdMsg::kGoToPercent);
            start->fTime = fRandom();
            start->Send();
        }
    }
    return voSingleModifier::MsgReceive(msg);
}

bool vfObjectFlocker::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)dirty;
    if (!fTarget)
        return true;
    fFlock.Update(crPoint3(fTarget->GetLocalToWorld().GetTranslate()), delSecs, fRandom);
    ISetTransforms();
    return true;
}

void vfObjectFlocker::ISetTransforms() {
    crResMgr* mgr = crgResMgr::ResMgr();
    for (auto& boid : fFlock.fBoids) {
        if (!boid->fObjKey)
            continue;
        crKeyedObject* obj = boid->fObjKey->ObjectIsLoaded();
        if (!obj && mgr) {
            mgr->Load(boid->fObjKey);
            obj = boid->fObjKey->ObjectIsLoaded();
        }
        voSceneObject* so = voSceneObject::ConvertNoRef(obj);
        if (!so)
            continue;
        voCoordinateInterface* ci = so->GetVolatileCoordinateInterface();
        if (!ci)
            continue;
        crMatrix44 m;
        if (fUseTargetRotation && fTarget) {
            m = fTarget->GetLocalToWorld();
        } else {
            m = ci->GetLocalToWorld();
            for (int row = 0; row < 3; ++row) {
                m.fMap[row][0] = boid->fSide[row];
                m.fMap[row][1] = boid->fForward[row];
                m.fMap[row][2] = boid->fUp[row];
            }
        }
        m.fMap[0][3] = boid->fPos.fX;
        m.fMap[1][3] = boid->fPos.fY;
        m.fMap[2][3] = boid->fPos.fZ;
        m.NotIdentity();
        crMatrix44 inv;
        m.GetInverse(&inv);
        ci->SetTransform(m, inv);
    }
}

void vfObjectFlocker::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    (void)stream->ReadByte(); // version: any value is accepted
    fNumBoids = stream->ReadByte();
    fBoidKey = mgr->ReadKey(stream);
    fFlock.SetGoalWeight(stream->ReadLEFloat());
    fFlock.SetWanderWeight(stream->ReadLEFloat());
    fFlock.SetSeparationWeight(stream->ReadLEFloat());
    fFlock.SetSeparationRadius(stream->ReadLEFloat());
    fFlock.SetCohesionWeight(stream->ReadLEFloat());
    fFlock.SetCohesionRadius(stream->ReadLEFloat());
    fFlock.SetMaxForce(stream->ReadLEFloat());
    fFlock.SetMaxSpeed(stream->ReadLEFloat(), fRandom);
    fFlock.SetMinSpeed(stream->ReadLEFloat());
    fUseTargetRotation = stream->ReadBool();
    fRandomizeAnimationStart = stream->ReadBool();
}

void vfObjectFlocker::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteByte(fFileVersion);
    stream->WriteByte(fNumBoids);
    mgr->WriteKey(stream, fBoidKey);
    stream->WriteLEFloat(fFlock.fGoalWeight);
    stream->WriteLEFloat(fFlock.fRandomWeight);
    stream->WriteLEFloat(fFlock.fSeparationWeight);
    stream->WriteLEFloat(fFlock.fSeparationRadius);
    stream->WriteLEFloat(fFlock.fCohesionWeight);
    stream->WriteLEFloat(fFlock.fCohesionRadius);
    stream->WriteLEFloat(fFlock.fMaxForce);
    stream->WriteLEFloat(fFlock.fMaxSpeed);
    stream->WriteLEFloat(fFlock.fMinSpeed);
    stream->WriteBool(fUseTargetRotation);
    stream->WriteBool(fRandomizeAnimationStart);
}
