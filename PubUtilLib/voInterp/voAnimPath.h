// voAnimPath: a transform that moves along a key-framed path over time.
//
// Evaluated at a time it gives the world transform, position, velocity and
// acceleration; asked the other way round it finds the path time whose
// position is nearest to (or farthest from, or at a set distance from) a
// world point. Line-follow and rail cameras use both directions to keep an
// object on the path near a target.
//
// The path owns its compound controller (position, rotation, scale). The
// point search keeps scratch state in the path, so one caller at a time uses
// it. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "voCreatable.h"
#include "voTransform/crAffineParts.h"

#include <cstdint>

class voCompoundController;

class voAnimPath : public voCreatable {
    VO_CREATABLE(voAnimPath, voCreatable)
public:
    enum Flags : uint32_t {
        kNone = 0,
        kFavorFwdSearch = 1,
        kFavorBwdSearch = 2,
        kCalcPosOnly = 4,
        kFarthest = 8,
        kWrap = 16,
        kIncrement = 32,
    };

    voAnimPath();
    ~voAnimPath() override;
    voAnimPath(const voAnimPath&) = delete;
    voAnimPath& operator=(const voAnimPath&) = delete;

    // ---- Evaluation ----
    // Evaluates the path at time; non-zero calcFlags (kCalcPosOnly) skip
    // velocity and acceleration.
    void SetCurTime(float time, uint32_t calcFlags = 0);
    float GetCurTime() const { return fTime; }
    const crPoint3& GetPosition() const { return fPos; }
    const crVector3& GetVelocity() const { return fVel; }
    const crVector3& GetAcceleration() const { return fAccel; }
    const crMatrix44& GetMatrix44() const { return fXform; }

    // ---- Point search ----
    // The path time of the position nearest to the world point (farthest
    // with kFarthest; at fMinDistSq when that is set).
    float GetExtremePoint(const crPoint3& worldPt) const;

    // ---- Settings ----
    float GetLength() const { return fLength; }
    const crMatrix44& GetLocalToWorld() const { return fLocalToWorld; }
    const crMatrix44& GetWorldToLocal() const { return fWorldToLocal; }
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l);
    uint32_t GetAnimPathFlags() const { return fAnimPathFlags; }
    void SetAnimPathFlags(uint32_t flags) { fAnimPathFlags = flags; }
    float GetMinDistance() const { return fMinDistSq; }
    void SetMinDistance(float distSq) { fMinDistSq = distSq; }
    bool GetWrap() const { return (fAnimPathFlags & kWrap) != 0; }
    void SetWrap(bool on) { ISetFlag(kWrap, on); }
    bool GetFarthest() const { return (fAnimPathFlags & kFarthest) != 0; }
    void SetFarthest(bool on) { ISetFlag(kFarthest, on); }
    voCompoundController* GetController() const { return fController; }
    // Takes over the caller's reference; the length follows the controller.
    void SetController(voCompoundController* ctrl);
    // The bounding sphere of the key positions, in the path's own space.
    const crPoint3& GetCenter() const { return fCenter; }
    float GetRadius() const { return fRadius; }

    // ---- Record ----
    // Flags, controller (none allowed), last parts, both placement matrices,
    // length, minimum distance. Reading evaluates the path at time 0.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void ISetFlag(uint32_t flag, bool on) {
        fAnimPathFlags = on ? (fAnimPathFlags | flag) : (fAnimPathFlags & ~flag);
    }
    void IComputeBounds();
    // The squared distance (adjusted for fMinDistSq once fAdjustDist is set)
    // from the local point to the position at time; the position goes to
    // fCurPos, the old one to fPrevPos, when moveCur is set.
    float IDistSq(const crPoint3& localPt, float time, bool moveCur) const;
    float ISearch(const crPoint3& localPt) const;
    void IShiftForward(const crPoint3& localPt) const;
    void IShiftBack(const crPoint3& localPt) const;
    void ISubdivideForward(const crPoint3& localPt) const;
    void ISubdivideBack(const crPoint3& localPt) const;

    crMatrix44 fXform;
    crPoint3 fPos;
    crVector3 fVel;
    crVector3 fAccel;
    float fTime = 0.f;
    uint32_t fAnimPathFlags = kNone;
    float fMinDistSq = 0.f; // the search aims for this squared distance (0: extreme)
    float fLength = 0.f;    // seconds
    crMatrix44 fLocalToWorld;
    crMatrix44 fWorldToLocal;
    crPoint3 fCenter;
    float fRadius = 0.f;
    voCompoundController* fController = nullptr; // one reference held
    crAffineParts fParts;                        // of the last evaluation

    // Scratch state of the last point search.
    mutable float fLastTime = 0.f;
    mutable float fLastDistSq = 0.f;
    mutable float fThisTime = 0.f;
    mutable float fThisDistSq = 0.f;
    mutable float fNextTime = 0.f;
    mutable float fNextDistSq = 0.f;
    mutable float fDelTime = 0.f;
    mutable crPoint3 fPrevPos;
    mutable crPoint3 fCurPos;
    mutable bool fAdjustDist = false;
};
