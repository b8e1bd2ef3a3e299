// voVoicePlayer: plays the voice that one player sends.
//
// Every avatar's two-way audible owns one. Incoming voice messages are
// handed to PlaybackVoiceMessage with their codec byte; encoded data is
// decoded (Opus by the player's own decoder, Speex by the process's one
// codec) and the samples are queued on the player's voice sound. Received
// data is outside data: frame counts are bounded by what the codec and the
// data allow before anything is allocated, and data that does not decode is
// refused and dropped. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "voAudio/voVoiceSound.h"

#include <cstdint>
#include <memory>

class voVoiceDecoder;

class voVoicePlayer {
public:
    // Raw voice travels at this rate.
    static constexpr uint32_t kRawSampleRate = 8000;

    voVoicePlayer();
    ~voVoicePlayer();
    voVoicePlayer(const voVoicePlayer&) = delete;
    voVoicePlayer& operator=(const voVoicePlayer&) = delete;

    // ---- Playing received voice ----
    // data: the message's voice bytes; flags: its codec byte.
    void PlaybackVoiceMessage(const void* data, uint32_t size, int numFrames, uint8_t flags);
    // 16-bit mono samples (size bytes) at sampleRate.
    void PlaybackUncompressedVoiceMessage(const void* data, uint32_t size, uint32_t sampleRate);
    // The decoder for a codec byte: the player's Opus decoder (null when it
    // could not be made) or the Speex codec.
    voVoiceDecoder* GetDecoder(uint8_t flags);

    // ---- The voice sound ----
    voVoiceSound* GetSoundPtr() { return &fSound; }
    void SetPosition(const crPoint3& pos) { fSound.SetPosition(pos); }
    void SetOrientation(const crVector3& dir) { fSound.SetConeOrientation(dir.fX, dir.fY, dir.fZ); }
    void SetVelocity(const crVector3& vel) { fSound.SetVelocity(vel); }

    // ---- Process-wide playback switch ----
    static void Enable(bool enable) { fEnabled = enable; }
    static bool IsEnabled() { return fEnabled; }

    static bool fEnabled;

private:
    voVoiceSound fSound;
    std::unique_ptr<voVoiceDecoder> fOpusDecoder;
};
