/*
 * Reads and replacements of the clock meet in one atomic function pointer that is never null, so
 * neither side takes a lock.
 */
#include "vnAsyncCore/voNetClock.h"

#include "vnTimer/crTimer.h"

#include <atomic>

namespace {

uint32_t ProcessTimerMs() {
    return crTimer::GetMilliSeconds<uint32_t>();
}

std::atomic<FNetClockProc> gClockProc{&ProcessTimerMs};

} // namespace

uint32_t NetClockGetMs() {
    return gClockProc.load(std::memory_order_acquire)();
}

void NetClockSetProc(FNetClockProc proc) {
    gClockProc.store(proc ? proc : &ProcessTimerMs, std::memory_order_release);
}
