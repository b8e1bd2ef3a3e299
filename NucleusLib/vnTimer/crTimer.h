// The process-wide timer: raw seconds and the smoothed game clock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <type_traits>

// voTimerShare holds the timer's state. There is one process instance behind
// the crTimer facade (tests make their own). It keeps two clocks:
//  - raw time: the steady system clock counted from the first raw read of
//    this instance (that read gives 0). Any thread may read it.
//  - system seconds: the game clock that messages, animations and timer
//    callbacks use. It moves only when the main thread calls IncSysSeconds
//    once per frame, by the average of the last ten frames' raw times, and it
//    restarts its averaging after a hitch.
// Nothing here locks; the frame advance and the settings belong to the main
// thread.
class voTimerShare {
public:
    constexpr voTimerShare() = default;
    voTimerShare(const voTimerShare&) = delete;
    voTimerShare& operator=(const voTimerShare&) = delete;

    // Raw clock. T is double or float for seconds; for milliseconds any
    // arithmetic type (an unsigned 32-bit result wraps after 49 days, callers
    // compare readings by their signed difference).
    template <class T = double>
    T GetSeconds() const {
        return static_cast<T>(static_cast<double>(IRawNanoseconds()) / 1e9);
    }
    template <class T = double>
    T GetMilliSeconds() const {
        if constexpr (std::is_integral_v<T>)
            return static_cast<T>(IRawNanoseconds() / 1000000);
        else
            return static_cast<T>(static_cast<double>(IRawNanoseconds()) / 1e6);
    }
    uint64_t GetTicks() const { return IRawNanoseconds(); }
    std::chrono::nanoseconds GetRawTicks() const {
        return std::chrono::nanoseconds(static_cast<int64_t>(IRawNanoseconds()));
    }

    // Game clock
    double GetSysSeconds() const { return fClock.fSysSeconds; }
    float GetDelSysSeconds() const { return fClock.fDelSysSeconds; }

    // Advances the game clock by one frame, measured on the raw clock.
    void IncSysSeconds() { IIncSysSeconds(GetSeconds<double>()); }

    // The frame advance for a given raw time t in seconds. IncSysSeconds
    // passes the clock; it is public so the smoothing can be driven with
    // chosen times.
    void IIncSysSeconds(double t);
    // Moves the raw clock on by seconds (never back), so that tests and
    // benchmarks can step code that reads the raw clock as they step the
    // game clock with IIncSysSeconds.
    void IAdvanceRawSeconds(double seconds);
    // Puts the game clock and its settings back as a new process has them,
    // before its first frame, so that a test can start from a clean process
    // state. The raw clock runs on: other threads read it.
    void IRestartGameClock() { fClock = GameClock{}; }

    // Settings. Real-time mode re-bases the real seconds on the raw clock
    // and starts the averaging afresh: the last frames' times were taken
    // against the old base, and averaged with it they would step the game
    // clock back.
    // The fixed-step and clamped modes are kept as settings only: the engine
    // always runs in real time with averaging.
    void SetRealTime(bool realTime);
    bool IsRealTime() const { return !fClock.fRunningFrameTime; }
    void SetTimeScale(float scale) { fClock.fSysTimeScale = scale; }
    float GetTimeScale() const { return fClock.fSysTimeScale; }
    void SetTimeClamp(float seconds) { fClock.fTimeClampSecs = seconds; }
    float GetTimeClamp() const { return fClock.fTimeClampSecs; }
    void SetFrameTimeInc(float seconds) { fClock.fFrameTimeInc = seconds; }
    void SetTimeSmoothingClamp(float seconds) { fClock.fSmoothingClampSecs = seconds; }
    bool IsClamping() const { return fClock.fClamping; }

private:
    static constexpr int kSmoothBuffLen = 10;
    static constexpr int64_t kNoZero = INT64_MIN;

    uint64_t IRawNanoseconds() const;

    // Steady-clock nanoseconds of the first raw read; kNoZero until then
    // (that is the "first time" state). Atomic because status logs and
    // progress reports read the raw clock from other threads.
    mutable std::atomic<int64_t> fRawTimeZero{kNoZero};

    // The game clock and the settings, all the main thread's.
    struct GameClock {
        bool fResetSmooth = true;                // refill fSmoothBuff on the next advance
        double fSmoothBuff[kSmoothBuffLen] = {}; // raw seconds of the last ten frames
        int32_t fCurrSlot = 0;                   // slot written last
        float fSysTimeScale = 1.0f;              // factor on every frame step
        double fRealSeconds = 0.0;               // raw seconds the game clock last caught up with
        double fSysSeconds = 0.0;                // the game clock
        float fDelSysSeconds = 0.0f;             // the last frame's step

        float fFrameTimeInc = 0.03f;
        bool fRunningFrameTime = false;
        float fTimeClampSecs = 0.1f;
        float fSmoothingClampSecs = -1.0f;
        bool fClamping = false;
    };
    GameClock fClock;
};

// Static facade over the process's voTimerShare.
class crTimer {
public:
    // Raw clock
    template <class T = double>
    static T GetSeconds() {
        return fTimer->GetSeconds<T>();
    }
    template <class T = double>
    static T GetMilliSeconds() {
        return fTimer->GetMilliSeconds<T>();
    }
    static uint64_t GetTicks() { return fTimer->GetTicks(); }
    static std::chrono::nanoseconds GetRawTicks() { return fTimer->GetRawTicks(); }

    // Game clock
    static double GetSysSeconds() { return fTimer->GetSysSeconds(); }
    static float GetDelSysSeconds() { return fTimer->GetDelSysSeconds(); }
    static void IncSysSeconds() { fTimer->IncSysSeconds(); }

    // Settings
    static void SetRealTime(bool realTime) { fTimer->SetRealTime(realTime); }
    static bool IsRealTime() { return fTimer->IsRealTime(); }
    static void SetTimeScale(float scale) { fTimer->SetTimeScale(scale); }
    static float GetTimeScale() { return fTimer->GetTimeScale(); }
    static void SetTimeClamp(float seconds) { fTimer->SetTimeClamp(seconds); }
    static float GetTimeClamp() { return fTimer->GetTimeClamp(); }
    static void SetFrameTimeInc(float seconds) { fTimer->SetFrameTimeInc(seconds); }
    static void SetTimeSmoothingClamp(float seconds) { fTimer->SetTimeSmoothingClamp(seconds); }
    static bool IsClamping() { return fTimer->IsClamping(); }

    // The process timer itself, for modules that are handed it.
    static voTimerShare& GetTheTimer() { return *fTimer; }

private:
    static voTimerShare* const fTimer;
};
