/*
 * Plays long sounds by keeping a short device buffer fed from a reader instead of loading the
 * whole file. LoadSound first has IPreLoadBuffer obtain the reader, perhaps after a read-ahead on
 * the loader thread, then sizes the device buffer and queues the first data. IDerivedActuallyPlay
 * starts the source, and Update refills it until the stream ends and the sound is stopped. A file
 * change waits in fNewFilename for the next preload, and fPlayWhenStopped carries a replay over to
 * IActuallyStop. The movie sound at the end skips loading: its device buffer exists from
 * construction and is filled from outside.
 */
#include "voAudio/voWin32StreamingSound.h"
#include "crResMgr.h"
#include "vnKeyedObject/voUoid.h"

#include "CoreLib/voFileSystem.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voSoundEvent.h"
#include "voAudio/voWin32StaticSound.h"
#include "voAudio/vogAudioSys.h"
#include "voAudioCore/voAudioFileReader.h"
#include "voAudioCore/voSoundBuffer.h"
#include "voStatusLog/voStatusLog.h"

#include <AL/al.h>

voWin32StreamingSound::voWin32StreamingSound()
    : fBufferLengthInSecs(vogAudioSys::GetStreamingBufferSize()) {}

// The reader needs its own delete here because IFreeBuffers keeps it unless the sound loads on
// demand.
voWin32StreamingSound::~voWin32StreamingSound() {
    DeActivate();
    IFreeBuffers();
    IUnloadDataBuffer();
    delete fDataStream;
    fDataStream = nullptr;
    IStopFade(true, false);
}

// Leaves a valid reader in fDataStream on kSuccess. kPending means that nothing can be queued yet,
// so the caller must not touch the device buffer.
voSound::ELoadReturnVal voWin32StreamingSound::IPreLoadBuffer(bool playWhenLoaded,
                                                              bool isIncidental) {
    if (fPlayWhenStopped)
        return kPending;
    // The reader is kept across loads and used again as long as no new name is waiting.
    if (!fNewFilename.IsValid() && fDataStream)
        return kSuccess;
    if (!ILoadDataBuffer())
        return kError;

    if (!!fNewFilename.IsValid()) {
        // While a load is under way the data buffer must keep its name, so the new one stays in
        // fNewFilename for a later call. Otherwise the old data is unloaded, since it belongs to
        // the previous file.
        if (fDataBuffer && !fLoading) {
            fDataBuffer->SetFileName(fNewFilename);
            fDataBuffer->UnLoad();
            fDataBuffer->SetFlag(voSoundBuffer::kStreamCompressed, fIsCompressed);
            fNewFilename = voFileName();
            fNameFromSetFilename = true;
        }
        if (fReallyPlaying) {
            // The new file starts once the current source has stopped.
            fPlayWhenStopped = true;
            return kPending;
        }
    }

    if (!fDataBuffer || !fDataBuffer->IsValid()) {
        voStatusLog::AddLineSF("audio.log", "EnsureLoadable failed for streaming sound {}",
                               fDataBufferKey ? fDataBufferKey->GetName() : ST::string("nil"));
        return kError;
    }

    // The choice is made once per load from the length the record states:
    // while the first part is read the buffer's length is only that part.
    if (!fLoading || fStreamType == kNoStream) {
        // The compressed flag wins over length. With a cutoff of 10 seconds, a 10-second sound
        // still streams from RAM and a 10.5-second one from disk.
        if (fDataBuffer->HasFlag(voSoundBuffer::kStreamCompressed))
            fStreamType = kStreamCompressed;
        else if (fDataBuffer->GetDataLengthInSecs() > vogAudioSys::GetStreamFromRAMCutoff())
            fStreamType = kStreamFromDisk;
        else
            fStreamType = kStreamFromRAM;
    }
    const voAudioFileReader::StreamType readerType =
        fStreamType == kStreamCompressed ? voAudioFileReader::kStreamNative
        : fStreamType == kStreamFromDisk ? voAudioFileReader::kStreamWAV
                                         : voAudioFileReader::kStreamRAM;

    // The read-ahead is used only for a sound that starts at byte 0, as LoadSound ignores the
    // loaded bytes for any other start. A result other than kPending falls through to the reader
    // below.
    if (fStartPos == 0 && gLoaderThread.IsRunning()) {
        const auto r =
            ELoadReturnVal(fDataBuffer->AsyncLoad(readerType, isIncidental ? 0 : kAsyncLoadLength));
        if (r == kPending) {
            fPlayWhenLoaded = playWhenLoaded;
            fLoading = true;
            return kPending;
        }
    }

    fSrcFilename = fDataBuffer->GetFileName();
    delete fDataStream;
    // The data buffer may already hold an open reader from its load. Ownership passes to
    // fDataStream, so the previous reader has to be deleted first.
    fDataStream = fDataBuffer->TakeAudioReader().release();
    if (!fDataStream) {
        // Names come from pages and scripts: they stay inside the working
        // directory.
        if (!voAudioFileReader::IsSafeSoundName(fSrcFilename))
            return kError;
        const voFileName path = fNameFromSetFilename
                                    ? voFileName::Join(voFileSystem::GetCWD(), fSrcFilename)
                                    : voFileName::Join(voFileSystem::GetCWD(), "sfx", fSrcFilename);
        voAudioCore::ChannelSelect select = voAudioCore::kAll;
        if (fDataBuffer->HasFlag(voSoundBuffer::kOnlyLeftChannel))
            select = voAudioCore::kLeft;
        else if (fDataBuffer->HasFlag(voSoundBuffer::kOnlyRightChannel))
            select = voAudioCore::kRight;
        fDataStream = voAudioFileReader::CreateReader(path, select, readerType).release();
        if (!fDataStream)
            return kError;
    }
    if (fDataStream->IsValid()) {
        IPrintDbgMessage(
            ST::format("   Readied file {} for streaming", fSrcFilename.AsString()).c_str());
        return kSuccess;
    }
    // A reader left here would make the next call report success through the early return above.
    delete fDataStream;
    fDataStream = nullptr;
    return kError;
}

