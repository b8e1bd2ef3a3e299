// vogAudioSys: the process-wide audio state, as a static facade over the
// one audio system of the process (voAudioSystem).
//
// It holds the audio settings that console commands, the client's start-up
// and the scripts change, and forwards device work to the audio-system
// object once Init has made it. Screen transitions fade and mute all sound
// through fGlobalFadeVolume and fMuted; sounds read them when they compute
// their volume and when they become active. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/stString.h"

#include <cstdint>
#include <vector>

class voAudioSystem;
class voKey;

class vogAudioSys {
public:
    // Volume channels; a sound's channel is its type. The type byte comes
    // from records, so every value of the underlying type is a valid
    // channel number to ask about (the getters answer 0 past the last).
    enum ASChannel : int {
        kSoundFX = 0,
        kAmbience,
        kBgndMusic,
        kGUI,
        kNPCVoice,
        kVoice,
        kNumChannels,
    };

    // As a device name: the audio library's default device.
    static constexpr const char* kDefaultDeviceMagic = "(Default Device)";

    // Life cycle
    static void Init();
    static void Shutdown();
    static void Activate(bool on);
    static void Restart();
    static void SetActive(bool active) { fActive = active; }
    static bool Active() { return fActive; }
    static bool IsInitialized() { return fInit; }
    static bool IsRestarting() { return fRestarting; }
    static voAudioSystem* Sys() { return fSys; }

    // Volume and muting
    static void SetMuted(bool muted);
    static bool IsMuted() { return fMuted; }
    static void SetGlobalFadeVolume(float volume);
    static float GetGlobalFadeVolume() { return fGlobalFadeVolume; }
    static void SetChannelVolume(ASChannel channel, float volume);
    static float GetChannelVolume(ASChannel channel);

    // Settings
    static void SetEnableSubtitles(bool on) { fEnableSubtitles = on; }
    static bool AreSubtitlesEnabled() { return fEnableSubtitles; }
    static void EnableExtendedLogs(bool on) { fEnableExtendedLogs = on; }
    static bool AreExtendedLogsEnabled() { return fEnableExtendedLogs; }
    static void SetStreamingBufferSize(float seconds) { fStreamingBufferSize = seconds; }
    static float GetStreamingBufferSize() { return fStreamingBufferSize; }
    static void SetStreamFromRAMCutoff(float seconds) { fStreamFromRAMCutoff = seconds; }
    static float GetStreamFromRAMCutoff() { return fStreamFromRAMCutoff; }
    static void SetPriorityCutoff(uint8_t cutoff);
    static uint8_t GetPriorityCutoff() { return fPriorityCutoff; }
    static void EnableEAX(bool on);
    static bool UsingEAX();
    static bool IsEAXSupported();

    // Listener
    static void SetListenerPos(const crPoint3& pos);
    static void SetListenerOrientation(const crVector3& view, const crVector3& up);
    static void SetListenerVelocity(const crVector3& vel);
    static crPoint3 GetCurrListenerPos();

    // Sounds and debugging
    static void ShowNumBuffers(bool on);
    static void RegisterSoftSound(const voKey& soundKey);
    static void UnregisterSoftSound(const voKey& soundKey);
    static void SetDistanceModel(int model);

    // Devices
    static ST::string GetFriendlyDeviceName(const ST::string& name);
    static ST::string GetPlaybackDevice() { return fPlaybackDeviceName; }
    static std::vector<ST::string> GetPlaybackDevices();
    static void SetPlaybackDevice(const ST::string& name, bool restart);
    static std::vector<ST::string> GetCaptureDevices();
    static ST::string GetCaptureDevice() { return fCaptureDeviceName; }
    static ST::string GetCaptureDeviceFriendly() {
        return GetFriendlyDeviceName(fCaptureDeviceName);
    }
    static void SetCaptureDevice(const ST::string& name);
    static void SetCaptureSampleRate(uint32_t rate);
    static uint32_t GetCaptureSampleRate() { return fCaptureSampleRate; }

    // Capture
    static bool BeginCapture();
    static bool CaptureSamples(uint32_t count, int16_t* buffer);
    static uint32_t GetCaptureSampleCount();
    static bool IsCapturing();
    static bool EndCapture();
    static bool CanChangeCaptureVolume();
    static float GetCaptureVolume();
    static bool SetCaptureVolume(float volume);

    // Master fade factor, 0 to 1, applied on top of every sound's volume
    // (kept at 0 while muted).
    static float fGlobalFadeVolume;
    // All sounds muted.
    static bool fMuted;

private:
    friend class voAudioSystem;

    static voAudioSystem* fSys;
    static bool fInit;
    static bool fActive;
    static bool fDelayedActivate;
    static bool fMutedStateChange;
    static float fChannelVolumes[kNumChannels];
    static bool fEnableSubtitles;
    static bool fEnableEAX;
    static float fStreamingBufferSize;
    static float fStreamFromRAMCutoff;
    static uint8_t fPriorityCutoff;
    static bool fEnableExtendedLogs;
    static ST::string fPlaybackDeviceName;
    static ST::string fCaptureDeviceName;
    static bool fRestarting;
    static uint32_t fCaptureSampleRate;
};
