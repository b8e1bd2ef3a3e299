// voMovieSoundReader: a movie's Opus track decoded as it is read, for the
// streaming buffer that plays it. The movie player owns one per playing
// movie; the track is walked by a TrackMgr of its own, from its first
// block to the segment's duration (the whole track when none is stated).
// Only what the next read asks for is decoded ahead, so the memory held is
// a block and one Opus frame, whatever the length of the sound. Main thread
// only, with the movie's segment alive.
#pragma once

#include "voAudioCore/voAudioFileReader.h"

#include <cstdint>
#include <memory>
#include <vector>

struct OpusDecoder;
class TrackMgr;
class voWebmSegment;
struct voWebmTrack;

class voMovieSoundReader : public voAudioFileReader {
public:
    // The track's 16-bit PCM at 48 kHz with its channels (one or two).
    voMovieSoundReader(const voWebmSegment* segment, const voWebmTrack* track,
                       const voWAVHeader& format);
    ~voMovieSoundReader() override;
    // The 16-bit PCM at 48 kHz that Opus decodes to, with the track's
    // channel count as it stands (a count Opus cannot give is refused only
    // once the movie's sound is made with this format).
    static voWAVHeader PcmFormat(uint64_t channels);

    voWAVHeader GetHeader() override { return fFormat; }
    // Not known before the track is decoded: what has been delivered so far
    // and what waits.
    uint32_t GetDataSize() override { return fDelivered + NumBytesLeft(); }
    float GetLengthInSecs() override;
    // The bytes decoded and waiting, decoding ahead up to a streaming block:
    // less only at the end of the track, 0 once it is all delivered.
    uint32_t NumBytesLeft() override;
    bool IsValid() override { return fDecoder != nullptr; }
    void Close() override {}
    // Only the start, which begins the track again.
    bool SetPosition(uint32_t position) override;
    bool Read(uint32_t numBytes, void* buffer) override;

private:
    void IRestart();
    // Decodes frames until `bytes` wait or the track ends.
    void IDecodeAhead(uint32_t bytes);

    const voWebmSegment* fSegment;
    const voWebmTrack* fTrack;
    voWAVHeader fFormat;
    OpusDecoder* fDecoder = nullptr;
    std::unique_ptr<TrackMgr> fReader; // this sound's own walk of the track
    int64_t fEnd = 0;                  // nanoseconds: frames due by then are played
    bool fEnded = false;               // no frame left to decode
    std::vector<int16_t> fFrame;       // one decoded Opus frame
    std::vector<uint8_t> fPending;     // decoded bytes not yet read
    size_t fPendingStart = 0;          // the first of them
    std::vector<uint8_t> fPacket;      // the frame being decoded
    uint32_t fDelivered = 0;           // bytes read since the start
};
