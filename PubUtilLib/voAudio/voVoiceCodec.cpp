/*
 * Wraps the Speex and Opus libraries behind the common encoder and decoder interfaces. The
 * factories hand out the codec objects: an Opus codec whose library state could not be made comes
 * back as null, while the Speex object is returned regardless and refuses to encode or decode.
 * Encode writes a framed payload that the matching Decode checks and unpacks. Both zero their
 * length result first, so a failed call reports no bytes.
 */
#include "voAudio/voVoiceCodec.h"

#include <opus/opus.h>
#include <speex/speex.h>

#include <algorithm>
#include <cstring>

// ===========================================================================
// Factories

std::unique_ptr<voVoiceDecoder> voVoiceDecoder::CreateOpus() {
    auto decoder = std::make_unique<voOpusDecoder>();
    if (!decoder->IsValid())
        return nullptr;
    return decoder;
}

voVoiceDecoder* voVoiceDecoder::GetSpeex() {
    return voSpeex::Instance();
}

voVoiceEncoder* voVoiceEncoder::GetSpeex() {
    return voSpeex::Instance();
}

voVoiceEncoder* voVoiceEncoder::GetOpus() {
    // Made once per process: if the library fails here, every later call returns null as well,
    // with no second try.
    static const std::unique_ptr<voOpusEncoder> encoder = std::make_unique<voOpusEncoder>();
    return encoder->IsValid() ? encoder.get() : nullptr;
}

// ===========================================================================
// voSpeex

voSpeex* voSpeex::Instance() {
    static voSpeex speex;
    return &speex;
}

// Sets up both directions and then pushes the field defaults into the library, so fields and
// encoder start out agreeing. If either state is missing it returns early with fInitialized false,
// which makes Encode and Decode refuse; the destructor still frees whichever part was made.
voSpeex::voSpeex() : fBits(std::make_unique<SpeexBits>()) {
    speex_bits_init(fBits.get());
    fBitsInit = true;
    fEncoderState = speex_encoder_init(&speex_nb_mode);
    fDecoderState = speex_decoder_init(&speex_nb_mode);
    if (!fEncoderState || !fDecoderState)
        return;
    // Replaces the -1 placeholder; narrowband gives 160 samples, which is 20 ms at 8000 per
    // second. Encode and Decode size their buffers and step through samples by this value.
    speex_encoder_ctl(fEncoderState, SPEEX_GET_FRAME_SIZE, &fFrameSize);
    IEncoderCtl(SPEEX_SET_COMPLEXITY, fComplexity);
    IEncoderCtl(SPEEX_SET_SAMPLING_RATE, fSampleRate);
    IEncoderCtl(SPEEX_SET_VBR_QUALITY, fQuality);
    IEncoderCtl(SPEEX_SET_VBR, fVBR ? 1 : 0);
    IEncoderCtl(SPEEX_SET_ABR, fAverageBitrate);
    int enh = fENH ? 1 : 0;
    speex_decoder_ctl(fDecoderState, SPEEX_SET_ENH, &enh);
    fInitialized = true;
}

voSpeex::~voSpeex() {
    if (fDecoderState)
        speex_decoder_destroy(fDecoderState);
    if (fEncoderState)
        speex_encoder_destroy(fEncoderState);
    if (fBitsInit)
        speex_bits_destroy(fBits.get());
}

void voSpeex::IEncoderCtl(int request, int value) {
    if (fEncoderState) {
        int32_t v = value; // every setting goes to the library as a 32-bit integer
        speex_encoder_ctl(fEncoderState, request, &v);
    }
}

void voSpeex::VBR(bool on) {
    fVBR = on;
    IEncoderCtl(SPEEX_SET_VBR, on ? 1 : 0);
}

void voSpeex::SetABR(uint32_t bitsPerSecond) {
    fAverageBitrate = int(bitsPerSecond);
    IEncoderCtl(SPEEX_SET_ABR, fAverageBitrate);
}

void voSpeex::SetQuality(uint32_t quality) {
    fQuality = int(quality);
    IEncoderCtl(SPEEX_SET_QUALITY, fQuality);
}

void voSpeex::SetComplexity(uint8_t complexity) {
    fComplexity = complexity;
    IEncoderCtl(SPEEX_SET_COMPLEXITY, complexity);
}

