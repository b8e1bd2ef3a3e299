// voPickedConditionalObject: satisfied by any activator message of a known
// trigger type. It adds no event and asks for no trigger; it only lets the
// other conditions' requests through. Main thread only.
#pragma once

#include "vnModifier/voConditionalObject.h"

class voPickedConditionalObject : public voConditionalObject {
    VO_CREATABLE(voPickedConditionalObject, voConditionalObject)
public:
    voPickedConditionalObject() { SetFlag(kLocalElement); }

    bool MsgReceive(voMessage* msg) override;
    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }
    // The record is the condition record alone.
};
