// A dynamic display read from a record that names its text maps, layers and
// materials: a fresh display's record, whose three key lists are empty, with
// the lists put in, as a page would bring it. Header only: the fuzz targets
// build their pages with it too.
#pragma once

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"

#include <cstdint>
#include <vector>

namespace test {

inline void ReadDisplayRecord(vfGUIDynDisplayCtrl* display, crResMgr* mgr,
                              const std::vector<voKey>& maps, const std::vector<voKey>& layers,
                              const std::vector<voKey>& materials) {
    crRAMStream plain;
    display->Write(&plain, mgr);
    std::vector<uint8_t> bytes(plain.GetEOF());
    plain.Rewind();
    plain.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    bytes.resize(bytes.size() - 12); // the three empty key lists
    crRAMStream record;
    record.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    for (const std::vector<voKey>* list : {&maps, &layers, &materials}) {
        record.WriteLE32(static_cast<uint32_t>(list->size()));
        for (const voKey& key : *list)
            mgr->WriteKey(&record, key);
    }
    record.Rewind();
    display->Read(&record, mgr);
}

} // namespace test
