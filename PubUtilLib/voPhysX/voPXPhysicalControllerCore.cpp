#include "voPhysX/voPXPhysicalControllerCore.h"

#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voProxyDrawMsg.h"
#include "vnMessage/voSetNetGroupIDMsg.h"
#include "vnNetCommon/voNetGroupId.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voAvatar/voMovementStrategy.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voNetApp.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voPXValidate.h"
#include "voPhysX/voPhysicalProxy.h"
#include "voPhysX/voSimDefs.h"
#include "voPhysX/voSimulationMgr.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"
#include "vogDispatch.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

using Props = voSimulationInterface;

namespace {

std::vector<voPXPhysicalControllerCore*> gControllers; // live, in creation order
std::set<voKey> gInvalidCacheWorlds;
voPXControllerHitReport gHitReport;

// The cosine of the slope limit: ground whose normal rises less is too steep.
const float kWalkableNormalZ =
    std::cos(voPXPhysicalControllerCore::kSlopeLimit * std::numbers::pi_v<float> / 180.f);
// Space kept between the grown capsule and what it stops at, so that the
// next sweep does not start touching.
constexpr float kSkin = 0.01f;
// Sideways sweeps a move makes at most while sliding along walls.
constexpr int kMaxSlides = 4;
// Filter word 0 of the avatar group.
constexpr uint32_t kAvatarWord0 = 1u << voSimDefs::kGroupAvatar;
// What a touched body's push test sweeps against: static and dynamic blockers.
constexpr uint32_t kBlockerGroups =
    (1u << voSimDefs::kGroupStatic) | (1u << voSimDefs::kGroupDynamicBlocker);

btVector3 ToBt(const crScalarTriple& v) {
    return btVector3(v.fX, v.fY, v.fZ);
}
crPoint3 PointOf(const btVector3& v) {
    return crPoint3(v.x(), v.y(), v.z());
}
crVector3 VectorOf(const btVector3& v) {
    return crVector3(v.x(), v.y(), v.z());
}

voPXSimulation* Simulation() {
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    return mgr ? mgr->GetPhysX() : nullptr;
}

// The physical behind a body, or null.
voPXPhysical* PhysicalOf(const voPXRigidActor* actor) {
    const voPXActorData* data = actor ? actor->GetUserData() : nullptr;
    return data ? data->fPhysical : nullptr;
}

// The convex shape of a body and where it is: the shape itself, or the one
// shape its compound places. Null for a concave shape.
const btConvexShape* ConvexOf(const btCollisionObject* object, btTransform& pose) {
    const btCollisionShape* shape = object->getCollisionShape();
    pose = object->getWorldTransform();
    if (const auto* compound = dynamic_cast<const btCompoundShape*>(shape)) {
        if (compound->getNumChildShapes() != 1)
            return nullptr;
        pose = pose * compound->getChildTransform(0);
        shape = compound->getChildShape(0);
    }
    return shape->isConvex() ? static_cast<const btConvexShape*>(shape) : nullptr;
}

// The unit direction from start to end and the distance between them; a
// zero direction where they meet.
std::pair<crVector3, float> DirectionTo(const crPoint3& start, const crPoint3& end) {
    crVector3 dir = end - start;
    const float len = dir.Magnitude();
    if (len > 0.f)
        dir = dir / len;
    return {dir, len};
}

} // namespace

// The query filter of the controller's sweeps and of the push test: which
// bodies Bullet tests at all. The group mask comes first (word 0), then the
// pre-filter of the query kind; every hit that passes blocks, and the
// post-filter ignores nothing more.
class voPXControllerFilterCallback {
public:
    enum Kind {
        kMove,  // a move: everything with actor data but other controllers and disabled physicals
        kQuery, // a probe or a push test: physicals only, not disabled ones
    };

    voPXControllerFilterCallback(uint32_t groups, Kind kind) : fGroups(groups), fKind(kind) {}

