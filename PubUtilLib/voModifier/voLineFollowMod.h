// voLineFollowMod and voRailCameraMod: keeping things on an animation path.
//
// Every frame the line-follow modifier takes a search position (the camera's
// eye, the audio listener, an object or the local avatar), finds the path
// point nearest to it and moves each target there, optionally pushed
// sideways, pulled back onto the path and limited in speed; stereizers it
// carries are moved along. The rail camera moves nothing itself: it records
// the nearest path time and lets a camera brain walk toward it along the
// path at the camera's own speed (GetGoal).
//
// The modifier owns its path; it does not own its targets, path parent,
// followed object or stereizers, each of which it forgets when its reference
// goes. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <vector>

class voAnimPath;
class voCoordinateInterface;
class voStereizer;

class voLineFollowMod : public voMultiModifier {
    VO_CREATABLE(voLineFollowMod, voMultiModifier)
public:
    enum FollowMode : uint16_t {
        kFollowObject = 0,
        kFollowListener = 1,
        kFollowCamera = 2,
        kFollowLocalAvatar = 3,
    };
    enum FollowFlags : uint16_t {
        kNone = 0x0,
        kFullMatrix = 0x1,
        kOffsetFeet = 0x2,
        kOffsetAng = 0x4,
        kOffset = kOffsetFeet | kOffsetAng,
        kOffsetClamp = 0x8,
        kForceToLine = 0x10,
        kSpeedClamp = 0x20,
        kSearchPosPop = 0x40,
    };
    enum RefType { kRefParent = 0, kRefObject = 1, kRefStereizer = 2 };

    voLineFollowMod();
    ~voLineFollowMod() override;

    // ---- Targets ----
    void AddTarget(voSceneObject* so) override;

    // ---- Settings ----
    // Takes over the caller's reference.
    void SetPath(voAnimPath* path);
    voAnimPath* GetPath() const { return fPath; }
    FollowMode GetFollowMode() const { return fFollowMode; }
    // Changes the message class the modifier listens to with the mode.
    void SetFollowMode(FollowMode mode);
    uint16_t GetFollowFlags() const { return fFollowFlags; }
    void SetFollowFlags(uint16_t flags) { fFollowFlags = flags; }
    bool HasFollowFlag(uint16_t flag) const { return (fFollowFlags & flag) != 0; }
    // Sideways offset in feet.
    void SetOffsetFeet(float feet);
    // Sideways offset as an angle (radians) seen from the search position.
    void SetOffsetAngle(float rads);
    float GetOffset() const { return fOffset; }
    void SetOffsetClamp(float clamp);
    void SetSpeedClamp(float speed);
    float GetSpeedClamp() const { return fSpeedClamp; }
    void SetForceToLine(bool on);
    void SetRefObject(voSceneObject* so) { fRefObj = so; }
    void AddStereizer(voStereizer* s);
    void RemoveStereizer(voStereizer* s);
    size_t GetNumStereizers() const { return fStereizers.size(); }

    // ---- Frame and messages ----
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    bool MsgReceive(voMessage* msg) override;

    // ---- Record ----
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    virtual bool IGetSearchPos();
    virtual void ISetTargetTransform(size_t i, const crMatrix44& xfm);
    virtual void ISetPathTransform();
    virtual bool IGetTargetTransform(const crPoint3& searchPos, crMatrix44& xfm);
    virtual bool IOffsetTargetTransform(crMatrix44& xfm);
    virtual crMatrix44 ISpeedClamp(voCoordinateInterface* ci, const crMatrix44& xfm);
    void ICheckForPop(const crPoint3& oldPos, const crPoint3& newPos);
    void IRegisterForMode(FollowMode mode, bool on);

    FollowMode fFollowMode = kFollowListener;
    uint16_t fFollowFlags = kNone;
    voAnimPath* fPath = nullptr;           // owned (one reference)
    voSceneObject* fPathParent = nullptr;  // not owned
    voSceneObject* fRefObj = nullptr;      // not owned
    std::vector<voStereizer*> fStereizers; // not owned
    crPoint3 fSearchPos;
    float fTanOffset = 0.f;
    float fOffset = 0.f;
    float fOffsetClamp = 0.f;
    float fSpeedClamp = 0.f;
};

class voRailCameraMod : public voLineFollowMod {
    VO_CREATABLE(voRailCameraMod, voLineFollowMod)
public:
    voRailCameraMod() = default;

    // Advances the reached path time toward the nearest one by speed x
    // seconds (the short way round on a wrapping path) and gives the path
    // position there.
    crPoint3 GetGoal(double secs, float speed);
    // A restarted camera takes the path up from where the search stands.
    void SetCurrentTime(float t) { fCurrentTime = t; }
    float GetCurrentTime() const { return fCurrentTime; }
    float GetTargetTime() const { return fTargetTime; }
    bool GetFarthest() const { return fFarthest; }

protected:
    void ISetTargetTransform(size_t i, const crMatrix44& xfm) override;
    bool IGetTargetTransform(const crPoint3& searchPos, crMatrix44& xfm) override;

private:
    crMatrix44 fDesiredMatrix;
    float fCurrentTime = 0.f;
    float fTargetTime = 0.f;
    crPoint3 fGoal;
    bool fFarthest = false;
};
