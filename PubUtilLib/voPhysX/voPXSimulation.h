// voPXSimulation: the physics layer over Bullet, with every physics world.
//
// Owned by the simulation manager. A world is either the main world (the
// empty key) or a subworld: a scene object that is a moving frame of
// reference of its own, whose bodies are simulated in its local coordinates
// with the gravity of its voPXSubWorld interface. Each world is one
// btDiscreteDynamicsWorld with the layer's pair filter; it exists while
// bodies are in it (the main world, once made, until shut-down).
//
// Stepping: the layer's own accumulator owns the time. Advance runs whole
// steps of exactly 1/120 s, at most 0.15 s' worth a frame (the rest of a long
// frame is dropped), and carries the remainder, always less than one step,
// to the next frame; every world then takes that many single Bullet steps.
// Bullet's own sub-stepping and motion-state interpolation are not used: the
// avatar controllers interpolate with the fraction of a step carried over.
//
// After every single step the world's touching pairs are read from its
// contact manifolds: pairs with a trigger shape are compared with those of
// the previous step, and each pair that began or stopped touching becomes a
// collision message queued with the simulation manager (sent by it after the
// frame's steps); touching pairs of two physicals are handed to the
// manager's network synchronisation.
//
// Bullet has no foundation, physics, cooking or dispatcher object of its own
// to set up: Init logs the attempt and makes the start-up material. Meshes
// and materials live until shut-down. Shut-down takes every remaining body
// out of its world and clears its back-pointers before the worlds go.
//
// Main thread only; Bullet runs no threads of its own here, and every report
// is made on the stepping thread.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/voKey.h"
#include "voPhysX/voPXActorData.h"
#include "voPhysX/voPXGeometry.h"

#include <LinearMath/btTransform.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <vector>

class btCollisionDispatcher;
class btDbvtBroadphase;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btSequentialImpulseConstraintSolver;
class crKeyedObject;
class voPXOverlapFilter;
class voPXRigidActor;

// One physics world.
struct voPXWorld {
    voPXWorld();
    ~voPXWorld();
    voPXWorld(const voPXWorld&) = delete;
    voPXWorld& operator=(const voPXWorld&) = delete;

    // A trigger pair that touched after the last step.
    struct TouchPair {
        voPXRigidActor* fTrigger;
        voPXRigidActor* fOther;
        auto operator<=>(const TouchPair&) const = default;
    };

    voKey fKey;              // the subworld object's key, empty for the main world
    bool fReleasable = true; // false for the main world and a subworld made unloaded
    std::unique_ptr<btDefaultCollisionConfiguration> fConfig;
    std::unique_ptr<btCollisionDispatcher> fDispatcher;
    std::unique_ptr<btDbvtBroadphase> fBroadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> fSolver;
    std::unique_ptr<voPXOverlapFilter> fFilter;
    std::unique_ptr<btDiscreteDynamicsWorld> fScene;
    std::vector<voPXRigidActor*> fActors; // bodies in the world, not owned
    std::vector<TouchPair> fTriggerPairs; // sorted by the objects' keys
};

class voPXSimulation {
public:
    using World = voPXWorld;

    static constexpr float kDefaultStepSize = 1.f / 120.f; // seconds per step
    static constexpr float kDefaultMaxDelta = 0.15f;       // most seconds simulated a frame
    static constexpr float kDefaultGravity = -32.174049f;  // feet per second squared, on z

    voPXSimulation();
    ~voPXSimulation(); // shuts down first
    voPXSimulation(const voPXSimulation&) = delete;
    voPXSimulation& operator=(const voPXSimulation&) = delete;

    // Set-up and shut-down
    bool Init();
    // Takes every body out of its world, clears the back-pointers on both
    // sides and destroys the worlds; bodies stay with their owners.
    void Shutdown();

    // Worlds
    World& InitSubworld(const voKey& world);
    // Removes the world of that object when no body is left in it.
    void ReleaseSubworld(const crKeyedObject* world);
    World* FindWorld(const voKey& world);
    size_t GetNumWorlds() const { return fWorlds.size(); }

    // Materials, meshes and bodies
    const voPXMaterial* InitMaterial(float uStatic, float uDynamic, float restitution);
    size_t GetNumMaterials() const { return fMaterials.size(); }
    // Null (with an error line) for an invalid mesh.
    const voPXConvexMesh* InsertConvexHull(std::span<const uint32_t> indices,
                                           std::span<const crPoint3> vertices);
    const voPXTriangleMesh* InsertTriangleMesh(std::span<const uint32_t> indices,
                                               std::span<const crPoint3> vertices);
    // A body with one shape, in no world yet; null (with an error line) for an
    // unknown type, an empty or degenerate shape, or a non-finite pose or
    // surface value. A dynamic body starts with mass 1.
    std::unique_ptr<voPXRigidActor> CreateRigidActor(const voPXGeometry& geometry,
                                                     const btTransform& globalPose,
                                                     const btTransform& localPose, float uStatic,
                                                     float uDynamic, float restitution,
                                                     voPXActorType type);
    // Puts a body into the world of a key (made when needed), taking it out
    // of the one it was in first. False when the simulation is shut down.
    bool AddToWorld(voPXRigidActor* actor, const voKey& world);
    // Takes a body out of its world, waking the bodies that touched it and
    // reporting the trigger pairs it was part of as left, then releases the
    // world when it became empty.
    void RemoveFromWorld(voPXRigidActor* actor);

    // Stepping. True when at least one step ran; delta is the frame's time
    // in seconds (a negative or non-finite one counts as 0).
    bool Advance(float delta);
    float GetAccumulator() const { return fAccumulator; }
    // Steps run by the last Advance.
    int GetLastStepCount() const { return fLastStepCount; }

private:
    friend class voPXRigidActor;

    // Removes from the scene and forgets the body; reports its trigger pairs
    // as left. The world stays.
    void IRemoveFromScene(voPXRigidActor* actor);
    // Re-adds a body whose filter words changed, so its pairs are filtered anew.
    void IRefilter(voPXRigidActor* actor);
    void IReleaseIfEmpty(World* world);
    // The reports of one step of one world.
    void IReportStep(World& world);

    std::map<voKey, std::unique_ptr<World>> fWorlds; // by key record address, main world first
    std::deque<voPXMaterial> fMaterials;             // stable addresses, never shrinks
    std::vector<std::unique_ptr<voPXConvexMesh>> fConvexMeshes;
    std::vector<std::unique_ptr<voPXTriangleMesh>> fTriangleMeshes;
    std::vector<voPXWorld::TouchPair> fScratchPairs; // this step's trigger pairs
    float fAccumulator = 0;                          // seconds owed, below one step after Advance
    int fLastStepCount = 0;
    bool fShutDown = false;
};
