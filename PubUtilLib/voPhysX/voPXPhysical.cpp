/*
 * Keeps the physical record of a scene object and the Bullet body made from it. Read fills the
 * recipe, which InitActor turns into a body at once or, for a body of a subworld, when the
 * reference message brings that world. From then on SetTransform and the velocity setters push
 * state into the body, while SendNewLocation takes its pose out and sends it to the object. The
 * cached matrix links the two directions: it holds the last pose taken from the simulation. Poses
 * in the simulation are in the subworld's local frame, and the global accessors convert them.
 */
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXConvert.h"

#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voMessage/voImpulseMsg.h"
#include "voNetApp.h"
#include "voPhysX/voPXCooking.h"
#include "voPhysX/voPXPhysicalControllerCore.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voPXSubWorld.h"
#include "voPhysX/voPhysicalProxy.h"
#include "voPhysX/voPhysicalSDLModifier.h"
#include "voPhysX/voPhysicalSndGroup.h"
#include "voPhysX/voSimulationMgr.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <limits>

namespace {

using Props = voSimulationInterface;

// Asked of fBounds for the shape in use and of fRecipe.bounds for the shape as recorded; the two
// differ once Read has forced a mesh to a hull.
bool IsMeshBounds(uint8_t bounds) {
    return bounds == voSimDefs::kProxyBounds || bounds == voSimDefs::kExplicitBounds;
}

// Null when there is no simulation manager, so callers test it before use.
voPXSimulation* Simulation() {
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    return mgr ? mgr->GetPhysX() : nullptr;
}

// Matrix of a pose: rotation from the quaternion, translation from the
// position, never flagged as the identity.
crMatrix44 MatrixOf(const btTransform& pose) {
    crMatrix44 m;
    const btQuaternion q = pose.getRotation();
    crQuat(q.x(), q.y(), q.z(), q.w()).MakeMatrix(&m);
    m.SetTranslate(VectorOf(pose.getOrigin()));
    m.NotIdentity();
    return m;
}

// Compares element by element with a tolerance of 0.0001, so that rounding in the conversion to a
// quaternion and back does not count as movement: 5.00005 against 5 is the same, 5.0002 is not.
bool Differs(const crMatrix44& a, const crMatrix44& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.fMap[r][c] - b.fMap[r][c]) >= 0.0001f)
                return true;
    return false;
}

crMatrix44 Inverse(const crMatrix44& m) {
    crMatrix44 inv;
    m.GetInverse(&inv);
    return inv;
}

} // namespace

voPXPhysical::voPXPhysical() {
    fGroup = voSimDefs::kGroupMax;
    // All zero, so that the first location check always sees a change.
    for (auto& row : fCachedLocal2World.fMap)
        for (float& v : row)
            v = 0.f;
    fCachedLocal2World.NotIdentity();
}

voPXPhysical::~voPXPhysical() {
    IReleaseSDLMod();
    IReleaseActor();
}

// The modifier comes off its object before this object gives up its own reference. Clearing the
// pointer makes a second call harmless, which matters because InitActor calls this before it makes
// a new one.
void voPXPhysical::IReleaseSDLMod() {
    if (!fSDLMod)
        return;
    if (voSceneObject* so = fSDLMod->GetTarget(0))
        so->RemoveModifier(fSDLMod);
    fSDLMod->UnRef();
    fSDLMod = nullptr;
}

ST::string voPXPhysical::IName() const {
    return GetKey() ? GetKey()->GetName() : ST::string("");
}

// Record

void voPXPhysical::Read(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Read(stream, mgr);
    for (auto& row : fCachedLocal2World.fMap)
        for (float& v : row)
            v = 0.f;
    fCachedLocal2World.NotIdentity();

    // The recipe keeps what the record said, while the f members copied from it below are the live
    // values that can change later. The order of the reads is the record format and must match
    // Write.
    fRecipe.mass = stream->ReadLEFloat();
    fRecipe.friction = stream->ReadLEFloat();
    fRecipe.restitution = stream->ReadLEFloat();
    fRecipe.bounds = stream->ReadByte();
    fRecipe.group = stream->ReadByte();
    fRecipe.reportsOn = stream->ReadLE32();
    fLOSDBs = stream->ReadLE16();
    // Swim regions are recognised by their line-of-sight bits alone.
    if (fLOSDBs == voSimDefs::kLOSDBSwimRegion)
        fRecipe.group = voSimDefs::kGroupMax;

    fRecipe.objectKey = mgr->ReadKey(stream);
    fRecipe.sceneNode = mgr->ReadKey(stream);
    // A body with a world key is not built in Read. The message requested here arrives in
    // MsgReceive, and IWorldRef builds the body once the subworld is there.
    fRecipe.worldKey = mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kPhysRefWorld),
        voRefFlags::kActiveRef);
    fSndGroupKey = mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kPhysRefSndGroup),
        voRefFlags::kActiveRef);

    fRecipe.l2sP.fX = stream->ReadLEFloat();
    fRecipe.l2sP.fY = stream->ReadLEFloat();
    fRecipe.l2sP.fZ = stream->ReadLEFloat();
    fRecipe.l2sQ.fX = stream->ReadLEFloat();
    fRecipe.l2sQ.fY = stream->ReadLEFloat();
    fRecipe.l2sQ.fZ = stream->ReadLEFloat();
    fRecipe.l2sQ.fW = stream->ReadLEFloat();

    fBounds = fRecipe.bounds;
    fGroup = fRecipe.group;
    fObjectKey = fRecipe.objectKey;
    fSceneNode = fRecipe.sceneNode;
    fWorldKey = fRecipe.worldKey;
    fReportsOn = fRecipe.reportsOn;

    // Moving and detector bodies cannot be concave meshes: they become the
    // hull of the mesh's points. The properties are not read yet, so a new
    // physical counts as dynamic by mass and group alone.
    if (IsMeshBounds(fBounds)) {
        // This repeats the test of IsDynamic without the animation property, which comes later in
        // the record.
        const bool dynamic = fRecipe.mass != 0 && fGroup == voSimDefs::kGroupDynamic;
        if (dynamic) {
            voSimulationMgr::Log("WARNING: '{}' is a dynamic triangle mesh; this is not supported "
                                 "in Bullet 3... forcing to convex hull, sorry.",
                                 IName());
            fBounds = voSimDefs::kHullBounds;
        } else if (fGroup == voSimDefs::kGroupDetector) {
            voSimulationMgr::Log("WARNING: '{}' is a detector region triangle mesh; this is not "
                                 "supported in Bullet 3... forcing to convex hull, sorry.",
                                 IName());
            fBounds = voSimDefs::kHullBounds;
        }
    }

    // -0.0 compares equal to 0 here too.
    const crQuat& q = fRecipe.l2sQ;
    // A quaternion of all zeros has no direction and cannot be normalised, so it is taken as no
    // rotation.
    if (q.fX == 0 && q.fY == 0 && q.fZ == 0 && q.fW == 0)
        fRecipe.l2sQ.fW = 1.f;

    if (!fProps.Read(stream))
        voStatusLog::RefuseRecord("voPXPhysical", ST::format("'{}': bad property bits", IName()));

    // The shape comes after the properties in the record, and InitActor needs both, so the body
    // can be built only after this call.
    IReadShape(stream);

    // Without a simulation (the page tools) the record is all there is.
    if (!fRecipe.worldKey && Simulation())
        InitActor();
    InitProxy();
}

