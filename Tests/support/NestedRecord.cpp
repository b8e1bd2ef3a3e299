/*
 * Builds the deep record by copying byte ranges of one holder's record, cut around its nested
 * slot, in loops rather than by recursion.
 */
#include "support/NestedRecord.h"

#include "voCreatableIndex.h"

#include <gtest/gtest.h>

namespace test {

std::vector<uint8_t> NestedRecord(const std::vector<uint8_t>& oneLevel, size_t afterBytes,
                                  int levels) {
    // The slot must hold the null index, or the split is in the wrong place.
    const size_t slot = oneLevel.size() - afterBytes - 2;
    EXPECT_GE(oneLevel.size(), afterBytes + 2);
    EXPECT_EQ(oneLevel[slot] | oneLevel[slot + 1] << 8, kNullCreatableIndex);
    const auto slotAt = oneLevel.begin() + static_cast<std::ptrdiff_t>(slot);
    std::vector<uint8_t> out;
    // With 10 bytes and afterBytes 3, the slot is at 5; 4 levels give 4 * 8 + 2 = 34 bytes, and 0
    // levels just the null index.
    out.reserve((oneLevel.size() - 2) * static_cast<size_t>(levels) + 2);
    for (int i = 0; i < levels; i++)
        out.insert(out.end(), oneLevel.begin(), slotAt);
    out.insert(out.end(), slotAt, slotAt + 2);
    for (int i = 0; i < levels; i++)
        out.insert(out.end(), slotAt + 2, oneLevel.end());
    return out;
}

} // namespace test
