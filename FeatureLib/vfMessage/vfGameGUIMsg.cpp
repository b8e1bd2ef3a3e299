#include "vfMessage/vfGameGUIMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voStatusLog/voStatusLog.h"

#include <cstring>

// ---- vfGameGUIMsg ----

vfGameGUIMsg::vfGameGUIMsg() {
    SetBCastFlag(kBCastByExactType);
}

void vfGameGUIMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    crCheckedReader in(stream);
    char name[kNameFieldSize];
    if (!in.Byte(&fCommand) || !in.Bytes(kNameFieldSize, name)) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short");
        IMakeInert();
        return;
    }
    // A peer's field need not end in a zero; the last byte is made one, so
    // at most 127 bytes of the name are ever taken.
    name[kNameFieldSize - 1] = 0;
    ST::string dialog;
    try {
        dialog = ST::string(name, std::strlen(name), ST::check_validity);
    } catch (const ST::unicode_error&) {
        voStatusLog::RefuseRecord(ClassName(), "dialog name not valid UTF-8");
        IMakeInert();
        return;
    }
    fString = dialog;
    if (!in.SafeString(&fAge, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "level name cut short or not valid UTF-8");
        IMakeInert();
    }
}

void vfGameGUIMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fCommand);
    // The reader keeps 127 bytes at most; the cut is made here, at a
    // character boundary, so the name that arrives is still valid UTF-8.
    char name[kNameFieldSize] = {};
    const size_t kept = ST::utf8_cut_length(fString.view(), kNameFieldSize - 1);
    std::memcpy(name, fString.c_str(), kept);
    stream->Write(kNameFieldSize, name);
    stream->WriteSafeString(fAge);
}

// ---- vfGUINotifyMsg ----

void vfGUINotifyMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fControlKey = mgr->ReadKey(stream); // a key cut short reads as null
    if (!crCheckedReader(stream).LE32(&fEvent)) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short");
        IMakeInert();
    }
}

void vfGUINotifyMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fControlKey);
    stream->WriteLE32(fEvent);
}