// Returns true for a pending load as well, so true does not mean that fDSoundBuffer exists. An
// unopenable source sets fFailed, which refuses further loads until SetFilename clears it.
bool voWin32StreamingSound::LoadSound(bool is3D) {
    if (fFailed || !vogAudioSys::IsInitialized() || fDSoundBuffer ||
        fPriority > vogAudioSys::GetPriorityCutoff())
        return false;
    const ELoadReturnVal r = IPreLoadBuffer(true, false);
    if (r == kPending)
        return true;
    if (r == kError || !fDataStream) {
        const ST::string name = fDataBufferKey ? fDataBufferKey->GetName() : ST::string("nil");
        IPrintDbgMessage(ST::format("Unable to open streaming source {}", name).c_str(), true);
        fFailed = true;
        return false;
    }

    voWAVHeader format = fDataStream->GetHeader();
    uint32_t size;
    if (is3D) {
        fProperties |= kPropIs3DSound;
        const uint16_t channels = format.fNumChannels;
        // Size and byte rate shrink together, so the buffer keeps its duration. For stereo at
        // 176400 bytes per second and a 2-second buffer, 352800 / 2 gives 176400 bytes, which at
        // 88200 bytes per second is still 2 seconds.
        if (channels >= 2) {
            size = uint32_t(float(format.fAvgBytesPerSec) * fBufferLengthInSecs) / channels;
            format.fNumChannels = 1;
            format.fAvgBytesPerSec /= channels;
            format.fBlockAlign /= channels;
        } else {
            size = uint32_t(float(format.fAvgBytesPerSec) * fBufferLengthInSecs);
        }
    } else {
        fProperties &= ~kPropIs3DSound;
        size = uint32_t(float(format.fAvgBytesPerSec) * fBufferLengthInSecs);
    }

    fDSoundBuffer =
        new voDSoundBuffer(size, format, is3D, IsPropertySet(kPropLooping), false, true);
    fTotalBytes = size;
    if (!fDataBuffer)
        return false;

    bool ok;
    if (fDataBuffer->GetData() && fStartPos == 0) {
        const uint32_t asked = fDataBuffer->GetAsyncLoadLength();
        // Only the bytes the load really delivered, never more than it held.
        const uint32_t held = fDataBuffer->GetDataLength();
        // An asked length of 0 means all that is held. With 294912 bytes asked and 100000 held,
        // 100000 are queued.
        const uint32_t length = asked && asked < held ? asked : held;
        ok = fDSoundBuffer->SetupStreamingSource(fDataBuffer->GetData(), length);
    } else {
        // A start position beyond what the reader has left is ignored, and the stream begins where
        // the reader stands.
        if (fStartPos != 0 && fDataStream->NumBytesLeft() >= fStartPos) {
            fDataStream->SetPosition(fStartPos);
            voStatusLog::AddLineSF("syncaudio.log", "startpos {}", fStartPos);
        }
        ok = fDSoundBuffer->SetupStreamingSource(fDataStream);
    }
    // Running out of voices does not set fFailed. Both objects are released so that a later
    // LoadSound can try again from the start.
    if (!ok) {
        fDataStream->Close();
        delete fDataStream;
        fDataStream = nullptr;
        delete fDSoundBuffer;
        fDSoundBuffer = nullptr;
        voStatusLog::AddLineSF("audio.log", "Could not play streaming sound, no voices left {}",
                               GetKeyName());
        return false;
    }

    // Must come after SetupStreamingSource, which may have been given this data.
    FreeSoundData();
    IRefreshEAXSettings(true);
    IPrintDbgMessage(ST::format("   Streaming {}.", fSrcFilename.AsString()).c_str());
    voStatusLog::AddLineSF("audioTimes.log", "Streaming {4.2f} secs of {}",
                           fDataStream->GetLengthInSecs(), GetKeyName());
    SetLength(fDataStream->GetLengthInSecs());
    return true;
}

