/*
 * Moves a UUID through a creatable's record by leaving the byte transfer to the voUUID base, with
 * a length check ahead of the read.
 */
#include "vnNetCommon/voCreatableUuid.h"

#include "CoreLib/crStream.h"
#include "vnMessage/voMessage.h"
#include "voStatusLog/voStatusLog.h"

void voCreatableUuid::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // Checked before anything is consumed, so a refused record leaves the stream position unmoved
    // too.
    if (stream->GetSizeLeft() < sizeof(fData)) {
        voStatusLog::RefuseRecord(
            ClassName(), ST::format("{} bytes left of a 16-byte UUID", stream->GetSizeLeft()));
        return;
    }
    voUUID::Read(stream);
}

void voCreatableUuid::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    voUUID::Write(stream);
}
