/*
 * Streams the command bits after the base record; a refused base record leaves fCmd untouched.
 */
#include "vnMessage/voSingleModMsg.h"

void voModCmdMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    IReadBitVector(stream, fCmd, "command bit vector longer than the record");
}

void voModCmdMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCmd.Write(stream);
}
