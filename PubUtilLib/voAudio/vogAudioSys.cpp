/*
 * Keeps the audio settings in static members and hands device work to the one voAudioSystem that
 * Init creates. Settings can be stored at any time; calls that need the object do nothing, or
 * answer false, zero or a default, while fSys is null. Activate brings the device up or down, and
 * it acts only after SetActive(true) has set fActive. Going down works through messages, so
 * Restart and Shutdown both pass through Activate(false) while the object still exists.
 */
#include "voAudio/vogAudioSys.h"

#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voAudioSysMsg.h"
#include "vnTimer/crTimer.h"
#include "voAudio/voAudioSystem.h"
#include "voDispatchBase.h"
#include "voMessage/voRenderMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <algorithm>

// The process starts muted until the audio system is set up and told
// otherwise; the fade is full.
float vogAudioSys::fGlobalFadeVolume = 1.0f;
bool vogAudioSys::fMuted = true;

voAudioSystem* vogAudioSys::fSys = nullptr;
bool vogAudioSys::fInit = false;
// Permission to run, set from outside through SetActive. It says nothing about the device: that is
// fInit, which Activate sets once the system's own Init has succeeded.
bool vogAudioSys::fActive = false;
// Remembers an activation asked for before Init made the object, so that Init can carry it out.
bool vogAudioSys::fDelayedActivate = false;
bool vogAudioSys::fMutedStateChange = false;
float vogAudioSys::fChannelVolumes[kNumChannels] = {1.f, 1.f, 1.f, 1.f, 1.f, 1.f};
bool vogAudioSys::fEnableSubtitles = true;
bool vogAudioSys::fEnableEAX = false;
float vogAudioSys::fStreamingBufferSize = 2.0f;
float vogAudioSys::fStreamFromRAMCutoff = 10.0f;
uint8_t vogAudioSys::fPriorityCutoff = 9;
bool vogAudioSys::fEnableExtendedLogs = false;
ST::string vogAudioSys::fPlaybackDeviceName = kDefaultDeviceMagic;
ST::string vogAudioSys::fCaptureDeviceName = kDefaultDeviceMagic;
bool vogAudioSys::fRestarting = false;
uint32_t vogAudioSys::fCaptureSampleRate = 8000;

// ---- Life cycle ----

void vogAudioSys::Init() {
    if (!fSys) {
        fSys = new voAudioSystem;
        fSys->RegisterAs(kAudioSystem_KEY);
    }
    // The dispatcher addresses receivers by key, so the object is registered under its fixed key
    // first. The first registration also makes it one of the receivers of the deactivate broadcast
    // in Activate.
    vogDispatch::Dispatch()->RegisterForExactType(voAudioSysMsg::Index(), fSys->GetKey());
    vogDispatch::Dispatch()->RegisterForExactType(voRenderMsg::Index(), fSys->GetKey());
    // The statics start with fMuted true but a fade of 1; this call brings the fade to 0, so that
    // sounds reading only the fade are silent too.
    if (fMuted)
        SetGlobalFadeVolume(0.f);
    if (fDelayedActivate)
        Activate(true);
}

// Activate(false) has to come first, because it sends the destroy message to the key of fSys.
void vogAudioSys::Shutdown() {
    Activate(false);
    if (fSys) {
        // The key holds the object's reference: letting go of the fixed key
        // deletes it.
        voAudioSystem* sys = fSys;
        // Cleared before the key is let go, so that calls made into this class while the object is
        // being deleted find null and do nothing.
        fSys = nullptr;
        sys->UnRegisterAs(kAudioSystem_KEY);
    }
}

