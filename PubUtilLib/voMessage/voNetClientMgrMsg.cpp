/*
 * Fills the reason text of the manager's command and streams the voice list record. The reader
 * checks the stored client count against the bytes left before it sizes the list, so a corrupt
 * count cannot cause a huge allocation.
 */
#include "voMessage/voNetClientMgrMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voStatusLog/voStatusLog.h"

#include <cstring>

voNetClientMgrMsg::voNetClientMgrMsg(uint32_t type, bool yes, const char* text)
    : type(type), yes(yes) {
    if (!text)
        return;
    // Cut at a character boundary, so that a long reason never ends in half
    // a character; the zero after the kept bytes stays.
    const std::string_view raw(text);
    // memcpy adds no terminator; the zero comes from str being zero-filled, with at most 255 of
    // its 256 bytes overwritten.
    std::memcpy(str, raw.data(), ST::utf8_cut_length(raw, kStrSize - 1));
}

void voNetVoiceListMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fRemoved = mgr->ReadKey(stream);
    fCmd = static_cast<int32_t>(stream->ReadLE32());
    const uint32_t count = stream->ReadLE32();
    // An id takes 4 bytes: with 10 bytes left, 2 ids fit and 3 are refused.
    if (!crCheckedReader(stream).Fits(count, 4)) {
        voStatusLog::RefuseRecord(
            ClassName(),
            ST::format("client count {} exceeds the {} bytes left", count, crCheckedReader(stream).Left()));
        IMakeInert();
        return;
    }
    fClientIDs.resize(count);
    for (uint32_t& id : fClientIDs)
        id = stream->ReadLE32();
}

void voNetVoiceListMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fRemoved);
    stream->WriteLE32(static_cast<uint32_t>(fCmd));
    stream->WriteLE32(static_cast<uint32_t>(fClientIDs.size()));
    for (uint32_t id : fClientIDs)
        stream->WriteLE32(id);
}