void voWin32StreamingSound::IDerivedActuallyPlay() {
    fStopping = false;
    if (!fReallyPlaying) {
        // A late start skips what should already have been heard: with a synched start at 10.0 and
        // INow() at 10.4, the source begins 0.4 seconds in. The time is cleared so that it applies
        // to one start only.
        if (fSynchedStartTimeSec != 0.0) {
            alSourcef(fDSoundBuffer->GetSource(), AL_SEC_OFFSET,
                      float(INow() - fSynchedStartTimeSec));
            fSynchedStartTimeSec = 0.0;
        }
        bool start = true;
        if (fProperties & kPropIncidental) {
            start = fIncidentalsPlaying < voWin32StaticSound::kMaxIncidentals;
            if (start)
                ++fIncidentalsPlaying;
        }
        if (start) {
            fDSoundBuffer->Play();
            fReallyPlaying = true;
        }
    }
    // The start callbacks go out even when the limit on incidentals kept the source silent.
    if (voSoundEvent* event = IFindEvent(voSoundEvent::kStart))
        event->SendCallbacks();
}

void voWin32StreamingSound::Update() {
    voWin32Sound::Update();
    if (!fReallyPlaying)
        return;
    // fStopping keeps later passes from calling Stop again for the same end; a new start or
    // IActuallyStop clears it.
    if (IStreamPass(fDataStream, &fLastStreamingUpdate) && !fStopping) {
        fStopping = true;
        Stop();
    }
}

void voWin32StreamingSound::IActuallyStop() {
    fStopping = false;
    voWin32Sound::IActuallyStop();
    if (fPlayWhenStopped) {
        // Cleared before Play because IPreLoadBuffer answers kPending as long as it is set.
        fPlayWhenStopped = false;
        Play();
    }
}