void vogAudioSys::Activate(bool on) {
    if (!fSys) {
        fDelayedActivate = true;
        return;
    }
    // Nothing happens when the device is already in the wanted state, or in either direction while
    // fActive is false.
    if (on == fInit || !fActive)
        return;
    if (on) {
        voStatusLog::AddLineS("audio.log", 0xFF0000FF, "ASYS: -- Attempting audio system init --");
        // When this fails fInit stays false, so a later Activate(true) gets past the check above
        // and tries again.
        if (fSys->Init()) {
            fInit = true;
            fSys->SetActive(true);
            // An unmuted start begins silent: everything is muted first, and an unmute message
            // goes to the audio system alone, its broadcast flag cleared. If the user had muted
            // already, no message is sent and the mute stays.
            if (!fMuted) {
                SetMuted(true);
                voAudioSysMsg* msg = new voAudioSysMsg(voAudioSysMsg::kUnmuteAll);
                msg->SetBCastFlag(voMessage::kBCastByExactType, false);
                msg->SetTimeStamp(crTimer::GetSysSeconds());
                msg->Send(fSys->GetKey());
            }
        }
        return;
    }
    fSys->SetActive(false);
    voStatusLog::AddLineS("audio.log", 0xFF0000FF,
                          "ASYS: -- Sending deactivate/destroy messages --");
    // Teardown takes two messages in this order: the deactivate is broadcast to every receiver
    // registered for the type, then the destroy goes only to the audio system.
    voAudioSysMsg* deactivate = new voAudioSysMsg(voAudioSysMsg::kDeActivate);
    deactivate->SetBCastFlag(voMessage::kBCastByExactType);
    deactivate->Send();
    fSys->fWaitingForShutdown = true;
    // Not initialised from here on: the destroy message may be handled at
    // once, and a restart it triggers must find the system down.
    fInit = false;
    voAudioSysMsg* destroy = new voAudioSysMsg(voAudioSysMsg::kDestroy);
    destroy->SetBCastFlag(voMessage::kBCastByExactType, false);
    destroy->Send(fSys->GetKey());
}

// Only takes the system down; the flag left on the object asks for the new start once the old
// state has been destroyed.
void vogAudioSys::Restart() {
    if (!fSys)
        return;
    fSys->fRestartOnDestruct = true;
    // Set first: the shutdown, and the Init that clears it again, may run
    // inside Activate.
    fRestarting = true;
    Activate(false);
}

// ---- Volume and muting ----

void vogAudioSys::SetMuted(bool muted) {
    fMuted = muted;
    fMutedStateChange = true;
    // Asks for full volume in both cases, since SetGlobalFadeVolume turns it into 0 while fMuted
    // is set; fMuted must therefore be assigned first. Unmuting ends at 1, whatever the fade was
    // before the mute.
    SetGlobalFadeVolume(1.0f);
}

// A volume given while muted is dropped, not remembered: 0.5 during a mute leaves the fade at 0,
// and the later unmute sets 1, not 0.5.
void vogAudioSys::SetGlobalFadeVolume(float volume) {
    fGlobalFadeVolume = fMuted ? 0.f : volume;
}

void vogAudioSys::SetChannelVolume(ASChannel channel, float volume) {
    // Guards the array of six entries, so 0 to 5 pass. Other channels are ignored here, and a
    // volume of 1.7 is stored as 1.
    if (channel < 0 || channel >= kNumChannels)
        return;
    fChannelVolumes[channel] = std::clamp(volume, 0.f, 1.f);
}

float vogAudioSys::GetChannelVolume(ASChannel channel) {
    if (channel < 0 || channel >= kNumChannels)
        return 0.f;
    return fChannelVolumes[channel];
}

// ---- Settings ----

void vogAudioSys::SetPriorityCutoff(uint8_t cutoff) {
    fPriorityCutoff = cutoff;
    // The call carries no value, so the new cutoff has to be stored before it.
    if (fSys)
        fSys->SetMaxNumberOfActiveSounds();
}

void vogAudioSys::EnableEAX(bool on) {
    fEnableEAX = on;
    if (fActive)
        Restart();
}

// Answers what the device really uses, which can differ from the wish stored by EnableEAX.
bool vogAudioSys::UsingEAX() {
    return fSys && fSys->fUsingEAX;
}
bool vogAudioSys::IsEAXSupported() {
    return fSys && fSys->fEAXSupported;
}

// ---- Listener ----

void vogAudioSys::SetListenerPos(const crPoint3& pos) {
    if (fSys)
        fSys->SetListenerPos(pos);
}

void vogAudioSys::SetListenerOrientation(const crVector3& view, const crVector3& up) {
    if (fSys)
        fSys->SetListenerOrientation(view, up);
}

