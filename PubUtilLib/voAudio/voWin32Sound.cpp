#include "voAudio/voWin32Sound.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voSoundEvent.h"
#include "voAudio/vogAudioSys.h"
#include "voAudioCore/voAudioFileReader.h"
#include "voAudioCore/voSrtFileReader.h"
#include "voMessage/voMovieMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <AL/al.h>

#include <cmath>

voWin32Sound::~voWin32Sound() {
    IStopFade(true, false);
    delete fDSoundBuffer;
    fDSoundBuffer = nullptr;
    for (voSoundEvent* event : fSoundEvents)
        delete event;
    fSoundEvents.clear();
}

// ---- Volume and placement ----

void voWin32Sound::ISetActualVolume(float volume) {
    const float gain = IAttenuatedVolume(volume);
    if (fDSoundBuffer) {
        if (fPositionInited) {
            fDSoundBuffer->SetScalarVolume(gain);
        } else if (fProperties & kPropIs3DSound) {
            // The gain follows the first position, so the sound is never
            // heard from the wrong place.
            fAwaitingPosition = true;
        } else {
            fDSoundBuffer->SetScalarVolume(gain);
        }
    }
    IUpdateDebugPlate();
}

void voWin32Sound::SetMin(int32_t dist) {
    voSound::SetMin(dist);
    if (!fDSoundBuffer)
        return;
    alGetError();
    alSourcei(fDSoundBuffer->GetSource(), AL_REFERENCE_DISTANCE, dist);
    if (alGetError() != AL_NO_ERROR)
        voStatusLog::AddLineS("audio.log", "Failed to set min distance");
}

void voWin32Sound::SetMax(int32_t dist) {
    voSound::SetMax(dist);
    if (fDSoundBuffer)
        alSourcei(fDSoundBuffer->GetSource(), AL_MAX_DISTANCE, dist);
}

void voWin32Sound::SetConeAngles(int32_t inner, int32_t outer) {
    voSound::SetConeAngles(inner, outer);
    if (!fDSoundBuffer)
        return;
    alSourcei(fDSoundBuffer->GetSource(), AL_CONE_INNER_ANGLE, inner);
    alSourcei(fDSoundBuffer->GetSource(), AL_CONE_OUTER_ANGLE, outer);
}

void voWin32Sound::SetOuterVolume(int32_t volume) {
    voSound::SetOuterVolume(volume);
    // Hundredths of a decibel: -5000 is silent, 0 is full gain.
    if (fDSoundBuffer)
        alSourcef(fDSoundBuffer->GetSource(), AL_CONE_OUTER_GAIN, float(volume) / 5000.f + 1.f);
}

void voWin32Sound::SetConeOrientation(float x, float y, float z) {
    voSound::SetConeOrientation(x, y, z);
    // The engine's z is up; the library's y is.
    if (fDSoundBuffer)
        alSource3f(fDSoundBuffer->GetSource(), AL_DIRECTION, x, z, -y);
}

void voWin32Sound::SetVelocity(const crVector3& vel) {
    voSound::SetVelocity(vel);
    if (fDSoundBuffer)
        alSource3f(fDSoundBuffer->GetSource(), AL_VELOCITY, 0.f, 0.f, 0.f);
}

void voWin32Sound::SetPosition(const crPoint3& pos) {
    voSound::SetPosition(pos);
    if (fDSoundBuffer) {
        // A GUI sound always sounds at the listener.
        const crPoint3 at = fType == kGUISound ? vogAudioSys::GetCurrListenerPos() : pos;
        alSource3f(fDSoundBuffer->GetSource(), AL_POSITION, at.fX, at.fZ, -at.fY);
    }
    fPositionInited = true;
    if (fAwaitingPosition) {
        RefreshVolume();
        fAwaitingPosition = false;
    }
}

void voWin32Sound::IRefreshParams() {
    if (fDSoundBuffer) {
        if (vogAudioSys::IsInitialized())
            fDSoundBuffer->Play();
    } else if (vogAudioSys::IsInitialized()) {
        LoadSound(IsPropertySet(kPropIs3DSound));
    }
    voSound::IRefreshParams();
}

void voWin32Sound::IRefreshEAXSettings(bool) {
    if (fDSoundBuffer)
        fEAXSettings.ClearDirty(voEAXSourceSettings::kAll);
}

// ---- Playing ----

