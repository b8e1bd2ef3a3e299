// voSDLMemory: what the parts of a state record take in memory, counted
// from their descriptors before any of it is made.
//
// Descriptions come from the file server and records from other players, so
// the size of a fresh record is checked when its description is parsed, and
// what a read or a conversion would add to a record is checked before it is
// allocated, against voSDL::kMaxRecordBytes. The count follows the objects a
// record is made of: the record with its two lists of variables, each
// variable with its own copy of its descriptor's texts and its value
// components, each nested record made for a fixed count; every heap block
// with the allocator's bookkeeping. It stays at or a little above what the
// heap really hands out for a fresh record. Sums and products stop at a
// value far past any bound rather than wrap round.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

class voVarDescriptor;

namespace voSDL {

// Far past any bound; the sums below stop there.
inline constexpr uint64_t kBytesCap = uint64_t(1) << 40;
uint64_t AddBytes(uint64_t a, uint64_t b);
uint64_t MulBytes(uint64_t count, uint64_t each);

// A heap block holding bytes (0 for none), as the allocator takes it.
uint64_t HeapBlock(uint64_t bytes);
// The heap a copy of the text takes (none while it fits in the string).
uint64_t TextBytes(const ST::string& text);

// A record: the object and the bookkeeping of its two lists' blocks (each
// variable adds its own place in its list).
uint64_t RecordBytes();
// A simple variable of the descriptor holding that many value components.
uint64_t SimpleVarBytes(const voVarDescriptor& var, uint64_t components);
// The value components alone (a list read replaces them).
uint64_t ComponentBytes(uint64_t components);
// A nested variable of the descriptor holding that many records, without
// the records' own bytes.
uint64_t NestedVarBytes(const voVarDescriptor& var, uint64_t records);
// One more record in a nested variable's list, without the record itself.
uint64_t NestedSlotBytes();

} // namespace voSDL
