/*
 * Streams the warp and correction messages; when the base record is refused, the matrices already
 * held stay as they were.
 */
#include "vnMessage/voWarpMsg.h"

#include "CoreLib/crStream.h"

void voWarpMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fTransform.Read(stream);
    fWarpFlags = stream->ReadLE32();
}

void voWarpMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fTransform.Write(stream);
    stream->WriteLE32(fWarpFlags);
}

void voCorrectionMsg::Read(crStream* stream, crResMgr* mgr) {
    // Cleared before the base read, so a reused message cannot keep an old true even when the
    // record is refused.
    fDirtySynch = false;
    if (!IMsgRead(stream, mgr))
        return;
    fLocalToWorld.Read(stream);
    fWorldToLocal.Read(stream);
}

void voCorrectionMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fLocalToWorld.Write(stream);
    fWorldToLocal.Write(stream);
}
