#include "voPhysX/voPXPhysicalControllerCore.h"

#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voNetGroupId.h"
#include "vnMessage/voSetNetGroupIDMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voAvatar/voMovementStrategy.h"
#include "voNetApp.h"
#include "voPhysX/voPXControllerSweep.h"
#include "voPhysX/voPXConvert.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voPXValidate.h"
#include "voPhysX/voSimDefs.h"
#include "voPhysX/voSimulationMgr.h"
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

// Filter word 0 of the avatar group.
constexpr uint32_t kAvatarWord0 = 1u << voSimDefs::kGroupAvatar;
// What a touched body's push test sweeps against: static and dynamic blockers.
constexpr uint32_t kBlockerGroups =
    (1u << voSimDefs::kGroupStatic) | (1u << voSimDefs::kGroupDynamicBlocker);

voPXSimulation* Simulation() {
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    return mgr ? mgr->GetPhysX() : nullptr;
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
    from.setOrigin(from.getOrigin() - dir * (2.f * kControllerSkin));
    btTransform to = from;
    to.setOrigin(from.getOrigin() + dir * (0.1f + 2.f * kControllerSkin));
    voPXSweepCollector collector(
        actor->GetBody(),
        voPXControllerFilterCallback(kBlockerGroups, voPXControllerFilterCallback::kQuery), dir,
        true);
    world->fScene->convexSweepTest(shape, from, to, collector);
    return !collector.fHits.empty();
}

} // namespace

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
    // What the owner is taken to show is where the capsule waits: an owner
    // placed before the capsule was made (a clone that its load message put
    // at its spawn point, the origin included) differs from it and is taken
    // over at the first step, instead of being pulled down below the world.
    fLastGlobalLoc = voControllerTransform(fLocalRotation, fLocalPosition);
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
    voPXSweepCollector collector(
        fActor->GetBody(),
        voPXControllerFilterCallback(simGroups, voPXControllerFilterCallback::kQuery), d, !multi);
    world->fScene->convexSweepTest(fSweepShape.get(), from, to, collector);
    collector.Sort();
    for (const voPXSweepCollector::Entry& e : collector.fHits) {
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
