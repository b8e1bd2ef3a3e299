#include "voAudio/voWin32StaticSound.h"

#include "vnMessage/voEventCallbackMsg.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voSoundEvent.h"
#include "voAudio/vogAudioSys.h"
#include "voStatusLog/voStatusLog.h"

#include <AL/al.h>

#include <cstring>

voWin32StaticSound::~voWin32StaticSound() {
    DeActivate();
    IFreeBuffers();
    IUnloadDataBuffer();
    IStopFade(true, false);
}

bool voWin32StaticSound::ICanLoad() const {
    if (fFailed || fPriority > vogAudioSys::GetPriorityCutoff() || !vogAudioSys::IsInitialized())
        return false;
    return fDSoundBuffer == nullptr;
}

bool voWin32StaticSound::IPreLoad(bool* result) {
    const ELoadReturnVal r = IPreLoadBuffer(true, false);
    if (!fDataBuffer || r == kPending) {
        *result = true; // the load completes later and plays then
        return false;
    }
    if (r == kError) {
        const ST::string name = fDataBufferKey ? fDataBufferKey->GetName() : ST::string("nil");
        IPrintDbgMessage(ST::format("Unable to open .wav file {}", name).c_str(), true);
        fFailed = true;
        *result = false;
        return false;
    }
    return true;
}

std::vector<uint8_t> voWin32StaticSound::IOneChannel(const uint8_t* data, uint32_t bytes,
                                                     const voWAVHeader& format) const {
    std::vector<uint8_t> out;
    const uint32_t channels = format.fNumChannels;
    const uint32_t frame = format.fBlockAlign;
    if (channels < 2 || frame < channels || frame % channels != 0)
        return out;
    const uint32_t sample = frame / channels;
    const uint32_t channel = fChannelSelect < channels ? fChannelSelect : 0;
    const uint32_t frames = bytes / frame;
    out.resize(size_t(frames) * sample);
    for (uint32_t i = 0; i < frames; ++i)
        std::memcpy(&out[size_t(i) * sample], data + size_t(i) * frame + channel * sample, sample);
    return out;
}

bool voWin32StaticSound::LoadSound(bool is3D) {
    if (!ICanLoad())
        return false;
    bool result = false;
    if (!IPreLoad(&result))
        return result;
    if (fDataBuffer->IsCut())
        return ILoadStreamed(is3D);

    voWAVHeader format = fDataBuffer->GetHeader();
    uint32_t size = fDataBuffer->GetDataLength();
    if (is3D) {
        fProperties |= kPropIs3DSound;
        // The library places only mono sources: one channel of a
        // multichannel file is played.
        if (format.fNumChannels > 1) {
            const uint16_t channels = format.fNumChannels;
            format.fBlockAlign /= channels;
            format.fAvgBytesPerSec /= channels;
            size /= channels;
            format.fNumChannels = 1;
        }
    } else {
        fProperties &= ~kPropIs3DSound;
    }

    // The device buffer is mono then: hand it the selected channel's frames,
    // not the interleaved data, which it would play as twice as long.
    std::vector<uint8_t> mono;
    const uint8_t* data = fDataBuffer->GetData();
    uint32_t bytes = fDataBuffer->GetDataLength();
    if (is3D && fDataBuffer->GetHeader().fNumChannels > 1 && data) {
        mono = IOneChannel(data, bytes, fDataBuffer->GetHeader());
        data = mono.data();
        bytes = uint32_t(mono.size());
    }
    fDSoundBuffer =
        new voDSoundBuffer(size, format, is3D, IsPropertySet(kPropLooping), true, false);
    if (!fDSoundBuffer->FillBuffer(data, bytes, &format)) {
        delete fDSoundBuffer;
        fDSoundBuffer = nullptr;
        voStatusLog::AddLineSF("audio.log", "Could not play static sound, no voices left {}",
                               GetKeyName());
        return false;
    }
    IRefreshEAXSettings(true);
    fTotalBytes = size;
    SetLength(format.fAvgBytesPerSec ? double(size) / double(format.fAvgBytesPerSec) : 0.0);
    if (fLoadFromDiskOnDemand && !IsPropertySet(kPropLoadOnlyOnCall))
        FreeSoundData(); // the device holds the data now
    return true;
}

