// voInterfaceInfoModifier: the keys that the scene input layer tests for
// clickability when the cursor rests on this modifier's object. It holds
// only its record.
//
// Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <cstddef>
#include <vector>

class voInterfaceInfoModifier : public voSingleModifier {
    VO_CREATABLE(voInterfaceInfoModifier, voSingleModifier)
public:
    voInterfaceInfoModifier() = default;

    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }

    // Record: the single-modifier record, then the keys (u32 count),
    // appended to the list. A count larger than the bytes left refuses the
    // record and appends nothing.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Keys
    void AddRefdKey(const voKey& key) { fKeyList.push_back(key); }
    size_t GetNumReferencedKeys() const { return fKeyList.size(); }
    const voKey& GetReferencedKey(size_t i) const { return fKeyList[i]; }

private:
    std::vector<voKey> fKeyList;
};
