// voAvBrainClimb: drives an avatar on a climbable wall.
//
// The human brain pushes it when a climb starts, with the mount mode of the
// start direction as its first mode. From then on the brain mounts, climbs
// up, down, left and right one animation cycle at a time, idles, dismounts,
// lets go or falls off; each mode plays one animation stage. The avatar is
// kinematic while the brain is active: the animations' root motion moves
// it and its capsule is off.
//
// Each frame the brain turns the movement keys into a desired direction,
// picks the next mode from the directions the level's climb messages allow
// minus those the last frame's line-of-sight probes found blocked, and
// advances the current stage. A mode changes only when its stage has played
// to its end, except idle, which is looked at again every frame. A mode
// without a stage (finishing) ends the brain.
//
// The brain owns its fifteen stages; it points at its armature without
// owning it. Main thread only.
#pragma once

#include "voAvatar/voArmatureBrain.h"

#include <cstdint>

class voAnimStage;
class voClimbMsg;
class voLOSHitMsg;
class voStateDataRecord;

class voAvBrainClimb : public voArmatureBrain {
    VO_CREATABLE(voAvBrainClimb, voArmatureBrain)
public:
    enum Mode : uint32_t {
        kInactive = 0,
        kUnknown = 1, // also: no next mode chosen yet
        kFinishing = 2,
        kDone = 3,
        kClimbingUp = 4,
        kClimbingDown = 5,
        kClimbingLeft = 6,
        kClimbingRight = 7,
        kMountingUp = 8,
        kMountingDown = 9,
        kMountingLeft = 10,
        kMountingRight = 11,
        kDismountingUp = 12,
        kDismountingDown = 13,
        kDismountingLeft = 14,
        kDismountingRight = 15,
        kIdle = 16,
        kReleasing = 17,
        kFallingOff = 18,
    };

    // The request ids of the four probes are their direction bits.
    static constexpr float kDefaultVerticalProbeLength = 4.f;
    static constexpr float kDefaultHorizontalProbeLength = 3.f;
    // The probes start this far above the avatar's origin.
    static constexpr float kProbeHeight = 3.f;

    // Without a start mode the brain ends on its second frame.
    voAvBrainClimb();
    // nextMode: the mode entered on the first frame (a mount mode).
    explicit voAvBrainClimb(Mode nextMode);
    ~voAvBrainClimb() override;

    // The brain stack
    void Activate(voArmatureModBase* armature) override;
    void Deactivate() override;
    // False once the brain has nothing left to play: the armature pops it.
    // The climb brain runs no tasks.
    bool Apply(double time, float elapsed) override;

    // Climb commands and the answers to the probes; anything else goes to
    // the base (task messages).
    bool MsgReceive(voMessage* msg) override;

    void DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) override;

    // State records of the climb-brain description; see the source for the
    // variable names.
    virtual void SaveToSDL(voStateDataRecord* record);
    virtual void LoadFromSDL(const voStateDataRecord* record);

    // Mode and stage tables. Null for modes without a stage (0 to 3, and
    // anything above kFallingOff); kUnknown for a pointer that is none of
    // the brain's stages.
    voAnimStage* IGetStageFromMode(uint32_t mode) const;
    uint32_t IGetModeFromStage(const voAnimStage* stage) const;

    // Inspection
    uint32_t GetCurMode() const { return fCurMode; }
    uint32_t GetNextMode() const { return fNextMode; }
    uint32_t GetDesiredDirection() const { return fDesiredDirection; }
    float GetControlDir() const { return fControlDir; }
    uint32_t GetAllowedDirections() const { return fAllowedDirections; }
    uint32_t GetAllowedDismounts() const { return fAllowedDismounts; }
    uint32_t GetPhysicallyBlockedDirections() const { return fPhysicallyBlockedDirections; }
    uint32_t GetOldPhysicallyBlockedDirections() const { return fOldPhysicallyBlockedDirections; }
    float GetVerticalProbeLength() const { return fVerticalProbeLength; }
    float GetHorizontalProbeLength() const { return fHorizontalProbeLength; }
    voAnimStage* GetCurStage() const { return fCurStage; }
    voAnimStage* GetExitStage() const { return fExitStage; }

protected:
    virtual bool IInitAnimations();

    // Per frame
    void IGetDesiredDirection();
    // The mode the desired direction leads to from a climbing, mounting or
    // idle mode.
    uint32_t IChooseNextMode() const;
    // Moves from the current mode to the next; overage: how far the stage
    // that ended ran past its end. False: nothing left to play.
    bool ITransitionStage(double time, float overage);
    void IProbeEnvironment();

    // Messages
    bool IHandleClimbMsg(voClimbMsg* msg);
    bool IHandleLOSMsg(voLOSHitMsg* msg);
    // Starts leaving the wall: letting go (true) or falling off.
    void IRelease(bool release);

    // Probe lengths from the avatar's climbing animations.
    void ICalcProbeLengths();
    void IResetRootAnimator(double time);
    void IDeleteStages();

    uint32_t fCurMode = kInactive;
    uint32_t fNextMode = kInactive; // kUnknown after every transition
    uint32_t fDesiredDirection;     // a voClimbMsg::Direction
    float fControlDir = 0.f;        // 1 while the current stage advances with time
    uint32_t fAllowedDirections;
    uint32_t fPhysicallyBlockedDirections = 0;    // hits since the probes went out
    uint32_t fOldPhysicallyBlockedDirections = 0; // before that, for the debug display
    uint32_t fAllowedDismounts = 0;
    float fVerticalProbeLength = 0.f;
    float fHorizontalProbeLength = 0.f;

    // The stages, owned.
    voAnimStage* fUp = nullptr;
    voAnimStage* fDown = nullptr;
    voAnimStage* fLeft = nullptr;
    voAnimStage* fRight = nullptr;
    voAnimStage* fMountUp = nullptr;
    voAnimStage* fMountDown = nullptr;
    voAnimStage* fMountLeft = nullptr;
    voAnimStage* fMountRight = nullptr;
    voAnimStage* fDismountUp = nullptr;
    voAnimStage* fDismountDown = nullptr;
    voAnimStage* fDismountLeft = nullptr;
    voAnimStage* fDismountRight = nullptr;
    voAnimStage* fIdle = nullptr;
    voAnimStage* fRelease = nullptr;
    voAnimStage* fFallOff = nullptr;

    voAnimStage* fCurStage = nullptr;  // the stage of fCurMode while attached
    voAnimStage* fExitStage = nullptr; // release or fall-off while leaving the wall
};
