/*
 * Streams the page message field by field; Read and Write must keep one order, since nothing in
 * the record marks its fields.
 */
#include "vnMessage/voPlayerPageMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

void voPlayerPageMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fPlayer = mgr->ReadKey(stream);
    fLocallyOriginated = stream->ReadBool();
    fLastOut = stream->ReadBool();
    fUnload = stream->ReadBool();
    // The default -1 travels as 0xFFFFFFFF, and the cast turns it back into -1.
    fClientID = static_cast<int32_t>(stream->ReadLE32());
}

void voPlayerPageMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fPlayer);
    stream->WriteBool(fLocallyOriginated);
    stream->WriteBool(fLastOut);
    stream->WriteBool(fUnload);
    stream->WriteLE32(static_cast<uint32_t>(fClientID));
}
