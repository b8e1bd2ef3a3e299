// The movement strategies of an avatar's capsule controller.
//
// A brain makes the strategy that suits it and plugs it into the avatar's
// controller (Reset); the brain owns it, the controller only points at it.
// Once a frame the brain's RecalcVelocity turns the root bone's animation
// into the controller's desired velocity and a change of heading; once per
// simulation step the physics calls Apply (which moves the capsule with
// Move) and, after the library's step, Update.
//
//   voMovementStrategy          the plugging and the callbacks' defaults
//   voAnimatedMovementStrategy  velocity and turn from the root animation
//   voWalkingStrategy           gravity, ground, slopes, falls and landings
//   voSwimStrategy              buoyancy below a water surface, currents
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "voAvatar/voPhysicalControllerCore.h"

#include <cstdint>
#include <vector>

class voAGApplicator;
class voPhysical;
class voSwimRegionInterface;

class voMovementStrategy {
public:
    explicit voMovementStrategy(voPhysicalControllerCore* controller) : fController(controller) {}
    // Unplugs itself, so that the controller never calls a strategy gone.
    virtual ~voMovementStrategy();
    voMovementStrategy(const voMovementStrategy&) = delete;
    voMovementStrategy& operator=(const voMovementStrategy&) = delete;

    // The step
    virtual void Apply(float delSecs) { (void)delSecs; }
    virtual void Update(float delSecs) { (void)delSecs; }
    // A shape the capsule touched during the step's move.
    virtual void AddContact(voPhysical* physical, const crPoint3& point, const crVector3& normal);
    // Plugs the strategy into its controller.
    virtual void Reset(bool newAge);

    // What the controller asks about touched objects
    virtual bool IsRiding() const { return false; }
    virtual bool AllowSliding() const { return true; }

    voPhysicalControllerCore* GetController() const { return fController; }

protected:
    voPhysicalControllerCore* fController; // not owned
};

class voAnimatedMovementStrategy : public voMovementStrategy {
public:
    voAnimatedMovementStrategy(voAGApplicator* rootApp, voPhysicalControllerCore* controller)
        : voMovementStrategy(controller), fRootApp(rootApp) {}

    // Once a frame: the root animation's velocity and turn over the last
    // elapsed seconds (zero when useAnim is false), the heading turned by
    // them and by the turn strength, and the controller's velocity set.
    virtual void RecalcVelocity(double timeNow, float elapsed, bool useAnim);

    void SetTurnStrength(float strength) { fTurnStr = strength; }
    float GetTurnStrength() const { return fTurnStr; }
    const crVector3& GetAnimLinearVelocity() const { return fAnimLinearVel; }
    float GetAnimAngularVelocity() const { return fAnimAngularVel; }

    // The two halves of RecalcVelocity, from the root transform at the start
    // (prev) and at the end (cur) of the elapsed time.
    void IRecalcLinearVelocity(float elapsed, const crMatrix44& prev, const crMatrix44& cur);
    void IRecalcAngularVelocity(float elapsed, const crMatrix44& prev, const crMatrix44& cur);

protected:
    voAGApplicator* fRootApp; // the root transform's applicator, not owned
    crVector3 fAnimLinearVel;
    float fAnimAngularVel = 0.f; // radians per second
    float fTurnStr = 0.f;        // extra turn from the brain, radians per second
};

class voWalkingStrategy : public voAnimatedMovementStrategy {
public:
    enum : uint32_t {
        kGroundContact = 1,      // the last move touched ground below
        kHitGroundInThisAge = 2, // touched ground since entering the age
        kClearImpact = 4,        // the impact record goes at the next Update
        kRidePlatform = 8,       // may ride on moving objects
        kResetMask = 1,
    };
    static constexpr float kAirTimeThreshold = 0.1f;         // seconds
    static constexpr float kControlledFlightThreshold = 1.f; // seconds
    static constexpr float kGravity = -32.174f; // feet per second squared; the lowest speed too

    using voAnimatedMovementStrategy::voAnimatedMovementStrategy;
    ~voWalkingStrategy() override;

    void RecalcVelocity(double timeNow, float elapsed, bool useAnim) override;
    void Apply(float delSecs) override;
    void Update(float delSecs) override;
    void AddContact(voPhysical* physical, const crPoint3& point, const crVector3& normal) override;
    void Reset(bool newAge) override;
    bool IsRiding() const override { return (fFlags & kRidePlatform) != 0; }
    bool AllowSliding() const override { return false; }

    // Ground and air
    bool HitGroundInThisAge() const { return (fFlags & kHitGroundInThisAge) != 0; }
    bool IsOnGround() const {
        return (fFlags & kGroundContact) != 0 || fTimeInAir < kAirTimeThreshold;
    }
    float GetAirTime() const { return fTimeInAir; }
    void ResetAirTime() { fTimeInAir = 0.f; }
    float GetImpactTime() const { return fImpactTime; }
    const crVector3& GetImpactVelocity() const { return fImpactVelocity; }
    void ToggleRiding(bool riding) {
        fFlags = riding ? (fFlags | kRidePlatform) : (fFlags & ~uint32_t(kRidePlatform));
    }
    void EnableControlledFlight(bool enable);
    bool IsControlledFlight() const { return fControlledFlight > 0; }
    voPhysical* GetPushingPhysical() const { return fController->GetPushingPhysical(); }
    bool GetFacingPushingPhysical() const { return fController->GetFacingPushingPhysical(); }

    uint32_t GetFlags() const { return fFlags; }
    const std::vector<voControllerHitRecord>& GetContacts() const { return fContacts; }

private:
    std::vector<voControllerHitRecord> fContacts; // this step's; each holds its key
    crVector3 fImpactVelocity;
    float fImpactTime = 0.f;
    float fTimeInAir = 0.f;
    float fControlledFlightTime = 0.f;
    int32_t fControlledFlight = 0; // requests for controlled flight
    uint32_t fFlags = 0;
};

class voSwimStrategy : public voAnimatedMovementStrategy {
public:
    static constexpr float kGravity = -32.174f;

    using voAnimatedMovementStrategy::voAnimatedMovementStrategy;

    void Apply(float delSecs) override;
    void AddContact(voPhysical* physical, const crPoint3& point, const crVector3& normal) override;
    bool IsRiding() const override { return false; }
    bool AllowSliding() const override { return true; }

    // The region swum in (null for none) and its surface's world height.
    // The region is kept by its key and looked up at each step: its page
    // may go while the avatar swims, before the next probe answer names
    // another region.
    void SetSurface(voSwimRegionInterface* region, float surfaceHeight);
    // The region swum in, while it is loaded.
    voSwimRegionInterface* GetRegion() const;
    float GetBuoyancy() const { return fBuoyancy; }
    bool HadContacts() const { return fHadContacts; }

    // Step 1 of Apply: the buoyancy at the capsule's depth and the vertical
    // acceleration it gives.
    float IAdjustBuoyancy();

private:
    float fBuoyancy = 0.f;
    float fSurfaceHeight = 0.f;
    voKey fRegionKey; // the region swum in
    bool fHadContacts = false;
};
