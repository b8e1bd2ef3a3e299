// voHBehavior and its subclasses: the seventeen behaviours of the human
// brain (idle, walk, run, walk back, standing turns, side steps, fall,
// jumps, landings, moving turns and push-walk).
//
// Each frame the brain asks every behaviour's PreCondition and fades it in
// or out at the behaviour's own rates; the preconditions read the avatar's
// input flags and the brain's walking strategy directly and allocate
// nothing. The brain owns its behaviours; each points back at the brain and
// the avatar without owning them. Main thread only.
#pragma once

#include "voAvatar/voArmatureBehavior.h"

#include <cstdint>

class voArmatureMod;
class voAvBrainHuman;

class voHBehavior : public voArmatureBehavior {
public:
    enum BehaviorType : uint32_t {
        kBehaviorTypeStandingJump = 0x1,
        kBehaviorTypeWalkingJump = 0x2,
        kBehaviorTypeRunningJump = 0x4,
        kBehaviorTypeAnyJump = 0x7,
        kBehaviorTypeRunningImpact = 0x8,
        kBehaviorTypeGroundImpact = 0x10,
        kBehaviorTypeAnyImpact = 0x18,
        kBehaviorTypeIdle = 0x20,
        kBehaviorTypeWalk = 0x40,
        kBehaviorTypeRun = 0x80,
        kBehaviorTypeWalkBack = 0x100,
        kBehaviorTypeTurnLeft = 0x200,
        kBehaviorTypeTurnRight = 0x400,
        kBehaviorTypeSidestepLeft = 0x800,
        kBehaviorTypeSidestepRight = 0x1000,
        kBehaviorTypeFall = 0x2000,
        kBehaviorTypeMovingTurnLeft = 0x4000,
        kBehaviorTypeMovingTurnRight = 0x8000,
        kBehaviorTypeLinkIn = 0x10000,
        kBehaviorTypeLinkOut = 0x20000,
        kBehaviorTypeEmote = 0x40000,
        kBehaviorTypePushWalk = 0x80000,
        kBehaviorTypeNeedsRecalcMask = 0x81fcf,
    };

    void Init(voAGAnim* anim, bool loop, voAvBrainHuman* brain, voArmatureMod* avatar, float fadeIn,
              float fadeOut, uint8_t index, uint32_t type);
    virtual bool PreCondition(double time, float elapsed) {
        (void)time;
        (void)elapsed;
        return true;
    }

    uint32_t GetType() const { return fType; }
    float GetFadeIn() const { return fFadeIn; }
    float GetFadeOut() const { return fFadeOut; }

protected:
    void IStart() override;
    void IStop() override;

    // Terms the preconditions share.
    bool IFlag(uint32_t code) const;
    // The avatar's fast query (false without an avatar).
    bool IFast() const;
    bool IOnGround() const;
    bool IPushFacing() const;
    bool IPushBehind() const;

    voArmatureMod* fAvMod = nullptr;    // not owned
    voAvBrainHuman* fHuBrain = nullptr; // not owned
    float fFadeIn = 1.f;                // strength per second toward 1
    float fFadeOut = -1.f;              // strength per second toward 0
    float fMaxBlend = 1.f;
    uint32_t fType = 0; // one BehaviorType bit
    bool fStartMsgSent = false;
    bool fStopMsgSent = false;
};

class voRandom;

namespace voHumanBehaviors {

// The one generator every idle of the process draws its start time from,
// so that avatars do not idle in step. A test that expects a given draw
// seeds it first.
voRandom& IdleRandom();

class Idle : public voHBehavior {
protected:
    void IStart() override;
};

class Walk : public voHBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};
class Run : public voHBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};
class WalkBack : public voHBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};
class StepLeft : public voHBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};
class StepRight : public voHBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};
class StandingTurnLeft : public voHBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};
class StandingTurnRight : public voHBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};

class MovingTurn : public voHBehavior {
protected:
    void IStart() override;
};
class MovingTurnLeft : public MovingTurn {
public:
    bool PreCondition(double time, float elapsed) override;
};
class MovingTurnRight : public MovingTurn {
public:
    bool PreCondition(double time, float elapsed) override;
};

class Jump : public voHBehavior {
public:
    bool PreCondition(double time, float elapsed) override;

protected:
    // The start test of the particular jump, on top of the shared terms.
    virtual bool IStartTest() const = 0;
    void IStart() override;
    void IStop() override;

    bool fReleased = true; // kept for the record of the class; not consulted
};
class StandingJump : public Jump {
protected:
    bool IStartTest() const override;
};
class WalkingJump : public Jump {
protected:
    bool IStartTest() const override;
};
class RunningJump : public Jump {
protected:
    bool IStartTest() const override;
};

class Impact : public voHBehavior {
public:
    bool PreCondition(double time, float elapsed) override;

protected:
    // The landing's test of the impact's forward speed (v.y).
    virtual bool ISpeedTest(float vy) const = 0;
    void IStop() override;

    float fDuration = 0.f; // seconds the landing still holds
};
class GroundImpact : public Impact {
protected:
    bool ISpeedTest(float vy) const override { return vy >= -1.f; }
};
class RunningImpact : public Impact {
protected:
    bool ISpeedTest(float vy) const override { return vy < -1.f; }
};

class Fall : public voHBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
    void Process(double time, float elapsed) override;
};

class Push : public voHBehavior {
public:
    void Process(double time, float elapsed) override;
};
class PushWalk : public Push {
public:
    bool PreCondition(double time, float elapsed) override;
};

} // namespace voHumanBehaviors
