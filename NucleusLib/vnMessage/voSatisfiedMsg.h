// voSatisfiedMsg: a bare "satisfied" signal between logic objects. No
// fields; its record is the base record alone.
#pragma once

#include "vnMessage/voMessage.h"

class voSatisfiedMsg : public voMessage {
    VO_CREATABLE(voSatisfiedMsg, voMessage)
public:
    voSatisfiedMsg() = default;
    voSatisfiedMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessage(sender, receiver, timeStamp) {}

    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
