// The avatar controller's move: three sweeps of the capsule (up by the step
// offset and any rise, sideways sliding along walls, down by the step offset
// and any fall), tried again without the step offset when the first try
// lands where the capsule may not stand, then each shape met reported once.
#include "voPhysX/voPXPhysicalControllerCore.h"

#include "voPhysX/voPXControllerSweep.h"
#include "voPhysX/voPXConvert.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voPXValidate.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The cosine of the slope limit: ground whose normal rises less is too steep.
const float kWalkableNormalZ =
    std::cos(voPXPhysicalControllerCore::kSlopeLimit * std::numbers::pi_v<float> / 180.f);
// Sideways sweeps a move makes at most while sliding along walls.
constexpr int kMaxSlides = 4;
// The ground is probed this much further than the move goes down, so that
// standing still still stands on it.
constexpr float kGroundProbe = 2.f * kControllerSkin;
// Landing after a step may end this much higher than a step above the start.
constexpr float kLandingSlack = kControllerSkin;

// How far the capsule may go toward a hit at distance and keep its skin.
float StopShort(float distance) {
    return std::max(0.f, distance - kControllerSkin);
}

voPXControllerHitReport gHitReport;

} // namespace

struct voPXPhysicalControllerCore::Hit {
    voPXRigidActor* fActor = nullptr;
    float fDistance = 0.f;
    btVector3 fPoint{0, 0, 0};
    btVector3 fNormal{0, 0, 0};
};

// What one attempt of a move found.
struct voPXPhysicalControllerCore::Pass {
    std::vector<Hit> fHits;   // every shape met, in order
    btVector3 fFoot{0, 0, 0}; // where the feet ended
    voPXRigidActor* fGround = nullptr;
    bool fBadLanding = false; // landed too steep, or higher than a step
};

bool voPXPhysicalControllerCore::ISweepClosest(const btVector3& pos, const btVector3& dir,
                                               float distance, uint32_t simGroups, bool moveFilter,
                                               Hit& hit) const {
    voPXWorld* world = IGetWorld();
    if (!world || !fSweepShape || distance <= 0.f)
        return false;
    const btTransform from = IGetCapsule(PointOf(pos));
    btTransform to = from;
    to.setOrigin(from.getOrigin() + dir * distance);
    voPXSweepCollector collector(
        fActor->GetBody(),
        voPXControllerFilterCallback(simGroups, moveFilter ? voPXControllerFilterCallback::kMove
                                                           : voPXControllerFilterCallback::kQuery),
        dir, true);
    world->fScene->convexSweepTest(fSweepShape.get(), from, to, collector);
    if (collector.fHits.empty())
        return false;
    collector.Sort();
    const voPXSweepCollector::Entry& e = collector.fHits.front();
    hit.fActor = voPXRigidActor::FromCollisionObject(e.fObject);
    hit.fDistance = e.fFraction * distance;
    hit.fPoint = e.fPoint;
    hit.fNormal = e.fNormal.fuzzyZero() ? -dir : e.fNormal.normalized();
    return true;
}

