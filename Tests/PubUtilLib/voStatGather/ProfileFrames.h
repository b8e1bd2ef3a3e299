// Drives the profile manager's frame cycle with chosen clock readings.
//
// The manager is one per process and remembers when it last averaged, so each
// clock starts well past that moment: its first frame end always averages.
#pragma once

#include "voStatGather/voProfileManager.h"

#include <cstdint>

namespace test {

class ProfileFrames {
public:
    static constexpr uint64_t kMs = 1000000; // ticks per millisecond

    ProfileFrames()
        : fNow(static_cast<uint64_t>(voProfileManager::Instance().GetLastAvgTime()) * kMs +
               5000 * kMs) {}

    uint64_t Now() const { return fNow; }
    void Advance(uint64_t ms) { fNow += ms * kMs; }

    void Begin() { voProfileManager::Instance().BeginFrame(fNow); }
    void End() { voProfileManager::Instance().EndFrame(fNow); }

private:
    uint64_t fNow;
};

} // namespace test
