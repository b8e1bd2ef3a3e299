// voAvBrainRideAnimatedPhysical: a human brain for an avatar that stands on
// a moving, animated physical (a lift, a moving platform).
//
// It walks exactly as the human brain does, with a walking strategy that
// lets the capsule ride the objects it stands on, and it ends itself once
// the avatar leaves the riding region: the exit message marks it for
// abort and its next Apply asks the armature to pop it. Control, climb and
// swim messages are not its business; task messages are.
//
// It answers for its own class and for the brain base, not for the human
// brain, so code that looks for a human brain does not find this one. The
// brain owns its behaviours and walking strategy. Main thread only.
#pragma once

#include "voAvatar/voAvBrainHuman.h"

class voAvBrainRideAnimatedPhysical : public voAvBrainHuman {
    // The class chain names the brain base directly, so that neither
    // interface lookups nor the factory take this brain for a human brain.
    VO_CREATABLE_LOOKUP(voAvBrainRideAnimatedPhysical, voArmatureBrain, nullptr)
public:
    enum mode {
        kWalking = 0,
        kAbort = 1,
    };

    voAvBrainRideAnimatedPhysical() = default;
    ~voAvBrainRideAnimatedPhysical() override;

    // False once the avatar has left the riding region.
    bool Apply(double time, float elapsed) override;
    // Builds the human brain's behaviours; the riding walking strategy is
    // made by the first activation and kept by later ones.
    void Activate(voArmatureModBase* armature) override;
    void Deactivate() override {}
    bool LeaveAge() override;
    bool MsgReceive(voMessage* msg) override;

    mode GetMode() const { return fMode; }

private:
    mode fMode = kWalking;
};
