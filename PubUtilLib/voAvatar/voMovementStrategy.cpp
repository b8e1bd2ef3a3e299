/*
 * Turns animation, gravity, water and contacts into the velocity that moves an avatar's capsule.
 * RecalcVelocity leaves the wanted velocity in the controller; Apply combines it with the velocity
 * achieved in the last step and calls Move. For walking, contacts gathered through AddContact
 * serve the slope test of the following Apply, and Update turns the ground flag into air time and
 * an impact record, which the landing and fall behaviours read.
 */
#include "voAvatar/voMovementStrategy.h"

#include "vnKeyedObject/crKeyedObject.h"
#include "voAnimation/voAGApplicator.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAvatar/voSwimRegionInterface.h"
#include "voPhysical.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = std::numbers::pi_v<float>;

// Group masks of the moves: static, avatar blocker and dynamic, and exclude
// regions unless the avatar is seeking a point.
constexpr uint32_t kSeekingGroups = 0x13;
constexpr uint32_t kWalkingGroups = 0x93;

// The angle from b to a in [0, 2 pi); 0 when they give no direction.
float Angle2D(float ax, float ay, float bx, float by) {
    // With a = (1, 0) and b = (0, 1), dot is 0 and cross is 1, giving pi/2. Swapped, cross is -1
    // and the result wraps from -pi/2 to 3 pi/2.
    const float dot = ax * bx + ay * by;
    const float cross = ax * by - ay * bx;
    if (dot == 0.f && cross == 0.f)
        return 0.f;
    float angle = std::atan2(cross, dot);
    if (angle < 0.f)
        angle += kTwoPi;
    return angle;
}

// Tests each component, not the length: (15, 15, 0) passes a limit of 20 although it is 21.2 long.
bool AllBelow(const crScalarTriple& v, float limit) {
    return std::fabs(v.fX) < limit && std::fabs(v.fY) < limit && std::fabs(v.fZ) < limit;
}

} // namespace

// Base

voMovementStrategy::~voMovementStrategy() {
    // Another strategy may have been plugged in since; that one must stay.
    if (fController && fController->GetMovementStrategy() == this)
        fController->SetMovementStrategy(nullptr);
}

void voMovementStrategy::AddContact(voPhysical*, const crPoint3&, const crVector3&) {}

void voMovementStrategy::Reset(bool) {
    fController->SetMovementStrategy(this);
}

// Root motion

void voAnimatedMovementStrategy::RecalcVelocity(double timeNow, float elapsed, bool useAnim) {
    if (!useAnim) {
        fAnimLinearVel = crVector3(0, 0, 0);
        fAnimAngularVel = 0.f;
    } else if (voMatrixChannel* channel =
                   fRootApp ? voMatrixChannel::ConvertNoRef(fRootApp->GetChannel()) : nullptr) {
        // Value hands back the channel's own result: copy it before asking again.
        const crMatrix44 prev = channel->Value(timeNow - elapsed, true);
        const crMatrix44 cur = channel->Value(timeNow, true);
        IRecalcLinearVelocity(elapsed, prev, cur);
        IRecalcAngularVelocity(elapsed, prev, cur);
    }

    // The turn strength counts even when useAnim is false. A clip turn of 0.5 plus a strength of 1
    // over 0.1 seconds turns the heading by 0.15 radians.
    const float turn = fAnimAngularVel + fTurnStr;
    if (std::fabs(turn) > 0.0001f)
        fController->IncrementAngle(turn * elapsed);
    fController->fLinearVelocity = fAnimLinearVel;
}

void voAnimatedMovementStrategy::IRecalcLinearVelocity(float elapsed, const crMatrix44& prev,
                                                       const crMatrix44& cur) {
    const crVector3 curPos = cur.GetTranslate();
    const crVector3 d = curPos - prev.GetTranslate();
    // A standing root needs this explicit zero: the test below would fail for it and keep the last
    // velocity, so the avatar would slide on.
    if (AllBelow(d, 0.0001f)) {
        fAnimLinearVel = crVector3(0, 0, 0);
        return;
    }
    // A loop that jumps back to its start moves towards the clip's origin:
    // that frame keeps the last velocity. So does a speed no walk has (or a
    // quotient that is not a number, which fails the test).
    if (curPos.InnerProduct(d) > 0.f) {
        const crVector3 v = d / elapsed;
        if (AllBelow(v, 20.f))
            fAnimLinearVel = v;
    }
}

