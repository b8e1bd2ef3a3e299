// voAvBrainDrive: free flight for an avatar.
//
// While it is on top of the avatar's brain stack the avatar has no physics
// and no animation-driven movement: the movement keys move and turn the
// avatar's scene object directly, up and down included. The physics-toggle
// control pops it again. Activation switches the avatar's physics off,
// enables the up and down control codes for the local player and tells the
// camera; deactivation undoes all three.
//
// The brain points at its armature without owning it; the armature's stack
// owns the brain. Main thread only.
#pragma once

#include "voAvatar/voArmatureBrain.h"

class voAvBrainDrive : public voArmatureBrain {
    VO_CREATABLE(voAvBrainDrive, voArmatureBrain)
public:
    static constexpr float kDefaultMaxVelocity = 20.f; // feet per second
    static constexpr float kDefaultTurnRate = 1.f;     // radians per second
    static constexpr float kFastFactor = 3.5f;         // speed while the fast key is held

    voAvBrainDrive() = default;
    voAvBrainDrive(float maxVelocity, float turnRate)
        : fMaxVelocity(maxVelocity), fTurnRate(turnRate) {}

    // The brain stack's hooks
    bool Apply(double time, float elapsed) override;
    void Activate(voArmatureModBase* armature) override;
    void Deactivate() override;
    void Suspend() override {}
    void Resume() override {}
    void Spawn(double time) override { (void)time; }

    // The physics-toggle control pops the brain; nothing else is taken,
    // task messages included.
    bool MsgReceive(voMessage* msg) override;

    float GetMaxVelocity() const { return fMaxVelocity; }
    float GetTurnRate() const { return fTurnRate; }

private:
    // Enables or disables the up and down control codes, for the local
    // player's avatar only.
    void IToggleCtrlCodes(bool enable);

    float fMaxVelocity = kDefaultMaxVelocity; // feet per second
    float fTurnRate = kDefaultTurnRate;       // radians per second at full turn strength
};
