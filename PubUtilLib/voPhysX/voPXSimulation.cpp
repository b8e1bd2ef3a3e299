/*
 * Keeps one Bullet world per key, the null key naming the main one, and makes the meshes and
 * bodies that go into them. A body is made outside any world, enters one through AddToWorld, which
 * builds the world on first use, and leaves through RemoveFromWorld, which may drop a world left
 * empty. Advance banks frame time, spends it in fixed steps on each world and after each step
 * turns contact manifolds into trigger messages, ownership changes and sounds. Shutdown unhooks
 * the actors still in a world, so that they may outlive the simulation.
 */
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voPXConvert.h"

#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voUoid.h"
#include "vnSceneObject/voSceneObject.h"
#include "voPhysX/voPXErrorHandler.h"
#include "voPhysX/voPXFilter.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXPhysicalControllerCore.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPXSubWorld.h"
#include "voPhysX/voPXValidate.h"
#include "voPhysX/voPhysicsSoundMgr.h"
#include "voPhysX/voSimulationMgr.h"
#include "voStatusLog/voStatusLog.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <functional>

namespace {

const char* const kLogName = "Simulation.log";

// Friction and restitution of a contact: the average of the two bodies'.
btScalar AverageFriction(const btCollisionObject* body0, const btCollisionObject* body1) {
    // A body of friction 0 against one of 0.8 still gets 0.4, where a product would give 0 and let
    // it slide freely.
    return (body0->getFriction() + body1->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* body0, const btCollisionObject* body1) {
    return (body0->getRestitution() + body1->getRestitution()) * 0.5f;
}

// The line comes from the caller, since __LINE__ written in here would name this helper in each
// report.
void Refuse(int32_t code, const char* message, int line) {
    voPXErrorHandler::reportError(code, message, __FILE__, line);
}

// Whether the points span a volume: the farthest point from the first, the
// farthest from that line and the farthest from that plane must all stand
// clear of what came before.
bool SpansVolume(const std::vector<btVector3>& points) {
    constexpr btScalar kMinSpan = 1e-4f; // feet
    // Fewer than four points cannot enclose a volume; this also keeps an empty list from reaching
    // points[0].
    if (points.size() < 4)
        return false;
    const btVector3& p0 = points[0];
    btVector3 p1 = p0;
    for (const btVector3& p : points)
        if ((p - p0).length2() > (p1 - p0).length2())
            p1 = p;
    // For a unit cube measured from one corner, the axis is the diagonal, 1.73 long; the farthest
    // corner from it is 0.82 away, and the farthest from the plane of those three is 0.71 away, so
    // it passes. A flat square gets through the first two tests but ends with 0.
    const btVector3 axis = p1 - p0;
    if (axis.length() < kMinSpan)
        return false;
    btVector3 p2 = p0;
    btScalar best = 0;
    for (const btVector3& p : points) {
        // The cross product's length is the area of a parallelogram on the axis; divided by the
        // axis length it is the distance from the line. The length test above keeps this from
        // dividing by zero.
        const btScalar d = axis.cross(p - p0).length() / axis.length();
        if (d > best) {
            best = d;
            p2 = p;
        }
    }
    if (best < kMinSpan)
        return false;
    // The test on p2 comes first because points on one line give a zero cross product, which
    // cannot be normalized.
    const btVector3 normal = axis.cross(p2 - p0).normalized();
    best = 0;
    for (const btVector3& p : points)
        best = std::max(best, std::fabs(normal.dot(p - p0)));
    return best >= kMinSpan;
}

// Whether a contact manifold holds a point of touching (not merely near)
// shapes.
bool IsTouching(const btPersistentManifold* manifold) {
    // Bullet also keeps points of shapes still slightly apart, with a positive distance: a point
    // at 0.01 does not count, one at 0 or -0.01 does. One such point settles it.
    for (int i = 0; i < manifold->getNumContacts(); ++i)
        if (manifold->getContactPoint(i).getDistance() <= 0.f)
            return true;
    return false;
}

void ReportTrigger(const voPXWorld::TouchPair& pair, bool enter) {
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    // An actor without user data names no object to report, so its pairs are tracked by the
    // callers but send no message.
    const voPXActorData* trigger = pair.fTrigger->GetUserData();
    const voPXActorData* other = pair.fOther->GetUserData();
    if (mgr && trigger && other)
        mgr->AddCollisionMsg(trigger->fKey, other->fKey, enter);
}

// Trigger pairs are put in the order of their objects' keys, not of where
// their bodies happen to live in memory, so that the collision messages of
// one step go out in the same order on every run. Bodies of one object (or
// of none) fall back on their addresses, which stay put while they live.
std::strong_ordering CompareKeys(const voKey& a, const voKey& b) {
    // A missing key sorts before a present one, as false is less than true, and two missing keys
    // tie.
    if (!a || !b)
        return static_cast<bool>(a) <=> static_cast<bool>(b);
    const voUoid& x = a->GetUoid();
    const voUoid& y = b->GetUoid();
    // The fields are compared in turn and the first difference decides. The clone numbers come
    // last, so keys that agree in all else are still told apart.
    if (auto c = x.GetLocation().GetSequenceNumber() <=> y.GetLocation().GetSequenceNumber();
        c != 0)
        return c;
    if (auto c = x.GetLocation().GetFlags() <=> y.GetLocation().GetFlags(); c != 0)
        return c;
    if (auto c = x.GetClassType() <=> y.GetClassType(); c != 0)
        return c;
    if (auto c = x.GetObjectID() <=> y.GetObjectID(); c != 0)
        return c;
    if (auto c = x.GetObjectName().view() <=> y.GetObjectName().view(); c != 0)
        return c;
    if (auto c = x.GetClonePlayerID() <=> y.GetClonePlayerID(); c != 0)
        return c;
    return x.GetCloneID() <=> y.GetCloneID();
}

std::strong_ordering CompareActors(const voPXRigidActor* a, const voPXRigidActor* b) {
    const voPXActorData* da = a->GetUserData();
    const voPXActorData* db = b->GetUserData();
    if (auto c = CompareKeys(da ? da->fKey : voKey(), db ? db->fKey : voKey()); c != 0)
        return c;
    // Comparing unrelated pointers with a plain < has no specified result; compare_three_way gives
    // them one total order, which sorting needs.
    return std::compare_three_way()(a, b);
}

// Orders by trigger first, then by the other body. Two pairs tie only when both pointers match, so
// duplicates end up side by side after sorting.
bool PairLess(const voPXWorld::TouchPair& a, const voPXWorld::TouchPair& b) {
    const auto c = CompareActors(a.fTrigger, b.fTrigger);
    return c != 0 ? c < 0 : CompareActors(a.fOther, b.fOther) < 0;
}

// A contact between two physicals: their network ownership may move, and
// when both make noise, the pair is heard at the first contact point.
void ReportContact(voSimulationMgr* mgr, const voPXRigidActor* a0, const voPXRigidActor* a1,
                   const btPersistentManifold* manifold) {
    const voPXActorData* d0 = a0->GetUserData();
    const voPXActorData* d1 = a1->GetUserData();
    // Both actors must carry a physical; contacts with anything else are dropped here without a
    // message or a sound.
    if (!mgr || !d0 || !d1 || !d0->fPhysical || !d1->fPhysical)
        return;
    mgr->ConsiderSynch(d0->fPhysical, d1->fPhysical);
    if (d0->fPhysical->GetSoundGroup() && d1->fPhysical->GetSoundGroup() &&
        manifold->getNumContacts() > 0) {
        // Called after every step in which the two touch, so a lasting contact is passed on again
        // each time, and only by its first point.
        const btManifoldPoint& contact = manifold->getContactPoint(0);
        mgr->GetSoundMgr()->AddContact(d0->fPhysical, d1->fPhysical,
                                       PointOf(contact.getPositionWorldOnA()),
                                       VectorOf(contact.m_normalWorldOnB));
    }
}

// Entering and leaving: the trigger pairs touching this step (current,
// sorted here) against those of the last step (previous, sorted). Current
// becomes the world's list and previous the scratch list. Pairs go in the
// order of their objects' keys (PairLess).
void ReportTriggerChanges(std::vector<voPXWorld::TouchPair>& previous,
                          std::vector<voPXWorld::TouchPair>& current) {
    // The merge below needs both lists in the same order. The previous list is not sorted again,
    // so the keys of its actors must not change between two steps.
    std::sort(current.begin(), current.end(), PairLess);
    // Two bodies may share more than one manifold; without this the pair would be reported as
    // entering more than once.
    current.erase(std::unique(current.begin(), current.end()), current.end());
    auto prev = previous.begin();
    auto cur = current.begin();
    // Walks both lists at once. With A and B before and B and C now, A is the lesser and leaves, B
    // heads both lists and passes silently, and C enters once the previous list has run out.
    while (prev != previous.end() || cur != current.end()) {
        if (cur == current.end() || (prev != previous.end() && PairLess(*prev, *cur))) {
            ReportTrigger(*prev++, false);
        } else if (prev == previous.end() || PairLess(*cur, *prev)) {
            ReportTrigger(*cur++, true);
        } else {
            ++prev;
            ++cur;
        }
    }
    previous.swap(current);
}

ST::string WorldName(const voKey& key) {
    return key ? key->GetUoid().StringIze() : ST::string("(main world)");
}

} // namespace

// World

voPXWorld::voPXWorld() = default;

// Bullet's world still uses its broadphase and dispatcher while it is destroyed, to drop the
// proxies of objects left in it.
voPXWorld::~voPXWorld() {
    // The scene goes before the parts it was made of.
    fScene.reset();
}

// Set-up and shut-down

voPXSimulation::voPXSimulation() = default;

voPXSimulation::~voPXSimulation() {
    Shutdown();
}

bool voPXSimulation::Init() {
    const int version = btGetVersion();
    voStatusLog::AddLineS(
        kLogName, voStatusLog::kWhite,
        ST::format("Attempting to initialize Bullet {}.{}", version / 100, version % 100));
    // Contacts combine the two bodies' surface values by averaging (Bullet
    // multiplies them by default). Bullet keeps these process-wide.
    gCalculateCombinedFrictionCallback = AverageFriction;
    gCalculateCombinedRestitutionCallback = AverageRestitution;
    // Not kept: InitMaterial finds it for these values.
    InitMaterial(0.5f, 0.5f, 0.5f);
    // Lets AddToWorld work again after an earlier shut-down, though only for actors whose
    // simulation pointer was not cleared by it.
    fShutDown = false;
    return true;
}

// May run more than once: the destructor calls it again and then finds no worlds left. Triggers
// send no leaving messages here, and materials and meshes stay.
void voPXSimulation::Shutdown() {
    fShutDown = true;
    for (auto& [key, world] : fWorlds) {
        for (voPXRigidActor* actor : world->fActors) {
            // The bodies belong to their actors, so they are taken out before the scene goes. With
            // both pointers cleared, an actor destroyed later does not call back into the
            // simulation.
            world->fScene->removeRigidBody(actor->GetBody());
            actor->fWorld = nullptr;
            actor->fSimulation = nullptr;
        }
        world->fActors.clear();
        world->fTriggerPairs.clear();
    }
    fWorlds.clear();
    fScratchPairs.clear();
}

// Worlds

voPXSimulation::World* voPXSimulation::FindWorld(const voKey& world) {
    const auto it = fWorlds.find(world);
    return it == fWorlds.end() ? nullptr : it->second.get();
}

voPXSimulation::World& voPXSimulation::InitSubworld(const voKey& key) {
    if (World* existing = FindWorld(key))
        return *existing;

    voStatusLog::AddLineS(kLogName, voStatusLog::kGreen,
                          ST::format("Initializing world '{}'", WorldName(key)));

    // Gravity is read only while the world is being made: from the object's subworld interface
    // where there is one, otherwise the default straight down the z axis. The null key has no
    // object, so the main world gets the default and is not releasable.
    crKeyedObject* object = key ? key->ObjectIsLoaded() : nullptr;
    btVector3 gravity(0, 0, kDefaultGravity);
    if (const voSceneObject* so = voSceneObject::ConvertNoRef(object)) {
        const voPXSubWorld* sub =
            voPXSubWorld::ConvertNoRef(so->GetVolatileGenericInterface(voPXSubWorld::Index()));
        if (sub) {
            const crVector3& g = sub->GetGravity();
            gravity.setValue(g.fX, g.fY, g.fZ);
        }
    }

    auto world = std::make_unique<World>();
    world->fKey = key;
    // Only a subworld whose object was there to name it is ever released.
    world->fReleasable = object != nullptr;
    // The order matters: the dispatcher takes the configuration, and the scene takes plain
    // pointers to all four parts, which the world owns and must keep for as long as the scene
    // lives.
    world->fConfig = std::make_unique<btDefaultCollisionConfiguration>();
    world->fDispatcher = std::make_unique<btCollisionDispatcher>(world->fConfig.get());
    world->fBroadphase = std::make_unique<btDbvtBroadphase>();
    world->fSolver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world->fFilter = std::make_unique<voPXOverlapFilter>();
    world->fScene = std::make_unique<btDiscreteDynamicsWorld>(
        world->fDispatcher.get(), world->fBroadphase.get(), world->fSolver.get(),
        world->fConfig.get());
    // Set before any body is added, because Bullet asks the filter only when a pair starts to
    // overlap.
    world->fScene->getPairCache()->setOverlapFilterCallback(world->fFilter.get());
    world->fScene->setGravity(gravity);

    // Taken before the pointer is moved into the map. The world itself stays where it is on the
    // heap, so the reference holds while other worlds come and go.
    World& result = *world;
    fWorlds.emplace(key, std::move(world));
    return result;
}

// Drops a world that has no bodies, such as one made by InitSubworld and never filled. One that
// still holds bodies is left alone and goes when its last body leaves.
void voPXSimulation::ReleaseSubworld(const crKeyedObject* world) {
    if (!world || !world->GetKey())
        return;
    if (World* found = FindWorld(world->GetKey()))
        IReleaseIfEmpty(found);
}

// May destroy the world, so callers must not use the pointer afterwards. Bullet's own count is
// tested beside the actor list, so an object put straight into the scene also keeps the world.
void voPXSimulation::IReleaseIfEmpty(World* world) {
    if (!world->fReleasable || !world->fActors.empty() ||
        world->fScene->getNumCollisionObjects() != 0)
        return;
    voStatusLog::AddLineS(kLogName, voStatusLog::kGreen,
                          ST::format("Releasing world '{}'", WorldName(world->fKey)));
    const voKey key = world->fKey; // the entry holds the key being erased
    fWorlds.erase(key);
}

// Materials and meshes

const voPXMaterial* voPXSimulation::InitMaterial(float uStatic, float uDynamic, float restitution) {
    // The finiteness tests are needed beside the sign tests, since NaN < 0 is false and would
    // pass.
    if (!std::isfinite(uStatic) || !std::isfinite(uDynamic) || !std::isfinite(restitution) ||
        uStatic < 0 || uDynamic < 0 || restitution < 0) {
        Refuse(voPXErrorHandler::kInvalidParameter,
               "InitMaterial: friction or restitution not finite and non-negative", __LINE__);
        return nullptr;
    }
    // Values are matched exactly, so equal requests share one material while 0.5 and 0.51 make
    // two.
    for (const voPXMaterial& m : fMaterials)
        if (m.fStaticFriction == uStatic && m.fDynamicFriction == uDynamic &&
            m.fRestitution == restitution)
            return &m;
    fMaterials.push_back({uStatic, uDynamic, restitution});
    return &fMaterials.back();
}

const voPXConvexMesh* voPXSimulation::InsertConvexHull(std::span<const uint32_t> indices,
                                                       std::span<const crPoint3> vertices) {
    std::vector<btVector3> points;
    points.reserve(vertices.size());
    for (const crPoint3& v : vertices) {
        points.push_back(ToBt(v));
        if (!voPXValidate::IsFinite(points.back())) {
            Refuse(voPXErrorHandler::kInvalidParameter, "InsertConvexHull: vertex not finite",
                   __LINE__);
            return nullptr;
        }
    }
    // The indices are only checked for range. The hull is made from the points alone, so a bad
    // index is refused as a sign of bad data, not because it would be read.
    for (uint32_t index : indices) {
        if (index >= vertices.size()) {
            Refuse(voPXErrorHandler::kInvalidParameter, "InsertConvexHull: index out of range",
                   __LINE__);
            return nullptr;
        }
    }
    if (!SpansVolume(points)) {
        Refuse(voPXErrorHandler::kInvalidParameter, "InsertConvexHull: hull has no volume",
               __LINE__);
        return nullptr;
    }
    // The simulation owns the mesh and the caller gets a borrowed pointer. Equal hulls are not
    // shared: inserting one twice stores it twice.
    fConvexMeshes.push_back(std::make_unique<voPXConvexMesh>(std::move(points)));
    return fConvexMeshes.back().get();
}

// Bullet's index array keeps pointers into the two vectors rather than copies, so neither may grow
// or be replaced while the shape exists.
voPXTriangleMesh::voPXTriangleMesh(std::vector<btVector3> vertices, std::vector<int> indices)
    : fVertices(std::move(vertices)), fIndices(std::move(indices)) {
    btIndexedMesh mesh;
    mesh.m_numTriangles = static_cast<int>(fIndices.size() / 3);
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(fIndices.data());
    mesh.m_triangleIndexStride = 3 * sizeof(int);
    mesh.m_numVertices = static_cast<int>(fVertices.size());
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(fVertices.data());
    // A btVector3 holds four scalars, so the stride must step over the fourth. Taking three packed
    // floats instead would read every vertex after the first from the wrong place.
    mesh.m_vertexStride = sizeof(btVector3);
    mesh.m_indexType = PHY_INTEGER;
    mesh.m_vertexType = PHY_FLOAT;
    fArray = std::make_unique<btTriangleIndexVertexArray>();
    fArray->addIndexedMesh(mesh, PHY_INTEGER);
    // Built last, because the constructor reads the triangles at once to make its bounding tree.
    fShape = std::make_unique<btBvhTriangleMeshShape>(fArray.get(), true);
}

voPXTriangleMesh::~voPXTriangleMesh() = default;

const voPXTriangleMesh* voPXSimulation::InsertTriangleMesh(std::span<const uint32_t> indices,
                                                           std::span<const crPoint3> vertices) {
    // Bullet counts vertices and triangles in int.
    if (indices.empty() || indices.size() % 3 != 0 || vertices.size() > INT32_MAX ||
        indices.size() > INT32_MAX) {
        Refuse(voPXErrorHandler::kInvalidParameter,
               "InsertTriangleMesh: index count not a positive multiple of three", __LINE__);
        return nullptr;
    }
    std::vector<btVector3> points;
    points.reserve(vertices.size());
    for (const crPoint3& v : vertices) {
        points.push_back(ToBt(v));
        if (!voPXValidate::IsFinite(points.back())) {
            Refuse(voPXErrorHandler::kInvalidParameter, "InsertTriangleMesh: vertex not finite",
                   __LINE__);
            return nullptr;
        }
    }
    std::vector<int> tris;
    tris.reserve(indices.size());
    bool anyArea = false;
    for (size_t i = 0; i < indices.size(); i += 3) {
        for (size_t k = 0; k < 3; ++k) {
            // Tested before the cast to int and before the points are read below. With 5 vertices
            // the last good index is 4, and one bad index refuses the whole mesh.
            if (indices[i + k] >= vertices.size()) {
                Refuse(voPXErrorHandler::kInvalidParameter,
                       "InsertTriangleMesh: index out of range", __LINE__);
                return nullptr;
            }
            tris.push_back(static_cast<int>(indices[i + k]));
        }
        const btVector3& a = points[indices[i]];
        // The cross product is zero for a triangle squeezed to a line or a point. One triangle
        // with area is enough, so a mesh may hold some that have none.
        anyArea =
            anyArea || (points[indices[i + 1]] - a).cross(points[indices[i + 2]] - a).length2() > 0;
    }
    if (!anyArea) {
        Refuse(voPXErrorHandler::kInvalidParameter, "InsertTriangleMesh: mesh has no area",
               __LINE__);
        return nullptr;
    }
    fTriangleMeshes.push_back(
        std::make_unique<voPXTriangleMesh>(std::move(points), std::move(tris)));
    return fTriangleMeshes.back().get();
}

// Bodies

std::unique_ptr<voPXRigidActor>
voPXSimulation::CreateRigidActor(const voPXGeometry& geometry, const btTransform& globalPose,
                                 const btTransform& localPose, float uStatic, float uDynamic,
                                 float restitution, voPXActorType type) {
    if (type != kStaticActor && type != kDynamicActor && type != kKinematicActor) {
        Refuse(voPXErrorHandler::kInvalidParameter, "CreateRigidActor: unknown actor type",
               __LINE__);
        return nullptr;
    }
    if (!voPXValidate::IsValidPose(globalPose) || !voPXValidate::IsValidPose(localPose)) {
        Refuse(voPXErrorHandler::kInvalidParameter,
               "CreateRigidActor: pose is not finite or not a rotation", __LINE__);
        return nullptr;
    }
    const voPXMaterial* material = InitMaterial(uStatic, uDynamic, restitution);
    if (!material)
        return nullptr;

    // The constructor is private and open to this class as a friend, which make_unique is not,
    // hence the plain new.
    auto actor = std::unique_ptr<voPXRigidActor>(new voPXRigidActor(this, type));
    // Stays null when the sizes or mesh below do not fit the type, so that one refusal after the
    // switch serves every case.
    btCollisionShape* shape = nullptr;
    auto positive = [](float v) { return std::isfinite(v) && v > 0.f; };
    switch (geometry.fType) {
    case voPXGeometry::kBox: {
        const btVector3& h = geometry.fHalfExtents;
        if (positive(h.x()) && positive(h.y()) && positive(h.z()))
            actor->fOwnShape = std::make_unique<btBoxShape>(h);
        break;
    }
    case voPXGeometry::kSphere:
        if (positive(geometry.fRadius))
            actor->fOwnShape = std::make_unique<btSphereShape>(geometry.fRadius);
        break;
    case voPXGeometry::kCapsule:
        // A half height of 0 is allowed and leaves a ball. Bullet takes the full distance between
        // the cap centres: radius 1 and half height 2 pass 4, for a capsule 6 long over all.
        if (positive(geometry.fRadius) && std::isfinite(geometry.fHalfHeight) &&
            geometry.fHalfHeight >= 0.f)
            actor->fOwnShape =
                std::make_unique<btCapsuleShapeZ>(geometry.fRadius, 2.f * geometry.fHalfHeight);
        break;
    case voPXGeometry::kConvexMesh:
        if (geometry.fConvex) {
            // Bullet copies the points into the new shape, with the stride skipping the fourth
            // scalar of each.
            const auto& points = geometry.fConvex->GetPoints();
            actor->fOwnShape = std::make_unique<btConvexHullShape>(
                &points[0].x(), static_cast<int>(points.size()), sizeof(btVector3));
        }
        break;
    // The shape is only borrowed from the mesh and never put in fOwnShape, or the first actor to
    // go would delete it under the others.
    case voPXGeometry::kTriangleMesh:
        // Bullet simulates no moving concave mesh.
        if (geometry.fMesh && type != kDynamicActor)
            shape = geometry.fMesh->GetShape();
        break;
    }
    if (actor->fOwnShape)
        shape = actor->fOwnShape.get();
    if (!shape) {
        Refuse(voPXErrorHandler::kInvalidParameter,
               "CreateRigidActor: empty or degenerate shape, or a mesh a moving body cannot have",
               __LINE__);
        return nullptr;
    }

    // A Bullet body has no offset for its shape, so a compound of one child carries it. The
    // compound holds a plain pointer to the child, which must outlive it. A dynamic body's centre
    // of mass stays at the body's origin, not at the shifted shape.
    if (!(localPose.getOrigin().isZero() && localPose.getBasis() == btMatrix3x3::getIdentity())) {
        auto placed = std::make_unique<btCompoundShape>(false, 1);
        placed->addChildShape(localPose, shape);
        shape = placed.get();
        actor->fPlacedShape = std::move(placed);
    }

    // A dynamic body starts with a mass of 1 until SetMass changes it; a mass of 0 tells Bullet
    // that nothing can push the body.
    const btScalar mass = type == kDynamicActor ? 1.f : 0.f;
    btVector3 inertia(0, 0, 0);
    if (type == kDynamicActor)
        shape->calculateLocalInertia(mass, inertia);
    // No motion state is given, so the body's own transform is the only record of where it is.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = globalPose;
    // Only the dynamic value reaches the body. The static one serves just to tell materials apart
    // in InitMaterial.
    info.m_friction = material->fDynamicFriction;
    info.m_restitution = material->fRestitution;
    actor->fBody = std::make_unique<btRigidBody>(info);
    btRigidBody* body = actor->fBody.get();
    // FromCollisionObject relies on both of these. The pointer stays good because returning the
    // unique_ptr moves the ownership, not the actor.
    body->setUserPointer(actor.get());
    body->setUserIndex2(voPXRigidActor::kActorMark);

    if (type == kKinematicActor) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Moved by the engine: never put to sleep, or it would stop pushing.
        body->setActivationState(DISABLE_DEACTIVATION);
    } else if (type == kDynamicActor) {
        // Fast bodies are swept, so that a thin floor does not let them through.
        btVector3 centre;
        btScalar radius = 0;
        // With a bounding radius of 1, a body that moves more than 0.5 in one step is swept, using
        // a ball of radius 0.2.
        shape->getBoundingSphere(centre, radius);
        body->setCcdMotionThreshold(radius * 0.5f);
        body->setCcdSweptSphereRadius(radius * 0.2f);
    }
    return actor;
}