// Reads the shape data that the bounds value calls for. Meshes are also handed to the simulation,
// which builds the hull or triangle mesh that InitActor later picks up from the recipe.
void voPXPhysical::IReadShape(crStream* stream) {
    fRecipe.meshStream.reset();
    if (fBounds == voSimDefs::kSphereBounds) {
        fRecipe.radius = stream->ReadLEFloat();
        fRecipe.offset.fX = stream->ReadLEFloat();
        fRecipe.offset.fY = stream->ReadLEFloat();
        fRecipe.offset.fZ = stream->ReadLEFloat();
        return;
    }
    if (fBounds == voSimDefs::kBoxBounds) {
        fRecipe.bDimensions.fX = stream->ReadLEFloat();
        fRecipe.bDimensions.fY = stream->ReadLEFloat();
        fRecipe.bDimensions.fZ = stream->ReadLEFloat();
        fRecipe.bOffset.fX = stream->ReadLEFloat();
        fRecipe.bOffset.fY = stream->ReadLEFloat();
        fRecipe.bOffset.fZ = stream->ReadLEFloat();
        return;
    }
    const bool hull = fBounds == voSimDefs::kHullBounds;
    if (!hull && !IsMeshBounds(fRecipe.bounds))
        return; // no shape data for another bounds value

    const uint32_t start = stream->GetPosition();
    const char* what = "Failed to uncook triangle mesh '{}': {}";
    std::vector<crPoint3> verts;
    std::vector<uint32_t> idx;
    try {
        // The recorded bounds choose the reader, since they tell which format the stream has. A
        // mesh that was forced to a hull is still stored as a triangle mesh; its points are kept
        // and its triangles dropped, as a hull is built from points alone.
        if (hull && fRecipe.bounds == voSimDefs::kHullBounds) {
            what = "Failed to uncook convex hull '{}': {}";
            voPXCooking::ReadConvexHull26(stream, verts);
        } else if (hull) {
            what = "Failed to uncook triangle mesh (for hull bounds) '{}': {}";
            voPXCooking::ReadTriMesh26(stream, idx, verts);
            idx.clear();
        } else {
            voPXCooking::ReadTriMesh26(stream, idx, verts);
        }
    } catch (const voPXCookingException& e) {
        // A bad mesh leaves the lists empty, so nothing is built from it and the physical goes on
        // without a new mesh.
        voSimulationMgr::Log(what, IName(), e.what());
        verts.clear();
        idx.clear();
    }
    // Keep the bytes consumed, so that Write gives the record back.
    const uint32_t end = stream->GetPosition();
    // The copy starts at the magic, so it is a complete stream again when Write puts it behind the
    // properties. The stream is read a second time for this and ends at the same position as
    // before.
    if (end > start) {
        std::vector<uint8_t> bytes(end - start);
        stream->SetPosition(start);
        stream->Read(uint32_t(bytes.size()), bytes.data());
        fRecipe.meshStream = std::make_unique<crRAMStream>();
        fRecipe.meshStream->Write(uint32_t(bytes.size()), bytes.data());
    }
    // The points and triangles stay in the recipe because CreateProxy draws from them; the
    // simulation's meshes are not asked for them.
    fRecipe.meshVerts = verts;
    fRecipe.meshIndices = idx;
    if (voPXSimulation* sim = Simulation(); sim && !verts.empty()) {
        if (hull)
            fRecipe.convexMesh = sim->InsertConvexHull({}, verts);
        else
            fRecipe.triMesh = sim->InsertTriangleMesh(idx, verts);
    }
}