    // True to test the body (blocking), false to ignore it.
    bool preFilter(const voPXRigidActor* actor) const {
        if (!actor || !(actor->GetFilterData().fWord0 & fGroups))
            return false;
        const voPXActorData* data = actor->GetUserData();
        if (!data)
            return false;
        if (data->fPhysical && data->fPhysical->GetProperty(Props::kDisable))
            return false;
        if (fKind == kQuery)
            return data->fPhysical != nullptr;
        return data->fController == nullptr;
    }
    bool postFilter() const { return true; }

private:
    uint32_t fGroups;
    Kind fKind;
};

namespace {

// Collects the hits of one convex sweep. Bullet reports them unordered
// (and a mesh once per triangle), so they are sorted by the caller. A shape
// the sweep moves away from is not a hit: the sweep assumes it starts clear
// of everything, as the controller keeps it.
struct SweepCollector : public btCollisionWorld::ConvexResultCallback {
    struct Entry {
        const btCollisionObject* fObject;
        btScalar fFraction;
        btVector3 fPoint;
        btVector3 fNormal;
    };

    SweepCollector(const btCollisionObject* self, const voPXControllerFilterCallback& filter,
                   const btVector3& dir, bool closestOnly)
        : fSelf(self), fFilter(filter), fDir(dir), fClosestOnly(closestOnly) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == fSelf)
            return false;
        return fFilter.preFilter(voPXRigidActor::FromCollisionObject(object));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
        btVector3 normal = result.m_hitNormalLocal;
        if (!normalInWorldSpace)
            normal = result.m_hitCollisionObject->getWorldTransform().getBasis() * normal;
        if (normal.dot(fDir) >= 0.f)
            return m_closestHitFraction;
        fHits.push_back(
            {result.m_hitCollisionObject, result.m_hitFraction, result.m_hitPointLocal, normal});
        if (fClosestOnly && result.m_hitFraction < m_closestHitFraction)
            m_closestHitFraction = result.m_hitFraction;
        return fClosestOnly ? m_closestHitFraction : btScalar(1);
    }

    void Sort() {
        std::stable_sort(fHits.begin(), fHits.end(),
                         [](const Entry& a, const Entry& b) { return a.fFraction < b.fFraction; });
    }

    const btCollisionObject* fSelf;
    voPXControllerFilterCallback fFilter;
    btVector3 fDir;
    bool fClosestOnly;
    std::vector<Entry> fHits;
};

// Whether a touched body cannot move 0.1 along dir: something static or a
// dynamic blocker stands in the way.
bool IsBlocked(const voPXRigidActor* actor, const btVector3& dir) {
    voPXWorld* world = actor->GetWorld();
    if (!world)
        return false;
    btTransform from;
    const btConvexShape* shape = ConvexOf(actor->GetBody(), from);
    if (!shape)
        return false;
    // Bullet's cast misses what the shape already rests on: start a little
    // behind and go as much further.
    from.setOrigin(from.getOrigin() - dir * (2.f * kSkin));
    btTransform to = from;
    to.setOrigin(from.getOrigin() + dir * (0.1f + 2.f * kSkin));
    SweepCollector collector(
        actor->GetBody(),
        voPXControllerFilterCallback(kBlockerGroups, voPXControllerFilterCallback::kQuery), dir,
        true);
    world->fScene->convexSweepTest(shape, from, to, collector);
    return !collector.fHits.empty();
}

} // namespace

// The debug capsule

voPXControllerProxy::voPXControllerProxy(voPXPhysicalControllerCore* controller)
    : voProxyGen(crColorRGBA(0.f, 0.f, 0.f, 0.8f), crColorRGBA(0.2f, 0.1f, 0.2f, 1.f), 0.8f),
      fController(controller) {}

void voPXControllerProxy::Init(const crKeyedObject* owner) {
    voProxyGen::Init(owner);
    fProxyMsgType = voProxyDrawMsg::kPhysical;
}

