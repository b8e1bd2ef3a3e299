/*
 * Streams the enable flag behind the base record; when the base record is refused, the flag keeps
 * its value.
 */
#include "voMessage/voResponderEnableMsg.h"

#include "CoreLib/crStream.h"

void voResponderEnableMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fEnable = stream->ReadBool();
}

void voResponderEnableMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteBool(fEnable);
}