void voWin32Sound::IActuallyPlay() {
    if (!fDSoundBuffer && vogAudioSys::IsInitialized())
        LoadSound(IsPropertySet(kPropIs3DSound));
    if (fLoading)
        return; // Update plays it once the load is done
    if (fDSoundBuffer && vogAudioSys::IsInitialized()) {
        if (!fReallyPlaying && fSynchedStartTimeSec > 0 && fDataBuffer) {
            if (voSrtFileReader* srt = fDataBuffer->GetSrtReader())
                srt->SkipEntriesEndedBy(uint32_t(fSynchedStartTimeSec * 1000));
        }
        IDerivedActuallyPlay();
        RefreshVolume();
        return;
    }
    // The play failed: tell every listener, so nobody waits for an end that
    // never comes.
    for (voSoundEvent* event : fSoundEvents)
        event->SendCallbacks();
    fPlaying = false;
    fPlayOnReactivate = IsPropertySet(kPropLooping);
    IActuallyStop();
}

void voWin32Sound::IActuallyStop() {
    if (fReallyPlaying && fDSoundBuffer) {
        if (fProperties & kPropIncidental) {
            if (fIncidentalsPlaying > 0)
                --fIncidentalsPlaying;
        }
        alSourceStop(fDSoundBuffer->GetSource());
        voStatusLog::AddLineSF("impacts.log", "Stopping {}", GetKeyName());
        fReallyPlaying = false;
    } else if (fDSoundBuffer) {
        ALint state = AL_STOPPED;
        alGetSourcei(fDSoundBuffer->GetSource(), AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            voStatusLog::AddLineSF("audio.log", 0xFFFF0000,
                                   "WARNING: BUFFER FLAGGED AS STOPPED BUT NOT STOPPED - {}",
                                   GetKey() ? GetKeyName() : ST::string("(nil)"));
            alSourceStop(fDSoundBuffer->GetSource());
        }
    }
    if (voSoundEvent* event = IFindEvent(voSoundEvent::kStop))
        event->SendCallbacks();
    voSound::IActuallyStop();
}

// ---- Streaming ----

bool voWin32Sound::IStreamPass(voAudioFileReader* reader, double* lastRefillMs) {
    const double now = INow() * 1000.0;
    if (now - *lastRefillMs < kStreamRefillIntervalMs)
        return false;
    *lastRefillMs = now;
    if (!fDSoundBuffer)
        return false;

    ALint queued = 0;
    const ALuint source = fDSoundBuffer->GetSource();
    if (source && alIsSource(source))
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    if (queued == 0 && (!reader || reader->NumBytesLeft() == 0) && !IsPropertySet(kPropLooping))
        return true;
    if (!reader || !fDSoundBuffer->StreamingFillBuffer(reader))
        voStatusLog::AddLineSF("audio.log", "{} Streaming buffer fill failed", GetKeyName());
    return false;
}

uint32_t voWin32Sound::IStreamByteOffset(voAudioFileReader* reader) {
    if (!reader || !fDSoundBuffer)
        return 0;
    ALint queued = 0;
    ALint offset = 0;
    const ALuint source = fDSoundBuffer->GetSource();
    if (source && alIsSource(source)) {
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(source, AL_BYTE_OFFSET, &offset);
    }
    const int64_t pos = int64_t(reader->GetDataSize()) - reader->NumBytesLeft() -
                        int64_t(queued) * voDSoundBuffer::kStreamingBlockSize + offset;
    return pos > 0 ? uint32_t(pos) : 0;
}

float voWin32Sound::IStreamTimeSec(voAudioFileReader* reader) {
    if (!reader || !fDSoundBuffer)
        return 0.f;
    const uint32_t perMs = fDSoundBuffer->GetBufferDesc()->fAvgBytesPerSec / 1000;
    if (perMs == 0)
        return 0.f;
    return float(IStreamByteOffset(reader) / perMs) / 1000.f;
}

void voWin32Sound::IFreeBuffers() {
    delete fDSoundBuffer;
    fDSoundBuffer = nullptr;
    fTotalBytes = 0;
    fPositionInited = false;
    fAwaitingPosition = false;
}

void voWin32Sound::Update() {
    if (fDataBuffer) {
        voSrtFileReader* srt = fDataBuffer->GetSrtReader();
        const auto ms = uint32_t(std::lround(double(GetActualTimeSec()) * 1000.0));
        if (srt && !srt->GetEntries().empty() && ms <= srt->GetLastEntryEndTime()) {
            float level = 0.f;
            if (!fNotHighEnoughPriority) {
                level = fCurrVolume * fSoftVolume;
                if (fProperties & kPropIs3DSound)
                    level *= fDistAttenuation;
            }
            level *= IGetChannelVolume();
            while (const voSrtEntry* entry = srt->GetNextEntryStartingBeforeTime(ms)) {
                if (vogAudioSys::AreSubtitlesEnabled() && level > 0.01f) {
                    auto* msg =
                        new voSubtitleMsg(entry->GetSubtitleText(), entry->GetSpeakerName());
                    msg->Send();
                }
            }
        }
    }
    voSound::Update();
}

