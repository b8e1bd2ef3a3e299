// voSDLStream: the count width rule that state-record writers and readers
// share.
//
// State records arrive from the game server, the vault and files; they are
// read through the engine's checked reader (crCheckedReader), which refuses
// a value the stream no longer holds. Texts in state records are decoded
// leniently (bad UTF-8 shows as U+FFFD) because a peer's text must never stop
// a read. What is particular to state records is how wide a count or index
// is stored: that rule lives here, once, for both directions.
#pragma once

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"

#include <cstdint>

namespace voSDL {

// Bytes used for counts and indices bounded by size: 1 up to 255, 2 up to
// 65535, else 4.
inline uint32_t CountWidth(uint32_t size) {
    return size < 256 ? 1 : (size < 65536 ? 2 : 4);
}
void WriteCount(crStream* stream, uint32_t size, uint32_t value);
// A count or index written with the width chosen from size; false when the
// stream no longer holds it.
bool ReadCount(crCheckedReader* in, uint32_t size, uint32_t* value);

// What one record read may build. A list's stated length makes records (each
// with its fixed nested records) before any of them is read, and records
// that are not sent take no bytes, so the stated lengths alone would let a
// few bytes build millions of records. The outermost record read opens a
// budget of kMaxRecordBytes (see voSDL.h) of memory; every list read takes
// what its values or its new records take (voSDLMemory.h) from it, and a
// read that would overdraw it is refused before anything is allocated.
// Nested reads share the outermost budget. Main thread only, like every
// record read; outside a read nothing is counted.
class ReadBudget {
public:
    ReadBudget();
    ~ReadBudget();
    ReadBudget(const ReadBudget&) = delete;
    ReadBudget& operator=(const ReadBudget&) = delete;

    // Takes bytes from the open budget; false, nothing taken, when fewer
    // are left.
    static bool Take(uint64_t bytes);

private:
    bool fOutermost; // this read opened the budget
};

} // namespace voSDL
