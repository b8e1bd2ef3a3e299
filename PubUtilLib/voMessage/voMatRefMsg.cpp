/*
 * Streams the two slot fields of the layer and mesh reference messages behind the reference
 * record, type byte first in both directions.
 */
#include "voMessage/voMatRefMsg.h"

#include "CoreLib/crStream.h"

// ---- voLayRefMsg ----

void voLayRefMsg::Read(crStream* stream, crResMgr* mgr) {
    // If this fails, both fields keep their earlier values.
    if (!IRefRead(stream, mgr))
        return;
    stream->ReadByte(&fType);
    stream->ReadByte(&fWhich);
}

void voLayRefMsg::Write(crStream* stream, crResMgr* mgr) {
    IRefWrite(stream, mgr);
    // The cast keeps the bits: -1 is written as 0xFF.
    stream->WriteByte(static_cast<uint8_t>(fType));
    stream->WriteByte(static_cast<uint8_t>(fWhich));
}

// ---- voMeshRefMsg ----

void voMeshRefMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IRefRead(stream, mgr))
        return;
    stream->ReadByte(&fType);
    stream->ReadByte(&fWhich);
}

void voMeshRefMsg::Write(crStream* stream, crResMgr* mgr) {
    IRefWrite(stream, mgr);
    stream->WriteByte(fType);
    stream->WriteByte(fWhich);
}
