/*
 * Moves sample data into buffers, either from the resource record or from a sound file read on the
 * loader thread. A request passes from AsyncLoad through the loader's queue to IServeLoad, and a
 * later AsyncLoad call collects the result. fLoading belongs to the main thread and says that a
 * request is open; fLoaded is the loader's answer. Between the two, the main thread must leave the
 * buffer's data alone, which is why the destructor and Read wait first.
 */
#include "voAudioCore/voSoundBuffer.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <chrono>
#include <thread>

voSoundPreloader gLoaderThread;

// ---- voSoundBuffer: record ----

voSoundBuffer::~voSoundBuffer() {
    // Must come before UnLoad, which does nothing while fLoading is set.
    IWaitForLoader();
    UnLoad();
    fSrtReader.reset();
}

void voSoundBuffer::IWaitForLoader() {
    // The loader may still be reading into this buffer; it lets go of it
    // when it sets fLoaded.
    while (fLoading && !IsLoaded())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fLoading = false;
}

void voSoundBuffer::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    // A record read over a buffer replaces its data: never under the loader.
    IWaitForLoader();
    UnLoad();
    // Stays false on each early return below, so a record cut short or with too little data never
    // counts as valid.
    fValid = false;

    crCheckedReader in(stream);
    uint32_t flags = 0, length = 0;
    ST::string name;
    uint8_t head[voWAVHeader::kSize];
    if (!in.LE32(&flags) || !in.LE32(&length) || !in.SafeString(&name, ST::substitute_invalid) ||
        !in.Bytes(sizeof(head), head)) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("{}: record cut short", GetKeyName()));
        return;
    }
    fFlags = flags;
    fDataLength = length;
    fFileName = name;
    fHeader.FromBytes(head);

    if (!(fFlags & kIsExternal)) {
        // The stated length must be in the record before a block is made.
        if (!in.Fits(length, 1)) {
            voStatusLog::RefuseRecord(ClassName(), ST::format("{}: {} data bytes stated, {} left",
                                                              GetKeyName(), length, in.Left()));
            // The refused record is left without data and with length 0, so nothing later trusts
            // the stated length.
            fFlags |= kIsExternal;
            fDataLength = 0;
            return;
        }
        fData.resize(length);
        in.Bytes(length, fData.data());
        fHasData = true;
        // Data from the record counts as loaded, so AsyncLoad gives kSuccess at once and never
        // queues the buffer.
        SetLoaded(true);
    }
    fValid = true;
}

void voSoundBuffer::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    if (!fHasData)
        fFlags |= kIsExternal;
    // Only the bytes really held are written with the record.
    uint32_t length = fDataLength;
    // A stated length of 1000 with 600 bytes held writes 600, so the length in the record matches
    // the bytes that follow it. fDataLength itself is not changed.
    if (!(fFlags & kIsExternal) && length > fData.size())
        length = uint32_t(fData.size());
    stream->WriteLE32(fFlags);
    stream->WriteLE32(length);
    stream->WriteSafeString(fFileName.IsValid() ? fFileName.GetFileName() : ST::string());
    uint8_t head[voWAVHeader::kSize];
    fHeader.ToBytes(head);
    stream->Write(sizeof(head), head);
    if (!(fFlags & kIsExternal) && length)
        stream->Write(length, fData.data());
}

// ---- voSoundBuffer: state ----

float voSoundBuffer::GetDataLengthInSecs() const {
    if (fHeader.fAvgBytesPerSec == 0)
        return 0.f;
    return float(fDataLength) / float(fHeader.fAvgBytesPerSec);
}

void voSoundBuffer::SetFlag(uint32_t flag, bool on) {
    if (on)
        fFlags |= flag;
    else
        fFlags &= ~flag;
}

// The left channel wins if both flags are set.
voAudioCore::ChannelSelect voSoundBuffer::GetReaderSelect() const {
    if (fFlags & kOnlyLeftChannel)
        return voAudioCore::kLeft;
    if (fFlags & kOnlyRightChannel)
        return voAudioCore::kRight;
    return voAudioCore::kAll;
}

voFileName voSoundBuffer::GetFilePath() const {
    if (!fFileName.StripFileName().IsValid())
        return voFileName::Join("sfx", fFileName);
    return fFileName;
}

// ---- voSoundBuffer: loading ----

voSoundBuffer::ELoadReturnVal voSoundBuffer::AsyncLoad(voAudioFileReader::StreamType type,
                                                       uint32_t length) {
    if (!gLoaderThread.IsRunning())
        return kError;

    if (!fLoading) {
        if (IsLoaded())
            return kSuccess;
        fAsyncLoadLength = length;
        fStreamType = type;
        // The block grows on the loader as bytes arrive (see IServeLoad).
        if (!fHasData) {
            fData.clear();
            fHasData = true;
        }
        // The loader may start on the buffer as soon as it is queued, so the length, the stream
        // type and fHasData must be set before AddBuffer. IServeLoad reads nothing when fHasData
        // is false.
        fLoading = true;
        gLoaderThread.AddBuffer(this);
    }

    if (!IsLoaded())
        return kPending;

    ELoadReturnVal result = kSuccess;
    if (fError) {
        fError = false;
        result = kError;
    }
    if (fReader)
        fHeader = fReader->GetHeader();
    // From here the length is the count of bytes held, which after a streamed start covers only
    // that start and not the whole sound.
    fDataLength = uint32_t(fData.size());
    fFlags &= ~kIsExternal;
    fLoading = false;
    return result;
}