voDrawableSpans* voPXControllerProxy::ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                                   voDrawableSpans* addTo) {
    std::vector<crPoint3> verts;
    std::vector<uint16_t> indices;
    voPhysicalProxy::MakeCapsule(fController->GetRadius(), fController->GetHeight(), verts,
                                 indices);
    const voLayerInterface* layer = mat ? mat->GetLayer(0) : nullptr;
    const bool blended = layer && (layer->GetBlendFlags() & 0xF5E);
    return voDrawableGenerator::GenerateDrawable(
        uint32_t(verts.size()), verts.data(), nullptr, nullptr, 0, nullptr, true, nullptr,
        uint32_t(indices.size()), indices.data(), mat, fController->GetLastGlobalLoc(), blended,
        &idx, addTo);
}

voKey voPXControllerProxy::IGetNode() const {
    const voSceneObject* owner = voSceneObject::FromLoadedKey(fController->GetOwner());
    return owner ? owner->GetSceneNode() : voKey();
}

// Creation

std::unique_ptr<voPhysicalControllerCore>
voPXPhysicalControllerCore::CreateForAvatar(const voKey& ownerSO, float height, float width) {
    if (!Simulation())
        return nullptr;
    // The capsule's straight part and radius from the avatar's physical
    // size, converted here once.
    return std::make_unique<voPXPhysicalControllerCore>(ownerSO, height - width + 0.8f,
                                                        width / 2.f);
}

voPXPhysicalControllerCore::voPXPhysicalControllerCore(const voKey& ownerSO, float height,
                                                       float radius)
    : voPhysicalControllerCore(ownerSO, height, radius),
      fBehaviorCallback(std::make_unique<voPXControllerBehaviorCallback>(this)) {
    fLocalPosition = crPoint3(0, 0, -2000); // below the world until the avatar is placed
    fLastLocalPosition = fLocalPosition;
    ICreateController(fLocalPosition);
    gControllers.push_back(this);
}

voPXPhysicalControllerCore::~voPXPhysicalControllerCore() {
    std::erase(gControllers, this);
    IDeleteController();
}

const std::vector<voPXPhysicalControllerCore*>& voPXPhysicalControllerCore::GetControllers() {
    return gControllers;
}

void voPXPhysicalControllerCore::InvalidateCache(const voKey& world) {
    gInvalidCacheWorlds.insert(world);
}

btTransform voPXPhysicalControllerCore::IGetCapsule(const crPoint3& foot) const {
    return btTransform(btQuaternion::getIdentity(),
                       ToBt(foot) + btVector3(0, 0, fHeight / 2.f + fRadius + kContactOffset));
}

voPXWorld* voPXPhysicalControllerCore::IGetWorld() const {
    return fActor ? fActor->GetWorld() : nullptr;
}

void voPXPhysicalControllerCore::ICreateController(const crPoint3& pos) {
    IDeleteController();
    voPXSimulation* sim = Simulation();
    // A capsule of no size would poison the broadphase; such an avatar has
    // no body and moves nowhere.
    if (!sim || !std::isfinite(fRadius) || !std::isfinite(fHeight) || fRadius <= 0.f ||
        fHeight < 0.f)
        return;

    fFoot = ToBt(pos);
    fActor = sim->CreateRigidActor(voPXGeometry::Capsule(fRadius, fHeight / 2.f), IGetCapsule(pos),
                                   btTransform::getIdentity(), 0.f, 0.f, 0.f, kKinematicActor);
    if (!fActor)
        return;
    fSweepShape = std::make_unique<btCapsuleShapeZ>(fRadius + kContactOffset, fHeight);

    ST::string name;
    if (const voNetClientApp* app = voNetClientApp::GetInstance())
        name = app->GetPlayerName(fOwner);
    if (name.empty() && fOwner)
        name = fOwner->GetName();
    fActorData = std::make_unique<voPXActorData>(fOwner, this, name);
    fActor->SetUserData(fActorData.get());
    fActor->SetFilterData({kAvatarWord0, 0, fLOSDB, fFlags});
    sim->AddToWorld(fActor.get(), fWorldKey);
    fFlags &= ~uint32_t(kSeeking);

    fProxyGen = std::make_unique<voPXControllerProxy>(this);
    fProxyGen->Init(voSceneObject::FromLoadedKey(fOwner));
}