void vogAudioSys::SetListenerVelocity(const crVector3& vel) {
    if (fSys)
        fSys->SetListenerVelocity(vel);
}

crPoint3 vogAudioSys::GetCurrListenerPos() {
    return fSys ? fSys->GetCurrListenerPos() : crPoint3(0.f, 0.f, 0.f);
}

// ---- Sounds and debugging ----

void vogAudioSys::ShowNumBuffers(bool on) {
    if (fSys)
        fSys->fDisplayNumBuffers = on;
}

void vogAudioSys::RegisterSoftSound(const voKey& soundKey) {
    if (fSys)
        fSys->RegisterSoftSound(soundKey);
}

void vogAudioSys::UnregisterSoftSound(const voKey& soundKey) {
    if (fSys)
        fSys->UnregisterSoftSound(soundKey);
}

void vogAudioSys::SetDistanceModel(int model) {
    if (fSys)
        fSys->SetDistanceModel(model);
}

// ---- Devices ----

ST::string vogAudioSys::GetFriendlyDeviceName(const ST::string& name) {
    // A bare prefix stands for the default device, and a prefix followed by " on " is cut off.
    // "OpenAL Soft" gives "(Default Device)", "OpenAL Soft on Speakers" loses its first 15
    // characters and gives "Speakers", and other names come back unchanged.
    static const char* const kPrefixes[] = {"Generic Software", "Generic Hardware", "OpenAL Soft"};
    for (const char* prefix : kPrefixes)
        if (name == prefix)
            return kDefaultDeviceMagic;
    for (const char* prefix : kPrefixes) {
        const ST::string full = ST::string(prefix) + " on ";
        if (name.starts_with(full))
            return name.substr(full.size());
    }
    return name;
}

std::vector<ST::string> vogAudioSys::GetPlaybackDevices() {
    if (fSys)
        return fSys->GetPlaybackDevices();
    return {kDefaultDeviceMagic};
}

// With restart false, or before Init, the name is only stored and a running device is left as it
// is.
void vogAudioSys::SetPlaybackDevice(const ST::string& name, bool restart) {
    fPlaybackDeviceName = name;
    if (restart && fSys)
        Restart();
}

std::vector<ST::string> vogAudioSys::GetCaptureDevices() {
    if (fSys)
        return fSys->GetCaptureDevices();
    return {kDefaultDeviceMagic};
}

void vogAudioSys::SetCaptureDevice(const ST::string& name) {
    fCaptureDeviceName = name;
    // Only the capture side is restarted; playback goes on, unlike in SetPlaybackDevice.
    if (fSys)
        fSys->RestartCapture();
}

void vogAudioSys::SetCaptureSampleRate(uint32_t rate) {
    // An unchanged rate returns early, so that a running capture is not restarted for nothing.
    if (rate == fCaptureSampleRate)
        return;
    fCaptureSampleRate = rate;
    if (fSys)
        fSys->RestartCapture();
}

// ---- Capture ----

bool vogAudioSys::BeginCapture() {
    return fSys && fSys->BeginCapture();
}

// False can mean that no audio system exists as well as that it could not deliver; in the first
// case the buffer is left untouched.
bool vogAudioSys::CaptureSamples(uint32_t count, int16_t* buffer) {
    return fSys && fSys->CaptureSamples(count, buffer);
}

uint32_t vogAudioSys::GetCaptureSampleCount() {
    return fSys ? fSys->GetCaptureSampleCount() : 0;
}
bool vogAudioSys::IsCapturing() {
    return fSys && fSys->IsCapturing();
}
bool vogAudioSys::EndCapture() {
    return fSys && fSys->EndCapture();
}

bool vogAudioSys::CanChangeCaptureVolume() {
    return fSys && fSys->GetCaptureLevel()->Supported();
}

float vogAudioSys::GetCaptureVolume() {
    return fSys ? fSys->GetCaptureLevel()->GetVolume() : 0.f;
}

bool vogAudioSys::SetCaptureVolume(float volume) {
    return fSys && fSys->GetCaptureLevel()->SetVolume(volume);
}
