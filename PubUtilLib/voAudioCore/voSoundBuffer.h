// voSoundBuffer: the resource record of one sound file, its sample format
// and, when held in memory, its sample data; voSoundPreloader: the one
// background thread ("SoundPreloader") that reads sound files for buffers.
//
// Sounds hold a key to a buffer and call AsyncLoad each frame until it gives
// kSuccess or kError. The main thread queues the buffer with the loader; the
// loader opens the file, reads the wanted bytes and the subtitles, then sets
// fLoaded (release) as the very last thing it does with the buffer. The main
// thread touches the data, reader and subtitles only after it has seen
// fLoaded (acquire), and a buffer is never destroyed while a request for it
// is in flight: the destructor waits for the loader, and requests left at
// shutdown are marked loaded without a read.
//
// The data block only ever holds bytes that were really read: a record or a
// file header that states a huge size does not make a huge block, and the
// data length after a load is the count of bytes read.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"
#include "voAudioCore/voAudioCore.h"
#include "voAudioCore/voAudioFileReader.h"
#include "voAudioCore/voSrtFileReader.h"

#include "CoreLib/crThread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class voSoundBuffer : public crKeyedObject {
    VO_CREATABLE(voSoundBuffer, crKeyedObject)

public:
    enum Flags : uint32_t {
        kIsExternal = 1,      // the data is read from the file, not kept in the record
        kAlwaysExternal = 2,  // carried in the record only
        kOnlyLeftChannel = 4, // play one channel of a stereo file
        kOnlyRightChannel = 8,
        kStreamCompressed = 16, // the file is compressed: decode it while reading
    };

    enum ELoadReturnVal {
        kSuccess = 0,
        kError = 1,
        kPending = 2,
    };

    voSoundBuffer() = default;
    ~voSoundBuffer() override;

    // Record
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Loading (main thread). Call again each frame until it gives kSuccess
    // or kError; length is the bytes to read for a streamed start, 0 for the
    // whole data.
    ELoadReturnVal AsyncLoad(voAudioFileReader::StreamType type, uint32_t length = 0);
    void UnLoad();

    // Format and data
    const voWAVHeader& GetHeader() const { return fHeader; }
    uint32_t GetDataLength() const { return fDataLength; }
    void SetDataLength(uint32_t length) { fDataLength = length; }
    uint8_t* GetData() { return fHasData ? fData.data() : nullptr; }
    float GetDataLengthInSecs() const;

    // Names and flags
    const voFileName& GetFileName() const { return fFileName; }
    void SetFileName(const voFileName& name) { fFileName = name; }
    bool IsValid() const { return fValid; }
    bool HasFlag(uint32_t flag) const { return (fFlags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on = true);
    voAudioCore::ChannelSelect GetReaderSelect() const;

    // State of the last load
    voAudioFileReader* GetAudioReader() { return fReader.get(); }
    void SetAudioReader(std::unique_ptr<voAudioFileReader> reader) { fReader = std::move(reader); }
    // Hands the open reader to a streaming sound; the buffer no longer owns it.
    std::unique_ptr<voAudioFileReader> TakeAudioReader() { return std::move(fReader); }
    bool IsLoaded() const { return fLoaded.load(std::memory_order_acquire); }
    void SetLoaded(bool loaded) { fLoaded.store(loaded, std::memory_order_release); }
    voSrtFileReader* GetSrtReader() { return fSrtReader.get(); }
    voAudioFileReader::StreamType GetAudioReaderType() const { return fStreamType; }
    uint32_t GetAsyncLoadLength() const { return fAsyncLoadLength; }
    // The last whole load held less than the file decodes to: what may be
    // loaded whole is bounded, and a sound that must play all of it streams.
    bool IsCut() const { return fCut; }
    // Where the file is read from: a bare name lives in the folder "sfx".
    voFileName GetFilePath() const;
    void SetError() { fError = true; }

private:
    friend class voSoundPreloader;
    // Loader side of a request: read the file and the subtitles.
    void IServeLoad();
    // Main thread: waits until a request in flight has been served, then
    // takes the buffer back from the loader.
    void IWaitForLoader();

    uint32_t fFlags = 0;
    bool fValid = false;              // the record was read completely
    uint32_t fDataRead = 0;           // carried; unused here
    voFileName fFileName;             // as stored in the page: a bare name or a relative path
    std::atomic<bool> fLoaded{false}; // set last by the loader
    bool fLoading = false;            // a request is in flight or not yet taken over
    bool fError = false;              // the last load found no valid reader
    bool fCut = false;                // the last whole load stopped at its bound
    std::unique_ptr<voAudioFileReader> fReader; // kept open for streaming
    std::unique_ptr<voSrtFileReader> fSrtReader;
    bool fHasData = false;      // a data block is held (possibly of 0 bytes)
    std::vector<uint8_t> fData; // the bytes really held
    voWAVHeader fHeader;
    uint32_t fDataLength = 0;
    uint32_t fAsyncLoadLength = 0; // 0 = the whole data length
    voAudioFileReader::StreamType fStreamType = voAudioFileReader::kStreamRAM;
};

class voSoundPreloader : public crThread {
public:
    voSoundPreloader() = default;
    ~voSoundPreloader() override;

    // Life cycle, from the audio system's start and shutdown (main thread).
    void Init();
    void Shutdown();
    bool IsRunning() const { return fRunning.load(); }

    // Queues a buffer and wakes the loader.
    void AddBuffer(voSoundBuffer* buffer);

    void Run() override;

private:
    std::vector<voSoundBuffer*> fBuffers; // requests, not owned; guarded by fCritSect
    crEvent fEvent;
    std::atomic<bool> fRunning{false};
    std::mutex fCritSect;
};

// The one loader of the process.
extern voSoundPreloader gLoaderThread;
