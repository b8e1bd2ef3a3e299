/*
 * Streams the reference record and then the slot as one byte; -1 is written as 0xFF and reads back
 * as -1.
 */
#include "voMessage/voCondRefMsg.h"

#include "CoreLib/crStream.h"

void voCondRefMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IRefRead(stream, mgr))
        return;
    stream->ReadByte(&fWhich);
}

void voCondRefMsg::Write(crStream* stream, crResMgr* mgr) {
    IRefWrite(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(fWhich));
}