// Has no effect while a request is open, because the loader may be filling fData. The subtitles
// are kept, so loading the same file again can rewind them instead of parsing them again.
void voSoundBuffer::UnLoad() {
    if (fLoading)
        return;
    fReader.reset();
    fData.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back.
    fData.shrink_to_fit();
    fHasData = false;
    fFlags |= kIsExternal;
    SetLoaded(false);
}

void voSoundBuffer::IServeLoad() {
    if (fHasData) {
        std::unique_ptr<voAudioFileReader> reader;
        const voFileName path = GetFilePath();
        fCut = false;
        // Names come from pages and scripts: they stay inside the working
        // directory, checked before anything is opened or cached.
        if (voAudioFileReader::IsSafeSoundName(fFileName))
            reader = voAudioFileReader::CreateReader(path, GetReaderSelect(), fStreamType);
        if (reader && reader->IsValid()) {
            uint32_t wanted = fAsyncLoadLength ? fAsyncLoadLength : fDataLength;
            uint32_t size = reader->GetDataSize();
            if (!fAsyncLoadLength) {
                // Loaded whole: what its file may decode to, not what the
                // stream states (a compressed one states up to 4 GB).
                const uint32_t bound = voAudioFileReader::MaxWholeBytes(path, reader->GetHeader());
                // A cache file read the WAV way was itself stopped at its
                // bound when it was written.
                const uint32_t align = std::max<uint32_t>(reader->GetHeader().fBlockAlign, 1);
                const uint64_t cacheBound = voAudioFileReader::MaxDecodedBytes(path);
                // Writing in whole frames can stop just short of the bound, so a size within one
                // frame of it counts as cut. With a bound of 1002 and 4-byte frames, 1000 + 4 >
                // 1002 is cut, while 996 + 4 is not.
                fCut = fStreamType == voAudioFileReader::kStreamWAV && cacheBound > 0 &&
                       uint64_t(size) + align > cacheBound;
                // With 5000 bytes wanted, 4000 in the file and a bound of 3000, the load stops at
                // 3000.
                if (bound < std::min(wanted, size)) {
                    fCut = true;
                    voStatusLog::AddLineS(
                        "audio.log",
                        ST::format("{}: {} bytes of samples are more than a sound loaded whole "
                                   "may hold; only the first {} are loaded",
                                   fFileName, std::min(wanted, size), bound));
                    wanted = bound;
                }
            }
            voAudioFileReader::ReadBounded(reader.get(), wanted < size ? wanted : size, &fData);
            fReader = std::move(reader);

            if (fSrtReader && fSrtReader->GetCurrentAudioFileName() == fFileName) {
                fSrtReader->StartOver();
            } else {
                auto srt = std::make_unique<voSrtFileReader>(fFileName);
                if (srt->ReadFile())
                    fSrtReader = std::move(srt);
            }
        } else {
            fData.clear();
            fError = true;
        }
    }
    // Reached on failure too; otherwise AsyncLoad would give kPending for ever and IWaitForLoader
    // would never return. The release store makes the writes above visible to the thread that sees
    // the flag.
    SetLoaded(true);
}

// ---- voSoundPreloader ----

voSoundPreloader::~voSoundPreloader() {
    if (IsRunning())
        Shutdown();
}

void voSoundPreloader::Init() {
    // Set before Start, or Run could find it false and leave at once.
    fRunning = true;
    SetQuit(false);
    Start();
}

void voSoundPreloader::Shutdown() {
    // Cleared before the signal, so that a loader woken from its wait sees it and leaves the loop.
    fRunning = false;
    fEvent.Signal();
    Stop();
}

void voSoundPreloader::AddBuffer(voSoundBuffer* buffer) {
    {
        std::lock_guard<std::mutex> lock(fCritSect);
        fBuffers.push_back(buffer);
    }
    fEvent.Signal();
}

void voSoundPreloader::Run() {
    SetThisThreadName("SoundPreloader");
    while (fRunning) {
        std::vector<voSoundBuffer*> work;
        {
            std::lock_guard<std::mutex> lock(fCritSect);
            // Takes the whole queue in one short step, so AddBuffer never has to wait for a file
            // to be read.
            work.swap(fBuffers);
        }
        if (work.empty()) {
            fEvent.Wait();
            continue;
        }
        // fRunning is not tested between buffers: a batch already taken is served to its end
        // before a shutdown goes on.
        for (voSoundBuffer* buffer : work)
            buffer->IServeLoad(); // the buffer may be gone once this returns
    }
    // Releases the owners of requests that came too late to be served; without this their
    // destructors would wait for ever.
    std::lock_guard<std::mutex> lock(fCritSect);
    for (voSoundBuffer* buffer : fBuffers)
        buffer->SetLoaded(true);
    fBuffers.clear();
}
