// voSetNetGroupIDMsg: gives a synchronised object a new constant net group
// (the physics simulation sends it when ownership of physicals changes).
#pragma once

#include "vnMessage/voMessage.h"
#include "vnMessage/voNetGroupId.h"

class voSetNetGroupIDMsg : public voMessage {
    VO_CREATABLE(voSetNetGroupIDMsg, voMessage)
public:
    voSetNetGroupIDMsg() = default;

    // Record: base record, then the group's 7-byte form (the description is
    // not carried).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    voNetGroupId fId;
};
