/*
 * Streams the position and the unique id behind the base record.
 */
#include "voMessage/voSpawnModMsg.h"

#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

void voSpawnModMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fPos.Read(stream);
    if (!fObj.Read(stream)) {
        voStatusLog::RefuseRecord(ClassName(), "unique object id cut short or its name not UTF-8");
        // Invalidated so that no partly read id stays in the message once it is inert.
        fObj.Invalidate();
        IMakeInert();
    }
}

void voSpawnModMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fPos.Write(stream);
    fObj.Write(stream);
}
