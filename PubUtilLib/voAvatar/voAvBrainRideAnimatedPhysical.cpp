#include "voAvatar/voAvBrainRideAnimatedPhysical.h"

#include "voAvatar/voArmatureModBase.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voMessage/voSwimMsg.h"

voAvBrainRideAnimatedPhysical::~voAvBrainRideAnimatedPhysical() {
    // The strategy unplugs itself from the controller before the human
    // brain's behaviours go.
    fWalkingStrategy.reset();
}

void voAvBrainRideAnimatedPhysical::Activate(voArmatureModBase* armature) {
    // Not the human brain's activation: the bone map and the input set-up
    // belong to the brain underneath, which stays on the stack.
    voArmatureBrain::Activate(armature);
    IInitAnimations();
    if (!fWalkingStrategy && fArmature && fArmature->GetController()) {
        fWalkingStrategy =
            std::make_unique<voWalkingStrategy>(IRootApplicator(), fArmature->GetController());
        fWalkingStrategy->ToggleRiding(true);
        fArmature->GetController()->SetMovementStrategy(fWalkingStrategy.get());
    }
}

bool voAvBrainRideAnimatedPhysical::Apply(double time, float elapsed) {
    if (fMode == kAbort)
        return false;
    return voAvBrainHuman::Apply(time, elapsed);
}

bool voAvBrainRideAnimatedPhysical::LeaveAge() {
    return voArmatureBrain::LeaveAge();
}

bool voAvBrainRideAnimatedPhysical::MsgReceive(voMessage* msg) {
    if (auto* ride = voRideAnimatedPhysMsg::ConvertNoRef(msg)) {
        if (IRefuseFromOtherClient(msg))
            return true;
        if (!ride->Entering())
            fMode = kAbort;
    }
    return voArmatureBrain::MsgReceive(msg);
}
