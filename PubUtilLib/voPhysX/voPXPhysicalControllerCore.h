// voPXPhysicalControllerCore: the avatar's capsule controller on Bullet.
//
// Bullet's own character controller reports neither the shapes it touches
// nor on which side, knows no group masks and cannot ride or slide by the
// engine's rules, so this is a sweep-and-slide controller of its own over
// convexSweepTest. The capsule is also a kinematic btCapsuleShapeZ body of
// the avatar group in its world, so that detector regions see it enter and
// dynamic bodies are pushed by it.
//
// A move runs three passes with the capsule grown by the contact offset:
// up (the step offset, plus any rise asked for), sideways (sliding along
// what it meets, walls taken as upright so that sideways motion never
// climbs), and down (the step offset back, plus any fall asked for). A move
// that lands on ground too steep to walk, or touches it higher than the step
// offset above the feet, is run again without the step offset. Every shape
// touched is reported to the hit report (pushing, contacts) once a move.
//
// The controller lives in the world of its subworld (fWorldKey) and keeps
// its foot position in that world's coordinates. It owns its body, the body's
// actor data and its behaviour callback. Every live controller is listed in
// creation order for the per-frame step (Apply, Update, UpdateNonPhysical),
// which voPXSimulation::Advance runs around the library's step.
//
// Main thread only.
#pragma once

#include "voAvatar/voPhysicalControllerCore.h"
#include "voDrawable/voProxyGen.h"
#include "voPhysX/voPXActorData.h"

#include <LinearMath/btTransform.h>

#include <memory>
#include <set>
#include <vector>

class btCapsuleShapeZ;
class voPXControllerBehaviorCallback;
class voPXRigidActor;
struct voPXWorld;

// How the capsule treats a shape it touches (bits).
enum voPXControllerBehaviorFlag : uint32_t {
    eCCT_CAN_RIDE_ON_OBJECT = 1, // stands on it and moves with it
    eCCT_SLIDE = 2,              // slides down it where too steep to stand
    eCCT_USER_DEFINED_RIDE = 4,  // no automatic ride; the engine decides
};

// One shape touched during a move.
struct voPXControllerShapeHit {
    voPXPhysicalControllerCore* fController = nullptr;
    voPXRigidActor* fActor = nullptr; // the body touched
    btVector3 fWorldPos{0, 0, 0};     // the contact, in the world's coordinates
    btVector3 fWorldNormal{0, 0, 0};  // away from the touched shape
    btVector3 fDir{0, 0, 0};          // unit direction of the attempted motion
    float fLength = 0.f;              // length of the attempted motion
};

// The one hit report of all controllers: contacts for the movement
// strategy, pushes for dynamic bodies, and the remote-owned bodies that the
// capsule touched, for the ownership handover after the step.
class voPXControllerHitReport {
public:
    virtual ~voPXControllerHitReport() = default;
    virtual void onShapeHit(const voPXControllerShapeHit& hit);
    // Controllers never touch each other, and there are no obstacles.
    virtual void onControllerHit() {}
    virtual void onObstacleHit() {}
};

// Tells a controller how to treat what it touches, from its movement
// strategy and the touched physical. One per controller, owned by it.
class voPXControllerBehaviorCallback {
public:
    explicit voPXControllerBehaviorCallback(voPXPhysicalControllerCore* controller)
        : fController(controller) {}
    virtual ~voPXControllerBehaviorCallback() = default;

    virtual uint32_t getBehaviorFlags(const voPXRigidActor& actor);
    virtual uint32_t getBehaviorFlags(const voPXPhysicalControllerCore&) {
        return eCCT_USER_DEFINED_RIDE;
    }

    voPXPhysicalControllerCore* fController; // the owner
};

// The debug capsule of a controller, remade with its body: shown and hidden
// with the proxies of physicals, placed at the avatar's displayed transform.
// Owned by the controller.
class voPXControllerProxy : public voProxyGen {
public:
    explicit voPXControllerProxy(voPXPhysicalControllerCore* controller);

    void Init(const crKeyedObject* owner) override;
    voDrawableSpans* ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                  voDrawableSpans* addTo) override;
    voKey IGetNode() const override;

private:
    voPXPhysicalControllerCore* fController; // the owner
};

class voPXPhysicalControllerCore : public voPhysicalControllerCore {
public:
    // The maker behind voPhysicalControllerCore::Create: null while no
    // simulation runs.
    static std::unique_ptr<voPhysicalControllerCore> CreateForAvatar(const voKey& ownerSO,
                                                                     float height, float width);
    static constexpr float kContactOffset = 0.1f;          // feet the capsule keeps clear
    static constexpr float kStepOffset = 0.4f;             // highest step climbed, feet
    static constexpr float kSlopeLimit = 55.f;             // steepest walkable slope, degrees
    static constexpr float kMinMoveDistance = 0.001f;      // shorter moves are not made
    static constexpr float kSmallKickableThreshold = 1.5f; // half height of a small body

