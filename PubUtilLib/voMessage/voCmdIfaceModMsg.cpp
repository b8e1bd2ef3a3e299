/*
 * Streams the cursor probe as a command bit vector and the cursor request as two 32-bit integers,
 * each after the base record and only if that reads successfully.
 */
#include "voMessage/voCmdIfaceModMsg.h"

#include "CoreLib/crStream.h"

void voFakeOutMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    IReadBitVector(stream, fCmd, "command bit vector longer than the record");
}

void voFakeOutMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCmd.Write(stream);
}

void voCursorChangeMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    stream->ReadLE32(&fType);
    stream->ReadLE32(&fPriority);
}

void voCursorChangeMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    // The casts keep the bit pattern: a priority of -1 is written as 0xFFFFFFFF and reads back as
    // -1.
    stream->WriteLE32(static_cast<uint32_t>(fType));
    stream->WriteLE32(static_cast<uint32_t>(fPriority));
}
