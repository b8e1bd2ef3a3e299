#include "vnTimer/crTimer.h"

// Constant-initialised, so the timer is usable from other static
// constructors whatever order they run in.
constinit static voTimerShare sTheTimer;
voTimerShare* const crTimer::fTimer = &sTheTimer;

uint64_t voTimerShare::IRawNanoseconds() const {
    // A steady clock, so that setting the wall clock never moves game time.
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    int64_t zero = fRawTimeZero.load(std::memory_order_acquire);
    if (zero == kNoZero) {
        // The first reader fixes the zero; a thread that loses the race
        // measures from the winner's zero.
        if (fRawTimeZero.compare_exchange_strong(zero, now, std::memory_order_acq_rel))
            zero = now;
    }
    return now > zero ? static_cast<uint64_t>(now - zero) : 0;
}

void voTimerShare::IAdvanceRawSeconds(double seconds) {
    if (!(seconds > 0.0))
        return;
    IRawNanoseconds(); // fixes the zero when nothing read the clock yet
    // An earlier zero is a later reading.
    fRawTimeZero.fetch_sub(static_cast<int64_t>(seconds * 1e9), std::memory_order_acq_rel);
}

void voTimerShare::IIncSysSeconds(double t) {
    if (fClock.fResetSmooth) {
        fClock.fResetSmooth = false;
        for (double& slot : fClock.fSmoothBuff)
            slot = t;
    }

    if (++fClock.fCurrSlot >= kSmoothBuffLen)
        fClock.fCurrSlot = 0;
    fClock.fSmoothBuff[fClock.fCurrSlot] = t;

    double sum = 0.0;
    for (double slot : fClock.fSmoothBuff)
        sum += slot;
    const double avg = sum / kSmoothBuffLen;

    float step = static_cast<float>(avg - fClock.fRealSeconds) * fClock.fSysTimeScale;
    double newReal = avg;
    if (step > 0.15f * fClock.fSysTimeScale) {
        // A hitch: catch up at once and start averaging afresh, rather than
        // spreading the stall over the next ten frames.
        fClock.fResetSmooth = true;
        step = static_cast<float>(t - fClock.fRealSeconds) * fClock.fSysTimeScale;
        newReal = t;
    }

    fClock.fDelSysSeconds = step;
    fClock.fRealSeconds = newReal;
    fClock.fSysSeconds += step;
}

void voTimerShare::SetRealTime(bool realTime) {
    fClock.fRunningFrameTime = !realTime;
    if (realTime) {
        fClock.fRealSeconds = GetSeconds<double>();
        fClock.fResetSmooth = true;
    }
}
