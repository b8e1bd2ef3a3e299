// Profiling counters: per-frame values (times, counts, memory sizes) that are
// summed into averages once a second and shown or logged by the profile
// display.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>
#include <memory>
#include <vector>

// One per-frame value with its running average and maximum.
//
// A counter's frame value starts each frame at 0 (unless kDisplayNoReset) and
// is added to the average's sums at each frame end; the manager turns those
// sums into the shown average once a second. Timing adds the time between a
// begin and an end to the value, and only while the counter is both active
// and running. Time values are raw clock ticks in nanoseconds (GetTime). The
// owner is whoever made it; no locks: the main thread's frame loop uses it.
class voProfileBase {
public:
    enum DisplayFlags : uint8_t {
        kDisplayCount = 1,
        kDisplayTime = 2,
        kDisplayMem = 4,
        kDisplayNoReset = 8, // keep the value across frames
        kDisplayFPS = 16,
        kDisplayLaps = 32,
        kDisplaySelected = 64,
        kDisplayResetEveryBegin = 128, // average per timing instead of per second
    };

    voProfileBase() = default;
    explicit voProfileBase(const ST::string& name, uint8_t displayFlags = 0);
    virtual ~voProfileBase() = default;
    voProfileBase(const voProfileBase&) = default;
    voProfileBase& operator=(const voProfileBase&) = default;
    voProfileBase(voProfileBase&&) = default;
    voProfileBase& operator=(voProfileBase&&) = default;

    // Frame cycle, driven by the manager.
    virtual void BeginFrame();
    virtual void EndFrame();
    // Turns the sums gathered since the last average into the shown average.
    virtual void UpdateAvg();
    virtual void ResetMax() { fMax = 0; }

    // Timing: the time between begin and end is added to the value. The forms
    // with a time take the clock reading (GetTime) from the caller.
    void BeginTiming() { BeginTiming(GetTime()); }
    void EndTiming() { EndTiming(GetTime()); }
    void BeginTiming(uint64_t now);
    void EndTiming(uint64_t now);

    // Counting and setting. A count does not go below 0.
    void Inc(uint64_t count = 1) { fValue += count; }
    void Dec(uint64_t count = 1) { fValue = count > fValue ? 0 : fValue - count; }
    void Set(uint64_t value) { fValue = value; }

    // Values.
    const ST::string& GetName() const { return fName; }
    uint64_t GetValue() const { return fValue; }
    uint32_t GetAvg() const { return fLastAvg; }
    uint64_t GetMax() const { return fMax; }
    uint32_t GetTimerSamples() const { return fTimerSamples; }

    // State.
    uint8_t GetDisplayFlags() const { return fDisplayFlags; }
    bool IsActive() const { return fActive; }
    void SetActive(bool active) { fActive = active; }
    bool IsRunning() const { return fRunning; }
    void SetRunning(bool running) { fRunning = running; }

    // A value as text, chosen by the first display flag that applies
    // (count, frames per second, time, memory); pretty adds digit groups and
    // units for the screen, the plain form is for the log.
    ST::string IPrintValue(uint64_t value, bool pretty) const;

    // The raw clock in nanoseconds.
    static uint64_t GetTime();

protected:
    ST::string fName;
    uint64_t fValue = 0;        // this frame's value
    uint32_t fAvgCount = 0;     // frames summed towards the next average
    uint64_t fAvgTotal = 0;     // their sum
    uint32_t fLastAvg = 0;      // the last average, truncated to 32 bits
    uint64_t fMax = 0;          // largest frame value since ResetMax
    bool fActive = false;       // timers only time while active ...
    bool fRunning = true;       // ... and running
    uint8_t fDisplayFlags = 0;  // DisplayFlags
    uint32_t fTimerSamples = 0; // timings ended this frame
};

// The named sub-timings (laps) of one counter.
//
// Laps live only while they are used: a lap not begun during a frame is
// dropped at that frame's end, and the later laps move up. Owned by their
// counter.
class voProfileLaps {
public:
    class LapInfo : public voProfileBase {
    public:
        LapInfo(const ST::string& name, uint8_t displayFlags);
        bool fUsedThisFrame = false;
    };

    // Frame cycle, driven by the counter.
    void BeginFrame();
    void EndFrame();
    void UpdateAvgs();
    void ResetMax();

    // The lap of that name, made (active) when there is none yet.
    LapInfo& GetLap(const ST::string& name, uint8_t displayFlags);
    LapInfo* FindLap(const ST::string& name);

    size_t GetNumLaps() const { return fLapTimes.size(); }
    const LapInfo& GetLap(size_t index) const { return fLapTimes[index]; }

private:
    std::vector<LapInfo> fLapTimes; // in order of first use
};

// A registered counter with a group, as the profile display lists it.
//
// Making one registers it at the end of the process-wide voProfileManager's
// list; destroying it takes it out again (and out of the display). Counters
// are usually static objects made at start-up. Not copyable: the manager
// holds its address.
class voProfileVar : public voProfileBase {
public:
    voProfileVar(const char* name, const char* group, uint8_t displayFlags);
    ~voProfileVar() override;
    voProfileVar(const voProfileVar&) = delete;
    voProfileVar& operator=(const voProfileVar&) = delete;

    void BeginFrame() override;
    void EndFrame() override;
    void UpdateAvg() override;
    void ResetMax() override;

    const ST::string& GetGroup() const { return fGroup; }

    // Laps: named sub-timings, taken only while laps are active (the display
    // switches them on for the counter whose laps it shows).
    void BeginLap(const char* lapName) { BeginLap(GetTime(), lapName); }
    void EndLap(const char* lapName) { EndLap(GetTime(), lapName); }
    void BeginLap(uint64_t now, const char* lapName);
    void EndLap(uint64_t now, const char* lapName);
    bool GetLapsActive() const { return fLapsActive; }
    void SetLapsActive(bool active) { fLapsActive = active; }
    // Null until the first lap.
    const voProfileLaps* GetLaps() const { return fLaps.get(); }

private:
    ST::string fGroup;
    std::unique_ptr<voProfileLaps> fLaps;
    bool fLapsActive = false;
};
