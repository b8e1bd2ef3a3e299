/*
 * Holds one raw time for the whole process and hands it to the timer, so clocks made one after
 * another carry on from the same time.
 */
#include "support/GameClock.h"

#include "vnTimer/crTimer.h"

namespace test {

namespace {

double gRawSeconds = 0.0; // the raw time last handed to the timer

} // namespace

GameClock::GameClock(Clocks clocks) : fClocks(clocks) {
    if (fClocks == kRawToo)
        crTimer::GetTheTimer().IAdvanceRawSeconds(1.0);
    // After 1e6 and an Advance(0.5), the next clock starts at 1010000.5.
    gRawSeconds = gRawSeconds == 0.0 ? 1.0e6 : gRawSeconds + 1.0e4;
    crTimer::GetTheTimer().IIncSysSeconds(gRawSeconds);
}

double GameClock::Advance(double seconds) {
    if (fClocks == kRawToo)
        crTimer::GetTheTimer().IAdvanceRawSeconds(seconds);
    gRawSeconds += seconds;
    crTimer::GetTheTimer().IIncSysSeconds(gRawSeconds);
    return Now();
}

double GameClock::Now() {
    return crTimer::GetSysSeconds();
}

} // namespace test
