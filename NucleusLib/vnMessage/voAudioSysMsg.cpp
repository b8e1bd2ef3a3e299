/*
 * Streams the command and scene object key after the base record.
 */
#include "vnMessage/voAudioSysMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

void voAudioSysMsg::Read(crStream* stream, crResMgr* mgr) {
    // Cleared before the base read, so a reused message loses its old flag even on refusal.
    fBoolFlag = false;
    if (!IMsgRead(stream, mgr))
        return;
    fAudFlag = static_cast<int32_t>(stream->ReadLE32());
    pObj = mgr->ReadKey(stream);
}

void voAudioSysMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fAudFlag));
    mgr->WriteKey(stream, pObj);
}
