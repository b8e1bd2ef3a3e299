/*
 * Turns received voice messages into samples queued on one voice sound. Raw data goes straight to
 * the sound; encoded data passes through the decoder its flags select, with the frame count
 * bounded first. The Opus decoder belongs to this player, so its state follows one sender's
 * stream.
 */
#include "voAudio/voVoicePlayer.h"

#include "voAudio/voVoiceCodec.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <vector>

bool voVoicePlayer::fEnabled = true;

namespace {

void Refuse(const char* reason) {
    voStatusLog::RefuseRecord("voNetMsgVoice", reason);
}

} // namespace

voVoicePlayer::voVoicePlayer() : fOpusDecoder(voVoiceDecoder::CreateOpus()) {}

voVoicePlayer::~voVoicePlayer() {
    // Off the audio system's lists before the sound goes.
    fSound.DeActivate();
}

voVoiceDecoder* voVoicePlayer::GetDecoder(uint8_t flags) {
    // The Opus bit decides alone; other encoded data is taken as Speex.
    if (flags & kEncodedOpus)
        return fOpusDecoder.get();
    return voVoiceDecoder::GetSpeex();
}

void voVoicePlayer::PlaybackVoiceMessage(const void* data, uint32_t size, int numFrames,
                                         uint8_t flags) {
    if (!(flags & kEncoded)) {
        if (fEnabled)
            PlaybackUncompressedVoiceMessage(data, size, kRawSampleRate);
        return;
    }
    voVoiceDecoder* decoder = GetDecoder(flags);
    if (!decoder)
        return;
    const int frameSize = decoder->GetFrameSize();
    // Also keeps the int(size) cast below from overflowing. These messages are dropped without a
    // report.
    if (frameSize <= 0 || numFrames <= 0 || size > uint32_t(INT32_MAX))
        return;
    // The frame count comes from the sender: bound it before the samples
    // are allocated. An Opus packet holds at most 120 ms, and every Speex
    // frame takes at least its length byte.
    int frames = numFrames;
    if (flags & kEncodedOpus) {
        frames = std::min(frames, voOpusEncoder::kMaxFramesPerPacket);
    } else if (uint32_t(frames) > size) {
        Refuse("the voice data is shorter than its frames");
        return;
    }
    // An Opus message that claims 9 frames is cut to 6, so it gets 6 x 960 = 5760 samples. For
    // Speex, 20 frames in 15 bytes were refused above.
    std::vector<int16_t> samples(size_t(frames) * size_t(frameSize), 0);
    int bytes = 0;
    if (!decoder->Decode(data, int(size), frames, bytes, samples.data())) {
        Refuse("the voice data does not decode");
        return;
    }
    bytes = std::clamp(bytes, 0, int(samples.size() * 2));
    // The switch is tested after decoding, so the codec state keeps up with the stream while
    // playback is off.
    if (fEnabled && bytes > 0)
        PlaybackUncompressedVoiceMessage(samples.data(), uint32_t(bytes),
                                         uint32_t(decoder->GetSampleRate()));
}

// Does not test fEnabled itself; PlaybackVoiceMessage does that before calling. A sound that is
// already playing is not restarted, so successive messages append to it.
void voVoicePlayer::PlaybackUncompressedVoiceMessage(const void* data, uint32_t size,
                                                     uint32_t sampleRate) {
    fSound.SetSampleRate(sampleRate);
    if (!fSound.IsPlaying())
        fSound.Play();
    fSound.AddVoiceData(data, size);
}