bool voPXSimulation::AddToWorld(voPXRigidActor* actor, const voKey& key) {
    if (!actor)
        return false;
    // The second test also catches an actor whose simulation pointer was cleared by a shut-down.
    if (fShutDown || actor->fSimulation != this) {
        Refuse(voPXErrorHandler::kInvalidOperation,
               "AddToWorld: simulation shut down or body made by another", __LINE__);
        return false;
    }
    World* target = FindWorld(key);
    World* old = actor->fWorld;
    // Testing old matters: a body in no world, headed for a world not made yet, has null on both
    // sides and would otherwise count as already there.
    if (old && old == target)
        return true;
    // The old world may be released here, but the target differs from it and keeps its place on
    // the heap, so the pointer found above still holds.
    if (old) {
        IRemoveFromScene(actor);
        IReleaseIfEmpty(old);
    }
    if (!target)
        target = &InitSubworld(key);
    // Bullet gives the body this world's gravity as it is added. The pose is left alone and from
    // now on counts in this world's coordinates.
    target->fScene->addRigidBody(actor->GetBody());
    target->fActors.push_back(actor);
    actor->fWorld = target;
    return true;
}

void voPXSimulation::RemoveFromWorld(voPXRigidActor* actor) {
    if (!actor || !actor->fWorld) {
        Refuse(voPXErrorHandler::kInvalidOperation, "RemoveFromWorld: body is in no world",
               __LINE__);
        return;
    }
    // Read first, because IRemoveFromScene clears the actor's pointer and the release afterwards
    // still needs the world.
    World* world = actor->fWorld;
    IRemoveFromScene(actor);
    IReleaseIfEmpty(world);
}

