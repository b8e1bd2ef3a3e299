// voDecalEnableMod: sits on a region and, when an avatar enters or leaves
// it, tells each of its dynamic-decal managers to start or stop making
// decals (footprints, wet prints) for that avatar. Objects that are not
// avatars are ignored.
//
// Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <cstddef>
#include <vector>

class voDecalEnableMod : public voSingleModifier {
    VO_CREATABLE(voDecalEnableMod, voSingleModifier)
public:
    voDecalEnableMod() = default;

    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }

    // Record: the single-modifier record, the decal manager keys (u32
    // count), then the wet length as f32. A count larger than the bytes
    // left refuses the record and leaves no managers.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Settings
    void SetWetLength(float length) { fWetLength = length; }
    float GetWetLength() const { return fWetLength; }
    void AddDecalKey(const voKey& key) { fDecalMgrs.push_back(key); }
    size_t GetNumDecalKeys() const { return fDecalMgrs.size(); }
    const voKey& GetDecalKey(size_t i) const { return fDecalMgrs[i]; }

private:
    std::vector<voKey> fDecalMgrs;
    float fWetLength = 0.f; // handed on to the decal managers
};
