// voLinkEffectsMgr: what the rest of the engine needs of the manager of the
// effects played while an avatar links between ages.
//
// The network client keeps one; layer animations that fade a linking avatar
// ask it, when it sent the link message, for the trigger message of that
// avatar's link so that they can count their effect in and report when it
// ends. The concrete manager belongs to the network client; this class only
// names the question. Main thread only.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"

class voLinkEffectsTriggerMsg;

class voLinkEffectsMgr : public crKeyedObject {
    VO_CREATABLE(voLinkEffectsMgr, crKeyedObject)
public:
    // The trigger message of the link under way for the avatar linkKey, or
    // null when none is; the manager keeps its reference.
    virtual voLinkEffectsTriggerMsg* IFindLinkTriggerMsg(const voKey& linkKey) = 0;
};
