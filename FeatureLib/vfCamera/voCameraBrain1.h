// voCameraBrain1: the behaviour that moves one camera modifier.
//
// Each frame the brain decides where its camera should stand (the position
// goal) and what it should look at (the point-of-attention goal), then moves
// the camera's position and point of attention toward them with an
// acceleration, a top speed and a braking distance, and animates the
// camera's field of view. The base brain keeps the camera at its scene object
// and looks along the object's -Z axis or at a subject; the other kinds of
// brain compute other goals and reuse this movement.
//
// A brain is a keyed object of its own. It does not own its camera (fCamera)
// and the camera does not own it: a brain read from a page is held by its
// key; a brain made at run time belongs to whoever made it. Each side clears
// the other's pointer when it goes, so neither is left pointing at a dead
// object. Only the camera that the viewer sees moves smoothly; every other
// camera jumps to its goals. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>

class voCameraModifier1;
class voSceneObject;

class voCameraBrain1 : public crKeyedObject {
    VO_CREATABLE(voCameraBrain1, crKeyedObject)
public:
    // Bit numbers of fFlags (the record stores the whole vector).
    enum {
        kCutPos = 0,
        kCutPosOnce = 1,
        kCutPOA = 2,
        kCutPOAOnce = 3,
        kAnimateFOV = 4,
        kFollowLocalAvatar = 5,
        kPanicVelocity = 6,
        kRailComponent = 7,
        kSubject = 8,
        kCircleTarget = 9,
        kMaintainLOS = 10,
        kZoomEnabled = 11,
        kIsTransitionCamera = 12,
        kWorldspacePOA = 13,
        kWorldspacePos = 14,
        kCutPosWhilePan = 15,
        kCutPOAWhilePan = 16,
        kNonPhys = 17,
        kNeverAnimateFOV = 18,
        kIgnoreSubworldMovement = 19,
        kFalling = 20,
        kRunning = 21,
        kVerticalWhenFalling = 22,
        kSpeedUpWhenRunning = 23,
        kFallingStopped = 24,
        kBeginFalling = 25,
    };
    // Reference types of the brain's own requests.
    enum { kRefRail = kRailComponent, kRefSubject = kSubject };

    // Speeds while the subject falls (process-wide).
    inline static float fFallVelocity = 50.f;
    inline static float fFallAccel = 20.f;
    inline static float fFallDecel = 5.f;
    inline static float fFallPOAVelocity = 50.f;
    inline static float fFallPOAAccel = 10.f;
    inline static float fFallPOADecel = 10.f;

    voCameraBrain1();
    // Becomes the camera's brain at once.
    explicit voCameraBrain1(voCameraModifier1* camera);
    ~voCameraBrain1() override;

    // ---- The frame ----
    // Recomputes the goals and moves toward them; forced moves a whole 10 s
    // step, which lands on the goals.
    virtual void Update(bool forced = false);
    // The camera's scene object is known: take its transform as the goals.
    void AddTarget(voSceneObject* target);
    // Gains or loses control.
    virtual void Push(bool recenter);
    virtual void Pop();
    // Pulls the position goal toward the point-of-attention goal by
    // (1 - fOffsetPct) of their distance.
    virtual void AdjustForInput(double secs);

    // ---- Subject ----
    virtual voSceneObject* GetSubject();
    virtual void SetSubject(voSceneObject* subject);
    const voKey& GetSubjectKey() const { return fSubjectKey; }
    virtual crVector3 GetPOAOffset() { return fPOAOffset; }
    void SetPOAOffset(const crVector3& offset) { fPOAOffset = offset; }
    virtual bool GetFaded() { return false; }
    virtual bool SetFaded(bool faded) {
        (void)faded;
        return false;
    }

    // ---- Field of view ----
    // Starts an animation toward w x h degrees over t seconds; w 0 keeps the
    // camera's proportion.
    void SetFOVGoal(float w, float h, double t);
    // The width that keeps the camera's proportion at height h (degrees).
    float IMakeFOVwZoom(float h) const;

    // ---- Links ----
    voCameraModifier1* GetCamera() const { return fCamera; }
    void SetCamera(voCameraModifier1* camera) { fCamera = camera; }
    // The rail camera that moves this camera, kept as it arrives.
    crKeyedObject* GetRail() const { return fRail; }

    // ---- Flags and settings ----
    bool HasFlag(int bit) const { return fFlags.IsBitSet(static_cast<uint32_t>(bit)); }
    void SetFlag(int bit, bool on = true) { fFlags.SetBit(static_cast<uint32_t>(bit), on); }
    void ClearFlag(int bit) { fFlags.ClearBit(static_cast<uint32_t>(bit)); }
    bool HasMoveFlag(int bit) const { return fMoveFlags.IsBitSet(static_cast<uint32_t>(bit)); }
    void SetMoveFlag(int bit, bool on = true) { fMoveFlags.SetBit(static_cast<uint32_t>(bit), on); }

