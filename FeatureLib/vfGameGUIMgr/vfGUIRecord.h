// Small pieces shared by the GUI records' readers.
#pragma once

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnKeyedObject/voUoid.h"

#include <vector>

// Whether a whole key reference (the presence byte, and for a set key its
// identity record with a UTF-8 name) lies at the stream's position; the
// position is left where it was. The resource manager's key reader gives a
// null key for a reference cut short, which a record must not take for an
// absent key, so the GUI readers look first.
inline bool vfGUIKeyRefFits(crStream* stream) {
    const uint32_t start = stream->GetPosition();
    crCheckedReader in(stream);
    uint8_t present = 0;
    bool ok = in.Byte(&present);
    if (ok && present != 0) {
        // The identity reader takes a name whose text is cut short for an
        // empty name, so the sizes are checked here first: contents,
        // location, load mask, class, object id, the name (its length word
        // counts in the low 12 bits), the clone ids.
        uint8_t contents = 0;
        uint16_t nameWord = 0;
        ok = in.Byte(&contents) &&
             in.Skip(6 + ((contents & voUoid::kHasLoadMask) ? 1u : 0u) + 2 + 4) &&
             in.LE16(&nameWord) && in.Skip(nameWord & 0x0FFF) &&
             ((contents & voUoid::kHasCloneIDs) == 0 || in.Skip(8));
        stream->SetPosition(start + 1);
        voUoid uoid;
        ok = ok && uoid.Read(&in);
    }
    stream->SetPosition(start);
    return ok;
}

// A list of keys: u32 count, then that many key references. False, the
// list left as it was, when the count passes the bytes left or a key is
// cut short; the caller refuses its record.
inline bool vfGUIReadKeyList(crStream* stream, crResMgr* mgr, std::vector<voKey>* keys) {
    crCheckedReader in(stream);
    uint32_t count = 0;
    if (!in.LE32(&count) || !in.Fits(count, 1))
        return false;
    std::vector<voKey> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!vfGUIKeyRefFits(stream))
            return false;
        read.push_back(mgr->ReadKey(stream));
    }
    *keys = std::move(read);
    return true;
}

inline void vfGUIWriteKeyList(crStream* stream, crResMgr* mgr, const std::vector<voKey>& keys) {
    stream->WriteLE32(static_cast<uint32_t>(keys.size()));
    for (const voKey& key : keys)
        mgr->WriteKey(stream, key);
}