bool voSpeex::Encode(const int16_t* data, int numFrames, int& packedLength, void* out,
                     int outSize) {
    packedLength = 0;
    if (!fInitialized || fFrameSize <= 0 || numFrames < 0 || outSize < 0)
        return false;
    // speex_encode takes floats in the 16-bit range, so samples are copied without scaling. The
    // copy also protects the caller's data, because the library may overwrite its input.
    std::vector<float> samples(static_cast<size_t>(fFrameSize));
    std::vector<char> frameBits(static_cast<size_t>(fFrameSize));
    std::vector<uint8_t> packed;
    for (int frame = 0; frame < numFrames; ++frame) {
        const int16_t* in = data + size_t(frame) * size_t(fFrameSize);
        std::copy(in, in + fFrameSize, samples.begin());
        // Each frame must start with an empty packer, or its bytes would also contain the frames
        // before it.
        speex_bits_reset(fBits.get());
        speex_encode(fEncoderState, samples.data(), fBits.get());
        // A frame longer than the length byte can say is cut to it; at the
        // qualities Speex offers a narrowband frame stays far below that.
        const int room = std::min(fFrameSize, 255);
        const int n = speex_bits_write(fBits.get(), frameBits.data(), room);
        // Length byte first, then the bits: a 20-byte frame adds 21 bytes, and two of them make a
        // 42-byte payload.
        packed.push_back(uint8_t(n));
        packed.insert(packed.end(), frameBits.begin(), frameBits.begin() + n);
    }
    // Only what fits reaches out, and the caller is told exactly that much,
    // so it never sends bytes past its buffer.
    packedLength = std::min(outSize, int(packed.size()));
    if (packedLength > 0)
        std::memcpy(out, packed.data(), size_t(packedLength));
    return true;
}

bool voSpeex::Decode(const void* data, int size, int numFrames, int& numOutputBytes, int16_t* out) {
    numOutputBytes = 0;
    if (!fInitialized || fFrameSize <= 0 || size < 0 || numFrames < 0)
        return false;
    const auto* in = static_cast<const uint8_t*>(data);
    // Every frame's length byte and bytes must lie inside the data: a frame
    // that runs past it makes the whole message bad.
    int at = 0;
    // This pass checks the whole message before any frame reaches the decoder, so a bad message
    // leaves both the decoder state and out untouched. With size 5, a first length of 4 fits
    // exactly (4 > 5 - 0 - 1 is false) and 5 is refused. The at >= size test comes first because
    // it guards the read of in[at].
    for (int frame = 0; frame < numFrames; ++frame) {
        if (at >= size || in[at] > size - at - 1)
            return false;
        at += 1 + in[at];
    }
    std::vector<float> samples(static_cast<size_t>(fFrameSize));
    at = 0;
    for (int frame = 0; frame < numFrames; ++frame) {
        const int n = in[at];
        // Reading in a frame replaces what the shared packer held, so no reset is needed here,
        // even after an Encode.
        speex_bits_read_from(fBits.get(), reinterpret_cast<const char*>(in + at + 1), n);
        at += 1 + n;
        speex_decode(fDecoderState, fBits.get(), samples.data());
        int16_t* dest = out + size_t(frame) * size_t(fFrameSize);
        for (int i = 0; i < fFrameSize; ++i) {
            // A damaged stream can decode beyond the 16-bit range.
            const float v = std::clamp(samples[size_t(i)], -32768.f, 32767.f);
            dest[i] = int16_t(v);
        }
    }
    // Three frames give 3 x 160 x 2 = 960 bytes. Zero frames give 0, which is returned as failure.
    numOutputBytes = numFrames * fFrameSize * 2;
    return numOutputBytes != 0;
}

// ===========================================================================
// voOpusEncoder

voOpusEncoder::voOpusEncoder() {
    int error = OPUS_OK;
    // Starts at 16000 samples per second, mono, so a frame is 320 samples. On failure fOpus stays
    // null: the setters do nothing, and the rate and frame size read as 0, which callers must test
    // for.
    fOpus = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &error);
    if (error != OPUS_OK)
        fOpus = nullptr;
}

voOpusEncoder::~voOpusEncoder() {
    if (fOpus)
        opus_encoder_destroy(fOpus);
}