uint32_t voPXPhysicalControllerCore::IDoMove(const btVector3& disp, float lift, uint32_t simGroups,
                                             Pass& pass) {
    uint32_t collisions = 0;
    btVector3 pos = fFoot;
    const btVector3 up(0, 0, 1);
    const float rise = std::max(0.f, float(disp.z()));
    const float fall = std::max(0.f, float(-disp.z()));
    Hit hit;

    // Up: the step offset and any rise. A ceiling met while rising is the top.
    float lifted = 0.f;
    if (lift + rise > 0.f) {
        const float want = lift + rise;
        if (ISweepClosest(pos, up, want, simGroups, true, hit)) {
            const float moved = StopShort(hit.fDistance);
            pos += up * moved;
            lifted = std::min(lift, moved);
            if (rise > 0.f && moved < want)
                collisions |= kTop;
            pass.fHits.push_back(hit);
        } else {
            pos += up * want;
            lifted = lift;
        }
    }

    // Sideways, sliding along what stands in the way. Walls are taken as
    // upright: a sideways move never climbs, only the step offset does.
    btVector3 remaining(disp.x(), disp.y(), 0.f);
    for (int i = 0; i < kMaxSlides; ++i) {
        const float len = remaining.length();
        if (len < 1e-5f)
            break;
        const btVector3 dir = remaining / len;
        if (!ISweepClosest(pos, dir, len, simGroups, true, hit)) {
            pos += remaining;
            break;
        }
        const float moved = StopShort(hit.fDistance);
        pos += dir * moved;
        collisions |= kSides;
        pass.fHits.push_back(hit);
        btVector3 wall(hit.fNormal.x(), hit.fNormal.y(), 0.f);
        if (wall.length2() < 1e-8f)
            break;
        wall.normalize();
        remaining = dir * (len - moved);
        remaining -= wall * remaining.dot(wall);
    }

    // Down: the step offset back and any fall, probing a little further.
    const float drop = lifted + fall;
    const float probe = drop + kGroundProbe;
    if (ISweepClosest(pos, -up, probe, simGroups, true, hit)) {
        const float moved = std::min(drop, StopShort(hit.fDistance));
        pos -= up * moved;
        collisions |= kBottom;
        pass.fHits.push_back(hit);
        pass.fGround = hit.fActor;
        const bool steep = hit.fNormal.z() < kWalkableNormalZ;
        // Raised by the step offset, the capsule may only come down on ground
        // it can walk on, no higher than a step above where it started.
        if (lift > 0.f && (steep || hit.fPoint.z() > fFoot.z() + lift + kLandingSlack))
            pass.fBadLanding = true;
        if (steep && !pass.fBadLanding && moved < drop) {
            // Too steep to stand on: slide down it where the object allows.
            const uint32_t flags =
                hit.fActor ? fBehaviorCallback->getBehaviorFlags(*hit.fActor) : 0;
            if (flags & eCCT_SLIDE) {
                btVector3 slide = -up * (drop - moved);
                slide -= hit.fNormal * slide.dot(hit.fNormal);
                const float len = slide.length();
                if (len > 1e-5f) {
                    const btVector3 dir = slide / len;
                    Hit next;
                    if (ISweepClosest(pos, dir, len, simGroups, true, next)) {
                        pos += dir * StopShort(next.fDistance);
                        pass.fHits.push_back(next);
                    } else {
                        pos += slide;
                    }
                }
            }
        }
    } else {
        pos -= up * drop;
    }
    pass.fFoot = pos;
    return collisions;
}

uint32_t voPXPhysicalControllerCore::Move(const crVector3& velocity, float delSecs,
                                          uint32_t simGroups) {
    fLinearVelocity = velocity;
    if (!fActor || !std::isfinite(delSecs))
        return 0;
    btVector3 disp = ToBt(velocity) * delSecs;
    if (!voPXValidate::IsFinite(disp))
        return 0;

    // Riding: the ground the capsule stood on carries it along when the
    // ground allows.
    if (voPXPhysical* ground =
            fGroundKey ? voPXPhysical::ConvertNoRef(fGroundKey->ObjectIsLoaded()) : nullptr) {
        voPXRigidActor* actor = ground->GetActor();
        if (actor && actor->GetType() != kStaticActor && actor->GetWorld() == IGetWorld() &&
            (fBehaviorCallback->getBehaviorFlags(*actor) & eCCT_CAN_RIDE_ON_OBJECT)) {
            const btRigidBody* body = actor->GetBody();
            disp +=
                body->getVelocityInLocalPoint(fFoot - body->getCenterOfMassPosition()) * fSimLength;
        }
    }
    if (disp.length() < kMinMoveDistance)
        disp.setZero();

    const btVector3 horizontal(disp.x(), disp.y(), 0.f);
    const float lift = horizontal.length2() > 0.f ? kStepOffset : 0.f;
    Pass pass;
    uint32_t collisions = IDoMove(disp, lift, simGroups, pass);
    if (pass.fBadLanding) {
        pass = Pass();
        collisions = IDoMove(disp, 0.f, simGroups, pass);
    }
    fFoot = pass.fFoot;
    IPlaceBody(true);
    voPXPhysical* groundPhys = PhysicalOf(pass.fGround);
    fGroundKey = groundPhys ? groundPhys->GetKey() : voKey();

    // Each shape met is reported once a move.
    const float length = disp.length();
    const btVector3 dir = length > 0.f ? disp / length : btVector3(0, 0, 0);
    std::vector<const voPXRigidActor*> reported;
    for (const Hit& h : pass.fHits) {
        if (!h.fActor || std::find(reported.begin(), reported.end(), h.fActor) != reported.end())
            continue;
        reported.push_back(h.fActor);
        voPXControllerShapeHit report;
        report.fController = this;
        report.fActor = h.fActor;
        report.fWorldPos = h.fPoint;
        report.fWorldNormal = h.fNormal;
        report.fDir = dir;
        report.fLength = length;
        gHitReport.onShapeHit(report);
    }
    return collisions;
}