// Mirrors Read field by field. Group, report mask, line-of-sight bits and keys are written from
// the live members, the rest of the body data from the recipe.
void voPXPhysical::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    stream->WriteLEFloat(fRecipe.mass);
    stream->WriteLEFloat(fRecipe.friction);
    stream->WriteLEFloat(fRecipe.restitution);
    // The recorded bounds are written, not fBounds. A mesh forced to a hull still has its
    // triangle-mesh stream, and the next Read must see the mesh value to choose the right reader
    // and force the hull again.
    stream->WriteByte(fRecipe.bounds);
    stream->WriteByte(uint8_t(fGroup));
    stream->WriteLE32(fReportsOn);
    stream->WriteLE16(fLOSDBs);
    mgr->WriteKey(stream, fObjectKey);
    mgr->WriteKey(stream, fSceneNode);
    mgr->WriteKey(stream, fWorldKey);
    mgr->WriteKey(stream, fSndGroupKey);
    stream->WriteLEFloat(fRecipe.l2sP.fX);
    stream->WriteLEFloat(fRecipe.l2sP.fY);
    stream->WriteLEFloat(fRecipe.l2sP.fZ);
    stream->WriteLEFloat(fRecipe.l2sQ.fX);
    stream->WriteLEFloat(fRecipe.l2sQ.fY);
    stream->WriteLEFloat(fRecipe.l2sQ.fZ);
    stream->WriteLEFloat(fRecipe.l2sQ.fW);
    fProps.Write(stream);
    if (fRecipe.bounds == voSimDefs::kSphereBounds) {
        stream->WriteLEFloat(fRecipe.radius);
        stream->WriteLEFloat(fRecipe.offset.fX);
        stream->WriteLEFloat(fRecipe.offset.fY);
        stream->WriteLEFloat(fRecipe.offset.fZ);
    } else if (fRecipe.bounds == voSimDefs::kBoxBounds) {
        stream->WriteLEFloat(fRecipe.bDimensions.fX);
        stream->WriteLEFloat(fRecipe.bDimensions.fY);
        stream->WriteLEFloat(fRecipe.bDimensions.fZ);
        stream->WriteLEFloat(fRecipe.bOffset.fX);
        stream->WriteLEFloat(fRecipe.bOffset.fY);
        stream->WriteLEFloat(fRecipe.bOffset.fZ);
    } else if (fRecipe.meshStream) {
        stream->Write(fRecipe.meshStream->GetEOF(), fRecipe.meshStream->GetData());
    }
}

// Kind

bool voPXPhysical::IsDynamic() const {
    return fRecipe.mass != 0 && fGroup == voSimDefs::kGroupDynamic &&
           !GetProperty(Props::kPhysAnim);
}

bool voPXPhysical::IsKinematic() const {
    return fRecipe.mass != 0 &&
           (fGroup != voSimDefs::kGroupDynamic || GetProperty(Props::kPhysAnim));
}

bool voPXPhysical::IsStatic() const {
    return fRecipe.mass == 0 && fGroup != voSimDefs::kGroupDynamic &&
           !GetProperty(Props::kPhysAnim);
}

voPXActorType voPXPhysical::GetActorType() const {
    if (IsDynamic())
        return kDynamicActor;
    if (IsKinematic())
        return kKinematicActor;
    if (IsStatic())
        return kStaticActor;
    return kUnset;
}

// The body

