// voFastWAV: a RIFF/WAVE file of PCM samples read directly from disk.
//
// The header is checked when the file opens (a playable PCM format, see
// voWAVHeader::IsPlayablePCM); a file that fails any check leaves the reader
// invalid. The data size never exceeds the bytes the file really holds after
// the data chunk's header, so a header stating a huge size reads no further
// than the file. With a channel selected, every frame delivers one half.
#pragma once

#include "voAudioCore/voAudioFileReader.h"

#include <cstdio>

class voFastWAV : public voAudioFileReader {
public:
    voFastWAV(const voFileName& path, voAudioCore::ChannelSelect whichChannel);
    ~voFastWAV() override;

    voWAVHeader GetHeader() override { return fFakeHeader; }
    uint32_t GetDataSize() override { return fDataSize / fChannelAdjust; }
    float GetLengthInSecs() override;
    uint32_t NumBytesLeft() override;
    bool IsValid() override { return fFileHandle != nullptr; }

    void Open() override;
    void Close() override;
    bool SetPosition(uint32_t position) override;
    bool Read(uint32_t numBytes, void* buffer) override;

private:
    struct voRIFFChunk {
        char fID[4];
        uint32_t fSize;
    };

    bool IOpen();
    // Walks the chunks from fChunkStart; on success the file stands at the
    // chunk's first data byte.
    bool ISeekToChunk(const char id[4], voRIFFChunk* chunk);
    uint32_t IRead(uint32_t numBytes, void* buffer);

    voFileName fFilename;
    FILE* fFileHandle = nullptr;
    voWAVHeader fHeader;        // the file's own format
    voWAVHeader fFakeHeader;    // the delivered stream's format
    uint32_t fDataStartPos = 0; // file offset of the first data byte
    uint32_t fCurrDataPos = 0;  // byte position within the file's data
    uint32_t fDataSize = 0;     // bytes of file data, whole frames
    uint32_t fChunkStart = 0;   // file offset of the first chunk after the RIFF header
    voAudioCore::ChannelSelect fWhichChannel;
    uint32_t fChannelAdjust = 1; // 2 with a channel selected
    uint32_t fChannelOffset = 0; // 1 for the right channel
};
