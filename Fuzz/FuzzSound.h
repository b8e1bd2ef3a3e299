// A sound with no device, for the sound record's fuzz target and its seeds:
// the device sounds that read this record come later, and the record itself
// belongs to the abstract sound.
#pragma once

#include "voAudio/voSound.h"

namespace fuzz {

class DevicelessSound : public voSound {
public:
    bool LoadSound(bool) override { return false; }
    float GetActualTimeSec() override { return 0.f; }
    void AddCallbacks(voSoundMsg*) override {}
    void RemoveCallbacks(voSoundMsg*) override {}

protected:
    void ISetActualVolume(float) override {}
    bool IActuallyPlaying() override { return false; }
    void IActuallyPlay() override {}
    void IFreeBuffers() override {}
    void ISetActualTime(double) override {}
    bool IActuallyLoaded() override { return false; }
    void IRefreshEAXSettings(bool) override {}
};

} // namespace fuzz
