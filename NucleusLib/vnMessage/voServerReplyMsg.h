// voServerReplyMsg: the game server's answer to a request for arbitration
// (a logic modifier asks whether it may trigger). Also carried to other
// players in its versioned record.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voServerReplyMsg : public voMessage {
    VO_CREATABLE(voServerReplyMsg, voMessage)
public:
    enum { kUnInit = -1, kDeny = 0, kAffirm = 1 };

    // Content bits of the versioned record.
    enum ContentFlags { kServerReplyType };

    voServerReplyMsg() = default;
    voServerReplyMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessage(sender, receiver, timeStamp) {}

    void SetType(int32_t type) { fType = type; }
    int32_t GetType() const { return fType; }
    // Set by the receiving side only; never streamed.
    void SetWasDelayed(bool delayed) { fWasDelayed = delayed; }
    bool GetWasDelayed() const { return fWasDelayed; }

    // Record: base record, i32 type.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned record: versioned base record, content bits (bit 0: type),
    // i32 type when its bit is set.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

private:
    int32_t fType = kUnInit;
    bool fWasDelayed = false;
};