int voOpusEncoder::GetSampleRate() {
    opus_int32 rate = 0;
    if (fOpus)
        opus_encoder_ctl(fOpus, OPUS_GET_SAMPLE_RATE(&rate));
    return rate;
}

void voOpusEncoder::VBR(bool on) {
    if (fOpus)
        opus_encoder_ctl(fOpus, OPUS_SET_VBR(on ? 1 : 0));
}

void voOpusEncoder::SetABR(uint32_t bitsPerSecond) {
    if (fOpus)
        opus_encoder_ctl(fOpus, OPUS_SET_BITRATE(opus_int32(bitsPerSecond)));
}

bool voOpusEncoder::IsUsingVBR() {
    opus_int32 vbr = 0;
    if (fOpus)
        opus_encoder_ctl(fOpus, OPUS_GET_VBR(&vbr));
    return vbr != 0;
}

void voOpusEncoder::SetComplexity(uint8_t complexity) {
    if (fOpus)
        opus_encoder_ctl(fOpus, OPUS_SET_COMPLEXITY(opus_int32(complexity)));
}

// The limit alone does not make a rate valid: Opus runs at 8000, 12000, 16000, 24000 or 48000, so
// 44100 passes the first test and is refused by the library. A successful call initialises the
// encoder afresh, which puts bit rate, VBR and complexity back to library defaults; apply those
// settings after the rate.
bool voOpusEncoder::SetSampleRate(uint32_t rate) {
    if (!fOpus || rate > 48000)
        return false;
    return opus_encoder_init(fOpus, opus_int32(rate), 1, OPUS_APPLICATION_VOIP) == OPUS_OK;
}

int voOpusEncoder::GetBitrate() {
    opus_int32 rate = 0;
    if (fOpus)
        opus_encoder_ctl(fOpus, OPUS_GET_BITRATE(&rate));
    return rate;
}

bool voOpusEncoder::Encode(const int16_t* data, int numFrames, int& packedLength, void* out,
                           int outSize) {
    packedLength = 0;
    if (!fOpus || outSize < 4)
        return false;
    // The four zero bytes that voOpusDecoder::Decode skips. They count towards outSize and
    // packedLength: a 60-byte packet is reported as 64.
    std::memset(out, 0, 4);
    // All frames go into one packet, so numFrames must be 1 to 6. Three frames at 16000 are 960
    // samples, or 60 ms; a duration Opus does not support comes back as a negative error.
    const opus_int32 len = opus_encode(fOpus, data, numFrames * GetFrameSize(),
                                       static_cast<uint8_t*>(out) + 4, outSize - 4);
    if (len < 0)
        return false;
    packedLength = int(len) + 4;
    return true;
}

// ===========================================================================
// voOpusDecoder

voOpusDecoder::voOpusDecoder() {
    int error = OPUS_OK;
    // Decodes to 48000 whatever rate the sender encoded at, since an Opus packet can be decoded at
    // any rate the library supports. A frame is 960 samples here.
    fOpus = opus_decoder_create(48000, 1, &error);
    if (error != OPUS_OK)
        fOpus = nullptr;
}

voOpusDecoder::~voOpusDecoder() {
    if (fOpus)
        opus_decoder_destroy(fOpus);
}

int voOpusDecoder::GetSampleRate() {
    opus_int32 rate = 0;
    if (fOpus)
        opus_decoder_ctl(fOpus, OPUS_GET_SAMPLE_RATE(&rate));
    return rate;
}

bool voOpusDecoder::Decode(const void* data, int size, int numFrames, int& numOutputBytes,
                           int16_t* out) {
    numOutputBytes = 0;
    // The payload opens with four zero bytes; shorter data holds no packet.
    if (!fOpus || size < 4 || numFrames <= 0)
        return false;
    const auto* packet = static_cast<const uint8_t*>(data) + 4;
    // The sample count passed in is the room in out, not a demand: a packet that holds more is
    // refused with an error, and one that holds less returns its real count. One 20 ms frame
    // returns 960 samples, so numOutputBytes becomes 1920.
    const int samples = opus_decode(fOpus, packet, size - 4, out, numFrames * GetFrameSize(), 0);
    if (samples < 0)
        return false;
    numOutputBytes = samples * 2;
    return true;
}