// Leaves an empty world standing, so that the caller decides on its release. The actor must be in
// a world.
void voPXSimulation::IRemoveFromScene(voPXRigidActor* actor) {
    World& world = *actor->fWorld;
    btRigidBody* body = actor->GetBody();

    // Bodies resting on this one would sleep in mid-air: Bullet does not wake
    // them when a body leaves, so wake everything it touched.
    btDispatcher* dispatcher = world.fDispatcher.get();
    // Has to come before removeRigidBody, which discards the body's manifolds and with them the
    // record of what it touched.
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* other = nullptr;
        if (manifold->getBody0() == body)
            other = manifold->getBody1();
        else if (manifold->getBody1() == body)
            other = manifold->getBody0();
        if (other && !other->isStaticOrKinematicObject())
            const_cast<btCollisionObject*>(other)->activate(true);
    }
    world.fScene->removeRigidBody(body);
    std::erase(world.fActors, actor);

    // Its trigger pairs end here: the other side hears that it left, and no
    // pair keeps a pointer to the body.
    std::vector<World::TouchPair> kept;
    // The messages read the user data of both actors, so that of the leaving one must still be
    // alive, even when it leaves from its destructor. The kept pairs stay in their sorted order.
    for (const World::TouchPair& pair : world.fTriggerPairs) {
        if (pair.fTrigger == actor || pair.fOther == actor)
            ReportTrigger(pair, false);
        else
            kept.push_back(pair);
    }
    world.fTriggerPairs.swap(kept);
    actor->fWorld = nullptr;
}

