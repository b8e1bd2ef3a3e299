// voCreatableStrings: the class name of every index in the class index table.
//
// The factory falls back on these tables for an index whose class has no
// creator in this program, so that logs and tools can still name it. One
// table per named range of the index space; the contents come from
// voCreatableIndexList.inc, the same list that makes the enumerators, and
// never change while the program runs.
#pragma once

#include <array>
#include <cstdint>

struct voCreatableStrings {
    // The named ranges of the index space (inclusive).
    static constexpr uint16_t kKeyedFirst = 0x0000;
    static constexpr uint16_t kKeyedLast = 0x013D;
    static constexpr uint16_t kNonKeyedFirst = 0x0200;
    static constexpr uint16_t kNonKeyedLast = 0x03C1;
    static constexpr uint16_t kNonKeyedPostDBFirst = 0x0427;
    static constexpr uint16_t kNonKeyedPostDBLast = 0x04AD;

    static const std::array<const char*, kKeyedLast - kKeyedFirst + 1> fKeyedStrings;
    static const std::array<const char*, kNonKeyedLast - kNonKeyedFirst + 1> fNonKeyedStrings;
    static const std::array<const char*, kNonKeyedPostDBLast - kNonKeyedPostDBFirst + 1>
        fNonKeyedPostDBStrings;

    // The table's name for hClass, or null when no range holds it.
    static const char* GetName(uint16_t hClass);
};