    void SetGoal(const crPoint3& goal) { fGoal = goal; }
    const crPoint3& GetGoal() const { return fGoal; }
    void SetPOAGoal(const crPoint3& goal) { fPOAGoal = goal; }
    const crPoint3& GetPOAGoal() const { return fPOAGoal; }
    void SetVelocity(float v) { fVelocity = v; }
    void SetAccel(float a) { fAccel = a; }
    void SetDecel(float d) { fDecel = d; }
    void SetPOAVelocity(float v) { fPOAVelocity = v; }
    void SetPOAAccel(float a) { fPOAAccel = a; }
    void SetPOADecel(float d) { fPOADecel = d; }
    float GetVelocity() const { return fVelocity; }
    float GetAccel() const { return fAccel; }
    float GetDecel() const { return fDecel; }
    float GetPOAVelocity() const { return fPOAVelocity; }
    float GetPOAAccel() const { return fPOAAccel; }
    float GetPOADecel() const { return fPOADecel; }
    float GetCurCamSpeed() const { return fCurCamSpeed; }
    float GetCurViewSpeed() const { return fCurViewSpeed; }
    // A brain that replaces another mid-move carries its speeds on.
    void SetCurSpeeds(float camSpeed, float viewSpeed) {
        fCurCamSpeed = camSpeed;
        fCurViewSpeed = viewSpeed;
    }
    void SetXPanLimit(float r) { fXPanLimit = r; }
    void SetZPanLimit(float r) { fZPanLimit = r; }
    float GetXPanLimit() const { return fXPanLimit; }
    float GetZPanLimit() const { return fZPanLimit; }
    void SetZoomParams(float rate, float min, float max) {
        fZoomRate = rate;
        fZoomMin = min;
        fZoomMax = max;
    }
    float GetZoomRate() const { return fZoomRate; }
    float GetZoomMin() const { return fZoomMin; }
    float GetZoomMax() const { return fZoomMax; }
    float GetFOVwGoal() const { return fFOVwGoal; }
    float GetFOVhGoal() const { return fFOVhGoal; }
    float GetFOVwAnimRate() const { return fFOVwAnimRate; }
    float GetFOVhAnimRate() const { return fFOVhAnimRate; }
    void SetOffsetPct(float pct) { fOffsetPct = pct; }
    float GetOffsetPct() const { return fOffsetPct; }

    // ---- Messages and record ----
    bool MsgReceive(voMessage* msg) override;
    // Keyed-object part, POA offset, subject key, rail key, flags, then
    // eleven f32 speeds, pan limits and zoom settings.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Moves of one frame (dt seconds).
    void IMoveTowardGoal(double dt);
    void IPointTowardGoal(double dt);
    void IAnimateFOV(double dt);
    // True when this brain's camera is the one the viewer sees.
    bool IMovesSmoothly() const;
    // The shared step of both moves: from is moved toward goal.
    void IMove(crPoint3& from, const crPoint3& goal, float& curSpeed, float velocity, float accel,
               float decel, float fallVelocity, float fallAccel, float fallDecel, double dt);
    static void IAdjustVelocity(float accel, float decel, const crVector3& dir, crVector3& vel,
                                float speed, float distance, double dt);
    static float IClampVelocity(crVector3& vel, float maxSpeed, double dt);
    void IZoom(float goalH, float rate);

    voCameraModifier1* fCamera = nullptr; // not owned
    voKey fSubjectKey;
    crKeyedObject* fRail = nullptr; // not owned; cleared when its reference goes
    float fCurCamSpeed = 0.f;
    float fCurViewSpeed = 0.f;
    double fLastTime = 0.0;
    float fVelocity = 30.f;
    float fAccel = 30.f;
    float fDecel = 30.f;
    float fPOAVelocity = 30.f;
    float fPOAAccel = 30.f;
    float fPOADecel = 30.f;
    crVector3 fPOAOffset;
    crPoint3 fGoal{1.f, 1.f, 1.f};
    crPoint3 fPOAGoal;
    float fXPanLimit = 0.f;
    float fZPanLimit = 0.f;
    float fFOVwGoal = 0.f;
    float fFOVhGoal = 0.f;
    float fFOVwAnimRate = 0.f;
    float fFOVhAnimRate = 0.f;
    float fZoomRate = 0.f;
    float fZoomMax = 0.f;
    float fZoomMin = 0.f;
    crBitVector fMoveFlags; // one bit per held control code
    crBitVector fFlags;
    crMatrix44 fTargetMatrix;
    float fOffsetPct = 1.f;
    double fFallTimer = 0.0;
};