void voPXPhysicalControllerCore::IDeleteController() {
    fProxyGen.reset();
    if (fActor)
        fActor->SetUserData(nullptr);
    // Leaving its world releases a subworld left empty.
    fActor.reset();
    fActorData.reset();
    fSweepShape.reset();
    fGroundKey = voKey();
}

void voPXPhysicalControllerCore::IPlaceBody(bool kinematic) {
    if (!fActor)
        return;
    const btTransform pose = IGetCapsule(PointOf(fFoot));
    fActor->SetGlobalPose(pose);
    // A kinematic move keeps where the body was as the start of the step, so
    // that Bullet pushes with the velocity between the two; a teleport does not.
    if (!kinematic)
        fActor->GetBody()->setInterpolationWorldTransform(pose);
}

// Collision and worlds

void voPXPhysicalControllerCore::Enable(bool enable) {
    if (enable == IsEnabled())
        return;
    fFlags = enable ? (fFlags & ~uint32_t(kDisableCollision)) : (fFlags | kDisableCollision);
    if (fActor) {
        voPXFilterData data = fActor->GetFilterData();
        data.fWord3 = fFlags;
        fActor->SetFilterData(data);
    }
}

void voPXPhysicalControllerCore::SetLOSDB(uint32_t db) {
    fLOSDB = db;
    // Word 3 keeps the collision flags: clearing it would give a disabled
    // capsule its collisions back while its flags still say disabled.
    if (fActor)
        fActor->SetFilterData({kAvatarWord0, 0, db, fFlags});
}

void voPXPhysicalControllerCore::SetSubworld(const voKey& world) {
    if (world == fWorldKey)
        return;
    fLastGlobalLoc = voControllerTransform(fLocalRotation, fLocalPosition);
    if (fWorldKey)
        fLastGlobalLoc = voControllerInverse(fPrevSubworldW2L) * fLastGlobalLoc;

    if (voSceneObject* owner = voSceneObject::FromLoadedKey(fOwner)) {
        if (voCoordinateInterface* ci = owner->GetVolatileCoordinateInterface()) {
            ci->SetTransform(fLastGlobalLoc, voControllerInverse(fLastGlobalLoc));
            ci->FlushTransform();
        }
    }

    fWorldKey = world;
    crMatrix44 m = fLastGlobalLoc;
    fPrevSubworldW2L = crMatrix44();
    if (const voCoordinateInterface* subworld = GetSubworldCI()) {
        fPrevSubworldW2L = subworld->GetWorldToLocal();
        m = fPrevSubworldW2L * fLastGlobalLoc;
    }
    fLocalPosition = crPoint3(m.GetTranslate());
    fLocalRotation.SetFromMatrix(m);
    fLastLocalPosition = fLocalPosition;
    ICreateController(fLocalPosition);
}

void voPXPhysicalControllerCore::LeaveAge() {
    fPushingPhysical = nullptr;
    if (fWorldKey)
        SetSubworld(voKey());
}

// Placement

void voPXPhysicalControllerCore::GetState(crPoint3& pos, float& zRot) {
    fLocalRotation.NormalizeIfNeeded();
    const float a = std::acos(std::clamp(fLocalRotation.fW, -1.f, 1.f));
    zRot = 2.f * a;
    const float s = std::sin(a);
    if (s != 0.f && fLocalRotation.fZ / s < 0.f)
        zRot = 6.2831855f - zRot;
    pos = fLocalPosition;
}

void voPXPhysicalControllerCore::SetState(const crPoint3& pos, float zRot) {
    voSceneObject* owner = voSceneObject::FromLoadedKey(fOwner);
    voCoordinateInterface* ci = owner ? owner->GetVolatileCoordinateInterface() : nullptr;
    if (!ci)
        return;
    // The same heading quaternion that GetState reads back.
    crMatrix44 l2w =
        voControllerTransform(crQuat(0.f, 0.f, std::sin(zRot / 2.f), std::cos(zRot / 2.f)), pos);
    if (const voCoordinateInterface* subworld = GetSubworldCI())
        l2w = subworld->GetLocalToWorld() * l2w;
    // The controller follows at the next step, which finds the object moved.
    ci->SetTransform(l2w, voControllerInverse(l2w));
    ci->FlushTransform();
}

