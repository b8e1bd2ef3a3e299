/*
 * Reads and writes the trigger type and hit point in matching order, leaving both untouched when
 * the base read fails.
 */
#include "voMessage/voActivatorMsg.h"

#include "CoreLib/crStream.h"

void voActivatorMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fTriggerType = stream->ReadLE32();
    fHitPoint.Read(stream);
}

void voActivatorMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(fTriggerType);
    fHitPoint.Write(stream);
}
