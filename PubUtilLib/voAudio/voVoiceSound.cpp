#include "voAudio/voVoiceSound.h"

#include "crResMgr.h"
#include "vnKeyedObject/voUoid.h"
#include "vnTimer/crTimer.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/vogAudioSys.h"
#include "voAudioCore/voAudioCore.h"

#include <algorithm>

uint32_t voVoiceSound::fCount = 0;

voVoiceSound::voVoiceSound() {
    fInnerCone = 90;
    fOuterCone = 240;
    fOuterVol = -2000;
    fMinFalloff = 15;
    fMaxFalloff = 75;
    fCurrVolume = 1.f;
    fDesiredVol = 1.f;
    fType = vogAudioSys::kVoice;
    fPriority = 1;
    fProperties = 0;
    fEAXSettings.fRoom = -1200;
    fEAXSettings.fRoomHF = -100;

    const ST::string name = ST::format("VoiceSound_{}", fCount++);
    if (crResMgr* mgr = crgResMgr::ResMgr()) {
        if (mgr->NewKey(name, this, voLocation::kGlobalFixedLoc, voLoadMask::kAlways)) {
            // The key holds the first reference, but the sound lives inside
            // its voice player: this one keeps the key's release from ever
            // deleting it. The destructor detaches it from the key.
            Ref();
        }
    }
}

voVoiceSound::~voVoiceSound() {
    DeActivate();
    IFreeBuffers();
}

// ---- Voice data ----

void voVoiceSound::SetSampleRate(uint32_t rate) {
    if (rate == fSampleRate)
        return;
    fSampleRate = rate;
    delete fDSoundBuffer;
    fDSoundBuffer = nullptr;
    fReallyPlaying = false;
}

void voVoiceSound::AddVoiceData(const void* data, uint32_t size) {
    if (!fDSoundBuffer && !LoadSound(true))
        return;
    fDSoundBuffer->UnQueueVoiceBuffers();
    const auto* in = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const uint32_t id = fDSoundBuffer->GetAvailableBufferId();
        if (id == 0)
            break; // every buffer is queued: the rest is dropped
        const uint32_t chunk = std::min(size, voDSoundBuffer::kStreamingBlockSize);
        fDSoundBuffer->VoiceFillBuffer(in, chunk, id);
        in += chunk;
        size -= chunk;
    }
    fLastUpdate = crTimer::GetMilliSeconds<double>();
}

// ---- voSound ----

bool voVoiceSound::LoadSound(bool /*is3D*/) {
    if (fFailed || !vogAudioSys::IsInitialized() || fDSoundBuffer)
        return false;
    if (fPriority > vogAudioSys::GetPriorityCutoff())
        return false;
    voWAVHeader format;
    format.fFormatTag = voWAVHeader::kPCMFormatTag;
    format.fNumChannels = 1;
    format.fNumSamplesPerSec = fSampleRate;
    format.fAvgBytesPerSec = 2 * fSampleRate;
    format.fBlockAlign = 2;
    format.fBitsPerSample = 16;
    fDSoundBuffer = new voDSoundBuffer(0, format, true, false, false, true);
    if (!fDSoundBuffer->SetupVoiceSource()) {
        delete fDSoundBuffer;
        fDSoundBuffer = nullptr;
        return false;
    }
    IRefreshParams();
    IRefreshEAXSettings(true);
    fDSoundBuffer->SetScalarVolume(1.f);
    return true;
}

void voVoiceSound::Play() {
    fPlaying = true;
    if (fSoftVolume == 0.f)
        return;
    const crPoint3 listener = vogAudioSys::Sys() ? vogAudioSys::GetCurrListenerPos() : crPoint3();
    if (!IsWithinRange(listener))
        return;
    IRefreshParams();
    SetVolume(fDesiredVol);
    IActuallyPlay();
}

void voVoiceSound::Update() {
    if (IsPlaying() && crTimer::GetMilliSeconds<double>() - fLastUpdate > kSilenceStopMs)
        Stop();
}

void voVoiceSound::IDerivedActuallyPlay() {
    if (!fReallyPlaying) {
        fDSoundBuffer->Play();
        fReallyPlaying = true;
    }
}

void voVoiceSound::IRefreshParams() {
    voSound::IRefreshParams();
}