void voAnimatedMovementStrategy::IRecalcAngularVelocity(float elapsed, const crMatrix44& prev,
                                                        const crMatrix44& cur) {
    fAnimAngularVel = 0.f;
    const float curX = cur.fMap[1][0], curY = cur.fMap[1][1];
    float a = Angle2D(curX, curY, prev.fMap[1][0], prev.fMap[1][1]);
    const bool turned = a > 0.f;
    // Takes the short way round: 6.2 becomes about -0.083, which over 0.05 seconds is -1.66
    // radians per second.
    if (a > kPi)
        a -= kTwoPi;
    const bool rest = Angle2D(curX, curY, 0.f, -1.f) > 0.f;
    // A frame that turns back exactly onto the (0, -1) heading yields no turn, and neither does a
    // rate of 3 or more. Unlike the linear velocity, the last value is not kept.
    if (turned == rest) {
        const float w = a / elapsed;
        if (std::fabs(w) < 3.f)
            fAnimAngularVel = w;
    }
}

// Walking

voWalkingStrategy::~voWalkingStrategy() = default;

void voWalkingStrategy::EnableControlledFlight(bool enable) {
    if (enable) {
        if (fControlledFlight == 0)
            fControlledFlightTime = 0.f;
        ++fControlledFlight;
    } else {
        // RecalcVelocity can lower the count as well, so a later disable may find it at zero
        // already and must not take it below.
        fControlledFlight = std::max(0, fControlledFlight - 1);
    }
}

void voWalkingStrategy::RecalcVelocity(double timeNow, float elapsed, bool useAnim) {
    if (fControlledFlight != 0) {
        if (IsOnGround())
            fControlledFlightTime = fTimeInAir;
        if (fControlledFlightTime > kControlledFlightThreshold)
            fControlledFlight = std::max(0, fControlledFlight - 1);
    }
    voAnimatedMovementStrategy::RecalcVelocity(timeNow, elapsed, useAnim);
}

void voWalkingStrategy::Apply(float delSecs) {
    crVector3 v = fController->fLinearVelocity;
    const crVector3& a = fController->fAchievedLinearVelocity;
    // Read before the flag is cleared below, so gravity, slope and momentum all go by the state
    // the previous step left.
    const bool onGround = IsOnGround();

    // Gravity. On the ground an upward speed of the last step is not carried
    // on: only the animation lifts the avatar.
    if (std::fabs(v.fZ) < 0.001f) {
        const float base = onGround ? std::min(0.f, a.fZ) : a.fZ;
        // From rest on the ground a step of 0.1 seconds gives -3.2. In the air, -30 would become
        // -33.2 and is held at -32.174.
        v.fZ = std::max(kGravity, base + kGravity * delSecs);
    } else {
        // A vertical speed from the animation replaces gravity for the step; just the lower limit
        // still applies.
        v.fZ = std::max(kGravity, v.fZ);
    }

    if (onGround) {
        v.fZ *= 1.1f;
        // Slopes slow the avatar down while it climbs: the steepest ground
        // contact of the last step decides.
        const voKey ground = fController->GetGround();
        const voControllerHitRecord* best = nullptr;
        if (ground) {
            for (const voControllerHitRecord& contact : fContacts)
                if (contact.PhysHit == ground &&
                    (!best || std::fabs(contact.Normal.fZ) > std::fabs(best->Normal.fZ)))
                    best = &contact;
        }
        if (best) {
            // The factor stays between 0.9 and 1: a normal with 0.04 in Y gives 0.96, one with 0.5
            // is held at 0.9. Moving down costs nothing.
            const float factor =
                a.fZ < 0.f ? 1.f : std::max(0.9f, 1.f - std::fabs(best->Normal.fY));
            v.fX *= factor;
            v.fY *= factor;
        }
    } else if (std::fabs(v.fX) < 0.001f && std::fabs(v.fY) < 0.001f) {
        // In the air the horizontal momentum carries on.
        v.fX = a.fX;
        v.fY = a.fY;
    }

    fController->fPushingPhysical = nullptr;
    fController->fFacingPushingPhysical = false;
    // Must follow the slope test, which reads the last step's contacts, and precede Move, whose
    // contacts the next step needs.
    fContacts.clear(); // keeps its capacity

    fFlags &= ~uint32_t(kGroundContact);
    const uint32_t groups = fController->IsSeeking() ? kSeekingGroups : kWalkingGroups;
    const uint32_t collisions = fController->Move(v, delSecs, groups);
    if (collisions & voPhysicalControllerCore::kBottom)
        fFlags |= kGroundContact;
}

