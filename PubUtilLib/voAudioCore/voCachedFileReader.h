// voCachedFileReader: a cache file of already decoded samples, and its
// writer. The file is the 16-byte voWAVHeader of the delivered stream
// followed by the PCM bytes to its end; it already holds the selected
// channel, so reading needs no channel work. A file whose header is short or
// not a playable PCM format leaves the reader invalid.
#pragma once

#include "voAudioCore/voAudioFileReader.h"

#include <cstdio>

class voCachedFileReader : public voAudioFileReader {
public:
    voCachedFileReader() = default;
    voCachedFileReader(const voFileName& path, voAudioCore::ChannelSelect whichChannel);
    ~voCachedFileReader() override;

    voWAVHeader GetHeader() override { return fHeader; }
    uint32_t GetDataSize() override { return fDataLength; }
    float GetLengthInSecs() override;
    uint32_t NumBytesLeft() override;
    bool IsValid() override { return fFileHandle != nullptr; }

    void Close() override;
    bool SetPosition(uint32_t position) override;
    bool Read(uint32_t numBytes, void* buffer) override;

    bool OpenForWriting(const voFileName& path, const voWAVHeader& header) override;
    uint32_t Write(uint32_t numBytes, const void* buffer) override;

private:
    voFileName fFilename;
    FILE* fFileHandle = nullptr;
    voWAVHeader fHeader;
    uint32_t fDataLength = 0;  // bytes after the header
    uint32_t fCurPosition = 0; // read or write position within the data
};
