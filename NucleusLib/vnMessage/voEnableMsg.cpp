/*
 * Streams the two bit vectors in a fixed plain form, or in a versioned form whose leading content
 * vector says which of them follow.
 */
#include "vnMessage/voEnableMsg.h"

void voEnableMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // The type vector starts where the command vector ends, so it is read only once that one has
    // succeeded.
    if (IReadBitVector(stream, fCmd, "command bit vector longer than the record"))
        IReadBitVector(stream, fTypes, "type bit vector longer than the record");
}

void voEnableMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCmd.Write(stream);
    fTypes.Write(stream);
}

void voEnableMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    if (contents.IsBitSet(kCmd) &&
        !IReadBitVector(stream, fCmd, "command bit vector longer than the record"))
        return;
    if (contents.IsBitSet(kTypes))
        IReadBitVector(stream, fTypes, "type bit vector longer than the record");
}

void voEnableMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    // Both bits are set even when a vector is empty, because both vectors are written below in any
    // case.
    contents.SetBit(kCmd);
    contents.SetBit(kTypes);
    contents.Write(stream);
    fCmd.Write(stream);
    fTypes.Write(stream);
}
