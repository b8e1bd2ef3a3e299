// voRelevanceMgr: numbers the loaded relevance regions (1-based, a freed
// index goes to the next region to load), reads the level's relevance
// table into their care sets, and gives the avatar the sets of regions it
// is in and cares about at a position.
//
// One process-wide instance lives under the fixed key "kRelevanceMgr_KEY"
// from the client's start-up (Init) to its shutdown (DeInit). Regions are
// not owned: a slot is emptied when its region goes. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>
#include <vector>

class crStream;
class voRelevanceRegion;

class voRelevanceMgr : public crKeyedObject {
    VO_CREATABLE(voRelevanceMgr, crKeyedObject)
public:
    static constexpr uint32_t kNoIndex = 0xFFFFFFFF;
    // Limits of a relevance table: it comes from a file beside the level,
    // so its size is bounded before it costs anything. A line is cut at
    // kMaxLineLength characters, which bounds the columns as well.
    static constexpr uint32_t kMaxLineLength = 512;
    static constexpr uint32_t kMaxColumns = kMaxLineLength / 2;
    static constexpr uint32_t kMaxRows = 65536;
    static constexpr uint64_t kMaxCells = uint64_t(1) << 22;

    voRelevanceMgr() = default;
    ~voRelevanceMgr() override;

    // ---- The process-wide instance ----
    static void Init();
    static void DeInit();
    static voRelevanceMgr* Instance() { return fInstance; }

    // ---- Regions ----
    // The 1-based index of the first region whose key name equals name,
    // A-Z folded; kNoIndex when none does.
    uint32_t GetIndex(const ST::string& name) const;
    // Sets or clears bit otherIdx in the care set of region regionIdx; out
    // of range or empty slots change nothing.
    void MarkRegion(uint32_t regionIdx, uint32_t otherIdx, bool on);
    uint32_t GetNumRegions() const { return static_cast<uint32_t>(fRegions.size()); }
    voRelevanceRegion* GetRegion(uint32_t slot) const {
        return slot < fRegions.size() ? fRegions[slot] : nullptr;
    }
    // Empties the slot of region (when it holds it); the region is going.
    void IRemoveRegion(voRelevanceRegion* region);

    // ---- Queries ----
    // IN: bit i + 1 per region holding pos (bit 0 when none does); CARE:
    // bit 0 and the care sets of those regions (every index when none).
    void SetRegionVectors(const crPoint3& pos, crBitVector& regionsImIn,
                          crBitVector& regionsICareAbout) const;
    // The names of the regions whose bits are set, for display.
    ST::string GetRegionNames(const crBitVector& regions) const;

    bool GetEnabled() const { return fEnabled; }
    void SetEnabled(bool on) { fEnabled = on; }

    // ---- The relevance table ----
    // Reads a table (a header of column region names, then one line per
    // row region with 0 or 1 per column) from s, plain or deciphered.
    void ParseCsvInput(crStream* s);

    bool MsgReceive(voMessage* msg) override;

private:
    static voRelevanceMgr* fInstance;

    std::vector<voRelevanceRegion*> fRegions; // slot i: index i + 1; not owned, may hold nulls
    bool fEnabled = true;
};
