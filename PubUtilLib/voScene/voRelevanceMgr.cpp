/*
 * Keeps a slot table of the loaded relevance regions and answers, for a position, which regions
 * hold it and which concern it. Regions enter and leave through the reference messages handled in
 * MsgReceive, and a region's destructor calls IRemoveRegion as well. ParseCsvInput resolves names
 * with GetIndex and stores care bits with MarkRegion, so it reaches only regions that hold a slot
 * when it runs. SetRegionVectors then merges those care sets. Slot i is index and bit i + 1
 * throughout, which leaves bit 0 free to mean "in no region".
 */
#include "voScene/voRelevanceMgr.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/crStream.h"
#include "CoreLib/crStringTokenizer.h"
#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "voIntersect/voRegionBase.h"
#include "voScene/voRelevanceRegion.h"
#include "voStatusLog/voStatusLog.h"

#include <cstdlib>
#include <string>

voRelevanceMgr* voRelevanceMgr::fInstance = nullptr;

voRelevanceMgr::~voRelevanceMgr() = default;

// ---- The process-wide instance ----------------------------------------------------------

void voRelevanceMgr::Init() {
    // A second call changes nothing, and without a resource manager no instance is made, so
    // Instance() can be null.
    if (fInstance || !crgResMgr::ResMgr())
        return;
    // One reference for the fixed key and one of our own, so the manager
    // outlives its key until DeInit.
    fInstance = new voRelevanceMgr;
    fInstance->Ref();
    fInstance->RegisterAs(kRelevanceMgr_KEY);
}

void voRelevanceMgr::DeInit() {
    if (!fInstance)
        return;
    voRelevanceMgr* mgr = fInstance;
    // Cleared before the references go: a region destroyed from here on finds no manager and skips
    // IRemoveRegion.
    fInstance = nullptr;
    if (mgr->GetKey()) {
        mgr->UnRegisterAs(kRelevanceMgr_KEY);
        mgr->SetKey(nullptr);
    }
    // Gives back the reference Init took for itself.
    mgr->UnRef();
}

// ---- Regions ----------------------------------------------------------------------------

uint32_t voRelevanceMgr::GetIndex(const ST::string& name) const {
    const std::string_view want(name.c_str(), name.size());
    for (size_t i = 0; i < fRegions.size(); ++i) {
        if (!fRegions[i])
            continue;
        // Held in a local because the view compared below points into its characters.
        const ST::string have = fRegions[i]->GetKeyName();
        if (crAscii::EqualFolded(std::string_view(have.c_str(), have.size()), want))
            return static_cast<uint32_t>(i + 1);
    }
    return kNoIndex;
}

// The relation is one-way: region regionIdx comes to care about otherIdx, and the care set of
// otherIdx stays as it was.
void voRelevanceMgr::MarkRegion(uint32_t regionIdx, uint32_t otherIdx, bool on) {
    if (regionIdx < 1 || regionIdx > fRegions.size() || otherIdx < 1 || otherIdx > fRegions.size())
        return;
    if (voRelevanceRegion* region = fRegions[regionIdx - 1])
        region->fRegionsICareAbout.SetBit(otherIdx, on);
}

void voRelevanceMgr::IRemoveRegion(voRelevanceRegion* region) {
    const uint32_t idx = region->GetMgrIndex();
    // The slot must still hold this region. A removed region keeps its old index, so if index 2
    // has since gone to another region, a second call from the destructor must not empty that
    // slot. A region that never had an index fails the range test.
    if (idx >= 1 && idx <= fRegions.size() && fRegions[idx - 1] == region)
        fRegions[idx - 1] = nullptr;
}

bool voRelevanceMgr::MsgReceive(voMessage* msg) {
    const voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    if (ref && !voNodeRefMsg::ConvertNoRef(msg)) {
        voRelevanceRegion* region = voRelevanceRegion::ConvertNoRef(ref->GetRef());
        if (region) {
            if (ref->GetContext() & voRefMsg::kOnCreate) {
                size_t slot = 0;
                // The first empty slot is reused before the list grows, so other regions keep
                // their indices: with slots A, null, C the new region gets slot 1, index 2.
                while (slot < fRegions.size() && fRegions[slot])
                    ++slot;
                if (slot == fRegions.size())
                    fRegions.push_back(nullptr);
                fRegions[slot] = region;
                region->SetMgrIndex(static_cast<uint32_t>(slot + 1));
            } else if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
                IRemoveRegion(region);
            }
        }
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}

// ---- Queries ------------------------------------------------------------------------------