void voPXPhysicalControllerCore::SetGlobalLoc(const crMatrix44& l2w, bool kinematic) {
    fLastGlobalLoc = l2w;
    const crMatrix44 m = fWorldKey ? fPrevSubworldW2L * l2w : l2w;
    fLocalPosition = crPoint3(m.GetTranslate());
    fLocalRotation.SetFromMatrix(m);
    fLastLocalPosition = fLocalPosition;
    SetPositionSim(fLocalPosition);
    IPlaceBody(kinematic);
}

void voPXPhysicalControllerCore::GetPositionSim(crPoint3& pos) const {
    pos = PointOf(fFoot);
}

void voPXPhysicalControllerCore::SetPositionSim(const crPoint3& pos) {
    const btVector3 foot = ToBt(pos);
    if (!voPXValidate::IsFinite(foot))
        return;
    fFoot = foot;
    IPlaceBody(true);
}

// Moving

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
    SweepCollector collector(
        fActor->GetBody(),
        voPXControllerFilterCallback(simGroups, moveFilter ? voPXControllerFilterCallback::kMove
                                                           : voPXControllerFilterCallback::kQuery),
        dir, true);
    world->fScene->convexSweepTest(fSweepShape.get(), from, to, collector);
    if (collector.fHits.empty())
        return false;
    collector.Sort();
    const SweepCollector::Entry& e = collector.fHits.front();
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
            const float moved = std::max(0.f, hit.fDistance - kSkin);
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
        const float moved = std::max(0.f, hit.fDistance - kSkin);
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

    // Down: the step offset back and any fall. The ground is probed a little
    // further than the move, so that standing still still stands on it.
    const float drop = lifted + fall;
    const float probe = drop + 2.f * kSkin;
    if (ISweepClosest(pos, -up, probe, simGroups, true, hit)) {
        const float moved = std::min(drop, std::max(0.f, hit.fDistance - kSkin));
        pos -= up * moved;
        collisions |= kBottom;
        pass.fHits.push_back(hit);
        pass.fGround = hit.fActor;
        const bool steep = hit.fNormal.z() < kWalkableNormalZ;
        // Raised by the step offset, the capsule may only come down on ground
        // it can walk on, no higher than a step above where it started.
        if (lift > 0.f && (steep || hit.fPoint.z() > fFoot.z() + lift + kSkin))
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
                        pos += dir * std::max(0.f, next.fDistance - kSkin);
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

// Sweeps

std::vector<voControllerHitRecord>
voPXPhysicalControllerCore::ISweep(const crPoint3& origin, const crVector3& dir, float distance,
                                   uint32_t simGroups, bool multi) {
    std::vector<voControllerHitRecord> out;
    voPXWorld* world = IGetWorld();
    const btVector3 d = ToBt(dir);
    if (!world || !fSweepShape || !(distance > 0.f) || !std::isfinite(distance) ||
        !voPXValidate::IsFinite(d) || !voPXValidate::IsFinite(ToBt(origin)))
        return out;
    const btTransform from = IGetCapsule(origin);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + d * distance);
    SweepCollector collector(
        fActor->GetBody(),
        voPXControllerFilterCallback(simGroups, voPXControllerFilterCallback::kQuery), d, !multi);
    world->fScene->convexSweepTest(fSweepShape.get(), from, to, collector);
    collector.Sort();
    for (const SweepCollector::Entry& e : collector.fHits) {
        voPXPhysical* physical = PhysicalOf(voPXRigidActor::FromCollisionObject(e.fObject));
        const crVector3 normal = VectorOf(e.fNormal);
        out.emplace_back(physical ? physical->GetKey() : voKey(), PointOf(e.fPoint), normal, normal,
                         e.fFraction * distance);
        if (!multi)
            break;
    }
    return out;
}

std::vector<voControllerHitRecord> voPXPhysicalControllerCore::SweepMulti(const crPoint3& startPos,
                                                                          const crPoint3& endPos,
                                                                          uint32_t simGroups) {
    const auto [dir, len] = DirectionTo(startPos, endPos);
    return ISweep(startPos, dir, len, simGroups, true);
}