void voWalkingStrategy::Update(float delSecs) {
    if (fFlags & kGroundContact) {
        fFlags |= kHitGroundInThisAge;
        fTimeInAir = 0.f;
    } else {
        fTimeInAir += delSecs;
    }
    fController->fLinearVelocity = crVector3(0, 0, 0);
    // The record is rewritten during a fall and outlives the landing by one Update. After 0.6
    // seconds in the air it holds 0.6; the landing Update leaves it and sets kClearImpact, and the
    // next one zeroes it here.
    if (fFlags & kClearImpact) {
        fImpactVelocity = crVector3(0, 0, 0);
        fImpactTime = 0.f;
    }
    if (!(fFlags & kGroundContact) && fTimeInAir >= kAirTimeThreshold) {
        fImpactTime = fTimeInAir;
        // Into the avatar's heading: q v q^-1. crQuat::Rotate turns the other
        // way, so it is given the inverse turn.
        fImpactVelocity = crVector3(
            fController->fLocalRotation.Conjugate().Rotate(fController->fAchievedLinearVelocity));
        fFlags &= ~uint32_t(kClearImpact);
    } else {
        fFlags |= kClearImpact;
    }
}

void voWalkingStrategy::AddContact(voPhysical* physical, const crPoint3& point,
                                   const crVector3& normal) {
    if (!physical)
        return;
    fContacts.emplace_back(physical->GetKey(), point, normal, crVector3(0, 0, 0), 0.f);
}

void voWalkingStrategy::Reset(bool newAge) {
    fController->SetMovementStrategy(this);
    fImpactVelocity = crVector3(0, 0, 0);
    fImpactTime = 0.f;
    fFlags &= ~uint32_t(kGroundContact);
    // Without a new age the air time carries over. With one, the fall behaviour stays off until
    // the first ground touch.
    if (newAge) {
        fTimeInAir = 0.f;
        fFlags &= ~uint32_t(kHitGroundInThisAge);
        fFlags |= kClearImpact;
    }
}

// Swimming

void voSwimStrategy::SetSurface(voSwimRegionInterface* region, float surfaceHeight) {
    fRegionKey = region ? region->GetKey() : voKey();
    fSurfaceHeight = surfaceHeight;
}

voSwimRegionInterface* voSwimStrategy::GetRegion() const {
    return fRegionKey ? voSwimRegionInterface::ConvertNoRef(fRegionKey->ObjectIsLoaded()) : nullptr;
}

float voSwimStrategy::IAdjustBuoyancy() {
    if (!GetRegion()) {
        fBuoyancy = 0.f;
        return kGravity;
    }
    crPoint3 pos;
    fController->GetPositionSim(pos);
    const float depth = fSurfaceHeight - pos.fZ;
    // Above the surface full gravity applies. At depth 2 buoyancy is 0.5 and the pull is halved to
    // -16.087; at depth 4 it is 1 and the capsule hovers; from 5 on it is 3, a push up of twice
    // gravity.
    if (depth <= 0.f) {
        fBuoyancy = 0.f;
        return kGravity;
    }
    if (depth >= 5.f) {
        fBuoyancy = 3.f;
        return 64.348f;
    }
    fBuoyancy = depth * 0.25f;
    return (1.f - fBuoyancy) * kGravity;
}

void voSwimStrategy::Apply(float delSecs) {
    crVector3 v = fController->fLinearVelocity;
    const crVector3& a = fController->fAchievedLinearVelocity;

    const float accel = IAdjustBuoyancy();
    // Water drags on a fast rise or fall.
    const float retard = (a.fZ > 0.5f || a.fZ < -0.5f) ? a.fZ * -0.9f : 0.f;
    v.fZ = v.fZ + (accel + retard) * delSecs + a.fZ;

    if (voSwimRegionInterface* region = GetRegion()) {
        crVector3 linear(0, 0, 0);
        float angular = 0.f;
        region->GetCurrent(fController, linear, angular, delSecs);
        if (std::fabs(angular) > 0.0001f)
            fController->IncrementAngle(angular * delSecs);
        v.fX += linear.fX;
        v.fY += linear.fY;
        // The region limits the rise after its current is added; the fall limit below applies with
        // or without a region.
        v.fZ = std::min(region->fMaxUpwardVel, v.fZ + linear.fZ);
    }
    v.fZ = std::max(v.fZ, kGravity);

    fController->fPushingPhysical = nullptr;
    fController->fFacingPushingPhysical = false;
    // Cleared before Move, so that AddContact reports on this step alone.
    fHadContacts = false;
    fController->Move(v, delSecs, kSeekingGroups);
}

void voSwimStrategy::AddContact(voPhysical*, const crPoint3&, const crVector3&) {
    fHadContacts = true;
}
