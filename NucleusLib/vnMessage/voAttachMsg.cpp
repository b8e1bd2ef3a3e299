/*
 * Streams the node change as the base record, then the node's key, which is skipped when the base
 * is refused.
 */
#include "vnMessage/voAttachMsg.h"

#include "crResMgr.h"

void voNodeChangeMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fNodeKey = mgr->ReadKey(stream);
}

void voNodeChangeMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fNodeKey);
}
