/*
 * Moves a movie event to and from its stream record. Both directions keep the same field order,
 * since the record carries no field names.
 */
#include "vfMessage/vfMovieEventMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

void vfMovieEventMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    crCheckedReader in(stream);
    // Read into a local first, so a refused record never reaches fMovieName.
    ST::string name;
    if (!in.Byte(&fReason) || !in.SafeString(&name, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short or name not valid UTF-8");
        IMakeInert();
        return;
    }
    fMovieName = name;
}

void vfMovieEventMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fReason);
    stream->WriteSafeString(fMovieName.AsString());
}