std::vector<voControllerHitRecord> voPXPhysicalControllerCore::SweepMulti(const crPoint3& origin,
                                                                          const crVector3& dir,
                                                                          float distance,
                                                                          uint32_t simGroups) {
    return ISweep(origin, dir, distance, simGroups, true);
}

std::vector<voControllerHitRecord> voPXPhysicalControllerCore::SweepSingle(const crPoint3& startPos,
                                                                           const crPoint3& endPos,
                                                                           uint32_t simGroups) {
    const auto [dir, len] = DirectionTo(startPos, endPos);
    return ISweep(startPos, dir, len, simGroups, false);
}

std::vector<voControllerHitRecord> voPXPhysicalControllerCore::SweepSingle(const crPoint3& origin,
                                                                           const crVector3& dir,
                                                                           float distance,
                                                                           uint32_t simGroups) {
    return ISweep(origin, dir, distance, simGroups, false);
}

// Pushing

float voPXPhysicalControllerCore::IGetHalfHeight(const voPXRigidActor& actor) {
    const btCollisionShape* shape = actor.GetBody()->getCollisionShape();
    btTransform local = btTransform::getIdentity();
    if (const auto* compound = dynamic_cast<const btCompoundShape*>(shape);
        compound && compound->getNumChildShapes() == 1) {
        local = compound->getChildTransform(0);
        shape = compound->getChildShape(0);
    }
    btVector3 lo, hi;
    shape->getAabb(local, lo, hi);
    return (hi.z() - lo.z()) * 0.5f * 1.01f;
}

bool voPXPhysicalControllerCore::ComputePushForce(const crVector3& velocity, const btVector3& dir,
                                                  float length, float simLength, bool blocked,
                                                  float halfHeight, btVector3& force) {
    const float l = simLength * length;
    // Slow walkers still push: the speed term never drops below 3.
    const float s = std::max(velocity.Magnitude(), 3.f);
    if (blocked && std::fabs(dir.z()) >= 0.2f) {
        // Pressing down on a body that cannot move: a big one stays put, a
        // small one is kicked along the ground.
        if (halfHeight > kSmallKickableThreshold)
            return false;
        btVector3 flat(velocity.fX, velocity.fY, 0.f);
        flat = flat.fuzzyZero() ? btVector3(0, 0, 0) : flat.normalized();
        force = flat * s * l;
        return true;
    }
    force = dir * s * l;
    return true;
}

void voPXPhysicalControllerCore::IApplyHitForce(voPXRigidActor* body, const btVector3& worldPos,
                                                const btVector3& force) {
    const btVector3 impulse = force * 120.f;
    btRigidBody* rb = body->GetBody();
    const btVector3 torque = (worldPos - rb->getCenterOfMassPosition()).cross(impulse);
    body->SetLinearVelocity(body->GetLinearVelocity() + impulse);
    body->SetAngularVelocity(body->GetAngularVelocity() + torque);
    rb->activate(true);
}

void voPXControllerHitReport::onShapeHit(const voPXControllerShapeHit& hit) {
    voPXPhysicalControllerCore* c = hit.fController;
    const voPXActorData* o = hit.fActor ? hit.fActor->GetUserData() : nullptr;
    if (!c || !o)
        return;
    voPXPhysical* p = o->fPhysical;
    if (c->fMovementStrategy)
        c->fMovementStrategy->AddContact(p, PointOf(hit.fWorldPos), VectorOf(hit.fWorldNormal));
    if (!p || !p->IsDynamic())
        return;

    if (p->IsLocallyOwned() != voSynchedObject::kYes &&
        !p->GetProperty(Props::kNoOwnershipChange) && p->GetKey())
        c->fHitObjects.insert(p->GetKey());

    const bool blocked = IsBlocked(hit.fActor, hit.fDir);
    const float halfHeight = voPXPhysicalControllerCore::IGetHalfHeight(*hit.fActor);
    btVector3 force;
    if (voPXPhysicalControllerCore::ComputePushForce(c->fLinearVelocity, hit.fDir, hit.fLength,
                                                     c->fSimLength, blocked, halfHeight, force))
        voPXPhysicalControllerCore::IApplyHitForce(hit.fActor, hit.fWorldPos, force);
}

