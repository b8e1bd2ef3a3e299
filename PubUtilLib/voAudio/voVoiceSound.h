// voVoiceSound: the sound that plays one player's incoming voice.
//
// Each voice player holds one. It is not read from a page: it makes its own
// key ("VoiceSound_n") at the global fixed location when a resource manager
// exists, so the audio system can rank it like any other sound. Decoded
// samples arrive in pieces (AddVoiceData) and are queued on its source over
// the device buffer's 16 voice buffers; the sound stops when no data has
// come for 2 s. A change of sample rate throws the device buffer away, and
// the next data builds one at the new rate. Main thread only.
#pragma once

#include "voAudio/voWin32Sound.h"

#include <cstdint>

class voVoiceSound : public voWin32Sound {
public:
    // The sound stops when no data has come for this long.
    static constexpr double kSilenceStopMs = 2000.0;

    voVoiceSound();
    ~voVoiceSound() override;

    // ---- Voice data ----
    // Queues 16-bit mono samples (size bytes) at the current sample rate.
    void AddVoiceData(const void* data, uint32_t size);
    void SetSampleRate(uint32_t rate);
    uint32_t GetSampleRate() const { return fSampleRate; }

    // ---- voSound ----
    bool LoadSound(bool is3D) override;
    void Play() override;
    void Update() override;
    void SetStartPos(uint32_t) override {}
    float GetActualTimeSec() override { return 0.f; }

    // The number of voice sounds made so far in the process.
    static uint32_t fCount;

protected:
    void IDerivedActuallyPlay() override;
    void IRefreshParams() override;
    void ISetActualTime(double) override {}
    void IUnloadDataBuffer() override {}
    bool ILoadDataBuffer() override { return true; }

    double fLastUpdate = 0.0; // raw clock milliseconds when data last arrived
    uint32_t fSampleRate = 8000;
};