void voWin32Sound::Activate(bool forcePlay) {
    if (fFailed)
        return;
    voSound::Activate(forcePlay);
}

void voWin32Sound::DeActivate() {
    voSound::DeActivate();
    IFreeBuffers();
}

voSoundMsg* voWin32Sound::GetStatus(voSoundMsg* asking) {
    auto* reply = new voSoundMsg(GetKey(), asking ? asking->GetSender() : voKey(), nullptr);
    reply->SetCmd(voSoundMsg::kStatusReply);
    reply->fLoop = IsPropertySet(kPropLooping);
    reply->fPlaying = IsPlaying();
    return reply;
}

// ---- Callbacks ----

void voWin32Sound::AddCallbacks(voSoundMsg* msg) {
    for (size_t i = 0; i < msg->GetNumCallbacks(); ++i)
        if (voEventCallbackMsg* cb = msg->GetEventCallback(i))
            IAddCallback(cb);
}

void voWin32Sound::RemoveCallbacks(voSoundMsg* msg) {
    for (size_t i = 0; i < msg->GetNumCallbacks(); ++i)
        if (voEventCallbackMsg* cb = msg->GetEventCallback(i))
            IRemoveCallback(cb);
}

voSoundEvent* voWin32Sound::IFindEvent(uint8_t type, uint32_t bytePos) {
    for (voSoundEvent* event : fSoundEvents)
        if (event->GetType() == type &&
            (type != voSoundEvent::kTime || event->GetTime() == bytePos))
            return event;
    return nullptr;
}

void voWin32Sound::IAddCallback(voEventCallbackMsg* msg) {
    const voSoundEvent::Types type = voSoundEvent::GetTypeFromCallbackMsg(msg);
    uint32_t bytePos = 0;
    if (type == voSoundEvent::kTime && fDSoundBuffer) {
        const voWAVHeader* format = fDSoundBuffer->GetBufferDesc();
        const double frames = double(format->fNumSamplesPerSec) * double(msg->GetEventTime());
        // Bounded, so that a far time from a message cannot overflow.
        const double clamped = frames > 0 ? std::min(frames, double(UINT32_MAX)) : 0.0;
        bytePos = uint32_t(
            std::min(double(format->fBlockAlign) * std::floor(clamped), double(UINT32_MAX)));
    }
    voSoundEvent* event = IFindEvent(type, bytePos);
    if (!event) {
        event = new voSoundEvent(type, bytePos, this);
        fSoundEvents.push_back(event);
    }
    event->AddCallback(msg);
}

void voWin32Sound::IRemoveCallback(voEventCallbackMsg* msg) {
    const voSoundEvent::Types type = voSoundEvent::GetTypeFromCallbackMsg(msg);
    for (auto it = fSoundEvents.begin(); it != fSoundEvents.end(); ++it) {
        voSoundEvent* event = *it;
        if (event->GetType() != type || !event->RemoveCallback(msg))
            continue;
        if (event->GetNumCallbacks() == 0) {
            delete event;
            fSoundEvents.erase(it);
        }
        return;
    }
}

// ---- Messages and record ----

bool voWin32Sound::MsgReceive(voMessage* msg) {
    if (voEventCallbackMsg* cb = voEventCallbackMsg::ConvertNoRef(msg)) {
        if (cb->GetEvent() == voEventCallbackMsg::kStop) {
            fPlaying = false;
            fPlayOnReactivate = false;
            if (fFadeOutParams.fLengthInSecs > 0.f) {
                IStartFade(&fFadeOutParams);
                if (voSoundEvent* event = IFindEvent(voSoundEvent::kStop))
                    event->SendCallbacks();
            } else {
                if (fFading)
                    IStopFade(false, true);
                fCurrVolume = 0.f;
                ISetActualVolume(0.f);
            }
            IActuallyStop();
            return true;
        }
    }
    return voSound::MsgReceive(msg);
}

bool voWin32Sound::IRead(crStream* stream, crResMgr* mgr) {
    if (!voSound::IRead(stream, mgr))
        return false;
    crCheckedReader in(stream);
    return in.Byte(&fChannelSelect);
}

void voWin32Sound::IWrite(crStream* stream, crResMgr* mgr) {
    voSound::IWrite(stream, mgr);
    stream->WriteByte(fChannelSelect);
}
