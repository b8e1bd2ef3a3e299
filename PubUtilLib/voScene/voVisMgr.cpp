#include "voScene/voVisMgr.h"

#include "voScene/voVisRegion.h"

#include <algorithm>

voVisMgr::voVisMgr() {
    ResetNormal();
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
    while (pool.IsBitSet(idx))
        ++idx;
    pool.SetBit(idx);
    int32_t& maxIdx = isNot ? fMaxNot : fMaxSet;
    maxIdx = std::max(maxIdx, static_cast<int32_t>(idx));
    region->fIndex = static_cast<int32_t>(idx);
    (isNot ? fNotRegions : fRegions).push_back(region);
}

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