bool voWin32StaticSound::ILoadStreamed(bool is3D) {
    // The library places only mono sources: a 3-D sound of a stereo file
    // streams the selected channel.
    voAudioCore::ChannelSelect select = fDataBuffer->GetReaderSelect();
    if (is3D && fDataBuffer->GetHeader().fNumChannels > 1 && select == voAudioCore::kAll)
        select = fChannelSelect == kRightChannel ? voAudioCore::kRight : voAudioCore::kLeft;
    std::unique_ptr<voAudioFileReader> reader;
    if (voAudioFileReader::IsSafeSoundName(fDataBuffer->GetFileName()))
        reader = voAudioFileReader::CreateReader(fDataBuffer->GetFilePath(), select,
                                                 voAudioFileReader::kStreamNative);
    if (!reader || !reader->IsValid()) {
        const ST::string name = fDataBufferKey ? fDataBufferKey->GetName() : ST::string("nil");
        IPrintDbgMessage(ST::format("Unable to open .wav file {}", name).c_str(), true);
        fFailed = true;
        return false;
    }
    const voWAVHeader format = reader->GetHeader();
    if (is3D)
        fProperties |= kPropIs3DSound;
    else
        fProperties &= ~kPropIs3DSound;
    const auto size =
        uint32_t(float(format.fAvgBytesPerSec) * vogAudioSys::GetStreamingBufferSize());
    fDSoundBuffer =
        new voDSoundBuffer(size, format, is3D, IsPropertySet(kPropLooping), false, true);
    if (!fDSoundBuffer->SetupStreamingSource(reader.get())) {
        delete fDSoundBuffer;
        fDSoundBuffer = nullptr;
        voStatusLog::AddLineSF("audio.log", "Could not play static sound, no voices left {}",
                               GetKeyName());
        return false;
    }
    fStream = std::move(reader);
    fLastRefillMs = 0.0;
    IRefreshEAXSettings(true);
    fTotalBytes = size;
    SetLength(fStream->GetLengthInSecs());
    voStatusLog::AddLineSF("audioTimes.log", "Streaming {4.2f} secs of {}",
                           fStream->GetLengthInSecs(), GetKeyName());
    // What the buffer holds is only the first part: it is not played.
    if (fLoadFromDiskOnDemand && !IsPropertySet(kPropLoadOnlyOnCall))
        FreeSoundData();
    return true;
}

void voWin32StaticSound::IFreeBuffers() {
    voWin32Sound::IFreeBuffers();
    fStream.reset();
}

void voWin32StaticSound::IDerivedActuallyPlay() {
    if (!fReallyPlaying) {
        bool start = true;
        if (fProperties & kPropIncidental) {
            start = fIncidentalsPlaying < kMaxIncidentals;
            if (start)
                ++fIncidentalsPlaying;
        }
        if (start) {
            fDSoundBuffer->Play();
            fReallyPlaying = true;
        }
    }
    // Listeners hear of the start even when an incidental stays silent; the
    // next Update stops it, so they hear of its end as well.
    if (voSoundEvent* event = IFindEvent(voSoundEvent::kStart))
        event->SendCallbacks();
}

void voWin32StaticSound::Update() {
    voWin32Sound::Update();
    if (IsPlaying() && fDSoundBuffer && fStream) {
        // A streamed source also stops when a refill comes late: only the
        // end of the stream, or a source that never started, stops it.
        if (!fReallyPlaying || IStreamPass(fStream.get(), &fLastRefillMs))
            Stop();
    } else if (IsPlaying() && fDSoundBuffer) {
        ALint state = AL_STOPPED;
        alGetSourcei(fDSoundBuffer->GetSource(), AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            Stop(); // a one-shot sound reached its end
    }
}

float voWin32StaticSound::GetActualTimeSec() {
    if (fStream)
        return IStreamTimeSec(fStream.get());
    if (!fDSoundBuffer)
        return 0.f;
    ALfloat seconds = 0.f;
    alGetSourcef(fDSoundBuffer->GetSource(), AL_SEC_OFFSET, &seconds);
    return seconds;
}

void voWin32StaticSound::ISetActualTime(double seconds) {
    if (!fDSoundBuffer && vogAudioSys::IsInitialized())
        LoadSound(IsPropertySet(kPropIs3DSound));
    // A static source is only ever rewound; a streamed one reads from the
    // start again once what is queued has played.
    if (seconds == 0.0 && fStream)
        fStream->SetPosition(0);
    else if (seconds == 0.0 && fDSoundBuffer)
        alSourcef(fDSoundBuffer->GetSource(), AL_SEC_OFFSET, 0.f);
}

void voWin32StaticSound::Activate(bool forcePlay) {
    if (fFailed)
        return;
    voWin32Sound::Activate(forcePlay);
}

void voWin32StaticSound::DeActivate() {
    voWin32Sound::DeActivate();
    IFreeBuffers();
}

void voWin32StaticSound::IAddCallback(voEventCallbackMsg* msg) {
    const voSoundEvent::Types type = voSoundEvent::GetTypeFromCallbackMsg(msg);
    if (type == voSoundEvent::kStart || type == voSoundEvent::kStop)
        voWin32Sound::IAddCallback(msg);
}
