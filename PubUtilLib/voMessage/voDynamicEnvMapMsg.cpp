/*
 * Streams the settings in one fixed, untagged order, whichever command bits are set, so Read and
 * Write must change together.
 */
#include "voMessage/voDynamicEnvMapMsg.h"

#include "CoreLib/crStream.h"

void voDynamicEnvMapMsg::Read(crStream* stream, crResMgr* mgr) {
    // A refused base record ends the read here and leaves every setting below as it was.
    if (!IMsgRead(stream, mgr))
        return;
    stream->ReadLE32(&fCmd);
    fPos.Read(stream);
    fHither = stream->ReadLEFloat();
    fYon = stream->ReadLEFloat();
    fFogStart = stream->ReadLEFloat();
    fColor.Read(stream);
    fRefresh = stream->ReadLEFloat();
}

void voDynamicEnvMapMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(fCmd);
    fPos.Write(stream);
    stream->WriteLEFloat(fHither);
    stream->WriteLEFloat(fYon);
    stream->WriteLEFloat(fFogStart);
    fColor.Write(stream);
    stream->WriteLEFloat(fRefresh);
}