void voRelevanceMgr::SetRegionVectors(const crPoint3& pos, crBitVector& regionsImIn,
                                      crBitVector& regionsICareAbout) const {
    regionsImIn.Clear();
    regionsICareAbout.Clear();
    bool inAny = false;
    for (size_t i = 0; i < fRegions.size(); ++i) {
        const voRelevanceRegion* region = fRegions[i];
        // A region whose volume is not loaded holds no position.
        if (!region || !region->fRegion || !region->fRegion->IsInside(pos))
            continue;
        inAny = true;
        regionsImIn.SetBit(static_cast<uint32_t>(i + 1));
        // Overlapping regions add up: standing in indices 1 and 3 gives the union of both care
        // sets.
        regionsICareAbout |= region->fRegionsICareAbout;
    }
    // Everybody cares about bit 0; one standing in no region cares about
    // every region, bit 0 included.
    if (inAny) {
        regionsICareAbout.SetBit(0);
    } else {
        regionsImIn.SetBit(0);
        regionsICareAbout.Set(static_cast<int>(fRegions.size()));
    }
}

ST::string voRelevanceMgr::GetRegionNames(const crBitVector& regions) const {
    std::string names;
    if (regions.IsBitSet(0))
        names = "-Nowhere (0)-";
    for (size_t i = 0; i < fRegions.size(); ++i) {
        if (!regions.IsBitSet(static_cast<uint32_t>(i + 1)))
            continue;
        if (!names.empty())
            names += ", ";
        if (fRegions[i]) {
            const ST::string name = fRegions[i]->GetKeyName();
            names.append(name.c_str(), name.size());
        }
    }
    if (names.empty())
        return ST::string("<NONE>");
    // The bytes come from ASCII literals and existing strings, so they are not validated again.
    return ST::string(names, ST::assume_valid);
}

// ---- The relevance table ------------------------------------------------------------------

namespace {

// The non-empty cells of one table line. Throws the string library's
// error when a cell is not valid UTF-8.
std::vector<ST::string> SplitCells(char* line) {
    std::vector<ST::string> cells;
    crStringTokenizer tok(line, ",");
    tok.ParseQuotes(true);
    while (const char* cell = tok.next()) {
        // Dropping empty cells lets a header start with an empty corner: ",A,B" yields A and B at
        // positions 0 and 1. In a row, cells behind an empty one move up a column.
        if (*cell)
            cells.emplace_back(cell);
    }
    return cells;
}

// A cell is read as a decimal integer from its start, as the C library
// reads one: leading digits count and whatever follows them is ignored, so
// "1x" reads as 1 (marked) and "x1" or an empty number as 0 (cleared).
bool CellIsOn(const ST::string& cell) {
    return std::strtol(cell.c_str(), nullptr, 10) != 0;
}

} // namespace

void voRelevanceMgr::ParseCsvInput(crStream* s) {
    if (!s)
        return;
    char buffer[kMaxLineLength + 1];
    bool haveHeader = false;
    std::vector<uint32_t> columns;
    uint32_t rows = 0;
    uint64_t cells = 0;
    uint32_t lineNum = 0;
    while (s->ReadLn(buffer, kMaxLineLength, '#')) {
        ++lineNum;
        std::vector<ST::string> line;
        try {
            line = SplitCells(buffer);
        } catch (const ST::unicode_error& err) {
            // A bad line (or one whose cut fell inside a character) costs
            // only itself: the level still loads without it.
            voStatusLog::RefuseRecord(
                "voRelevanceMgr", ST::format("relevance table line {}: {}", lineNum, err.what()));
            continue;
        }
        if (line.empty())
            continue;

        if (!haveHeader) {
            haveHeader = true;
            for (const ST::string& name : line) {
                if (columns.size() >= kMaxColumns)
                    break;
                // An unknown name is stored as kNoIndex rather than skipped, so later columns keep
                // their positions.
                columns.push_back(GetIndex(name));
            }
            continue;
        }

        // Rows with unknown names count too, and the row's name is not counted as a cell. Marks
        // made before a limit is hit stay.
        if (++rows > kMaxRows || (cells += line.size() - 1) > kMaxCells) {
            voStatusLog::RefuseRecord(
                "voRelevanceMgr",
                ST::format("relevance table larger than {} rows or {} cells; the rest is ignored",
                           kMaxRows, kMaxCells));
            return;
        }
        const uint32_t row = GetIndex(line[0]);
        if (row == kNoIndex)
            continue;
        // Cell 0 is the row's name, so cell j + 1 belongs to column j: under "A,B", the row
        // "B,1,0" makes B care about A and clears its bit for B. A short row leaves the remaining
        // bits alone; surplus cells are ignored.
        for (size_t j = 0; j + 1 < line.size() && j < columns.size(); ++j) {
            if (columns[j] != kNoIndex)
                MarkRegion(row, columns[j], CellIsOn(line[j + 1]));
        }
    }
}
