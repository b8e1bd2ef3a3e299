// voCameraBrain1_Fixed and voCameraBrain1_Circle: brains that place their
// camera by the scene rather than by an avatar.
//
// The fixed brain keeps the camera at its scene object, or walks it along a
// rail, and looks at the subject, at another camera's position goal, or ten
// units along the object's -Z axis. The circle brain keeps the camera on a
// horizontal circle around a centre, on the side toward (or away from) the
// subject, turning toward it at a limited rate. Owned like any brain (see
// voCameraBrain1). Main thread only.
#pragma once

#include "vfCamera/voCameraBrain1.h"

class voCameraModifier1;

class voCameraBrain1_Fixed : public voCameraBrain1 {
    VO_CREATABLE(voCameraBrain1_Fixed, voCameraBrain1)
public:
    // Reference type of the camera whose position goal this one looks at.
    enum { kRefTargetPoint = 99 };

    voCameraBrain1_Fixed() = default;
    explicit voCameraBrain1_Fixed(voCameraModifier1* camera) : voCameraBrain1(camera) {}

    void Update(bool forced = false) override;
    bool MsgReceive(voMessage* msg) override;
    // The camera brain's record, then the key of the target-point camera.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    voCameraModifier1* GetTargetPoint() const { return fTargetPoint; }
    void SetTargetPoint(voCameraModifier1* camera);

protected:
    // Goals from the scene object, the subject and the rail; no move.
    void IComputeGoals(bool forced, double dt);

    voCameraModifier1* fTargetPoint = nullptr; // not owned; held passively by key
    // The target point's key as read (or set), kept while the camera is not
    // taken, so that the record is written back whole.
    voKey fTargetPointKey;
    // Set while this brain updates: target cameras that look at each other
    // (records can say so) must not update each other without end.
    bool fUpdating = false;
};

class voCameraBrain1_Circle : public voCameraBrain1_Fixed {
    VO_CREATABLE(voCameraBrain1_Circle, voCameraBrain1_Fixed)
public:
    enum CircleFlags : uint32_t {
        kLagged = 1,
        kAbsoluteLag = 3,
        kFarthest = 4,
        kTargetted = 8,
        kHasCenterObject = 16,
        kPOAObject = 32,
        kCircleLocalAvatar = 64,
    };
    // Reference types of the circle's own requests.
    enum { kRefCenterObject = voCameraBrain1::kCircleTarget, kRefPOAObject = 32 };

    voCameraBrain1_Circle() = default;
    explicit voCameraBrain1_Circle(voCameraModifier1* camera) : voCameraBrain1_Fixed(camera) {}

    void Update(bool forced = false) override;
    bool MsgReceive(voMessage* msg) override;
    // The camera brain's record, circle flags, centre, radius, centre object,
    // object looked at and turning rate.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Turns fCurRad toward fGoalRad by one step of secs seconds (a hundred
    // turns a second with warp) and gives the point on the circle there, at
    // the camera's current height.
    virtual crPoint3 MoveTowardsFromGoal(const crPoint3& from, double secs, bool warp = false);

    uint32_t GetCircleFlags() const { return fCircleFlags; }
    void SetCircleFlags(uint32_t flags) { fCircleFlags |= flags; }
    void SetCenter(const crPoint3& c) { fCenter = c; }
    const crPoint3& GetCenter() const { return fCenter; }
    void SetRadius(float r) { fRadius = r; }
    float GetRadius() const { return fRadius; }
    float GetCirPerSec() const { return fCirPerSec; }
    float GetCurRad() const { return fCurRad; }
    void SetCurRad(float rad) { fCurRad = rad; }
    float GetGoalRad() const { return fGoalRad; }
    voSceneObject* GetCenterObject() const;
    voSceneObject* GetPOAObject() const;

private:
    crPoint3 ICenter() const;

    uint32_t fCircleFlags = 0;
    crPoint3 fCenter;
    voKey fCenterObject;
    float fRadius = 0.f;
    float fCurRad = 1.f;
    float fGoalRad = 1.f;
    voKey fPOAObj;
    float fCirPerSec = 0.25f;
};
