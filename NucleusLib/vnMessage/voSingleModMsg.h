// voSingleModMsg and voMultiModMsg: a bare command set for a modifier. The
// bit numbers in fCmd are the receiving modifier's own commands; nothing here
// names them.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voSingleModMsg : public voMessage {
    VO_CREATABLE(voSingleModMsg, voMessage)
public:
    // Stamped with the current system seconds; no sender or receivers.
    voSingleModMsg() : voMessage(voKey(), voKey(), nullptr) {}
    voSingleModMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessage(sender, receiver, timeStamp) {}

    bool Cmd(int n) const { return fCmd.IsBitSet(static_cast<uint32_t>(n)); }
    void SetCmd(int n) { fCmd.SetBit(static_cast<uint32_t>(n)); }
    void ClearCmd() { fCmd.Clear(); }

    // Record: the base record, fCmd in the bit-vector form.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crBitVector fCmd;
};

class voMultiModMsg : public voMessage {
    VO_CREATABLE(voMultiModMsg, voMessage)
public:
    // Stamped with the current system seconds; no sender or receivers.
    voMultiModMsg() : voMessage(voKey(), voKey(), nullptr) {}
    voMultiModMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessage(sender, receiver, timeStamp) {}

    bool Cmd(int n) const { return fCmd.IsBitSet(static_cast<uint32_t>(n)); }
    void SetCmd(int n) { fCmd.SetBit(static_cast<uint32_t>(n)); }
    void ClearCmd() { fCmd.Clear(); }

    // Record: the base record, fCmd in the bit-vector form.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crBitVector fCmd;
};
