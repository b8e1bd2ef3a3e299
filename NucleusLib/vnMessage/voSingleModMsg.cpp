#include "vnMessage/voSingleModMsg.h"

void voSingleModMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    IReadBitVector(stream, fCmd, "command bit vector longer than the record");
}

void voSingleModMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCmd.Write(stream);
}

void voMultiModMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    IReadBitVector(stream, fCmd, "command bit vector longer than the record");
}

void voMultiModMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCmd.Write(stream);
}
