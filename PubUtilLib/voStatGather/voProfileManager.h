// The process-wide list of profiling counters and its frame cycle.
#pragma once

#include "voStatGather/voProfile.h"

#include <cstdint>
#include <vector>

// Runs the frame cycle of every registered counter.
//
// One instance per process, made on first use by Instance. It does not own the
// counters: each registers itself when made and leaves when destroyed, so the
// list always holds live counters in registration order. The client's main
// loop begins and ends one profiling frame per pass; averages are recomputed
// at most once per 1000 ms of raw time. Main thread only.
class voProfileManager {
public:
    static voProfileManager& Instance();
    voProfileManager(const voProfileManager&) = delete;
    voProfileManager& operator=(const voProfileManager&) = delete;

    // Frame cycle. The forms with a time take the raw clock reading in
    // nanoseconds (voProfileBase::GetTime) from the caller. Frames may nest
    // (the progress display draws a frame of its own inside the main loop's):
    // a nested frame is part of the one around it, so only the outermost
    // begin and end run the cycle, and an end with no frame open does
    // nothing.
    void BeginFrame() { BeginFrame(voProfileBase::GetTime()); }
    void EndFrame() { EndFrame(voProfileBase::GetTime()); }
    void BeginFrame(uint64_t now);
    void EndFrame(uint64_t now);

    // Registration, done by the counters themselves.
    void AddTimer(voProfileVar* var);
    void RemoveTimer(voProfileVar* var);

    // State.
    const std::vector<voProfileVar*>& GetVars() const { return fVars; }
    double GetLastAvgTime() const { return fLastAvgTime; }

private:
    voProfileManager() = default;

    std::vector<voProfileVar*> fVars; // registration order, not owned
    double fLastAvgTime = 0.0;        // raw milliseconds of the last averaging
    int fOpenFrames = 0;              // frames begun and not yet ended
    uint32_t fProcessorSpeed = 0;
};

// The two counters of the system, both in the group "General" and shown as
// frame times and frames per second. "RFPS" is the real time of one pass of
// the client's main loop, set by the client every pass; "EFPS" is the engine
// frame timer that the manager times between BeginFrame and EndFrame while it
// is active.
extern voProfileVar gProfileRFPS;
extern voProfileVar gProfileEFPS;
