// voEnableMsg: switches parts of a scene object on or off.
//
// The command and the parts it applies to travel in one bit vector: kDisable
// or kEnable, then kDrawable, kPhysical, kAudible, kAll or kByType. With
// kByType the class indices in fTypes choose the generic interfaces that get
// it. The scene object routes it to its interfaces by these bits; each
// interface only looks at kDisable. It is streamed as a responder command and
// inside game messages, so it also has a versioned record.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voEnableMsg : public voMessage {
    VO_CREATABLE(voEnableMsg, voMessage)
public:
    // Bit numbers of fCmd: the command, then what it applies to.
    enum {
        kDisable = 0,
        kEnable = 1,
        kDrawable = 2,
        kPhysical = 3,
        kAudible = 4,
        kAll = 5,
        kByType = 6,
    };

    // Content bits of the versioned record.
    enum MsgContentFlags {
        kCmd = 0,
        kTypes = 1,
    };

    // No sender or receivers, time stamp 0, kLocalPropagate. The second form
    // sets both bits, so that the command and the part travel together.
    voEnableMsg() = default;
    voEnableMsg(int cmd, int type) {
        SetCmd(cmd);
        SetCmd(type);
    }

    // Command bits
    bool Cmd(int n) const { return fCmd.IsBitSet(static_cast<uint32_t>(n)); }
    void SetCmd(int n) { fCmd.SetBit(static_cast<uint32_t>(n)); }
    void ClearCmd() { fCmd.Clear(); }

    // Class indices for kByType.
    void AddType(uint16_t classIdx) { fTypes.SetBit(classIdx); }
    void RemoveType(uint16_t classIdx) { fTypes.ClearBit(classIdx); }
    bool Type(uint16_t classIdx) const { return fTypes.IsBitSet(classIdx); }
    const crBitVector& Types() const { return fTypes; }

    // Record: the base record, fCmd, fTypes (bit-vector forms). The
    // versioned record adds a content bit vector before the two, and a
    // reader leaves a field whose bit is clear as it was.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

private:
    crBitVector fCmd;
    crBitVector fTypes;
};
