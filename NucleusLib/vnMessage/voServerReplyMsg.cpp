/*
 * Streams the server's answer in two forms: a plain record that always holds the type, and a
 * versioned one that puts it behind a content bit. If the base record is refused, both readers
 * stop and fType keeps its earlier value.
 */
#include "vnMessage/voServerReplyMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crStream.h"

void voServerReplyMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fType = static_cast<int32_t>(stream->ReadLE32());
}

void voServerReplyMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fType));
}

void voServerReplyMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return;
    crBitVector contentFlags;
    if (!IReadBitVector(stream, contentFlags, "content bits do not fit in the record"))
        return;
    // Without the bit the record holds no type bytes, so an unconditional read would consume data
    // that belongs to whatever follows.
    if (contentFlags.IsBitSet(kServerReplyType))
        fType = static_cast<int32_t>(stream->ReadLE32());
}

void voServerReplyMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contentFlags;
    contentFlags.SetBit(kServerReplyType);
    contentFlags.Write(stream);
    stream->WriteLE32(static_cast<uint32_t>(fType));
}
