// State-synchronisation messages of the network client manager:
//
// voSDLModifierStateMsg hands a received state record to the state-sync
// modifier of an object (scene objects pass it on to their modifiers). With
// fManageStateMem set the message owns the record and releases it when it
// goes; otherwise the record only passes through. The record's class
// belongs to the state-description layer, a later one, so it is only
// declared here and SetState is compiled where it is known. Never streamed.
//
// voSynchEnableMsg pushes or pops the engine-wide setting that switches the
// sending of state changes off; it is addressed to the network client
// application, which applies it.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnMessage/voSDLModifierMsg.h"

class voStateDataRecord;

class voSDLModifierStateMsg : public voSDLModifierMsg {
    VO_CREATABLE(voSDLModifierStateMsg, voSDLModifierMsg)
public:
    voSDLModifierStateMsg() = default;
    voSDLModifierStateMsg(const ST::string& sdlName, Action action)
        : voSDLModifierMsg(sdlName, action) {}
    ~voSDLModifierStateMsg() override;

    // The record; with manageStateMem the message takes over the caller's
    // reference on it. A different record the message owned before is
    // released.
    template <class Record = voStateDataRecord>
    void SetState(Record* state, bool manageStateMem) {
        if (state != fState)
            IReleaseState();
        fState = state;
        fStateRef = state; // Record derives from crRefCnt
        fManageStateMem = manageStateMem;
    }
    voStateDataRecord* GetState() const { return fState; }
    bool GetManageStateMem() const { return fManageStateMem; }

private:
    void IReleaseState();

    voStateDataRecord* fState = nullptr; // owned only with fManageStateMem
    crRefCnt* fStateRef = nullptr;       // the same object, for releasing it
    bool fManageStateMem = false;
};

class voSynchEnableMsg : public voMessage {
    VO_CREATABLE(voSynchEnableMsg, voMessage)
public:
    voSynchEnableMsg() { IAddReceiver(); }
    voSynchEnableMsg(bool push, bool enable) : fPush(push), fEnable(enable) { IAddReceiver(); }

    bool fPush = true;   // push a setting (true) or pop the last one
    bool fEnable = true; // for a push: sending enabled or disabled

    // Record: base record, u8 enable, u8 push.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    // The network client application's key, when there is one.
    void IAddReceiver();
};
