/*
 * Turns one included list of index and name pairs into three arrays, one per index range, entirely
 * at compile time. The list is first checked for order and range, then MakeTable spreads it over
 * the arrays and IsFull confirms that no slot stayed empty. GetName picks the array by range and
 * subtracts the range's first index, so a lookup is a few comparisons and no search.
 */
#include "vnFactory/voCreatableStrings.h"

#include <cstddef>

namespace {

struct NamedIndex {
    uint16_t index;
    const char* name;
};

constexpr NamedIndex kClassNames[] = {
#define VO_CLASS_INDEX(index, name, kind) {index, #name},
#include "voCreatableIndexList.inc"
#undef VO_CLASS_INDEX
};

// The list must stay in index order and fill each named range without gaps:
// the tables below are addressed by index, and a slip in the list would give
// a class another class's name.
constexpr bool ListIsOrderedAndInRanges() {
    for (size_t i = 0; i < std::size(kClassNames); ++i) {
        const uint16_t index = kClassNames[i].index;
        // Strictly ascending, so a duplicate index is refused as well as one out of order.
        if (i > 0 && index <= kClassNames[i - 1].index)
            return false;
        const bool inRange =
            (index >= voCreatableStrings::kKeyedFirst && index <= voCreatableStrings::kKeyedLast) ||
            (index >= voCreatableStrings::kNonKeyedFirst &&
             index <= voCreatableStrings::kNonKeyedLast) ||
            (index >= voCreatableStrings::kNonKeyedPostDBFirst &&
             index <= voCreatableStrings::kNonKeyedPostDBLast);
        if (!inRange)
            return false;
    }
    return true;
}
static_assert(ListIsOrderedAndInRanges());

template <size_t N>
constexpr std::array<const char*, N> MakeTable(uint16_t first) {
    // Slots start as null; one that no entry fills stays null, which is what IsFull looks for.
    std::array<const char*, N> table{};
    for (const NamedIndex& entry : kClassNames) {
        if (entry.index >= first && entry.index < first + N)
            table[entry.index - first] = entry.name;
    }
    return table;
}

template <size_t N>
constexpr bool IsFull(const std::array<const char*, N>& table) {
    for (const char* name : table) {
        if (!name)
            return false;
    }
    return true;
}

using S = voCreatableStrings;

// The ranges are inclusive, hence the + 1: 0x0000 to 0x013D makes 318 slots.
constexpr auto kKeyed = MakeTable<S::kKeyedLast + 1 - S::kKeyedFirst>(S::kKeyedFirst);
constexpr auto kNonKeyed = MakeTable<S::kNonKeyedLast + 1 - S::kNonKeyedFirst>(S::kNonKeyedFirst);
constexpr auto kNonKeyedPostDB =
    MakeTable<S::kNonKeyedPostDBLast + 1 - S::kNonKeyedPostDBFirst>(S::kNonKeyedPostDBFirst);
static_assert(IsFull(kKeyed) && IsFull(kNonKeyed) && IsFull(kNonKeyedPostDB));

} // namespace

// Constant-initialised: usable by creators that register before main.
constinit const decltype(kKeyed) voCreatableStrings::fKeyedStrings = kKeyed;
constinit const decltype(kNonKeyed) voCreatableStrings::fNonKeyedStrings = kNonKeyed;
constinit const decltype(kNonKeyedPostDB) voCreatableStrings::fNonKeyedPostDBStrings =
    kNonKeyedPostDB;

const char* voCreatableStrings::GetName(uint16_t hClass) {
    // Needs no lower bound only because kKeyedFirst is 0 and hClass is unsigned. Index 0x0205
    // passes this test by and reads slot 5 of the next table; 0x0150 lies between ranges and gives
    // null.
    if (hClass <= kKeyedLast)
        return fKeyedStrings[hClass - kKeyedFirst];
    if (hClass >= kNonKeyedFirst && hClass <= kNonKeyedLast)
        return fNonKeyedStrings[hClass - kNonKeyedFirst];
    if (hClass >= kNonKeyedPostDBFirst && hClass <= kNonKeyedPostDBLast)
        return fNonKeyedPostDBStrings[hClass - kNonKeyedPostDBFirst];
    return nullptr;
}