void voWin32StreamingSound::IFreeBuffers() {
    delete fDSoundBuffer;
    fDSoundBuffer = nullptr;
    fTotalBytes = 0;
    fPositionInited = false;
    fAwaitingPosition = false;
    if (fLoadOnDemandFlag && !IsPropertySet(kPropLoadOnlyOnCall)) {
        // During a restart of the audio system the reader and data survive, so the next load need
        // not open the file again.
        if (!vogAudioSys::IsRestarting()) {
            FreeSoundData();
            delete fDataStream;
            fDataStream = nullptr;
        }
        fSrcFilename = voFileName();
    }
}

void voWin32StreamingSound::DeActivate() {
    voWin32Sound::DeActivate();
    IFreeBuffers();
}

// Nothing changes until the next IPreLoadBuffer takes the name. A null name withdraws a change
// still waiting.
void voWin32StreamingSound::SetFilename(const char* name, bool isCompressed) {
    fNewFilename = name ? voFileName(name) : voFileName();
    fIsCompressed = isCompressed;
    fFailed = false;
}

uint32_t voWin32StreamingSound::GetByteOffset() {
    return IStreamByteOffset(fDataStream);
}

float voWin32StreamingSound::GetActualTimeSec() {
    return IStreamTimeSec(fDataStream);
}

void voWin32StreamingSound::ISetActualTime(double seconds) {
    if (!fDataStream || !fDSoundBuffer)
        return;
    const voWAVHeader header = fDataStream->GetHeader();
    // Whole frames are counted first so that the position never falls inside a frame. At 44100 Hz
    // with 4-byte frames, 1.5 seconds gives 66150 frames and byte 264600. Only the reader moves;
    // blocks already queued are left alone.
    const auto frames = uint32_t(double(header.fNumSamplesPerSec) * seconds);
    fDataStream->SetPosition(uint32_t(header.fBlockAlign) * frames);
}

void voWin32StreamingSound::IAddCallback(voEventCallbackMsg* msg) {
    // Requests for other event types are dropped without notice.
    const voSoundEvent::Types type = voSoundEvent::GetTypeFromCallbackMsg(msg);
    if (type == voSoundEvent::kStart || type == voSoundEvent::kStop)
        voWin32Sound::IAddCallback(msg);
}

// ---- Movie sound ----

voWin32VideoSound::voWin32VideoSound(const voWAVHeader& format) : fWAVHeader(format) {
    fType = kGUISound;
    fCurrVolume = 1.f;
    fDesiredVol = 1.f;
    fSoftVolume = 1.f;
    fDSoundBuffer = new voDSoundBuffer(0, fWAVHeader, false, false, false, false);
    // Numbered from 1, one number per movie sound made.
    static uint32_t count = 0;
    const ST::string name = ST::format("videosound#{}", ++count);
    if (crResMgr* mgr = crgResMgr::ResMgr()) {
        if (mgr->NewKey(name, this, voLocation::kGlobalFixedLoc, voLoadMask::kAlways)) {
            // The key holds the first reference, but the movie player owns
            // the sound: this one keeps the key's release from deleting it.
            Ref();
        }
    }
}

voWin32VideoSound::~voWin32VideoSound() {
    delete fDSoundBuffer;
    fDSoundBuffer = nullptr;
}

// Goes straight to the device start, as there is no load to wait for: LoadSound is refused for
// this class.
void voWin32VideoSound::Play() {
    IActuallyPlay();
}

void voWin32VideoSound::IDerivedActuallyPlay() {
    if (!fReallyPlaying) {
        fDSoundBuffer->Play();
        fReallyPlaying = true;
    }
}

// Resuming calls Play only if the sound was paused or not started, so repeated calls with false do
// not start it again.
void voWin32VideoSound::Pause(bool on) {
    if (fDSoundBuffer && fDSoundBuffer->GetSource()) {
        if (on)
            alSourcePause(fDSoundBuffer->GetSource());
        else if (!fReallyPlaying)
            fDSoundBuffer->Play();
    }
    fReallyPlaying = !on;
}
