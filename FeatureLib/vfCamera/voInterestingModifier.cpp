#include "vfCamera/voInterestingModifier.h"

#include "CoreLib/crBounds.h"
#include "crResMgr.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voMessage/voInterestingModMsg.h"

void voInterestingModifier::AddTarget(voSceneObject* so) {
    SetTarget(so);
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
    }
}

// The evaluation message reaches here through the modifier base's message
// handling, so the object is announced once a frame.
bool voInterestingModifier::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    const voDrawInterface* di = fTarget ? fTarget->GetDrawInterface() : nullptr;
    if (!di)
        return true;
    const crBounds3Ext bounds = di->GetWorldBounds();
    if (bounds.GetType() != kBoundsNormal)
        return true;
    auto* msg = new voInterestingModMsg;
    msg->fPos = bounds.GetCenter();
    msg->fSize = bounds.GetMaxDim();
    msg->fWeight = fInterestWeight;
    msg->fRadius = fInterestRadius;
    msg->fObj = fTarget->GetKey();
    msg->fType = fType;
    // Nobody is named: the watchers registered for the class receive it.
    msg->SetBCastFlag(voMessage::kLocalPropagate | voMessage::kPropagateToModifiers |
                      voMessage::kBCastByExactType);
    msg->Send();
    return true;
}
