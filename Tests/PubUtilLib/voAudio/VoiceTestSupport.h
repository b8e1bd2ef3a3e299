// Shared by the voice chat tests: a capture source that stands in for a
// microphone, and measures of how close decoded voice is to what was said.
//
// The audio library's null and wave back-ends have no capture device, so
// the recorder's capture source is replaced by ToneCapture, which "hears" a
// two-tone signal at whatever rate the recorder asks for. Everything after
// capture (encoding, messages, decoding, the device) is the real thing.
#pragma once

#include "voAudio/voVoiceCapture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voicetest {

// The test signal: 440 Hz and 700 Hz at the given rate, peak about 12000.
int16_t ToneSample(uint64_t index, uint32_t rate);
std::vector<int16_t> Tone(size_t samples, uint32_t rate, uint64_t first = 0);

// The best normalised cross-correlation between ref and got over a window
// of got (from skip, len samples), with got trailing ref by 0 to maxLag
// samples: 1 for the same signal delayed, near 0 for an unrelated one.
double BestCorrelation(const std::vector<int16_t>& ref, const std::vector<int16_t>& got,
                       size_t skip, size_t len, size_t maxLag);
double Rms(const std::vector<int16_t>& samples, size_t skip, size_t len);

// A microphone that has heard Speak(n) samples of the tone so far.
class ToneCapture : public voVoiceCapture {
public:
    // Installs itself as the process's capture source for its lifetime.
    ToneCapture() { voVoiceCapture::Install(this); }
    ~ToneCapture() override { voVoiceCapture::Install(nullptr); }
    ToneCapture(const ToneCapture&) = delete;
    ToneCapture& operator=(const ToneCapture&) = delete;

    void Speak(uint32_t samples) { fWaiting += samples; }

    bool BeginCapture() override {
        ++fBegins;
        fOpen = true;
        return true;
    }
    bool EndCapture() override {
        ++fEnds;
        fOpen = false;
        fWaiting = 0;
        return true;
    }
    bool IsCapturing() override { return fOpen; }
    void SetCaptureSampleRate(uint32_t rate) override { fRate = rate; }
    uint32_t GetCaptureSampleRate() override { return fRate; }
    uint32_t GetCaptureSampleCount() override { return fWaiting; }
    bool CaptureSamples(uint32_t count, int16_t* buffer) override;

    bool fOpen = false;
    uint32_t fRate = 8000;
    uint32_t fWaiting = 0; // samples heard and not yet taken
    uint64_t fTaken = 0;   // samples taken so far
    int fBegins = 0;
    int fEnds = 0;
};

} // namespace voicetest
