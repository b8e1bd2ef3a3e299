#include "CoreLib/crRefCnt.h"

crRefCnt::~crRefCnt() = default;

void crRefCnt::UnRef(const char* tag) {
    (void)tag;
    // fetch_sub decides and changes in one step: of two threads releasing the
    // last two references exactly one sees the count at one and deletes.
    if (fRefCnt.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void crRefCnt::Ref(const char* tag) {
    (void)tag;
    fRefCnt.fetch_add(1, std::memory_order_relaxed);
}
