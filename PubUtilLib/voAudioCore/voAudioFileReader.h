// voAudioFileReader: one open sound file that delivers raw PCM sample bytes.
//
// Four kinds exist (WAV, Ogg Vorbis, cache file, whole data in memory);
// CreateReader picks one from the stream type asked for and the file's
// extension. Sizes and positions count bytes of the delivered stream, which
// is one channel of a stereo file when a channel is selected. A reader is
// used by one thread at a time; the caller owns what the factory returns and
// tests IsValid, since invalid readers are returned too.
#pragma once

#include "CoreLib/voFileName.h"
#include "voAudioCore/voAudioCore.h"

#include <cstdint>
#include <memory>
#include <vector>

class voAudioFileReader {
public:
    enum StreamType : uint32_t {
        kStreamRAM = 0,    // whole data decoded into memory
        kStreamWAV = 1,    // uncompressed data read from a file (WAV or cache file)
        kStreamNative = 2, // decoded while reading
    };

    virtual ~voAudioFileReader() = default;

    // Format and size of the delivered stream
    virtual voWAVHeader GetHeader() = 0;
    virtual uint32_t GetDataSize() = 0;
    virtual float GetLengthInSecs() = 0;
    virtual uint32_t NumBytesLeft() = 0;
    virtual bool IsValid() = 0;

    // Reading
    virtual void Open() {}
    virtual void Close() = 0;
    virtual bool SetPosition(uint32_t position) = 0;
    // True when the whole count was delivered.
    virtual bool Read(uint32_t numBytes, void* buffer) = 0;

    // Writing (cache files only)
    virtual bool OpenForWriting(const voFileName& /*path*/, const voWAVHeader& /*header*/) {
        return false;
    }
    virtual uint32_t Write(uint32_t /*numBytes*/, const void* /*buffer*/) { return 0; }

    // Factory
    static std::unique_ptr<voAudioFileReader>
    CreateReader(const voFileName& path,
                 voAudioCore::ChannelSelect whichChannel = voAudioCore::kAll,
                 StreamType type = kStreamWAV);
    static std::unique_ptr<voAudioFileReader> CreateWriter(const voFileName& path,
                                                           const voWAVHeader& header);

    // Cache files: decoded samples in the folder "temp" beside the sound.
    static void CacheFile(const voFileName& path, bool splitChannels, bool noOverwrite);
    static voFileName IGetCachedPath(const voFileName& path,
                                     voAudioCore::ChannelSelect whichChannel);
    static void ICacheFile(const voFileName& path, bool noOverwrite,
                           voAudioCore::ChannelSelect whichChannel);

    // What a sound file may decode to: a compressed stream states its own
    // length, and a few bytes of Vorbis silence decode to minutes. No more
    // than kMaxDecodedRatio times the file is decoded into a cache file, and
    // a sound loaded whole holds no more than that, nor more than
    // kMaxWholeSeconds of samples beyond the file's own bytes.
    static constexpr uint32_t kMaxDecodedRatio = 64;
    static constexpr uint32_t kMaxWholeSeconds = 300;
    // kMaxDecodedRatio times the file's size (0 for a file that is not there).
    static uint64_t MaxDecodedBytes(const voFileName& path);
    // The most bytes of samples in the header's format that a sound of that
    // file may hold when loaded whole.
    static uint32_t MaxWholeBytes(const voFileName& path, const voWAVHeader& header);

    // Names from pages and scripts are relative to the working directory and
    // stay inside it: no absolute path, no ".." component.
    static bool IsSafeSoundName(const voFileName& name);

    // Reads maxBytes from the position (callers bound it by GetDataSize),
    // growing the block only as bytes actually arrive, so a header that
    // states a huge size does not make a huge block. Stops at the first
    // short read; gives the bytes kept (whole steps that were delivered).
    static uint32_t ReadBounded(voAudioFileReader* reader, uint32_t maxBytes,
                                std::vector<uint8_t>* block);
};
