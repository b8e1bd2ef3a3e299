// voOGGCodec: an Ogg Vorbis file decoded while it is read (libvorbisfile),
// always to 16-bit signed little-endian samples.
//
// The delivered data size is one frame less than the stream's stated total,
// as the decoder's end may fall short of it. Any decoder error (open, read or
// seek) closes the reader, which stays invalid from then on. With a channel
// selected, decoding goes through a per-call scratch block of 4096 bytes.
#pragma once

#include "voAudioCore/voAudioFileReader.h"

#include <memory>

struct OggVorbis_File;

class voOGGCodec : public voAudioFileReader {
public:
    voOGGCodec(const voFileName& path, voAudioCore::ChannelSelect whichChannel);
    ~voOGGCodec() override;

    voWAVHeader GetHeader() override { return fFakeHeader; }
    uint32_t GetDataSize() override { return fDataSize / fChannelAdjust; }
    float GetLengthInSecs() override;
    uint32_t NumBytesLeft() override;
    bool IsValid() override { return fOggFile != nullptr; }

    void Close() override;
    bool SetPosition(uint32_t position) override;
    bool Read(uint32_t numBytes, void* buffer) override;

private:
    void IError(int code, const char* text);

    voFileName fFilename;
    std::unique_ptr<OggVorbis_File> fOggFile; // owns the file once opened
    voWAVHeader fHeader;
    voWAVHeader fFakeHeader;
    uint32_t fDataSize = 0;
    voAudioCore::ChannelSelect fWhichChannel;
    uint32_t fChannelAdjust = 1;
    uint32_t fChannelOffset = 0;
};