void voPXSimulation::IRefilter(voPXRigidActor* actor) {
    // Bullet filters a pair only when it starts to overlap: leaving and
    // entering the broadphase makes every pair of the body new.
    btDiscreteDynamicsWorld* scene = actor->fWorld->fScene.get();
    // The actor must be in a world; the setters that call this test for it. The trigger pairs are
    // left as they are: one that is no longer let through is missing from the next step's list and
    // is then reported as left.
    scene->removeRigidBody(actor->GetBody());
    scene->addRigidBody(actor->GetBody());
}

// Stepping

bool voPXSimulation::Advance(float delta) {
    fLastStepCount = 0;
    // One bad frame time must not stop the simulation for good.
    if (!std::isfinite(delta) || delta < 0.f)
        delta = 0.f;
    fAccumulator += delta;
    // The avatar controllers live in the simulation manager's worlds; a
    // simulation of its own (a tool's, a test's) leaves them alone.
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    const bool controllers = mgr && mgr->GetPhysX() == this;
    // Too little time for a step: the bodies stay put, and the controllers are only told how far
    // into the next step the time has come.
    if (fAccumulator < kDefaultStepSize) {
        if (controllers)
            voPXPhysicalControllerCore::UpdateNonPhysical(fAccumulator / kDefaultStepSize);
        return false;
    }

    // Time beyond the cap is dropped, so after a long stall the simulation falls behind instead of
    // running ever more steps to catch up.
    const float t = std::min(fAccumulator, kDefaultMaxDelta);
    // With 2.5 steps' worth of time banked, two run and half a step is carried over. The small
    // addition lets a quotient such as 2.9999998 count as 3; the remainder can then come out just
    // below zero, hence the clamp.
    const int steps = static_cast<int>(t / kDefaultStepSize + 0.000001f);
    const float stepTime = static_cast<float>(steps) * kDefaultStepSize;
    fAccumulator = std::max(0.f, t - stepTime);
    fLastStepCount = steps;

    if (controllers)
        voPXPhysicalControllerCore::Apply(stepTime);

    // A report cannot add or remove a world, but walk a copy all the same.
    std::vector<World*> worlds;
    worlds.reserve(fWorlds.size());
    for (auto& [key, world] : fWorlds)
        worlds.push_back(world.get());
    for (World* world : worlds) {
        const voKey hold = world->fKey;
        for (int i = 0; i < steps; ++i) {
            // With 0 as the most substeps, Bullet runs exactly one step of the given length and
            // keeps no time of its own, which would count the time banked here twice.
            world->fScene->stepSimulation(kDefaultStepSize, 0, kDefaultStepSize);
            // Reporting after each step, not once a frame, lets a body that passes through a
            // trigger within several steps still enter and leave it.
            IReportStep(*world);
        }
    }
    // Comes after all worlds have stepped, with the share of a step still banked.
    if (controllers)
        voPXPhysicalControllerCore::Update(steps, fAccumulator / kDefaultStepSize);
    return true;
}

void voPXSimulation::IReportStep(World& world) {
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    // One scratch list serves all worlds. After the swap at the end of the last report it still
    // holds an older list, so it is emptied first.
    fScratchPairs.clear();
    btDispatcher* dispatcher = world.fDispatcher.get();
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        if (!IsTouching(manifold))
            continue;
        voPXRigidActor* a0 = voPXRigidActor::FromCollisionObject(manifold->getBody0());
        voPXRigidActor* a1 = voPXRigidActor::FromCollisionObject(manifold->getBody1());
        // Objects that carry no actor mark are passed over.
        if (!a0 || !a1)
            continue;
        // The filter let only reported trigger pairs through.
        if (a0->IsTrigger())
            fScratchPairs.push_back({a0, a1});
        else if (a1->IsTrigger())
            fScratchPairs.push_back({a1, a0});
        else
            ReportContact(mgr, a0, a1, manifold);
    }
    // Called even when nothing touches, since an empty list is how the last pairs are found to
    // have left.
    ReportTriggerChanges(world.fTriggerPairs, fScratchPairs);
}
