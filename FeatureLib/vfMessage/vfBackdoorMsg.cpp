/*
 * Carries two strings over a stream after the base record, target first and text second on both
 * sides.
 */
#include "vfMessage/vfBackdoorMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

void vfBackdoorMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    crCheckedReader in(stream);
    // A bad target stops the reading before the text, and either failure makes the whole message
    // inert.
    if (!in.SafeString(&fTarget, ST::check_validity) ||
        !in.SafeString(&fString, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "text cut short or not valid UTF-8");
        IMakeInert();
    }
}

void vfBackdoorMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteSafeString(fTarget);
    stream->WriteSafeString(fString);
}
