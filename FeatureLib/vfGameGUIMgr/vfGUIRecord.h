// Small pieces shared by the GUI records' readers.
#pragma once

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"

#include <vector>

// Whether every key reference read from the stream so far was whole. The
// resource manager's key reader gives a null key for a reference it cannot
// read (cut short, a name that is not UTF-8), which a record must not take
// for an absent key, and marks the stream failed: a GUI reader reads the
// key, then asks here and refuses its record.
inline bool vfGUIKeyRefFits(const crStream* stream) {
    return !stream->ReadFailed();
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
        read.push_back(mgr->ReadKey(stream));
        if (!vfGUIKeyRefFits(stream))
            return false;
    }
    *keys = std::move(read);
    return true;
}

inline void vfGUIWriteKeyList(crStream* stream, crResMgr* mgr, const std::vector<voKey>& keys) {
    stream->WriteLE32(static_cast<uint32_t>(keys.size()));
    for (const voKey& key : keys)
        mgr->WriteKey(stream, key);
}
