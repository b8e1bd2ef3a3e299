/*
 * Streams the client reference message as the reference record followed by two single bytes, fType
 * first; if the reference record fails to read, both keep their earlier values.
 */
#include "voMessage/voClientMsg.h"

#include "CoreLib/crStream.h"

void voClientRefMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IRefRead(stream, mgr))
        return;
    stream->ReadByte(&fType);
    stream->ReadByte(&fWhich);
}

void voClientRefMsg::Write(crStream* stream, crResMgr* mgr) {
    IRefWrite(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(fType));
    stream->WriteByte(static_cast<uint8_t>(fWhich));
}
