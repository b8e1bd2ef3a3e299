// voAvTaskSeek: walks an avatar to a goal position and orientation with its
// ordinary movement animations.
//
// Every frame the task sets the avatar's movement input flags (forward,
// backward, strafe, turn) as a player's keys would, and the human brain's
// behaviours and the walking strategy do the moving. Close to the goal it
// turns the avatar in place, then slides it onto the goal at 3 units per
// second and snaps the orientation while the movement animations fade. After
// 5 seconds it warps the avatar to the goal, or aborts when asked not to.
//
// It runs only under a human brain: under any other brain it never starts.
// The task owns the finish message it was given until it sends it. It has
// no record; it is meant to be made from a seek message. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crQuat.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "voAvatar/voArmatureBrain.h"
#include "voMessage/voAvatarMsg.h"

#include <cstdint>

class voAvTaskSeek : public voAvTask {
    VO_CREATABLE(voAvTaskSeek, voAvTask)
public:
    enum State : uint8_t { kSeekRunNormal = 0, kSeekAbort = 1 };
    // The same bits as the seek message's flags.
    enum : uint8_t {
        kSeekFlagUnForce3rdPersonOnFinish = 0x1,
        kSeekFlagForce3rdPersonOnStart = 0x2,
        kSeekFlagNoWarpOnTimeout = 0x4,
        kSeekFlagRotationOnly = 0x8,
    };

    // Tuning: seconds before the walk gives up, the final slide's speed.
    static constexpr double kTimeout = 5.0;
    static constexpr float kSlideSpeed = 3.f;

    voAvTaskSeek();
    // From a seek message: its seek point when loaded (else its two points),
    // alignment, animation, flags and finish key. The message's finish
    // message passes to the task, which clears it in the message.
    explicit voAvTaskSeek(voAvSeekMsg* msg);
    ~voAvTaskSeek() override;
    voAvTaskSeek(const voAvTaskSeek&) = delete;
    voAvTaskSeek& operator=(const voAvTaskSeek&) = delete;

    // The task's life
    bool Start(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed) override;
    bool Process(voArmatureMod* avatar, voArmatureBrain* brain, double time,
                 float elapsed) override;
    void Finish(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed) override;
    void LeaveAge(voArmatureMod* avatar) override;
    void DumpDebug(const char* name, int& x, int& y, int lineHeight,
                   voDebugText& debugText) override;

    // No record.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}

    // State, for the debug display and tests.
    State GetState() const { return fState; }
    uint8_t GetFlags() const { return fFlags; }
    const crPoint3& GetSeekPos() const { return fSeekPos; }
    const crQuat& GetSeekRot() const { return fSeekRot; }
    bool GetPosGoalHit() const { return fPosGoalHit; }
    bool GetSweepTestHit() const { return fSweepTestHit; }
    float GetDistance() const { return fDistance; }

protected:
    // Refreshes the avatar's place and the goal's direction and distances
    // in the avatar's frame. Always true.
    bool IAnalyze(voArmatureMod* avatar);
    // Re-reads the goal from the seek object, when there is one. Always true.
    bool IUpdateObjective(voArmatureMod* avatar);
    // Places the avatar (a null part stays) and lets its capsule follow at
    // once, so that the next analysis sees the new place.
    void IPlace(voArmatureMod* avatar, const crPoint3* pos, const crQuat* rot);
    void ISetSeeking(voArmatureMod* avatar, bool on);

    State fState = kSeekRunNormal;
    // The goal object, kept by its key and looked up at each use, so that a
    // page unloaded during the seek leaves the goal where it was.
    voKey fSeekObject;
    crQuat fSeekRot;                  // goal orientation
    crPoint3 fSeekPos{0.f, 0.f, 0.f}; // goal position
    bool fMovingTarget = false;       // re-read the goal every frame
    voAvAlignment fAlign = kAlignHandle;
    ST::string fAnimName;            // with kAlignHandleAnimEnd
    voMessage* fFinishMsg = nullptr; // one reference, until sent
    crPoint3 fPosition{0.f, 0.f, 0.f};
    crQuat fRotation;
    bool fPosGoalHit = false;
    bool fRotGoalHit = false;
    bool fSweepTestHit = false; // the sweep's hit was logged
    bool fStillPositioning = true;
    bool fStillRotating = true;
    crVector3 fGoalVec{0.f, 0.f, 0.f};
    float fDistance = 0.f;   // horizontal
    float fAngForward = 0.f; // cosines of the goal direction with the axes
    float fAngRight = 0.f;
    float fDistForward = 0.f; // the goal along the avatar's axes
    float fDistRight = 0.f;
    float fShuffleRange = 0.5f;
    float fMaxSidleAngle = 0.2f; // shown only
    float fMaxSidleRange = 4.f;
    float fMinFwdAngle = 0.2f;
    float fMaxBackAngle = -2.f;
    double fStartTime = 0.0;
    uint8_t fFlags = kSeekFlagForce3rdPersonOnStart;
    voKey fNotifyFinishedKey;
};
