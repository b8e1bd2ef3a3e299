// voAvBrainHuman: the default brain of every human avatar.
//
// It sits at the bottom of the avatar's brain stack and turns the avatar's
// input flags into its seventeen behaviours (stand, walk, run, step, turn,
// jump, fall, land, push) whose root animation moves the capsule through
// the walking strategy; other brains are pushed over it and hand control
// back when popped. Activation fills the avatar's bone map and builds the
// behaviours: all seventeen, or none when a required animation is missing.
//
// The brain owns its behaviours and its walking strategy; it points at its
// armature without owning it. Main thread only.
#pragma once

#include "voAvatar/voArmatureBrain.h"

#include <cstdint>
#include <memory>

class voAGModifier;
class voAGApplicator;
class voClimbMsg;
class voControlEventMsg;
class voWalkingStrategy;

class voAvBrainHuman : public voArmatureBrain {
    VO_CREATABLE(voAvBrainHuman, voArmatureBrain)
public:
    // Behaviour indices in fBehaviors.
    enum {
        kIdle = 0,
        kWalk,
        kRun,
        kWalkBack,
        kStandingTurnLeft,
        kStandingTurnRight,
        kStepLeft,
        kStepRight,
        kFall,
        kStandingJump,
        kWalkingJump,
        kRunningJump,
        kGroundImpact,
        kRunningImpact,
        kMovingTurnLeft,
        kMovingTurnRight,
        kPushWalk,
        kHuBehaviorMax,
    };

    // The bone ids of a human skeleton (the ids of the avatar's bone map).
    enum HumanBoneID : uint32_t {
        Pelvis,
        LThigh,
        LCalf,
        LFoot,
        LFootPrint,
        LToe0,
        RThigh,
        RCalf,
        RFoot,
        RFootPrint,
        RToe0,
        Spine,
        TrunkPrint,
        Spine1,
        Spine2,
        Neck,
        Head,
        Jaw,
        LMouthLower,
        RMouthLower,
        LBrowInner,
        LBrowOuter,
        LCheek,
        LEye,
        LEyeLid01,
        LEyeLid02,
        LMouthCorner,
        LMouthUpper,
        RBrowInner,
        RBrowOuter,
        RCheek,
        REye,
        REyeLid01,
        REyeLid02,
        RMouthCorner,
        RMouthUpper,
        LClavicle,
        LUpperArm,
        LForearm,
        LHand,
        LHandPrint,
        LMiddleFinger1,
        LMiddleFinger2,
        LMiddleFinger3,
        LPinkyFinger1,
        LPinkyFinger2,
        LPinkyFinger3,
        LPointerFinger1,
        LPointerFinger2,
        LPointerFinger3,
        LRingFinger1,
        LRingFinger2,
        LRingFinger3,
        LThumb1,
        LThumb2,
        LThumb3,
        RClavicle,
        RUpperArm,
        RForearm,
        RHand,
        RHandPrint,
        RMiddleFinger1,
        RMiddleFinger2,
        RMiddleFinger3,
        RPinkyFinger1,
        RPinkyFinger2,
        RPinkyFinger3,
        RPointerFinger1,
        RPointerFinger2,
        RPointerFinger3,
        RRingFinger1,
        RRingFinger2,
        RRingFinger3,
        RThumb1,
        RThumb2,
        RThumb3,
        kNumHumanBones,
    };
    // The bone names, by id.
    static const char* const kBoneNames[kNumHumanBones];

    // Turn tuning, radians per second and seconds.
    static constexpr float fWalkMaxTurnSpeed = 2.0f;
    static constexpr float fWalkTimeToMaxTurn = 0.3f;
    static constexpr float fRunMaxTurnSpeed = 1.7f;
    static constexpr float fRunTimeToMaxTurn = 0.1f;
    static constexpr float kAirTimePanicThreshold = 10.0f; // seconds

    voAvBrainHuman();
    explicit voAvBrainHuman(bool isActor);
    ~voAvBrainHuman() override;

    // The brain stack's hooks
    bool Apply(double time, float elapsed) override;
    void Activate(voArmatureModBase* armature) override;
    void Deactivate() override;
    void Suspend() override;
    void Resume() override;
    void Spawn(double time) override;
    bool LeaveAge() override;
    bool MsgReceive(voMessage* msg) override;
    void DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) override;

    // Queries
    virtual bool IsMovingForward();
    bool IsBehaviorPlaying(int index);
    bool IsMovementZeroBlend();
    // Every behaviour but idle toward 0 (at once, or at 1 per second).
    void IdleOnly(bool instantOff = false);
    void ResetIdle();
    bool IsActor() const { return fIsActor; }
    void IsActor(bool actor) { fIsActor = actor; }
    void IChatOn();
    void IChatOff();

    // State, for the behaviours and tests.
    voWalkingStrategy* GetWalkingStrategy() const { return fWalkingStrategy.get(); }
    double GetStartedTurning() const { return fStartedTurning; }
    void SetStartedTurning(double time) { fStartedTurning = time; }
    uint32_t GetPreconditions() const { return fPreconditions; }
    size_t GetNumBehaviors() const { return fBehaviors.size(); }
    voArmatureBehavior* GetBehavior(size_t i) const {
        return i < fBehaviors.size() ? fBehaviors[i] : nullptr;
    }

    // Record: the base brain's placeholder, then fIsActor as one byte.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Seek, one-shot, push and pop messages become tasks; any other task
    // message hands over its own task.
    bool IHandleTaskMsg(voAvTaskMsg* msg) override;
    virtual bool IHandleControlMsg(voControlEventMsg* msg);
    virtual bool IHandleClimbMsg(voClimbMsg* msg);
    virtual bool IInitAnimations();
    // Dresses the avatar: another player's avatar in the default clothing
    // until its owner's state arrives, the local player's from its outfit
    // file or the store.
    void IDressAvatar();
    virtual void IInitBoneMap();

    // The frame's turn strength from the keys, the ramp and the mouse.
    float ITurnStrength(double time);
    // The root transform's applicator of the armature's target, or null.
    voAGApplicator* IRootApplicator() const;
    void IDeleteBehaviors();

    std::unique_ptr<voWalkingStrategy> fWalkingStrategy;
    voAGModifier* fHandleAGMod = nullptr; // reserved; never set
    double fStartedTurning = -1.0;        // start of the current moving turn
    uint32_t fPreconditions = 0;          // type bits of the behaviours that held
    bool fIsActor = false;                // a scripted actor
};
