// voSharedStateMsg: carries a shared state (a name and a list of named
// generic values) between logic objects. The message owns its copy of the
// state.
#pragma once

#include "vnMessage/voMessage.h"
#include "vnMessage/voNetSharedState.h"

class voSharedStateMsg : public voMessage {
    VO_CREATABLE(voSharedStateMsg, voMessage)
public:
    voSharedStateMsg() = default;
    voSharedStateMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessage(sender, receiver, timeStamp) {}

    // Replaces the message's state with a copy of state.
    void CopySharedState(const voNetSharedState* state) { fSharedState.Copy(state); }
    voNetSharedState* GetSharedState() { return &fSharedState; }
    const voNetSharedState* GetSharedState() const { return &fSharedState; }

    // Record: base record, then the shared state's record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voNetSharedState fSharedState;
};
