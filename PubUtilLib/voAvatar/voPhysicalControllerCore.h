// voPhysicalControllerCore: the capsule that carries an avatar through the
// physics, as the avatar code sees it.
//
// Every avatar with physics owns one (made by Create, which the physics
// layer implements). The movement strategy plugged into it decides how it
// moves; the physics layer moves the capsule, and once per simulation step
// runs IApply before and IUpdate after the library's step (IUpdateNonPhysical
// on frames without one). After every update the avatar's scene object is
// sent the capsule's place as a correction message, so that the avatar is
// drawn where its capsule is.
//
// Positions are feet positions in the frame of the capsule's world: the main
// world, or the local frame of the subworld object named by fWorldKey.
// fLastGlobalLoc is always in world coordinates. The strategies read and
// write the protected fields directly.
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crQuat.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>
#include <memory>
#include <vector>

class voCoordinateInterface;
class voMovementStrategy;
class voPhysical;

// One contact of a move, or one hit of a sweep.
struct voControllerHitRecord {
    voControllerHitRecord() = default;
    voControllerHitRecord(const voKey& physHit, const crPoint3& point, const crVector3& normal,
                          const crVector3& direction, float displacement)
        : PhysHit(physHit), Point(point), Normal(normal), Direction(direction),
          Displacement(displacement) {}

    // The loaded physical of PhysHit, or null.
    voPhysical* GetPhysical() const;

    voKey PhysHit;
    crPoint3 Point;
    crVector3 Normal;
    crVector3 Direction;
    float Displacement = 0.f;
};

class voPhysicalControllerCore {
public:
    enum Flags : uint32_t {
        kDisableCollision = 1, // not moved by its strategy, collides with nothing
        kSeeking = 2,          // seeking a point; exclude regions let it through
    };
    // What a move ran into.
    enum Collisions : uint32_t { kBottom = 1, kTop = 2, kSides = 4 };

    // Made by the physics layer. height and width are the avatar's physical
    // height and width: the capsule's straight part is height - width + 0.8
    // long and its radius width / 2. Null when no simulation runs.
    static std::unique_ptr<voPhysicalControllerCore> Create(const voKey& ownerSO, float height,
                                                            float width);
    // The physics layer, which sits above this library, installs its maker
    // when its simulation manager is made; Create gives null without one.
    using Creator = std::unique_ptr<voPhysicalControllerCore> (*)(const voKey& ownerSO,
                                                                  float height, float width);
    static void SetCreator(Creator creator) { fCreator = creator; }

    voPhysicalControllerCore(const voKey& ownerSO, float height, float radius);
    virtual ~voPhysicalControllerCore();
    voPhysicalControllerCore(const voPhysicalControllerCore&) = delete;
    voPhysicalControllerCore& operator=(const voPhysicalControllerCore&) = delete;

    // Collision and worlds
    virtual void Enable(bool enable) = 0;
    virtual voKey GetSubworld() const { return fWorldKey; }
    virtual void SetSubworld(const voKey& world) = 0;
    // The coordinates of the loaded subworld object, or null (main world, or
    // not loaded).
    virtual const voCoordinateInterface* GetSubworldCI() const;

    // Placement
    virtual void GetState(crPoint3& pos, float& zRot) = 0;
    virtual void SetState(const crPoint3& pos, float zRot) = 0;
    virtual uint32_t GetLOSDB() const { return fLOSDB; }
    virtual void SetLOSDB(uint32_t db) { fLOSDB = db; }
    virtual void SetMovementStrategy(voMovementStrategy* strategy) { fMovementStrategy = strategy; }
    virtual const crMatrix44& GetLastGlobalLoc() const { return fLastGlobalLoc; }
    virtual void SetGlobalLoc(const crMatrix44& l2w, bool kinematic) = 0;
    virtual void GetPositionSim(crPoint3& pos) const = 0;
    virtual void SetPositionSim(const crPoint3& pos) = 0;

