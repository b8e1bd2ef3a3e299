#include "vnMessage/voEnableMsg.h"

#include "CoreLib/stFormat.h"

bool voEnableMsg::IReadBits(crStream* stream, crBitVector& bits, const char* what) {
    if (bits.Read(stream))
        return true;
    IRefuseRecord(ClassName(), ST::format("{} bit vector longer than the record", what));
    IMakeInert();
    return false;
}

void voEnableMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    if (IReadBits(stream, fCmd, "command"))
        IReadBits(stream, fTypes, "type");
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
    if (!IReadBits(stream, contents, "content"))
        return;
    if (contents.IsBitSet(kCmd) && !IReadBits(stream, fCmd, "command"))
        return;
    if (contents.IsBitSet(kTypes))
        IReadBits(stream, fTypes, "type");
}

void voEnableMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    contents.SetBit(kCmd);
    contents.SetBit(kTypes);
    contents.Write(stream);
    fCmd.Write(stream);
    fTypes.Write(stream);
}
