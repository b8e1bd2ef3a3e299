// voAnimationEventConditionalObject: satisfied by any animation or sound
// callback (voEventCallbackMsg). The event kind and the target are kept in
// the record but not compared with the callback. Main thread only.
#pragma once

#include "vnModifier/voConditionalObject.h"

#include <cstdint>

class voAnimationEventConditionalObject : public voConditionalObject {
    VO_CREATABLE(voAnimationEventConditionalObject, voConditionalObject)
public:
    bool MsgReceive(voMessage* msg) override;
    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }

    void SetAction(uint32_t action) { fAction = action; }
    uint32_t GetAction() const { return fAction; }
    void SetTarget(const voKey& target) { fTarget = target; }
    const voKey& GetTarget() const { return fTarget; }

    // Record: the condition record, the target key, u32 event kind.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint32_t fAction = 0; // CallbackEvent of voEventCallbackMsg
    voKey fTarget;
};