    // height and radius are the capsule's (see voPhysicalControllerCore::Create).
    voPXPhysicalControllerCore(const voKey& ownerSO, float height, float radius);
    ~voPXPhysicalControllerCore() override;

    // voPhysicalControllerCore
    void Enable(bool enable) override;
    void SetSubworld(const voKey& world) override;
    void GetState(crPoint3& pos, float& zRot) override;
    void SetState(const crPoint3& pos, float zRot) override;
    void SetLOSDB(uint32_t db) override;
    void SetGlobalLoc(const crMatrix44& l2w, bool kinematic) override;
    void GetPositionSim(crPoint3& pos) const override;
    void SetPositionSim(const crPoint3& pos) override;
    uint32_t Move(const crVector3& velocity, float delSecs, uint32_t simGroups) override;
    std::vector<voControllerHitRecord> SweepMulti(const crPoint3& startPos, const crPoint3& endPos,
                                                  uint32_t simGroups) override;
    std::vector<voControllerHitRecord> SweepMulti(const crPoint3& origin, const crVector3& dir,
                                                  float distance, uint32_t simGroups) override;
    std::vector<voControllerHitRecord> SweepSingle(const crPoint3& startPos, const crPoint3& endPos,
                                                   uint32_t simGroups) override;
    std::vector<voControllerHitRecord> SweepSingle(const crPoint3& origin, const crVector3& dir,
                                                   float distance, uint32_t simGroups) override;
    void LeaveAge() override;
    voKey GetGround() const override { return fGroundKey; }

    // The frame's step of every controller: Apply before the library's
    // step, Update after it, UpdateNonPhysical on frames without one.
    static void Apply(float delSecs);
    static void Update(int numSubSteps, float alpha);
    static void UpdateNonPhysical(float alpha);
    // A physical of that world changed its group: what the controllers know
    // of its shapes is stale.
    static void InvalidateCache(const voKey& world);
    static const std::vector<voPXPhysicalControllerCore*>& GetControllers();

    // The push that a hit gives a dynamic body: velocity is the controller's
    // requested velocity, dir and length the attempted motion's, blocked
    // whether the body cannot move along dir, halfHeight the body's. False
    // when the body is not pushed.
    static bool ComputePushForce(const crVector3& velocity, const btVector3& dir, float length,
                                 float simLength, bool blocked, float halfHeight, btVector3& force);
    // Half the vertical extent of a body's shape at its place in the body.
    static float IGetHalfHeight(const voPXRigidActor& actor);
    // Adds force (times the step rate) and its torque about the body's
    // centre of mass to its velocities, whatever its mass.
    static void IApplyHitForce(voPXRigidActor* body, const btVector3& worldPos,
                               const btVector3& force);

    // Inspection
    voPXRigidActor* GetActor() const { return fActor.get(); }
    voPXControllerProxy* GetProxy() const { return fProxyGen.get(); }
    voPXControllerBehaviorCallback* GetBehaviorCallback() const { return fBehaviorCallback.get(); }
    const std::set<voKey>& GetHitObjects() const { return fHitObjects; }
    // The capsule a sweep uses at a foot position: grown by the contact
    // offset, its centre above the feet.
    btTransform IGetCapsule(const crPoint3& foot) const;

private:
    friend class voPXControllerHitReport;
    struct Hit;
    struct Pass;

    void ICreateController(const crPoint3& pos);
    void IDeleteController();
    // Moves the body to the foot position; at once (no pushing velocity)
    // unless kinematic.
    void IPlaceBody(bool kinematic);
    void IChangePhysicalOwnership();
    // The debug capsule follows the displayed transform.
    void ISynchProxy();
    voPXWorld* IGetWorld() const;
    // One attempt of a move from the current feet.
    uint32_t IDoMove(const btVector3& disp, float lift, uint32_t simGroups, Pass& pass);
    // The nearest blocking hit along dir within distance, from the feet at pos.
    bool ISweepClosest(const btVector3& pos, const btVector3& dir, float distance,
                       uint32_t simGroups, bool moveFilter, Hit& hit) const;
    std::vector<voControllerHitRecord> ISweep(const crPoint3& origin, const crVector3& dir,
                                              float distance, uint32_t simGroups, bool multi);

    std::set<voKey> fHitObjects; // remote-owned dynamic bodies touched this step
    std::unique_ptr<voPXRigidActor> fActor;
    std::unique_ptr<voPXActorData> fActorData;
    std::unique_ptr<voPXControllerBehaviorCallback> fBehaviorCallback;
    std::unique_ptr<voPXControllerProxy> fProxyGen; // debug capsule, made with the body
    std::unique_ptr<btCapsuleShapeZ> fSweepShape;   // the capsule grown by the contact offset
    btVector3 fFoot{0, 0, 0};                       // foot position in the world's coordinates
    voKey fGroundKey;                               // the physical stood on, if any
};
