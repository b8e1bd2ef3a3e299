/*
 * Streams the update type, result and player id as three 32-bit values; a base read that returns
 * false leaves all three untouched.
 */
#include "voMessage/voAccountUpdateMsg.h"

#include "CoreLib/crStream.h"

void voAccountUpdateMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fUpdateType = stream->ReadLE32();
    fResult = stream->ReadLE32();
    fPlayerInt = stream->ReadLE32();
}

void voAccountUpdateMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(fUpdateType);
    stream->WriteLE32(fResult);
    stream->WriteLE32(fPlayerInt);
}
