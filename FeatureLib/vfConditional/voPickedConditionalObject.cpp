/*
 * Latches bSatisfied on an activator message with a non-zero trigger type; it stays set until
 * Reset.
 */
#include "vfConditional/voPickedConditionalObject.h"

#include "voMessage/voActivatorMsg.h"

bool voPickedConditionalObject::MsgReceive(voMessage* msg) {
    const voActivatorMsg* act = voActivatorMsg::ConvertNoRef(msg);
    if (act && act->TriggerType()) {
        bSatisfied = true;
        return true;
    }
    return voConditionalObject::MsgReceive(msg);
}
