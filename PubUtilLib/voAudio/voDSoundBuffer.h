// voDSoundBuffer: one source of the audio library together with either one
// static buffer holding all sample data or a queue of streaming buffers that
// are refilled from a reader or from memory.
//
// It is made without library objects; FillBuffer, SetupStreamingSource or
// SetupVoiceSource creates the source and its buffers, and the destructor deletes them. All
// calls run on the main thread, with a current library context (the audio
// system's). Library errors are logged to "audio.log" and make the setup
// operations return false.
#pragma once

#include "voAudioCore/voAudioCore.h"

#include <cstddef>
#include <cstdint>
#include <list>

class voAudioFileReader;

// Effect state of a source: nothing of it reaches the device.
class voEAXSource {
public:
    virtual ~voEAXSource() = default;
    bool fInit = false;
};

class voDSoundBuffer {
public:
    enum BufferType : uint8_t { kStatic = 0, kStreaming = 1, kVoice = 2 };

    static constexpr int kNumStreamingBuffers = 16;
    static constexpr uint32_t kStreamingBlockSize = 0x4800; // 18,432 bytes
    static constexpr float kRolloffFactor = 0.3048f;        // feet to metres

    voDSoundBuffer(uint32_t size, const voWAVHeader& format, bool enable3D, bool isLooping,
                   bool tryStatic = false, bool streaming = false);
    ~voDSoundBuffer();
    voDSoundBuffer(const voDSoundBuffer&) = delete;
    voDSoundBuffer& operator=(const voDSoundBuffer&) = delete;

    // The static path: one buffer with all the data, attached to a new source.
    bool FillBuffer(const void* data, uint32_t bytes, const voWAVHeader* format);
    // The streaming paths: up to 16 queued blocks, from a reader or memory.
    bool SetupStreamingSource(voAudioFileReader* reader);
    bool SetupStreamingSource(const void* data, uint32_t bytes);
    // Refills the buffers that the library has finished with.
    bool StreamingFillBuffer(voAudioFileReader* reader);
    int32_t BuffersProcessed();

    // The voice path: 16 buffers on a free list, filled as voice data
    // arrives and queued on the source, and returned to the list once the
    // source has played them.
    bool SetupVoiceSource();
    void UnQueueVoiceBuffers();
    // The next free buffer, taken off the list; 0 when none is free.
    uint32_t GetAvailableBufferId();
    bool VoiceFillBuffer(const void* data, uint32_t bytes, uint32_t bufferId);
    int32_t BuffersQueued();
    size_t GetNumAvailableBuffers() const { return mAvailableBuffers.size(); }

    void Play();
    void SetScalarVolume(float gain);

    bool IsValid() const { return fValid; }
    bool IsLooping() const { return fLooping; }
    uint32_t GetSource() const { return source; }
    uint32_t GetStaticBuffer() const { return buffer; }
    uint32_t GetStreamingBuffer(int i) const { return streamingBuffers[i]; }
    BufferType GetType() const { return fType; }
    const voWAVHeader* GetBufferDesc() const { return fBufferDesc; }
    uint32_t GetBufferSize() const { return fBufferSize; }
    // True once the stream has delivered its last byte (non-looping only).
    bool IsStreamFinished() const { return fStreamFinished; }
    // The library format of a sample format: 0 for sizes it cannot play.
    static int32_t GetALFormat(const voWAVHeader& format);

    static uint32_t fNumBuffers; // live objects

private:
    bool IMakeSource(bool logError);
    uint32_t IFillStreamingBuffer(uint32_t name, const void* data, uint32_t bytes);

    BufferType fType = kStatic;
    bool fValid = false;
    bool fLooping = false;
    uint32_t fLockLength = 0;
    void* fLockPtr = nullptr;
    bool fStreaming = false;
    voWAVHeader* fBufferDesc = nullptr;
    uint32_t fBufferSize = 0;
    uint32_t buffer = 0;
    uint32_t streamingBuffers[kNumStreamingBuffers] = {};
    std::list<uint32_t> mAvailableBuffers;
    uint32_t source = 0;
    uint32_t fStreamingBufferSize = 0;
    voEAXSource fEAXSource;
    uint32_t fNumQueuedBuffers = 0;
    float fPrevVolume = 0.f;
    bool fStreamFinished = false;
};
