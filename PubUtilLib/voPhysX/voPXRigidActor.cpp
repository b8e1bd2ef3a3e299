/*
 * Passes poses, velocities and mass to one Bullet body once they pass a check, and reads them
 * back. Filter data and the trigger flag decide which pairs Bullet makes, so changing either in a
 * world goes through the simulation, which enters the body afresh. The accessors use the body
 * without testing it, so they need an actor that the simulation has finished making.
 */
#include "voPhysX/voPXRigidActor.h"

#include "voPhysX/voPXErrorHandler.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voPXValidate.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

voPXRigidActor::voPXRigidActor(voPXSimulation* simulation, voPXActorType type)
    : fSimulation(simulation), fType(type) {}

// Runs while the body member is still alive, as leaving the world needs it. An actor dropped
// halfway through its making is in no world and skips this.
voPXRigidActor::~voPXRigidActor() {
    if (fWorld && fSimulation)
        fSimulation->RemoveFromWorld(this);
}

voPXRigidActor* voPXRigidActor::FromCollisionObject(const btCollisionObject* object) {
    // The user pointer of a foreign object could point at anything, so the mark is tested before
    // the cast.
    if (!object || object->getUserIndex2() != kActorMark)
        return nullptr;
    return static_cast<voPXRigidActor*>(object->getUserPointer());
}

// Filtering

void voPXRigidActor::SetFilterData(const voPXFilterData& data) {
    fFilterData = data;
    if (fWorld && fSimulation)
        fSimulation->IRefilter(this);
}

bool voPXRigidActor::IsTrigger() const {
    return (fBody->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

void voPXRigidActor::SetTrigger(bool trigger) {
    int flags = fBody->getCollisionFlags();
    flags = trigger ? (flags | btCollisionObject::CF_NO_CONTACT_RESPONSE)
                    : (flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    fBody->setCollisionFlags(flags);
    if (fWorld && fSimulation)
        fSimulation->IRefilter(this);
}

// Placement and motion

btTransform voPXRigidActor::GetGlobalPose() const {
    return fBody->getWorldTransform();
}

bool voPXRigidActor::SetGlobalPose(const btTransform& pose) {
    if (!voPXValidate::IsValidPose(pose)) {
        voPXErrorHandler::reportError(voPXErrorHandler::kInvalidParameter,
                                      "SetGlobalPose: pose is not finite or not a rotation",
                                      __FILE__, __LINE__);
        return false;
    }
    fBody->setWorldTransform(pose);
    // A kinematic body keeps its last transform as the start of the step, so
    // that Bullet derives the velocity it pushes others with; the others jump.
    if (fType != kKinematicActor)
        fBody->setInterpolationWorldTransform(pose);
    // Sweeps find bodies by their broadphase boxes, so the box must follow the jump at once, not
    // at the next step.
    if (fWorld) {
        fWorld->fScene->updateSingleAabb(fBody.get());
        if (fType == kDynamicActor)
            fBody->activate(true);
    }
    return true;
}

btVector3 voPXRigidActor::GetLinearVelocity() const {
    return fBody->getLinearVelocity();
}

bool voPXRigidActor::SetLinearVelocity(const btVector3& velocity) {
    if (!voPXValidate::IsFinite(velocity)) {
        voPXErrorHandler::reportError(voPXErrorHandler::kInvalidParameter,
                                      "SetLinearVelocity: velocity is not finite", __FILE__,
                                      __LINE__);
        return false;
    }
    fBody->setLinearVelocity(velocity);
    // Bullet does not move a sleeping body, whatever its velocity, so it has to be woken.
    if (fType == kDynamicActor)
        fBody->activate(true);
    return true;
}

btVector3 voPXRigidActor::GetAngularVelocity() const {
    return fBody->getAngularVelocity();
}

bool voPXRigidActor::SetAngularVelocity(const btVector3& velocity) {
    if (!voPXValidate::IsFinite(velocity)) {
        voPXErrorHandler::reportError(voPXErrorHandler::kInvalidParameter,
                                      "SetAngularVelocity: velocity is not finite", __FILE__,
                                      __LINE__);
        return false;
    }
    fBody->setAngularVelocity(velocity);
    if (fType == kDynamicActor)
        fBody->activate(true);
    return true;
}

bool voPXRigidActor::SetMass(float mass) {
    // A mass of 0 would turn the body static behind the world's back.
    if (fType != kDynamicActor || !std::isfinite(mass) || mass <= 0.f) {
        voPXErrorHandler::reportError(
            voPXErrorHandler::kInvalidParameter,
            "SetMass: not a dynamic body, or mass not finite and positive", __FILE__, __LINE__);
        return false;
    }
    btVector3 inertia(0, 0, 0);
    // Inertia grows with mass: a box with half extents of 1 and mass 3 gets 3 / 12 * (4 + 4) = 2
    // about each axis.
    fBody->getCollisionShape()->calculateLocalInertia(mass, inertia);
    fBody->setMassProps(mass, inertia);
    // The solver reads the inverse inertia in world axes, which setMassProps leaves as it was.
    fBody->updateInertiaTensor();
    return true;
}

float voPXRigidActor::GetMass() const {
    // Bullet keeps the inverse, 0 for a body nothing can push: 0.25 reads back as a mass of 4.
    const btScalar inv = fBody->getInvMass();
    return inv > 0 ? 1.f / inv : 0.f;
}

bool voPXRigidActor::IsSleeping() const {
    // A static body in a world reads as asleep too, as Bullet sets that state when it is added.
    return fBody->getActivationState() == ISLAND_SLEEPING;
}