uint32_t voPXControllerBehaviorCallback::getBehaviorFlags(const voPXRigidActor& actor) {
    const voMovementStrategy* strategy = fController->GetMovementStrategy();
    uint32_t flags = 0;
    if (strategy && strategy->IsRiding())
        flags = eCCT_CAN_RIDE_ON_OBJECT;
    if (strategy && strategy->AllowSliding())
        flags = eCCT_SLIDE;
    voPXPhysical* physical = PhysicalOf(&actor);
    if (!physical)
        return flags;
    if (physical->IsDynamic()) {
        // The avatar does not ride small bodies: it would carry them off.
        if (voPXPhysicalControllerCore::IGetHalfHeight(actor) <
            voPXPhysicalControllerCore::kSmallKickableThreshold)
            flags = eCCT_USER_DEFINED_RIDE;
        else
            flags &= ~uint32_t(eCCT_SLIDE);
    } else if (physical->IsInLOSDB(voSimDefs::kLOSDBAvatarWalkable)) {
        flags &= ~uint32_t(eCCT_SLIDE);
    }
    return flags;
}

// The frame's step

void voPXPhysicalControllerCore::Apply(float delSecs) {
    // A strategy may add or remove controllers: walk a copy and skip any gone.
    const std::vector<voPXPhysicalControllerCore*> controllers = gControllers;
    for (voPXPhysicalControllerCore* c : controllers) {
        if (std::find(gControllers.begin(), gControllers.end(), c) == gControllers.end())
            continue;
        // The controller keeps no collision geometry between moves: every
        // sweep asks the world afresh, so a stale world needs no more.
        c->IApply(delSecs);
    }
    gInvalidCacheWorlds.clear();
}

void voPXPhysicalControllerCore::Update(int numSubSteps, float alpha) {
    const std::vector<voPXPhysicalControllerCore*> controllers = gControllers;
    for (voPXPhysicalControllerCore* c : controllers) {
        if (std::find(gControllers.begin(), gControllers.end(), c) == gControllers.end())
            continue;
        c->IUpdate(numSubSteps, alpha);
        c->ISynchProxy();
        c->IChangePhysicalOwnership();
    }
}

void voPXPhysicalControllerCore::UpdateNonPhysical(float alpha) {
    const std::vector<voPXPhysicalControllerCore*> controllers = gControllers;
    for (voPXPhysicalControllerCore* c : controllers) {
        if (std::find(gControllers.begin(), gControllers.end(), c) == gControllers.end())
            continue;
        c->IUpdateNonPhysical(alpha);
        c->ISynchProxy();
    }
}

void voPXPhysicalControllerCore::ISynchProxy() {
    if (fProxyGen)
        fProxyGen->SetTransform(fLastGlobalLoc, voControllerInverse(fLastGlobalLoc));
}

void voPXPhysicalControllerCore::IChangePhysicalOwnership() {
    std::set<voKey> hit;
    hit.swap(fHitObjects);
    if (!(fLOSDB & voSimDefs::kLOSDBLocalAvatar))
        return;
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    for (const voKey& key : hit) {
        // A body unloaded since the move has no ownership left to take.
        voPXPhysical* physical = voPXPhysical::ConvertNoRef(key->ObjectIsLoaded());
        if (!physical)
            continue;
        physical->SetNetGroupConstant(voNetGroup::kNetGroupLocalPhysicals);
        // To the other clients only: here the body is ours already.
        auto* msg = new voSetNetGroupIDMsg;
        msg->fId = voNetGroup::kNetGroupRemotePhysicals;
        msg->SetAllBCastFlags(voMessage::kNetPropagate | voMessage::kNetForce);
        msg->AddReceiver(key);
        vogDispatch::MsgSend(msg);
        if (mgr)
            mgr->ConsiderSynch(physical, nullptr);
    }
}
