/*
 * Streams type, result code and argument list, with no base record before them.
 */
#include "voMessage/voVaultNotifyMsg.h"

#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

void voVaultNotifyMsg::Read(crStream* stream, crResMgr* mgr) {
    fType = stream->ReadLE16();
    // The step through int8_t keeps negative codes: -5 is stored as 0xFB and comes back as -5, not
    // 251.
    fResultCode = static_cast<ENetError>(static_cast<int8_t>(stream->ReadByte()));
    if (!fArgs.ReadChecked(stream, mgr)) {
        voStatusLog::RefuseRecord(ClassName(), "argument list refused");
        IMakeInert();
    }
}

void voVaultNotifyMsg::Write(crStream* stream, crResMgr* mgr) {
    stream->WriteLE16(fType);
    stream->WriteByte(static_cast<uint8_t>(static_cast<int32_t>(fResultCode) & 0xFF));
    fArgs.Write(stream, mgr);
}