    // Motion and probes
    virtual uint32_t Move(const crVector3& velocity, float delSecs, uint32_t simGroups) = 0;
    virtual std::vector<voControllerHitRecord>
    SweepMulti(const crPoint3& startPos, const crPoint3& endPos, uint32_t simGroups) = 0;
    virtual std::vector<voControllerHitRecord> SweepMulti(const crPoint3& origin,
                                                          const crVector3& dir, float distance,
                                                          uint32_t simGroups) = 0;
    virtual std::vector<voControllerHitRecord>
    SweepSingle(const crPoint3& startPos, const crPoint3& endPos, uint32_t simGroups) = 0;
    virtual std::vector<voControllerHitRecord> SweepSingle(const crPoint3& origin,
                                                           const crVector3& dir, float distance,
                                                           uint32_t simGroups) = 0;
    virtual void LeaveAge() = 0;
    // The physical the capsule stands on, or the empty key.
    virtual voKey GetGround() const = 0;

    // Accessors
    bool IsEnabled() const { return !(fFlags & kDisableCollision); }
    const crQuat& GetLocalRotation() const { return fLocalRotation; }
    void SetLinearVelocity(const crVector3& v) { fLinearVelocity = v; }
    const crVector3& GetLinearVelocity() const { return fLinearVelocity; }
    const crVector3& GetAchievedLinearVelocity() const { return fAchievedLinearVelocity; }
    void OverrideAchievedLinearVelocity(const crVector3& v) { fAchievedLinearVelocity = v; }
    void ResetAchievedLinearVelocity() { fAchievedLinearVelocity = crVector3(0, 0, 0); }
    const voKey& GetOwner() const { return fOwner; }
    void SetSeek(bool seek) { fFlags = seek ? (fFlags | kSeeking) : (fFlags & ~kSeeking); }
    bool IsSeeking() const { return (fFlags & kSeeking) != 0; }
    voPhysical* GetPushingPhysical() const { return fPushingPhysical; }
    void SetPushingPhysical(voPhysical* p) { fPushingPhysical = p; }
    bool GetFacingPushingPhysical() const { return fFacingPushingPhysical; }
    void SetFacingPushingPhysical(bool facing) { fFacingPushingPhysical = facing; }
    float GetRadius() const { return fRadius; }
    float GetHeight() const { return fHeight; }
    virtual float GetMass() const { return 0.f; }
    voMovementStrategy* GetMovementStrategy() const { return fMovementStrategy; }
    uint32_t GetFlags() const { return fFlags; }

    // Turns the heading about +Z, keeping it a pure turn in [0, 2 pi).
    void IncrementAngle(float delta);
    // Sends the owner its displayed transform, fLastGlobalLoc.
    void ISendCorrectionMessages(bool dirtySynch);

    // The per-controller work of a simulation step (the physics layer's
    // Apply, Update and UpdateNonPhysical call them for every controller).
    // Each returns false, doing nothing, while the owner is not loaded: there
    // is no transform to take over or to send.
    bool IApply(float delSecs);
    bool IUpdate(int numSubSteps, float alpha);
    bool IUpdateNonPhysical(float alpha);

protected:
    friend class voMovementStrategy;
    friend class voAnimatedMovementStrategy;
    friend class voWalkingStrategy;
    friend class voSwimStrategy;

    // Carries a disabled capsule along with its subworld.
    void ICarryWithSubworld(const voCoordinateInterface* subworld);

    voKey fOwner;    // the avatar's scene object
    voKey fWorldKey; // the subworld object, empty for the main world
    float fHeight;   // straight part of the capsule
    float fRadius;
    uint32_t fLOSDB = 0;
    voMovementStrategy* fMovementStrategy = nullptr; // not owned
    float fSimLength = 0.f;                          // seconds of the current step
    uint32_t fFlags = 0;
    crQuat fLocalRotation;
    crPoint3 fLocalPosition;     // after the last step
    crPoint3 fLastLocalPosition; // one step before it
    crMatrix44 fLastGlobalLoc;   // the transform last sent to the owner
    crMatrix44 fPrevSubworldW2L; // the subworld's world-to-local at the last update
    crVector3 fLinearVelocity;   // requested, feet per second
    crVector3 fAchievedLinearVelocity;
    voPhysical* fPushingPhysical = nullptr; // not owned
    bool fFacingPushingPhysical = false;

private:
    inline static Creator fCreator = nullptr;
};

// The inverse of an affine transform (the identity for a singular one).
crMatrix44 voControllerInverse(const crMatrix44& m);
// A transform of a heading quaternion and a translation.
crMatrix44 voControllerTransform(const crQuat& rotation, const crPoint3& translation);
