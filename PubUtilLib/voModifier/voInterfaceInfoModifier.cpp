/*
 * Stores the key list as a count followed by that many keys, and checks the count against the
 * bytes left before it reserves memory or reads a key.
 */
#include "voModifier/voInterfaceInfoModifier.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voStatusLog/voStatusLog.h"

namespace {
// A key in a record takes at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;
} // namespace

void voInterfaceInfoModifier::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);

    crCheckedReader in(stream);
    uint32_t count = 0;
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord("voInterfaceInfoModifier", "key count larger than the record");
        return;
    }
    // Keys already in the list stay in front: two held and a count of three give five.
    fKeyList.reserve(fKeyList.size() + count);
    for (uint32_t i = 0; i < count; ++i)
        fKeyList.push_back(mgr->ReadKey(stream));
}

void voInterfaceInfoModifier::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fKeyList.size()));
    for (const voKey& key : fKeyList)
        mgr->WriteKey(stream, key);
}
