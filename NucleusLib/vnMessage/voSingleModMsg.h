// voSingleModMsg and voMultiModMsg: a bare command set for a modifier. The
// bit numbers in fCmd are the receiving modifier's own commands; nothing here
// names them.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

// What both kinds share: the command bits and their record. Not a class of
// its own in records; each kind names the message as its base.
class voModCmdMsg : public voMessage {
public:
    bool Cmd(int n) const { return fCmd.IsBitSet(static_cast<uint32_t>(n)); }
    void SetCmd(int n) { fCmd.SetBit(static_cast<uint32_t>(n)); }
    void ClearCmd() { fCmd.Clear(); }

    // Record: the base record, fCmd in the bit-vector form.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Stamped with the current system seconds; no sender or receivers.
    voModCmdMsg() : voMessage(voKey(), voKey(), nullptr) {}
    voModCmdMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessage(sender, receiver, timeStamp) {}

private:
    crBitVector fCmd;
};

class voSingleModMsg : public voModCmdMsg {
    VO_CREATABLE(voSingleModMsg, voMessage)
public:
    voSingleModMsg() = default;
    voSingleModMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voModCmdMsg(sender, receiver, timeStamp) {}
};

class voMultiModMsg : public voModCmdMsg {
    VO_CREATABLE(voMultiModMsg, voMessage)
public:
    voMultiModMsg() = default;
    voMultiModMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voModCmdMsg(sender, receiver, timeStamp) {}
};
