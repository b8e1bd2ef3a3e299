/*
 * Streams the room key and then the event byte behind the base record; a refused base record
 * leaves both as they were.
 */
#include "voMessage/voRoomLoadNotifyMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

void voRoomLoadNotifyMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fRoomKey = mgr->ReadKey(stream);
    fWhat = stream->ReadByte();
}

void voRoomLoadNotifyMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fRoomKey);
    stream->WriteByte(fWhat);
}
