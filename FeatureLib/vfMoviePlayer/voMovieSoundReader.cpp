/*
 * Turns a movie's Opus track into 16-bit PCM on demand. NumBytesLeft, and Read through it, has
 * IDecodeAhead take packets from the track walk, decode them into fFrame and append the samples to
 * fPending. Read then copies from fPendingStart on and advances it, so bytes before that offset
 * are already delivered. The track walk, decoder state and counters are reset together in
 * IRestart, as they must agree on the position.
 */
#include "vfMoviePlayer/voMovieSoundReader.h"

#include "vfMoviePlayer/voWebmSegment.h"
#include "voAudio/voDSoundBuffer.h"

#include <opus/opus.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kOpusRate = 48000;
constexpr int32_t kMaxOpusFrame = 5760; // samples per channel: 120 ms at 48 kHz

} // namespace

voWAVHeader voMovieSoundReader::PcmFormat(uint64_t channels) {
    voWAVHeader format;
    format.fFormatTag = voWAVHeader::kPCMFormatTag;
    format.fNumChannels = uint16_t(channels);
    format.fBitsPerSample = 16;
    format.fNumSamplesPerSec = kOpusRate;
    // Bytes for one sample across the channels: stereo gives 2 * 16 / 8 = 4, hence 192000 bytes
    // per second.
    format.fBlockAlign = uint16_t(format.fNumChannels * format.fBitsPerSample / 8);
    // Unsigned: a track may state any channel count.
    format.fAvgBytesPerSec = uint32_t(kOpusRate) * format.fBlockAlign;
    return format;
}

voMovieSoundReader::voMovieSoundReader(const voWebmSegment* segment, const voWebmTrack* track,
                                       const voWAVHeader& format)
    : fSegment(segment), fTrack(track), fFormat(format) {
    const int channels = int(track->fChannels);
    if (channels < 1 || channels > 2)
        return; // Opus decodes to one or two channels only
    int error = 0;
    fDecoder = opus_decoder_create(kOpusRate, channels, &error);
    if (error != OPUS_OK && fDecoder) {
        opus_decoder_destroy(fDecoder);
        fDecoder = nullptr;
    }
    // Sized once for the longest packet, so decoding never reallocates: 5760 * 2 = 11520 values
    // for stereo.
    fFrame.resize(size_t(kMaxOpusFrame) * size_t(channels));
    const int64_t duration = segment->GetDuration();
    // A file that states no duration plays its whole audio track.
    fEnd = duration < 0 ? std::numeric_limits<int64_t>::max() : duration;
    IRestart();
}

voMovieSoundReader::~voMovieSoundReader() {
    if (fDecoder)
        opus_decoder_destroy(fDecoder);
}

void voMovieSoundReader::IRestart() {
    // Opus carries state from packet to packet, so a new walk also needs the decoder reset.
    fReader = std::make_unique<TrackMgr>(fSegment, fTrack);
    if (fDecoder)
        opus_decoder_ctl(fDecoder, OPUS_RESET_STATE);
    // Without a decoder the track counts as ended, which keeps IDecodeAhead from calling
    // opus_decode on null.
    fEnded = fDecoder == nullptr;
    fPending.clear();
    fPendingStart = 0;
    fDelivered = 0;
}

bool voMovieSoundReader::SetPosition(uint32_t position) {
    // Only a rewind is possible; any other position is refused and changes nothing.
    if (position != 0)
        return false;
    IRestart();
    return true;
}

float voMovieSoundReader::GetLengthInSecs() {
    return fFormat.fAvgBytesPerSec ? float(GetDataSize()) / float(fFormat.fAvgBytesPerSec) : 0.f;
}

void voMovieSoundReader::IDecodeAhead(uint32_t bytes) {
    const size_t channels = size_t(fTrack->fChannels);
    while (!fEnded && fPending.size() - fPendingStart < bytes) {
        if (fReader->NextFrame(fEnd, fPacket) != TrackMgr::kFrameDue) {
            fEnded = true;
            break;
        }
        if (fPacket.size() > size_t(INT32_MAX))
            continue;
        const int got = opus_decode(fDecoder, fPacket.data(), int32_t(fPacket.size()),
                                    fFrame.data(), kMaxOpusFrame, 0);
        if (got <= 0)
            continue; // a frame that fails adds nothing
        // What was read is dropped before more is added: the pending bytes
        // stay within a block and a frame.
        fPending.erase(fPending.begin(), fPending.begin() + ptrdiff_t(fPendingStart));
        fPendingStart = 0;
        const auto* pcm = reinterpret_cast<const uint8_t*>(fFrame.data());
        // got counts samples per channel: 960 in stereo append 960 * 2 * 2 = 3840 bytes.
        fPending.insert(fPending.end(), pcm, pcm + size_t(got) * channels * sizeof(int16_t));
    }
}

// Reports what is decoded and waiting, not the rest of the track.
uint32_t voMovieSoundReader::NumBytesLeft() {
    IDecodeAhead(voDSoundBuffer::kStreamingBlockSize);
    const size_t waiting = fPending.size() - fPendingStart;
    // A sound buffer's sizes are 32-bit: the delivered total stops there.
    const uint64_t room = uint64_t(std::numeric_limits<uint32_t>::max()) - fDelivered;
    return uint32_t(std::min<uint64_t>(waiting, room));
}

bool voMovieSoundReader::Read(uint32_t numBytes, void* buffer) {
    // When fewer bytes are waiting than asked for, only the first n are written and the result is
    // false.
    const uint32_t n = std::min(numBytes, NumBytesLeft());
    std::memcpy(buffer, fPending.data() + fPendingStart, n);
    fPendingStart += n;
    fDelivered += n;
    return n == numBytes;
}