bool voPXPhysical::InitActor() {
    voPXSimulation* sim = Simulation();
    if (!sim)
        return false;
    IReleaseActor();
    const voPXActorType type = GetActorType();
    if (type == kUnset)
        return false; // the simulation defines no body for it

    crQuat q = fRecipe.l2sQ;
    // The recorded rotation may be off unit length through rounding, and the pose needs a unit
    // quaternion. The length test avoids a division by zero.
    const float len = std::sqrt(q.MagnitudeSquared());
    if (len > 0)
        q = q * (1.f / len);
    const btTransform pose(btQuaternion(q.fX, q.fY, q.fZ, q.fW), ToBt(fRecipe.l2sP));
    btTransform local = btTransform::getIdentity();

    // Replaces an exact zero by 0.0001, so that a flat box of 2 by 0 by 1 becomes 2 by 0.0001 by 1
    // instead of a shape without volume. The recipe is not changed, so Write still gives back the
    // zero.
    auto nonZero = [this](float v, const char* name) {
        if (v != 0)
            return v;
        voSimulationMgr::Log("WARNING: '{}' has a zero {} component",
                             fObjectKey ? fObjectKey->GetName() : IName(), name);
        return 0.0001f;
    };
    voPXGeometry geometry;
    switch (fBounds) {
    case voSimDefs::kBoxBounds:
        geometry = voPXGeometry::Box(btVector3(nonZero(fRecipe.bDimensions.fX, "x"),
                                               nonZero(fRecipe.bDimensions.fY, "y"),
                                               nonZero(fRecipe.bDimensions.fZ, "z")));
        // The offset shifts the shape inside the body, while the pose stays that of the scene
        // object. Hulls and meshes keep the identity here because their points are used as they
        // stand.
        local.setOrigin(ToBt(fRecipe.bOffset));
        break;
    case voSimDefs::kSphereBounds:
        geometry = voPXGeometry::Sphere(nonZero(fRecipe.radius, "radius"));
        local.setOrigin(ToBt(fRecipe.offset));
        break;
    case voSimDefs::kHullBounds:
        geometry = voPXGeometry::Convex(fRecipe.convexMesh);
        break;
    case voSimDefs::kProxyBounds:
    case voSimDefs::kExplicitBounds:
        geometry = voPXGeometry::Mesh(fRecipe.triMesh);
        break;
    default:
        return false; // no shape for this bounds value
    }
    if ((geometry.fType == voPXGeometry::kConvexMesh && !geometry.fConvex) ||
        (geometry.fType == voPXGeometry::kTriangleMesh && !geometry.fMesh))
        return false; // the mesh failed to read or to build

    // The record has a single friction value, which serves as both the static and the dynamic one.
    fActor = sim->CreateRigidActor(geometry, pose, local, fRecipe.friction, fRecipe.friction,
                                   fRecipe.restitution, type);
    if (!fActor)
        return false;
    // The record, trigger attribute and filter words are set before the body enters its world.
    // Bullet asks the pair filter when an overlap starts, and a body without its record would be
    // judged by Bullet's own groups instead.
    fActorData = std::make_unique<voPXActorData>(fObjectKey, this, IName());
    fActor->SetUserData(fActorData.get());
    IUpdateShapeFlags();
    ISyncFilterData();
    sim->AddToWorld(fActor.get(), fWorldKey);

    if (type == kDynamicActor) {
        fActor->SetMass(fRecipe.mass);
        if (GetProperty(Props::kStartInactive))
            fActor->GetBody()->setActivationState(ISLAND_SLEEPING);
        IApplyPinning();
    }

    if (crResMgr* mgr = crgResMgr::ResMgr(); mgr && GetKey()) {
        // The scene node and the simulation manager learn of this physical through reference
        // messages sent to them. The manager's reference is passive, the node's active.
        if (fSceneNode)
            mgr->AddViaNotify(
                GetKey(),
                new voNodeRefMsg(fSceneNode, voRefMsg::kOnCreate, -1, voNodeRefMsg::kPhysical),
                voRefFlags::kActiveRef);
        voSimulationMgr* simMgr = voSimulationMgr::GetInstance();
        if (!fRegistered && simMgr && simMgr->GetKey()) {
            // Once, however often the body is rebuilt.
            mgr->AddViaNotify(GetKey(),
                              new voGenRefMsg(simMgr->GetKey(), voRefMsg::kOnCreate, -1,
                                              voSimulationMgr::kPhysical),
                              voRefFlags::kPassiveRef);
            fRegistered = true;
        }
    }
    // A moving body that synchronises has its state glue on its object.
    if (type == kDynamicActor && !GetProperty(Props::kNoSynchronize)) {
        // The modifier can be attached only while the scene object is loaded; otherwise the body
        // works without one. The old modifier is released first, so a rebuilt body does not leave
        // two on the object.
        crKeyedObject* loaded = fObjectKey ? fObjectKey->ObjectIsLoaded() : nullptr;
        if (voSceneObject* so = loaded ? voSceneObject::ConvertNoRef(loaded) : nullptr) {
            IReleaseSDLMod();
            fSDLMod = new voPhysicalSDLModifier;
            so->AddModifier(fSDLMod);
        }
    }
    if (type == kKinematicActor)
        SetProperty(Props::kPassive, true);
    return true;
}

// The body leaves its world first, so that the simulation no longer steps it when it is destroyed.
// Its link to the record is cut before either goes, and the record outlives the body. With no body
// the call does nothing.
void voPXPhysical::IReleaseActor() {
    if (!fActor)
        return;
    voPXSimulation* sim = Simulation();
    if (sim && fActor->IsInWorld()) {
        voPXWorld* world = fActor->GetWorld();
        const voKey worldKey = world->fKey;
        sim->RemoveFromWorld(fActor.get());
        (void)worldKey;
    }
    fActor->SetUserData(nullptr);
    fActor.reset();
    fActorData.reset();
}

// Detector regions report what enters them and push nothing, so their group alone makes a body a
// trigger. Called again whenever the group changes.
void voPXPhysical::IUpdateShapeFlags() {
    if (!fActor)
        return;
    fActor->SetTrigger(fGroup == voSimDefs::kGroupDetector);
}

void voPXPhysical::ISyncFilterData() {
    if (!fActor)
        return;
    voPXFilterData data;
    // The range test keeps the shift within 32 bits. A group number beyond that gives a word of 0,
    // which matches no rule of the pair filter.
    data.fWord0 = fGroup < 32 ? voSimDefs::GroupBit(fGroup) : 0;
    // Word 1 is what the filter compares with the other body's group when this body is a trigger.
    // The line-of-sight bits in word 2 play no part in choosing pairs.
    data.fWord1 = fReportsOn;
    data.fWord2 = fLOSDBs;
    fActor->SetFilterData(data);
}

// Bullet has no maximum velocities: a pinned body instead has its motion
// factors at zero, so the solver moves it no more than a static one.
void voPXPhysical::IApplyPinning() {
    if (!fActor || fActor->GetType() != kDynamicActor)
        return;
    const float f = GetProperty(Props::kPinned) ? 0.f : 1.f;
    fActor->GetBody()->setLinearFactor(btVector3(f, f, f));
    fActor->GetBody()->setAngularFactor(btVector3(f, f, f));
    // The factors stop forces and impulses from adding speed but leave the speed the body already
    // has, so a pinned body would drift on if its velocities were not cleared. Unpinning sets the
    // factors back to 1 and leaves the body at rest until something moves it.
    if (f == 0) {
        fActor->SetLinearVelocity(btVector3(0, 0, 0));
        fActor->SetAngularVelocity(btVector3(0, 0, 0));
    }
}

// Properties, groups and line-of-sight bits

