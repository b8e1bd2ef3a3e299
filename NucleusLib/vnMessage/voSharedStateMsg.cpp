#include "vnMessage/voSharedStateMsg.h"

void voSharedStateMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // A refused state has logged itself and is left empty.
    fSharedState.Read(stream);
}

void voSharedStateMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fSharedState.Write(stream);
}
