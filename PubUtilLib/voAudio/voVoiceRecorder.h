// voVoiceRecorder: captures the local player's microphone while the
// push-to-talk key is held and sends it as voice net messages.
//
// The local player's two-way audible owns the one recorder: it calls Update
// on every evaluation message and SetMicOpen on push-to-talk. Update takes
// the whole codec frames that wait in the capture source (at most 4096
// samples a call), encodes them with the codec the voice flags choose (or
// sends them raw) and hands the messages to the network client application.
// An Opus packet holds at most six frames, so a longer capture goes out as
// several messages and nothing captured is dropped.
//
// The recorder also owns its two screen icons (talk, and microphone
// disabled), made hidden through the installed plate manager; with no plate
// manager it does without them. The codec settings, the recording switch and
// the squelch threshold are process-wide, shared with the console and the
// avatar's input layer. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class voPlate;
class voVoiceEncoder;

class voVoiceRecorder {
public:
    // Samples taken from the capture source in one update, at most.
    static constexpr uint32_t kMaxSamplesPerUpdate = 4096;
    // The frame size used for raw voice.
    static constexpr int kRawFrameSize = 160;
    // Limits of the recording threshold.
    static constexpr float kMaxRecordThreshhold = 10000.f;
    static constexpr float kMinRecordThreshhold = 50.f;

    voVoiceRecorder();
    ~voVoiceRecorder();
    voVoiceRecorder(const voVoiceRecorder&) = delete;
    voVoiceRecorder& operator=(const voVoiceRecorder&) = delete;

    // ---- Each frame and push-to-talk ----
    void Update(double seconds);
    void SetMicOpen(bool open);
    bool IsMicOpen() const { return fMicOpen; }

    // ---- Icons ----
    void DrawTalkIcon(bool show);
    void DrawDisabledIcon(bool show);
    voPlate* GetTalkIcon() const { return fTalkIcon; }
    voPlate* GetDisabledIcon() const { return fDisabledIcon; }

    // ---- Process-wide settings ----
    static void EnableRecording(bool on) { fRecording = on; }
    static bool RecordingEnabled() { return fRecording; }
    static void SetVoiceFlags(uint8_t flags) { fVoiceFlags = flags; }
    static uint8_t VoiceFlags() { return fVoiceFlags; }
    // Passed on to both encoders (Speex keeps its one rate).
    static void SetSampleRate(uint32_t rate);
    // 1 to 10: an average bit rate with VBR on, else the codec's quality.
    static void SetQuality(int quality);
    static void SetVBR(bool on);
    // The encoder the voice flags choose, or null for raw voice.
    static voVoiceEncoder* GetEncoder();

    // ---- Recording threshold (squelch) ----
    static void SetSquelch(float level) { fRecordThreshhold = level; }
    static float GetRecordThreshhold() { return fRecordThreshhold; }
    // Move the threshold by 100 a second over the frame's elapsed time,
    // within 50 to 10000, and show the new value on screen.
    static void IncreaseRecordingThreshhold();
    static void DecreaseRecordingThreshhold();

    static bool fRecording;
    static uint8_t fVoiceFlags;
    static float fRecordThreshhold;

private:
    // Makes the icon when missing: hidden, at the screen's lower left.
    static void IMakeIcon(voPlate** icon, const char* image);
    static void IShowThreshhold();
    void ISendVoice(const void* data, size_t size, uint8_t flags, uint8_t frames);

    bool fMicOpen = false;
    bool fMikeJustClosed = false;
    voPlate* fDisabledIcon = nullptr; // "ui_microphone.png"
    voPlate* fTalkIcon = nullptr;     // "ui_speaker.png"
    float fCaptureOpenSecs = 0.f;     // clock seconds of the last open or send
};