voPhysical& voPXPhysical::SetProperty(int prop, bool on) {
    if (prop < 0)
        return *this;
    // The forced call is needed both ways: Bullet's setActivationState ignores a change while a
    // body is in DISABLE_SIMULATION. For the same reason an ordinary activate, as in IKeepAsleep,
    // does not bring a disabled body back.
    if (prop == Props::kDisable && fActor) {
        btRigidBody* body = fActor->GetBody();
        if (on)
            body->forceActivationState(DISABLE_SIMULATION);
        else
            body->forceActivationState(ACTIVE_TAG);
    }
    // The bit is stored before IApplyPinning runs, because that method reads the property to
    // choose the factors.
    fProps.SetBit(uint32_t(prop), on);
    if (prop == Props::kPinned)
        IApplyPinning();
    return *this;
}

bool voPXPhysical::GetProperty(int prop) const {
    return prop >= 0 && fProps.IsBitSet(uint32_t(prop));
}

// The trigger attribute, the filter words and the look of the proxy all derive from the group, so
// each is renewed here. The character controllers' cache for this world is dropped as well.
void voPXPhysical::SetGroup(int group) {
    fGroup = uint32_t(group);
    IUpdateShapeFlags();
    ISyncFilterData();
    InitProxy();
    voPXPhysicalControllerCore::InvalidateCache(fWorldKey);
}

void voPXPhysical::AddLOSDB(uint16_t flag) {
    fLOSDBs |= flag;
    ISyncFilterData();
}

void voPXPhysical::RemoveLOSDB(uint16_t flag) {
    // The complement is formed as an int, and the cast brings it back to 16 bits: removing 0x0001
    // from 0x0003 leaves 0x0002.
    fLOSDBs &= uint16_t(~flag);
    ISyncFilterData();
}

// The reference to the new node is requested before the old one is released. A null node only
// releases, and the same node does nothing.
void voPXPhysical::SetSceneNode(voKey node) {
    if (node == fSceneNode)
        return;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (node && mgr && GetKey())
        mgr->AddViaNotify(GetKey(),
                          new voNodeRefMsg(node, voRefMsg::kOnRequest, -1, voNodeRefMsg::kPhysical),
                          voRefFlags::kActiveRef);
    if (fSceneNode && GetKey())
        fSceneNode->Release(GetKey());
}

// Velocities and placement

// The layer wakes a body whose velocity changes; a change without waking
// leaves a sleeping body asleep, to move when something else wakes it.
void voPXPhysical::IKeepAsleep(bool wasAsleep, bool wakeup) {
    if (wakeup)
        fActor->GetBody()->activate(true);
    else if (wasAsleep)
        fActor->GetBody()->setActivationState(ISLAND_SLEEPING);
}

// A body that is not dynamic has no velocity of its own here: the result is zero and the return
// value false, so a caller that ignores the return value still gets a usable vector.
bool voPXPhysical::GetLinearVelocitySim(crVector3& vel) const {
    if (!fActor || fActor->GetType() != kDynamicActor) {
        vel = crVector3(0, 0, 0);
        return false;
    }
    vel = VectorOf(fActor->GetLinearVelocity());
    return true;
}

void voPXPhysical::SetLinearVelocitySim(const crVector3& vel, bool wakeup) {
    if (!fActor || fActor->GetType() != kDynamicActor)
        return;
    // Whether the body sleeps must be asked before the velocity is set, since setting it wakes the
    // body and the answer would be lost.
    const bool asleep = fActor->IsSleeping();
    fActor->SetLinearVelocity(ToBt(vel));
    IKeepAsleep(asleep, wakeup);
}

void voPXPhysical::ClearLinearVelocity() {
    SetLinearVelocitySim(crVector3(0, 0, 0), true);
}

bool voPXPhysical::GetAngularVelocitySim(crVector3& vel) const {
    if (!fActor || fActor->GetType() != kDynamicActor) {
        vel = crVector3(0, 0, 0);
        return false;
    }
    vel = VectorOf(fActor->GetAngularVelocity());
    return true;
}

void voPXPhysical::SetAngularVelocitySim(const crVector3& vel, bool wakeup) {
    if (!fActor || fActor->GetType() != kDynamicActor)
        return;
    const bool asleep = fActor->IsSleeping();
    fActor->SetAngularVelocity(ToBt(vel));
    IKeepAsleep(asleep, wakeup);
}

void voPXPhysical::GetPositionSim(crPoint3& pos) const {
    pos = fActor ? crPoint3(VectorOf(fActor->GetGlobalPose().getOrigin())) : crPoint3();
}

// Places the body from the scene object's matrix. Unless forced, static bodies stay put, and
// outside a subworld a matrix equal to the cached one is dropped: it is the pose that
// SendNewLocation took from the simulation coming back, and applying it would needlessly wake the
// body.
void voPXPhysical::SetTransform(const crMatrix44& l2w, const crMatrix44&, bool force) {
    if (!fActor)
        return;
    if (!force && (IsStatic() || (!fWorldKey && !Differs(l2w, fCachedLocal2World))))
        return;
    ISetTransformGlobal(l2w);
}

// Null means that no conversion is done, so the pose of the simulation is used as the world pose.
// This holds for a body without a subworld and for a subworld object without a coordinate
// interface.
const voCoordinateInterface* voPXPhysical::ISubworldFrame() const {
    if (!fWorldKey)
        return nullptr;
    const voSceneObject* so = voSceneObject::ConvertNoRef(fWorldKey->ObjectIsLoaded());
    // An unloaded subworld object leaves its bodies in their own frame.
    return so ? so->GetCoordinateInterface() : nullptr;
}

