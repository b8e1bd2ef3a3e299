#include "voNetGameLib/voNetConnSeq.h"

#include "vnAsyncCore/voNetClock.h"

#include <atomic>

namespace Ngl {

namespace {
std::atomic<uint32_t> gLastConnSeq{0};
} // namespace

uint32_t NextConnSeq() {
    uint32_t seq = gLastConnSeq.load();
    uint32_t next;
    do {
        next = seq == UINT32_MAX ? 1 : seq + 1;
    } while (!gLastConnSeq.compare_exchange_weak(seq, next));
    return next;
}

uint32_t GetNonZeroTimeMs() {
    const uint32_t now = NetClockGetMs();
    return now ? now : 1;
}

} // namespace Ngl
