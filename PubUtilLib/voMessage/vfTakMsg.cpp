/*
 * Carries the interface command message to and from a stream: the base record first, then the
 * command's own fields in one fixed order. Read and Write must keep that order in step, since no
 * field is labelled in the stream.
 */
#include "voMessage/vfTakMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

vfTakMsg::vfTakMsg() {
    SetBCastFlag(kBCastByExactType);
}

vfTakMsg::vfTakMsg(uint8_t command) : fCommand(command) {
    SetBCastFlag(kBCastByExactType);
}

void vfTakMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    crCheckedReader in(stream);
    // The reads below stop at the first failure, so fields before it already hold stream values
    // when the record is refused.
    uint32_t value = 0;
    // Chat text comes from other players: text that is not well-formed is
    // refused rather than shown.
    if (!in.Byte(&fCommand) || !in.SafeString(&fUser, ST::check_validity) || !in.LE32(&fPlayerID) ||
        !in.SafeWString(&fString, ST::check_validity) || !in.LE32(&fFlags) || !in.Float(&fDelay) ||
        !in.LE32(&value)) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short or text not valid");
        IMakeInert();
        return;
    }
    // Write sends the signed value as its unsigned bit pattern: -1 travels as 0xFFFFFFFF and
    // becomes -1 again here.
    fValue = static_cast<int32_t>(value);
}

void vfTakMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fCommand);
    stream->WriteSafeString(fUser);
    stream->WriteLE32(fPlayerID);
    stream->WriteSafeWString(fString);
    stream->WriteLE32(fFlags);
    stream->WriteLEFloat(fDelay);
    stream->WriteLE32(static_cast<uint32_t>(fValue));
}