void voPXPhysical::ISetTransformGlobal(const crMatrix44& l2w) {
    if (!fActor)
        return;
    // Bodies of a subworld live in the subworld object's local frame.
    crMatrix44 local = l2w;
    // With a subworld moved to x = 100 and no rotation, a world x of 103 becomes a local x of 3.
    // IGetTransformGlobal multiplies by the opposite matrix and gives back 103.
    if (const voCoordinateInterface* frame = ISubworldFrame())
        local = frame->GetWorldToLocal() * l2w;
    // Bullet takes a rotation and an origin, so the matrix is split into these two. Normalising
    // removes the rounding of the conversion.
    crQuat q = crQuat::QuatFromMatrix44(local);
    q.Normalize();
    const crVector3 t = local.GetTranslate();
    fActor->SetGlobalPose(btTransform(btQuaternion(q.fX, q.fY, q.fZ, q.fW), ToBt(t)));
    fActor->GetBody()->activate(true);
}

// The body must exist; callers test for it first.
void voPXPhysical::IGetTransformGlobal(crMatrix44& l2w) const {
    l2w = MatrixOf(fActor->GetGlobalPose());
    if (const voCoordinateInterface* frame = ISubworldFrame())
        l2w = frame->GetLocalToWorld() * l2w;
}

void voPXPhysical::GetTransform(crMatrix44& l2w, crMatrix44& w2l) {
    if (fActor)
        IGetTransformGlobal(l2w);
    else
        l2w = crMatrix44();
    w2l = Inverse(l2w);
}

// Sets the pose in the simulation's own frame, without the subworld conversion of
// ISetTransformGlobal, which matches what GetSyncState reads. A null position or rotation keeps
// that half of the present pose. A static body is moved too, with a line in the log.
void voPXPhysical::ISetPoseSim(const crPoint3* pos, const crQuat* rot, bool wakeup) {
    if (!fActor)
        return;
    btTransform pose = fActor->GetGlobalPose();
    if (pos)
        pose.setOrigin(ToBt(*pos));
    if (rot)
        pose.setRotation(btQuaternion(rot->fX, rot->fY, rot->fZ, rot->fW));
    if (fActor->GetType() == kStaticActor)
        voSimulationMgr::Log("Warning: moving static actor '{}'", IName());
    const bool asleep = fActor->IsSleeping();
    fActor->SetGlobalPose(pose);
    IKeepAsleep(asleep, wakeup);
}

// Synchronisation

void voPXPhysical::SendNewLocation(bool synchTransform, bool isSynchUpdate) {
    if (!fActor || fActor->GetType() != kDynamicActor)
        return;
    if ((fActor->IsSleeping() && !isSynchUpdate) || GetProperty(Props::kPassive))
        return;
    const crMatrix44 previous = fCachedLocal2World;
    // The cache is renewed before the message goes out, so that SetTransform recognises the same
    // matrix when it comes back.
    IGetTransformGlobal(fCachedLocal2World);
    if (!Differs(previous, fCachedLocal2World))
        return;
    const float z = fCachedLocal2World.GetTranslate().fZ;
    // The height is taken in the world frame. A body below the limit is disabled, which ends its
    // fall, and its state is marked for sending; its last pose still goes to the object below.
    if (z < kMaxNegativeZPos) {
        voSimulationMgr::Log("Physical {} fell to {.1f} ({.1f} is the max).  Suppressing.", IName(),
                             z, kMaxNegativeZPos);
        DirtySynchState("Physical", voSynchedObject::kBCastToClients);
        SetProperty(Props::kDisable, true);
    }
    auto* msg = new voCorrectionMsg(fObjectKey, fCachedLocal2World, Inverse(fCachedLocal2World),
                                    synchTransform);
    msg->Send();
}

// Gives the pose in the simulation's frame, the same one SetSyncState expects. The velocities come
// from the getters, which give zero for a body that is not dynamic; without a body everything is
// set to a neutral value.
void voPXPhysical::GetSyncState(crPoint3& pos, crQuat& rot, crVector3& linV, crVector3& angV) {
    if (!fActor) {
        pos = crPoint3();
        rot.Identity();
        linV = angV = crVector3(0, 0, 0);
        return;
    }
    const btTransform pose = fActor->GetGlobalPose();
    pos = crPoint3(VectorOf(pose.getOrigin()));
    const btQuaternion q = pose.getRotation();
    rot.Set(q.x(), q.y(), q.z(), q.w());
    GetLinearVelocitySim(linV);
    GetAngularVelocitySim(angV);
}

