/*
 * Broadcasts by exact type and streams a type byte, followed by a marker ID for kMarkerCaptured
 * alone.
 */
#include "vfMessage/vfMarkerMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

vfMarkerMsg::vfMarkerMsg() {
    SetBCastFlag(kBCastByExactType);
}

void vfMarkerMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    crCheckedReader in(stream);
    // The type is read first because it decides whether four more bytes follow; otherwise
    // fMarkerID is left untouched.
    if (!in.Byte(&fType) || (fType == kMarkerCaptured && !in.LE32(&fMarkerID))) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short");
        IMakeInert();
    }
}

void vfMarkerMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fType);
    if (fType == kMarkerCaptured)
        stream->WriteLE32(fMarkerID);
}
