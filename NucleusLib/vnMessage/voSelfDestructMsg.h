// voSelfDestructMsg: what a key sends its object when the last active
// reference to the object goes; the keyed object answers it by dropping one
// reference on itself. Its record is the base record alone.
#pragma once

#include "vnMessage/voMessage.h"

class voSelfDestructMsg : public voMessage {
    VO_CREATABLE(voSelfDestructMsg, voMessage)
public:
    voSelfDestructMsg() = default;
    explicit voSelfDestructMsg(const voKey& receiver) : voMessage(voKey(), receiver, nullptr) {}

    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
