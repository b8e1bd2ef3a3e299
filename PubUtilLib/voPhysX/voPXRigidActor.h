// voPXRigidActor: one body of the physics layer, with its one shape.
//
// Made by voPXSimulation::CreateRigidActor and owned by whoever asked for it
// (a physical, an avatar controller, a test). It owns its Bullet body and
// the shape built for it; a triangle-mesh shape is shared and stays with the
// simulation. While the body is in a world, the actor knows that world and
// the simulation knows the actor; taking it out of its world
// (voPXSimulation::RemoveFromWorld), the simulation's shut-down and the
// actor's own destruction all clear both sides, so neither ever points at
// something gone.
//
// Every setter that passes a value on to Bullet refuses non-finite numbers
// (and a pose whose rotation is not a rotation) with an error line and
// returns false, leaving the body as it was: one such value in a body spreads
// through the solver to every body it touches.
//
// Main thread only.
#pragma once

#include "voPhysX/voPXActorData.h"

#include <LinearMath/btTransform.h>

#include <memory>

class btCollisionShape;
class btRigidBody;
class voPXSimulation;
struct voPXWorld;

class voPXRigidActor {
public:
    ~voPXRigidActor(); // leaves its world first
    voPXRigidActor(const voPXRigidActor&) = delete;
    voPXRigidActor& operator=(const voPXRigidActor&) = delete;

    // Kind and engine object
    voPXActorType GetType() const { return fType; }
    voPXActorData* GetUserData() const { return fUserData; }
    void SetUserData(voPXActorData* data) { fUserData = data; }

    // Filtering. A trigger shape reports what enters and leaves it and
    // pushes nothing.
    const voPXFilterData& GetFilterData() const { return fFilterData; }
    void SetFilterData(const voPXFilterData& data);
    bool IsTrigger() const;
    void SetTrigger(bool trigger);

    // Placement and motion, in the coordinates of the body's world.
    btTransform GetGlobalPose() const;
    bool SetGlobalPose(const btTransform& pose);
    btVector3 GetLinearVelocity() const;
    bool SetLinearVelocity(const btVector3& velocity);
    btVector3 GetAngularVelocity() const;
    bool SetAngularVelocity(const btVector3& velocity);
    // Dynamic bodies only: mass and the inertia of the shape at that mass.
    bool SetMass(float mass);
    float GetMass() const;
    bool IsSleeping() const;

    // The world the body is in.
    bool IsInWorld() const { return fWorld != nullptr; }
    voPXWorld* GetWorld() const { return fWorld; }

    // Bullet's body, for the simulation and for tests that read it.
    btRigidBody* GetBody() const { return fBody.get(); }
    // The layer's actor behind a Bullet object, or null for one not made here.
    static voPXRigidActor* FromCollisionObject(const class btCollisionObject* object);

private:
    friend class voPXSimulation;
    voPXRigidActor(voPXSimulation* simulation, voPXActorType type);

    // Marks a Bullet object as made here, beside its user pointer.
    static constexpr int kActorMark = 0x50584143;

    voPXSimulation* fSimulation; // cleared by the simulation's shut-down
    voPXActorType fType;
    voPXActorData* fUserData = nullptr; // not owned
    voPXFilterData fFilterData;
    std::unique_ptr<btCollisionShape> fOwnShape;    // the built shape, unless shared
    std::unique_ptr<btCollisionShape> fPlacedShape; // compound that offsets it by the local pose
    std::unique_ptr<btRigidBody> fBody;
    voPXWorld* fWorld = nullptr; // the world it is in, or null
};
