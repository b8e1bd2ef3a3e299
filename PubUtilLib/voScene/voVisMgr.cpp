/*
 * Turns a viewer position into two bit sets, one fed by the plain regions and one by the not
 * regions. Register gives a region its bit and lists it; Eval then tests the listed regions and
 * leaves the results in fVisSet and fVisNot. Forced bits must be set before Eval, which uses them
 * once and resets them. The process-wide instance can be made only while a resource manager
 * exists.
 */
#include "voScene/voVisMgr.h"

#include "voIntersect/voRegionBase.h"
#include "voScene/voVisRegion.h"

#include "crResMgr.h"

#include <algorithm>

voVisMgr::voVisMgr() {
    ResetNormal();
}

voVisMgr::~voVisMgr() {
    // Regions that outlive their manager must not reach back into it.
    for (std::vector<voVisRegion*>* list : {&fRegions, &fNotRegions}) {
        // The index pools are static and outlive this manager, so its indices go back here.
        for (voVisRegion* region : *list) {
            (list == &fNotRegions ? fIdxNot : fIdxSet)
                .ClearBit(static_cast<uint32_t>(region->fIndex));
            region->fMgr = nullptr;
            region->fRegistered = false;
        }
    }
}

void voVisMgr::ResetNormal() {
    fOnBitSet.Clear();
    fOnBitSet.SetBit(kNormal);
    fOffBitSet.Clear();
    fOnBitNot.Clear();
    fOffBitNot.Clear();
}

void voVisMgr::Register(voVisRegion* region, bool isNot) {
    if (!region)
        return;
    crBitVector& pool = isNot ? fIdxNot : fIdxSet;
    uint32_t idx = kNumReserved;
    // With 2 and 4 taken, the next region gets 3 and the maximum stays 4.
    while (pool.IsBitSet(idx))
        ++idx;
    pool.SetBit(idx);
    int32_t& maxIdx = isNot ? fMaxNot : fMaxSet;
    maxIdx = std::max(maxIdx, static_cast<int32_t>(idx));
    region->fIndex = static_cast<int32_t>(idx);
    (isNot ? fNotRegions : fRegions).push_back(region);
}

// isNot must match the value given to Register, or the index is cleared in the wrong pool.
void voVisMgr::UnRegister(voVisRegion* region, bool isNot) {
    if (!region)
        return;
    if (region->fIndex >= 0)
        (isNot ? fIdxNot : fIdxSet).ClearBit(static_cast<uint32_t>(region->fIndex));
    std::vector<voVisRegion*>& list = isNot ? fNotRegions : fRegions;
    auto it = std::find(list.begin(), list.end(), region);
    if (it != list.end())
        list.erase(it);
}

void voVisMgr::Eval(const crPoint3& pos) {
    fVisSet = fOnBitSet;
    for (voVisRegion* region : fRegions) {
        const auto idx = static_cast<uint32_t>(region->fIndex);
        // An off bit only skips the region's test; a bit also forced on stays set.
        if (fOffBitSet.IsBitSet(idx) || region->GetProperty(voVisRegion::kDisable))
            continue;
        // A region without a volume counts as holding every position.
        if (region->fRegion && !region->fRegion->IsInside(pos))
            continue;
        fVisSet.SetBit(idx);
        if (region->DisableNormal()) {
            // From {0}, being inside such a region with index 2 gives {1, 2}; later regions only
            // add to that, as none sets kNormal again.
            fVisSet.ClearBit(kNormal);
            fVisSet.SetBit(kCharacter);
        }
    }

    fVisNot = fOnBitNot;
    for (voVisRegion* region : fNotRegions) {
        const auto idx = static_cast<uint32_t>(region->fIndex);
        if (fOffBitNot.IsBitSet(idx) || region->GetProperty(voVisRegion::kDisable))
            continue;
        if (region->fRegion && !region->fRegion->IsInside(pos))
            continue;
        fVisNot.SetBit(idx);
    }

    ResetNormal();
}

void voVisMgr::Read(crStream* s, crResMgr* mgr) {
    crKeyedObject::Read(s, mgr);
}

void voVisMgr::Write(crStream* s, crResMgr* mgr) {
    crKeyedObject::Write(s, mgr);
}

// ---- The process-wide manager ----------------------------------------------------------

void voGlobalVisMgr::Init() {
    if (fInstance || !crgResMgr::ResMgr())
        return;
    // One reference for the fixed key and one of our own: regions hold the
    // manager through active references, and when the last of them goes the
    // key lets go of the manager, which must outlive that until DeInit.
    fInstance = new voVisMgr;
    fInstance->Ref();
    fInstance->RegisterAs(kGlobalVisMgr_KEY);
}

void voGlobalVisMgr::DeInit() {
    if (!fInstance)
        return;
    voVisMgr* mgr = fInstance;
    // Cleared first, so Instance is already null while the manager is torn down.
    fInstance = nullptr;
    if (mgr->GetKey()) {
        mgr->UnRegisterAs(kGlobalVisMgr_KEY);
        mgr->SetKey(nullptr);
    }
    mgr->UnRef();
}
