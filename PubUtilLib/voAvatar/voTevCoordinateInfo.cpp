/*
 * Streams the three coordinate fields behind a version byte, so that Read can tell whether it
 * knows the layout that follows.
 */
#include "voAvatar/voTevCoordinateInfo.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

void voTevCoordinateInfo::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    crCheckedReader in(stream);
    uint8_t version = 0;
    if (!in.Byte(&version)) {
        voStatusLog::RefuseRecord("voTevCoordinateInfo", "no version byte");
        return;
    }
    // Another version's layout is unknown: only its version byte is taken.
    if (version != kVersion)
        return;
    // Read into locals first, so a record cut short leaves all three fields untouched.
    uint32_t h = 0, v = 0, a = 0;
    if (!in.LE32(&h) || !in.LE32(&v) || !in.LE32(&a)) {
        voStatusLog::RefuseRecord("voTevCoordinateInfo", "record cut short");
        return;
    }
    // The casts carry negative values through the unsigned stream form: -1 is written as
    // 0xFFFFFFFF and comes back as -1.
    fHSpans = static_cast<int32_t>(h);
    fVSpans = static_cast<int32_t>(v);
    fVethis = static_cast<int32_t>(a);
}

void voTevCoordinateInfo::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    stream->WriteByte(kVersion);
    stream->WriteLE32(static_cast<uint32_t>(fHSpans));
    stream->WriteLE32(static_cast<uint32_t>(fVSpans));
    stream->WriteLE32(static_cast<uint32_t>(fVethis));
}
