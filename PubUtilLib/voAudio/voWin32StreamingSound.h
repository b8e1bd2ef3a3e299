// voWin32StreamingSound: a device sound for long sounds (music, ambience,
// long speech). Its source is fed through a queue of 16 buffers refilled from
// a reader, or from sample data already in memory, so the whole sound never
// sits in one device buffer. The played file can change at run time
// (SetFilename); the play position is reported in bytes and seconds.
// Main thread only; the first part of the data is read by the sound loader.
//
// voWin32VideoSound: the sound track of a movie. The movie player decodes the
// audio, fills the device buffer made at construction and starts, pauses and
// stops it.
#pragma once

#include "CoreLib/voFileName.h"
#include "voAudio/voWin32Sound.h"
#include "voAudioCore/voAudioCore.h"

class voAudioFileReader;

class voWin32StreamingSound : public voWin32Sound {
    VO_CREATABLE(voWin32StreamingSound, voWin32Sound)

public:
    // Bytes read ahead before the first play: one full queue.
    static constexpr uint32_t kAsyncLoadLength = 0x48000;
    // Shortest time between two refills, in milliseconds.
    static constexpr double kRefillIntervalMs = kStreamRefillIntervalMs;

    voWin32StreamingSound();
    ~voWin32StreamingSound() override;

    bool LoadSound(bool is3D) override;
    void DeActivate() override;
    void Update() override;
    void SetStartPos(uint32_t pos) override { fStartPos = pos; }
    uint32_t GetByteOffset() override;
    float GetActualTimeSec() override;
    StreamType GetStreamType() const override { return fStreamType; }
    virtual void SetFilename(const char* name, bool isCompressed);

    // For tests and tools.
    voAudioFileReader* GetReader() const { return fDataStream; }
    bool WillPlayWhenStopped() const { return fPlayWhenStopped; }
    const voFileName& GetSrcFilename() const { return fSrcFilename; }
    void ISetActualTimeForTest(double seconds) { ISetActualTime(seconds); }

protected:
    void IActuallyStop() override;
    void IFreeBuffers() override;
    ELoadReturnVal IPreLoadBuffer(bool playWhenLoaded, bool isIncidental = false) override;
    void ISetActualTime(double seconds) override;
    void IDerivedActuallyPlay() override;
    void IAddCallback(voEventCallbackMsg* msg) override;

    float fTimeAtBufferStart = 0.f;
    voAudioFileReader* fDataStream = nullptr;
    float fBufferLengthInSecs = 0.f;
    uint8_t fBlankBufferFillCounter = 0;
    voFileName fSrcFilename;
    StreamType fStreamType = kNoStream;
    bool fIsCompressed = false;
    voFileName fNewFilename;
    bool fStopping = false;
    double fLastStreamingUpdate = 0.0;
    bool fPlayWhenStopped = false;
    uint32_t fStartPos = 0;
    // The name came from SetFilename: it is relative to the working
    // directory, not to the folder "sfx".
    bool fNameFromSetFilename = false;
};

// Not creatable: only the movie player makes one, with the movie's format.
class voWin32VideoSound : public voWin32Sound {
public:
    explicit voWin32VideoSound(const voWAVHeader& format);
    ~voWin32VideoSound() override;

    bool LoadSound(bool) override { return false; }
    void Play() override;
    void SetStartPos(uint32_t) override {}
    float GetActualTimeSec() override { return 0.f; }
    virtual void Pause(bool on);

protected:
    void ISetActualTime(double) override {}
    void IDerivedActuallyPlay() override;

    voWAVHeader fWAVHeader;
};
