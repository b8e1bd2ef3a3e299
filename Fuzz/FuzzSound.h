// A device sound that never gets a device, for the sound record's fuzz target
// and its seeds: the record is the device sound's (the abstract sound's
// fields, then the channel select byte).
#pragma once

#include "voAudio/voWin32Sound.h"

namespace fuzz {

class DevicelessSound : public voWin32Sound {
public:
    bool LoadSound(bool) override { return false; }
    float GetActualTimeSec() override { return 0.f; }

protected:
    void ISetActualTime(double) override {}
    void IDerivedActuallyPlay() override {}
};

} // namespace fuzz
