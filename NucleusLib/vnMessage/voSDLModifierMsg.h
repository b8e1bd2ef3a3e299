// voSDLModifierMsg: asks a synchronised object's state-description modifier
// to send (or take in) the state of one state description. A synchronised
// object sends it to itself; scene objects pass it on to their modifiers.
// Never leaves the process: its Read and Write do nothing, not even the base
// record.
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voSDLModifierMsg : public voMessage {
    VO_CREATABLE(voSDLModifierMsg, voMessage)
public:
    enum Action {
        kActionNone = 0,
        kRecv = 1,
        kSendToServer = 2,
        kSendToServerAndClients = 3,
    };

    voSDLModifierMsg() { SetBCastFlag(kPropagateToModifiers); }
    voSDLModifierMsg(const ST::string& sdlName, Action action)
        : fSDLName(sdlName), fAction(action) {
        SetBCastFlag(kPropagateToModifiers);
    }

    uint32_t GetFlags() const { return fFlags; }
    void SetFlags(uint32_t flags) { fFlags = flags; }
    Action GetAction() const { return fAction; }
    void SetAction(Action action) { fAction = action; }
    const ST::string& GetSDLName() const { return fSDLName; }
    void SetSDLName(const ST::string& name) { fSDLName = name; }
    uint32_t GetPlayerID() const { return fPlayerID; }
    void SetPlayerID(uint32_t playerID) { fPlayerID = playerID; }

    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

protected:
    ST::string fSDLName; // the state description
    Action fAction = kActionNone;
    uint32_t fPlayerID = 0; // the player the state is for
    uint32_t fFlags = 0;    // send flags handed on to the modifier
};
