/*
 * Streams the level-logic messages that carry fields of their own, each behind the base record.
 * Reading stops at the first part refused, so later fields keep their values.
 */
#include "voMessage/voTriggerMsg.h"

#include "CoreLib/crStream.h"

void voMultistageModMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // A refused vector ends the read here, since the stage and loop count would be taken from the
    // wrong bytes.
    if (!IReadBitVector(stream, fCmds, "command bit vector longer than the record"))
        return;
    fStageNum = stream->ReadByte();
    fNumLoops = stream->ReadByte();
}

void voMultistageModMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCmds.Write(stream);
    stream->WriteByte(fStageNum);
    stream->WriteByte(fNumLoops);
}

void voPickedMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fPicked = stream->ReadBool();
    fHitPoint.Read(stream);
}

void voPickedMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteBool(fPicked);
    fHitPoint.Write(stream);
}

void voTimerCallbackMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // The cast restores the sign: -1 is written as 0xFFFFFFFF and read back as -1.
    fID = static_cast<int32_t>(stream->ReadLE32());
    fTime = stream->ReadLEFloat();
}

void voTimerCallbackMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fID));
    stream->WriteLEFloat(fTime);
}
