// voVoiceCapture: where the voice recorder takes microphone samples from.
//
// The recorder never talks to the capture device itself: it asks this small
// interface, whose process-wide default passes every call on to the audio
// system's capture calls (vogAudioSys). A program that has no capture device
// of its own (a test on a back-end without one) installs another source for
// as long as it needs it. Samples are 16-bit mono at the capture rate. Main
// thread only.
#pragma once

#include <cstdint>

class voVoiceCapture {
public:
    virtual ~voVoiceCapture() = default;

    // ---- Device ----
    // Opens the capture device when none is open and starts it; true when
    // one is open afterwards.
    virtual bool BeginCapture();
    virtual bool EndCapture();
    // True while a capture device is open.
    virtual bool IsCapturing();
    // The rate the device captures at; a change restarts an open device.
    virtual void SetCaptureSampleRate(uint32_t rate);
    virtual uint32_t GetCaptureSampleRate();

    // ---- Samples ----
    virtual uint32_t GetCaptureSampleCount();
    // Takes count waiting samples into buffer; false when fewer wait.
    virtual bool CaptureSamples(uint32_t count, int16_t* buffer);

    // ---- The process's source ----
    // The installed source, or the default one over the audio system.
    static voVoiceCapture* Get();
    // Installs a source (not owned); null goes back to the default.
    static void Install(voVoiceCapture* source) { fInstalled = source; }

private:
    static inline voVoiceCapture* fInstalled = nullptr;
};
