// Deeply nested creatable records, for the tests of readers that bound how
// deep creatables nest inside creatables.
//
// A writer gives the bytes of one holder (class index first) whose nested
// creatable is none: those bytes are its fields before the nested slot, the
// null class index, and its fields after the slot. Nesting repeats the
// fields before, closes with the null index, then repeats the fields after,
// so the deep record is the one the writer would make for a chain of such
// holders, without building the chain (a chain of 100,000 objects would
// itself recurse on release).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test {

// levels holders, each holding the next, the last holding none. oneLevel is
// one holder holding none; afterBytes the count of its bytes after the
// nested slot.
std::vector<uint8_t> NestedRecord(const std::vector<uint8_t>& oneLevel, size_t afterBytes,
                                  int levels);

} // namespace test
