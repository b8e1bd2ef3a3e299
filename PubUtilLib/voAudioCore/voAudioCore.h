// voAudioCore: the sample format shared by every sound reader, the sound
// buffer record and the cache files, and the channel a reader delivers.
//
// voWAVHeader is 16 bytes on disk (little-endian, fields in this order): it
// begins every cache file and sits inside the sound buffer record. Plain
// data, no device work: the page and patch tools link this without OpenAL.
#pragma once

#include <cstdint>

class voAudioCore {
public:
    // Which channel of a stereo file a reader delivers; a selected channel
    // is delivered as a mono stream.
    enum ChannelSelect : uint32_t {
        kAll = 0,
        kLeft = 1,
        kRight = 2,
    };
};

struct voWAVHeader {
    static constexpr uint32_t kSize = 16;
    static constexpr uint16_t kPCMFormatTag = 1;

    uint16_t fFormatTag = 0; // 1 = PCM
    uint16_t fNumChannels = 0;
    uint32_t fNumSamplesPerSec = 0;
    uint32_t fAvgBytesPerSec = 0;
    uint16_t fBlockAlign = 0; // bytes of one sample frame of all channels
    uint16_t fBitsPerSample = 0;

    // The 16-byte disk form.
    void FromBytes(const uint8_t* in);
    void ToBytes(uint8_t* out) const;

    // A format the engine can play and split: PCM, 1 or 2 channels of 8 or
    // 16 bits, a block alignment that matches them and non-zero rates.
    // Readers refuse anything else, so later sizes never divide by zero and
    // a channel split never steps outside a frame.
    bool IsPlayablePCM() const;

    // The header of one channel of this stream: channels, byte rate and
    // block alignment halved.
    voWAVHeader HalvedForChannel() const;

    bool operator==(const voWAVHeader&) const = default;
};
