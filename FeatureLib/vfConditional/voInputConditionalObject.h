// The input conditions: satisfied while a key (voKeyPressConditionalObject)
// or a control (voControlEventConditionalObject) is held down.
//
// They follow the down and up events of their own code and swallow every
// key or control event, their own or not. They never ask for a trigger:
// they only gate the other conditions' requests through Satisfied. Main
// thread only.
#pragma once

#include "vnModifier/voConditionalObject.h"

#include <cstdint>

class voKeyPressConditionalObject : public voConditionalObject {
    VO_CREATABLE(voKeyPressConditionalObject, voConditionalObject)
public:
    voKeyPressConditionalObject() { SetFlag(kLocalElement); }

    bool MsgReceive(voMessage* msg) override;
    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }

    void SetKeyEvent(uint32_t key) { fKeyEvent = key; }
    uint32_t GetKeyEvent() const { return fKeyEvent; }

    // Record: the condition record, u32 key code.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint32_t fKeyEvent = 0; // voKeyDef
};

class voControlEventConditionalObject : public voConditionalObject {
    VO_CREATABLE(voControlEventConditionalObject, voConditionalObject)
public:
    bool MsgReceive(voMessage* msg) override;
    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }

    void SetControlEvent(uint32_t code) { fControlEvent = code; }
    uint32_t GetControlEvent() const { return fControlEvent; }

    // Record: the condition record, u32 control code.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint32_t fControlEvent = 0; // ControlEventCode
};
