/*
 * Streams the one-byte command and then the synch flags; a refused base record leaves both as they
 * were.
 */
#include "voMessage/voExcludeRegionMsg.h"

#include "CoreLib/crStream.h"

void voExcludeRegionMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fCmd = stream->ReadByte();
    fSynchFlags = stream->ReadLE32();
}

void voExcludeRegionMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fCmd);
    stream->WriteLE32(fSynchFlags);
}