void voPXPhysical::SetSyncState(crPoint3* pos, crQuat* rot, crVector3* linV, crVector3* angV) {
    // A state from outside must not poison the solver.
    auto finite = [](const crScalarTriple* v) {
        // A null pointer means that this part of the state is absent, and so it passes. One bad
        // component refuses the whole state, before any part of it has been applied.
        return !v || (std::isfinite(v->fX) && std::isfinite(v->fY) && std::isfinite(v->fZ));
    };
    if (!finite(pos) || !finite(linV) || !finite(angV) ||
        (rot && !(std::isfinite(rot->fX) && std::isfinite(rot->fY) && std::isfinite(rot->fZ) &&
                  std::isfinite(rot->fW)))) {
        voSimulationMgr::Log("Physical {} received a non-finite state; ignored.", IName());
        return;
    }
    bool wake = true;
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    // Applies while the initial state of the age is loading and this client's join order is 0;
    // without a client app it is false.
    const bool firstLoadingState = app &&
                                   app->GetFlagsBit(voNetClientApp::kLoadingInitialAgeState) &&
                                   app->GetJoinOrder() == 0;
    if (firstLoadingState) {
        // The first client into the age owns its state: a stored state out
        // of the world is replaced by this client's own.
        if (pos && pos->fZ < kMaxNegativeZPos) {
            // Returning here leaves the body where its recipe or later movement put it, and
            // marking the state dirty has that pose sent in place of the stored one.
            voSimulationMgr::Log(
                "Physical {} loaded out of range state.  Forcing initial state to server.",
                IName());
            DirtySynchState("Physical", voSynchedObject::kBCastToClients);
            return;
        }
        // An initial state is still applied to a body that starts inactive, but without waking it,
        // so it waits for something to touch it. Outside this case a received state wakes the
        // body.
        wake = !GetProperty(Props::kStartInactive);
    }
    // Pose and velocities each leave a sleeping body asleep when wake is false, so the three steps
    // together do not wake it either.
    ISetPoseSim(pos, rot, wake);
    if (linV)
        SetLinearVelocitySim(*linV, wake);
    if (angV)
        SetAngularVelocitySim(*angV, wake);
    // The update flag makes this work for a body that is still asleep, whose object would
    // otherwise stay at the old place.
    SendNewLocation(false, true);
}

// The pose goes back to the recorded one and both velocities to zero. Without the state modifier
// there is no synchronised state to reset, so the call does nothing.
void voPXPhysical::ResetSyncState() {
    if (!fSDLMod)
        return;
    const bool w = GetProperty(Props::kStartInactive);
    ISetPoseSim(&fRecipe.l2sP, &fRecipe.l2sQ, w);
    SetLinearVelocitySim(crVector3(0, 0, 0), w);
    SetAngularVelocitySim(crVector3(0, 0, 0), true);
    SendNewLocation(true, true);
    DirtySynchState("Physical", 0xD);
}

// The synchronised state belongs to the scene object, not to the physical, so the request is
// passed on to it. If the object is not loaded the answer is false and the time of the last
// synchronisation stays as it was.
bool voPXPhysical::DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) {
    crKeyedObject* object = fObjectKey ? fObjectKey->ObjectIsLoaded() : nullptr;
    voSynchedObject* synched = object ? voSynchedObject::ConvertNoRef(object) : nullptr;
    if (!synched)
        return false;
    fLastSyncTime = crTimer::GetSysSeconds();
    return synched->DirtySynchState(sdlName, sendFlags);
}

// The look depends on the group, the animation property and whether there is a subworld, so the
// generator is made anew when the group changes.
void voPXPhysical::InitProxy() {
    const voPhysicalProxy::Look look = voPhysicalProxy::LookFor(
        fGroup, GetProperty(Props::kPhysAnim), static_cast<bool>(fWorldKey));
    fProxyGen = std::make_unique<voPhysicalProxy>(look.fColor, look.fAlpha);
    fProxyGen->Init(this);
}

// Draws the shape in use, placed by the body's present world matrix. Wherever there is nothing to
// draw, addTo is returned unchanged.
voDrawableSpans* voPXPhysical::CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                           voDrawableSpans* addTo) {
    crMatrix44 l2w, w2l;
    GetTransform(l2w, w2l);
    const voLayerInterface* layer = mat ? mat->GetLayer(0) : nullptr;
    const bool blended = layer && (layer->GetBlendFlags() & 0xF5E);
    std::vector<crPoint3> verts;
    std::vector<uint16_t> indices;
    switch (fBounds) {
    case voSimDefs::kSphereBounds:
        return voDrawableGenerator::GenerateSphericalDrawable(fRecipe.offset, fRecipe.radius, mat,
                                                              l2w, blended, nullptr, &idx, addTo);
    case voSimDefs::kBoxBounds: {
        // The dimensions are half extents: 1, 2, 3 gives a corner at -1, -2, -3 and edges of 2, 4
        // and 6.
        const crPoint3& h = fRecipe.bDimensions;
        return voDrawableGenerator::GenerateBoxDrawable(
            crPoint3(-h.fX, -h.fY, -h.fZ), crVector3(2 * h.fX, 0, 0), crVector3(0, 2 * h.fY, 0),
            crVector3(0, 0, 2 * h.fZ), mat, l2w, blended, nullptr, &idx, addTo);
    }
    case voSimDefs::kHullBounds: {
        // Bullet keeps a hull as points; its faces are found again here,
        // each a fan from its first vertex.
        if (fRecipe.meshVerts.size() < 4)
            return addTo;
        std::vector<float> points;
        for (const crPoint3& p : fRecipe.meshVerts)
            points.insert(points.end(), {p.fX, p.fY, p.fZ});
        btConvexHullComputer hull;
        hull.compute(points.data(), 3 * sizeof(float), int(fRecipe.meshVerts.size()), 0.f, 0.f);
        // The indices of the drawable have 16 bits, so a hull with more vertices than they can
        // address is not drawn.
        if (hull.vertices.size() > 0xFFFF)
            return addTo;
        for (int i = 0; i < hull.vertices.size(); ++i)
            verts.emplace_back(hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z());
        for (int f = 0; f < hull.faces.size(); ++f) {
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            const int v0 = first->getSourceVertex();
            // A face with corners 0, 1, 2, 3 starts with the edge 0 to 1, which is passed over.
            // Edge 1 to 2 gives the triangle 0, 1, 2 and edge 2 to 3 gives 0, 2, 3; the edge back
            // to 0 ends the loop.
            const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
            for (; e->getTargetVertex() != v0; e = e->getNextEdgeOfFace())
                indices.insert(indices.end(), {uint16_t(v0), uint16_t(e->getSourceVertex()),
                                               uint16_t(e->getTargetVertex())});
        }
        break;
    }
    case voSimDefs::kProxyBounds:
    case voSimDefs::kExplicitBounds: {
        verts = fRecipe.meshVerts;
        // At most 65535 indices are drawn, rounded down to whole triangles: 70000 indices give
        // 65535, which is 21845 triangles, and 8 give 6.
        const size_t count = std::min<size_t>(fRecipe.meshIndices.size(), 0xFFFF) / 3 * 3;
        for (size_t i = 0; i < count; ++i)
            indices.push_back(uint16_t(std::min<uint32_t>(fRecipe.meshIndices[i], 0xFFFF)));
        break;
    }
    default:
        return addTo;
    }
    if (verts.empty() || indices.empty())
        return addTo;
    return voDrawableGenerator::GenerateDrawable(
        uint32_t(verts.size()), verts.data(), nullptr, nullptr, 0, nullptr, true, nullptr,
        uint32_t(indices.size()), indices.data(), mat, l2w, blended, &idx, addTo);
}

