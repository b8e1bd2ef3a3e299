/*
 * Streams a climb command as the base record, two 32-bit enums, a bool and the target key, with
 * reader and writer in the same order.
 */
#include "voMessage/voClimbMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

void voClimbMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fCommand = static_cast<Command>(stream->ReadLE32());
    fDirection = static_cast<Direction>(stream->ReadLE32());
    fStatus = stream->ReadBool();
    // The key is read through the resource manager, so mgr must not be null once the base record
    // has been read.
    fTarget = mgr->ReadKey(stream);
}

void voClimbMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(fCommand);
    stream->WriteLE32(fDirection);
    stream->WriteBool(fStatus);
    mgr->WriteKey(stream, fTarget);
}
