#include "voAvatar/voSeekPointMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voStatusLog/voStatusLog.h"

#include <vector>

bool voSeekPointMod::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    return true;
}

void voSeekPointMod::Read(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Read(stream, mgr);
    crCheckedReader in(stream);
    uint32_t length = 0;
    if (!in.LE32(&length)) {
        voStatusLog::RefuseRecord(ClassName(), "name length cut short");
        return;
    }
    // The count is stored signed: zero and negative counts read nothing.
    if (length == 0 || length >= 0x80000000u)
        return;
    if (!in.Fits(length, 1)) {
        voStatusLog::RefuseRecord(
            ClassName(),
            ST::format("name of {} bytes exceeds the {} bytes left", length, in.Left()));
        return;
    }
    std::vector<char> bytes(length);
    stream->Read(length, bytes.data());
    // A page from outside may hold any bytes here: text that is not UTF-8
    // refuses the record rather than escaping the reader.
    try {
        fName = ST::string(bytes.data(), length, ST::check_validity);
    } catch (const ST::unicode_error&) {
        voStatusLog::RefuseRecord(ClassName(), "name is not UTF-8");
    }
}

void voSeekPointMod::Write(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Write(stream, mgr);
    const uint32_t length = static_cast<uint32_t>(fName.size());
    stream->WriteLE32(length);
    if (length != 0)
        stream->Write(length, fName.c_str());
}