// Messages

// A subworld is named either by its scene object or by that object's
// subworld interface; the body always lives in the frame of the object.
void voPXPhysical::IWorldRef(voGenRefMsg* ref) {
    const uint8_t context = ref->GetContext();
    crResMgr* mgr = crgResMgr::ResMgr();
    if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
        // If the reference is the interface, its owner is requested, and a second message then
        // brings the scene object that sets fWorldKey. That message has the replace context, which
        // skips this block, so the request is not repeated.
        const voPXSubWorld* sub = voPXSubWorld::ConvertNoRef(ref->GetRef());
        const voKey owner = sub ? sub->GetOwnerKey() : voKey();
        if (owner && mgr && GetKey())
            mgr->AddViaNotify(owner,
                              new voGenRefMsg(GetKey(), voRefMsg::kOnReplace, 0, kPhysRefWorld),
                              voRefFlags::kActiveRef);
    }
    if (voSceneObject* so = voSceneObject::ConvertNoRef(ref->GetRef())) {
        fWorldKey = so->GetKey();
        // Every subworld object simulates with a gravity; one without its
        // own interface gets the standard one.
        if (!so->GetVolatileGenericInterface(voPXSubWorld::Index()) && mgr) {
            auto* sub = new voPXSubWorld;
            const voKey key = mgr->NewKey(ST::format("{}_DefSubWorld", fWorldKey->GetName()), sub,
                                          fWorldKey->GetUoid().GetLocation(), voLoadMask::kAlways);
            mgr->AddViaNotify(
                key, new voObjRefMsg(fWorldKey, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                voRefFlags::kActiveRef);
        }
    }
    // A renewed reference rebuilds the body; registration stays once.
    InitActor();
    // The cache starts from the pose of the new body in the world frame, so that the next
    // SendNewLocation sends a message only if the body has moved since.
    if (fActor)
        IGetTransformGlobal(fCachedLocal2World);
}

// Handles the references this physical asked for and the messages that push its body; anything
// else goes to the base class. Reference messages end here whatever their type.
bool voPXPhysical::MsgReceive(voMessage* msg) {
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const uint8_t context = ref->GetContext();
        if (ref->GetType() == kPhysRefWorld) {
            if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
                IWorldRef(ref);
            } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
                // When the subworld goes away the key is cleared first, so that the pose is no
                // longer converted by its frame. The null key then names the world of bodies
                // without a subworld.
                fWorldKey = voKey();
                if (fActor && Simulation())
                    Simulation()->AddToWorld(fActor.get(), voKey());
            }
            return true;
        }
        if (ref->GetType() == kPhysRefSndGroup) {
            if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest))
                fSndGroup = voPhysicalSndGroup::ConvertNoRef(ref->GetRef());
            else if (context & voRefMsg::kOnDestroy)
                fSndGroup = nullptr;
            return true;
        }
        return true;
    }
    if (auto* vel = voLinearVelocityMsg::ConvertNoRef(msg)) {
        SetLinearVelocitySim(vel->Velocity(), true);
        return true;
    }
    if (auto* vel = voAngularVelocityMsg::ConvertNoRef(msg)) {
        SetAngularVelocitySim(vel->AngularVelocity(), true);
        return true;
    }
    if (auto* impulse = voImpulseMsg::ConvertNoRef(msg)) {
        if (fActor && fActor->GetType() == kDynamicActor) {
            // Bullet applies an impulse without waking the body, so a sleeping one has to be
            // activated first or it would not move.
            fActor->GetBody()->activate(true);
            fActor->GetBody()->applyCentralImpulse(ToBt(impulse->Impulse()));
        }
        return true;
    }
    if (auto* damp = voDampMsg::ConvertNoRef(msg)) {
        if (fActor && fActor->GetType() == kDynamicActor) {
            // d per second keeps e^-d of the speed after a second; Bullet
            // takes the fraction lost per second.
            const float d = (1.f - damp->Damp()) * 10.f;
            const float fraction = std::isfinite(d) ? 1.f - std::exp(-d) : 0.f;
            fActor->GetBody()->setDamping(fraction, fraction);
        }
        return true;
    }
    return voSynchedObject::MsgReceive(msg);
}
