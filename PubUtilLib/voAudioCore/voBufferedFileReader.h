// voBufferedFileReader: the whole decoded data of a sound held in memory,
// read once through the uncompressed reader of the file. The block holds
// only the bytes that were really read, never more than the file delivered.
#pragma once

#include "voAudioCore/voAudioFileReader.h"

#include <vector>

class voBufferedFileReader : public voAudioFileReader {
public:
    voBufferedFileReader(const voFileName& path, voAudioCore::ChannelSelect whichChannel);

    voWAVHeader GetHeader() override { return fHeader; }
    uint32_t GetDataSize() override { return fBufferSize; }
    float GetLengthInSecs() override;
    uint32_t NumBytesLeft() override { return fBufferSize - fCursor; }
    bool IsValid() override { return fValid; }

    void Close() override;
    bool SetPosition(uint32_t position) override;
    bool Read(uint32_t numBytes, void* buffer) override;

private:
    uint32_t fBufferSize = 0;
    std::vector<uint8_t> fBuffer;
    voWAVHeader fHeader;
    uint32_t fCursor = 0;
    bool fValid = false; // a block is held (possibly of 0 bytes)
};
