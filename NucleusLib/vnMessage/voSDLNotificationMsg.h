// voSDLNotificationMsg: a variable of a state record changed; the state
// record code sends it to the scripts that watch the variable. Never leaves
// the process: its Read and Write do nothing. The variable is borrowed for
// the delivery.
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voSimpleStateVariable;

class voSDLNotificationMsg : public voMessage {
    VO_CREATABLE(voSDLNotificationMsg, voMessage)
public:
    voSDLNotificationMsg() = default;

    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

    float fDelta = 0.f;                    // the change that set off the notice
    voSimpleStateVariable* fVar = nullptr; // the variable that changed; not owned
    ST::string fSDLName;                   // the state description
    int32_t fPlayerID = 0;                 // whose change it was
    ST::string fHintString;                // a hint from the sender
};
