/*
 * Streams the base record, the command and the string; fFromControlRecord is neither written nor
 * changed by a read.
 */
#include "voMessage/voConsoleMsg.h"

#include "CoreLib/crStream.h"

void voConsoleMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fCmd = stream->ReadLE32();
    voMsgStringHelper::Peek(fString, stream);
}

void voConsoleMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(fCmd);
    voMsgStringHelper::Poke(fString, stream);
}
