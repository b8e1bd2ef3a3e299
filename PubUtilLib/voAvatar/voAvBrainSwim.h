// voAvBrainSwim: the brain an avatar wears inside a swim region, and its
// ten swim behaviours.
//
// The human brain pushes it when the avatar enters water and it stays on
// the stack until the avatar leaves. Every frame it probes straight down
// from 100 feet above the avatar for a swim surface and decides from the
// last answer whether the avatar walks, wades or swims. While walking or
// wading the human brain below keeps driving: this brain hands it frames
// and messages. Once the water is deeper than kMinSwimDepth the human brain
// is suspended, the swim strategy is plugged into the capsule and the swim
// behaviours follow the avatar's keys. A swim message about leaving ends
// the brain, as soon as the brain below runs no task.
//
// The brain owns its swim strategy, its probe message (one reference) and
// its behaviours; it points at its armature and the brain below without
// owning them. The probe's answer comes back as a message from the
// line-of-sight dispatcher, after the message being delivered; each frame
// works with the last answer received. Main thread only.
#pragma once

#include "voAvatar/voArmatureBehavior.h"
#include "voAvatar/voArmatureBrain.h"

#include <cstdint>
#include <memory>

class voArmatureMod;
class voAvBrainSwim;
class voLOSHitMsg;
class voLOSRequestMsg;
class voSwimStrategy;

// A behaviour of the swim brain: started and stopped like any behaviour,
// with the avatar's state synchronised on each change.
class voSwimBehavior : public voArmatureBehavior {
public:
    void Init(voAGAnim* anim, bool loop, voAvBrainSwim* brain, voArmatureMod* avatar,
              uint8_t index);
    // Whether the behaviour should be on this frame; true in the base.
    virtual bool PreCondition(double time, float elapsed) {
        (void)time;
        (void)elapsed;
        return true;
    }

protected:
    void IStart() override;
    void IStop() override;

    // Terms of the preconditions. turn: the key turn plus the mouse turn of
    // the frame (positive turns left).
    bool IFlag(int code) const;
    bool IForwardOrBack() const;
    float ITurn() const;

    voArmatureMod* fAvMod = nullptr;     // not owned
    voAvBrainSwim* fSwimBrain = nullptr; // not owned
};

class voAvBrainSwim : public voArmatureBrain {
    VO_CREATABLE(voAvBrainSwim, voArmatureBrain)
public:
    enum Mode {
        kWading = 0,
        kSwimming2D = 1,
        kSwimming3D = 2,  // never entered
        kClimbingOut = 3, // never entered
        kAbort = 4,
        kWalking = 5,
    };
    enum {
        kTreadWater = 0,
        kSwimForward,
        kSwimForwardFast,
        kSwimBack,
        kSwimLeft,
        kSwimRight,
        kSwimTurnLeft,
        kSwimTurnRight,
        kTreadTurnLeft,
        kTreadTurnRight,
        kSwimBehaviorMax,
    };
    // Feet of water above the avatar's origin at which wading turns into
    // swimming.
    static constexpr float kMinSwimDepth = 4.0f;
    // The probe's request id; its answer carries it back.
    static constexpr uint32_t kSurfaceProbeID = 1;

    voAvBrainSwim();
    ~voAvBrainSwim() override;

    // The brain stack's hooks
    bool Apply(double time, float elapsed) override;
    void Activate(voArmatureModBase* armature) override;
    void Deactivate() override {}
    void Suspend() override {}
    void Resume() override;
    bool MsgReceive(voMessage* msg) override;
    void DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) override;

    // Queries
    bool IsWalking() const { return fMode == kWalking; }
    bool IsWading() const { return fMode == kWading; }
    bool IsSwimming() const { return fMode == kSwimming2D || fMode == kSwimming3D; }
    float GetSurfaceDistance() const { return fSurfaceDistance; }
    // Swimming with the forward or the fast forward stroke on (the facing
    // detectors ask).
    bool IsMovingForward();

    // State, for the behaviours and tests.
    Mode GetMode() const { return fMode; }
    voSwimStrategy* GetSwimStrategy() const { return fSwimStrategy.get(); }
    voLOSRequestMsg* GetSurfaceProbe() const { return fSurfaceProbeMsg; }
    size_t GetNumBehaviors() const { return fBehaviors.size(); }
    voArmatureBehavior* GetBehavior(size_t i) const {
        return i < fBehaviors.size() ? fBehaviors[i] : nullptr;
    }

protected:
    virtual bool IInitAnimations();

    // The probe straight down onto the avatar's origin.
    void IProbeSurface();
    void IHandleProbeAnswer(const voLOSHitMsg* hit);
    // Wading into deep water: the human brain rests, the swim strategy
    // takes the capsule.
    void IStartSwimming(voArmatureBrain* next);
    // The splash of an avatar falling into the water, for its effects.
    void ISendSplash(double time);
    bool IIsLocalAvatar() const;
    void IDeleteBehaviors();

    std::unique_ptr<voSwimStrategy> fSwimStrategy; // null until the avatar first swims
    float fSurfaceDistance = 0.f;                  // feet above the origin; -100 for none
    voLOSRequestMsg* fSurfaceProbeMsg = nullptr;   // one reference held
    Mode fMode = kWalking;
};

// The ten behaviours, by index.
namespace voSwimBehaviors {

class TreadWater : public voSwimBehavior {};

class SwimForward : public voSwimBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};

class SwimForwardFast : public voSwimBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};

class SwimBack : public voSwimBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};

class SwimLeft : public voSwimBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};

class SwimRight : public voSwimBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};

// Turning while swimming: no animation, only the strategy's turn rate,
// which a keyboard turn ramps up to within half a second.
class SwimTurn : public voSwimBehavior {
public:
    void Process(double time, float elapsed) override;

protected:
    void IStop() override;
};

class SwimTurnLeft : public SwimTurn {
public:
    bool PreCondition(double time, float elapsed) override;
};

class SwimTurnRight : public SwimTurn {
public:
    bool PreCondition(double time, float elapsed) override;
};

class TreadTurnLeft : public voSwimBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};

class TreadTurnRight : public voSwimBehavior {
public:
    bool PreCondition(double time, float elapsed) override;
};

} // namespace voSwimBehaviors
