// The activator family of conditions: conditions that detectors, logic
// modifiers and scripts satisfy by sending activator or notification
// messages.
//
// voActivatorConditionalObject listens to the activator messages of the
// detectors listed in fActivators: a pick or a collision satisfies it and
// asks its logic modifier for a trigger, the matching un-trigger types (or,
// for a toggle, the next message while triggered) un-trigger. It records
// the pick or collision in the logic modifier's notification first, so the
// receivers learn who did it. voActivatorActivatorConditionalObject does the
// same on notifications from anyone (state non-zero triggers, zero
// un-triggers); voVolActivatorConditionalObject takes activator messages
// from any sender, volume entries and exits included.
//
// The listed keys are plain keys, not references: a detector that is not
// loaded simply never sends. Without a logic modifier a condition handles
// nothing. Main thread only.
#pragma once

#include "vnModifier/voConditionalObject.h"

#include <vector>

class voActivatorMsg;

class voActivatorConditionalObject : public voConditionalObject {
    VO_CREATABLE(voActivatorConditionalObject, voConditionalObject)
public:
    voActivatorConditionalObject() { SetFlag(kLocalElement); }

    bool MsgReceive(voMessage* msg) override;
    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }

    // The detectors whose messages count.
    void AddActivator(const voKey& key) { fActivators.push_back(key); }
    const std::vector<voKey>& GetActivators() const { return fActivators; }

    // Record: the condition record, u32 count, that many keys.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Whether the logic modifier is triggered (false without one).
    bool ILogicTriggered() const;
    // Adds the reversed collision event of act and un-triggers; true.
    bool IUnTrigger(const voActivatorMsg* act);

    std::vector<voKey> fActivators;
};

class voActivatorActivatorConditionalObject : public voActivatorConditionalObject {
    VO_CREATABLE(voActivatorActivatorConditionalObject, voActivatorConditionalObject)
public:
    bool MsgReceive(voMessage* msg) override;
};

class voVolActivatorConditionalObject : public voActivatorConditionalObject {
    VO_CREATABLE(voVolActivatorConditionalObject, voActivatorConditionalObject)
public:
    bool MsgReceive(voMessage* msg) override;
};
