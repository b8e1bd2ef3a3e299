// The voice codecs on their own: settings, payload forms, a tone through
// each codec, and the refusal of received data that does not fit.
#include "voAudio/voVoiceCodec.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using voicetest::BestCorrelation;
using voicetest::Rms;
using voicetest::Tone;

// Encodes the given number of frames into a buffer of room bytes and returns just the bytes
// written. The input must hold at least frames times the encoder's frame size in samples, since
// only the pointer is passed on.
std::vector<uint8_t> Encode(voVoiceEncoder* encoder, const std::vector<int16_t>& in, int frames,
                            size_t room) {
    std::vector<uint8_t> out(room, 0);
    // Starts at -1 so that an encoder which never sets the length is caught. The checks are not
    // fatal, so the max below keeps a negative length from becoming a huge size.
    int length = -1;
    EXPECT_TRUE(encoder->Encode(in.data(), frames, length, out.data(), int(out.size())));
    EXPECT_GE(length, 0);
    out.resize(size_t(std::max(length, 0)));
    return out;
}

TEST(voVoiceCodecTest, SpeexSettingsAndPayloadForm) {
    voSpeex* speex = voSpeex::Instance();
    ASSERT_TRUE(speex->IsInitialized());
    // One object serves as both encoder and decoder, so a setting changed through either getter is
    // changed for both.
    EXPECT_EQ(voVoiceEncoder::GetSpeex(), static_cast<voVoiceEncoder*>(speex));
    EXPECT_EQ(voVoiceDecoder::GetSpeex(), static_cast<voVoiceDecoder*>(speex));
    EXPECT_EQ(speex->GetSampleRate(), 8000);
    EXPECT_EQ(speex->GetFrameSize(), 160);
    EXPECT_EQ(speex->GetVoiceFlag(), kEncoded | kEncodedSpeex);
    // A refused rate must leave the old one in force, which the next line checks.
    EXPECT_FALSE(speex->SetSampleRate(16000));
    EXPECT_EQ(speex->GetSampleRate(), 8000);
    EXPECT_TRUE(speex->IsUsingVBR());
    EXPECT_EQ(speex->GetQuality(), 7);

    // Each frame: a length byte and that many bytes; the lengths add up.
    const std::vector<uint8_t> packed = Encode(speex, Tone(480, 8000), 3, 480);
    // Walks the payload from one length byte to the next: a frame with length 20 at offset 0 puts
    // the next length byte at 21. A wrong length makes the walk step past the end, and the
    // comparison after the loop fails.
    size_t at = 0;
    int frames = 0;
    while (at < packed.size()) {
        ASSERT_GT(packed[at], 0);
        at += 1 + packed[at];
        ++frames;
    }
    EXPECT_EQ(at, packed.size());
    EXPECT_EQ(frames, 3);
}

TEST(voVoiceCodecTest, SpeexSendsOnlyWhatFitsItsBuffer) {
    voSpeex* speex = voSpeex::Instance();
    const std::vector<int16_t> in = Tone(1600, 8000);
    const std::vector<uint8_t> whole = Encode(speex, in, 10, 1600);
    // Makes sure that the full payload is larger than the 20 bytes allowed below; otherwise the
    // limit would not be reached and the test would prove nothing.
    ASSERT_GT(whole.size(), 20u);
    std::vector<uint8_t> small(20, 0xEE);
    small.resize(40, 0xEE); // a guard after the room given
    int length = -1;
    EXPECT_TRUE(speex->Encode(in.data(), 10, length, small.data(), 20));
    // A full buffer is not an error for the encoder: it reports success and fills exactly the 20
    // bytes of room, leaving the guard bytes as they were.
    EXPECT_EQ(length, 20);
    for (size_t i = 20; i < small.size(); ++i)
        EXPECT_EQ(small[i], 0xEE) << i;
}

TEST(voVoiceCodecTest, SpeexThreeFramesDecodeTo960Bytes) {
    voSpeex* speex = voSpeex::Instance();
    const std::vector<uint8_t> packed = Encode(speex, Tone(480, 8000), 3, 480);
    std::vector<int16_t> out(480, 0);
    int bytes = 0;
    EXPECT_TRUE(speex->Decode(packed.data(), int(packed.size()), 3, bytes, out.data()));
    // Three frames of 160 samples at two bytes each: 3 * 160 * 2 = 960. The count is in bytes
    // although the buffer is in samples.
    EXPECT_EQ(bytes, 960);
}

TEST(voVoiceCodecTest, SpeexRefusesFramesThatRunPastTheData) {
    voSpeex* speex = voSpeex::Instance();
    const std::vector<uint8_t> packed = Encode(speex, Tone(480, 8000), 3, 480);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int frames;
    };
    std::vector<uint8_t> cut(packed.begin(), packed.end() - 1);
    std::vector<uint8_t> longByte = packed;
    // The first length byte now claims 255 bytes, so the chain of frames no longer matches the
    // data.
    longByte[0] = 255;
    const Case cases[] = {
        {"last frame cut short", cut, 3},
        {"more frames than the data holds", packed, 4},
        {"a length byte past the end", longByte, 3},
        {"no data", {}, 1},
        {"no frames", packed, 0},
    };
    for (const Case& c : cases) {
        // Sized for at least one frame, so that the case with no frames still passes a valid
        // pointer.
        std::vector<int16_t> out(size_t(std::max(c.frames, 1)) * 160, 0);
        // Starts at -1 so that the check for 0 proves a refusal resets the count, which lets a
        // caller use it without looking at the return value.
        int bytes = -1;
        EXPECT_FALSE(speex->Decode(c.data.data(), int(c.data.size()), c.frames, bytes, out.data()))
            << c.what;
        EXPECT_EQ(bytes, 0) << c.what;
    }
}

TEST(voVoiceCodecTest, ToneThroughSpeexComesBackClose) {
    // A codec of its own: the process's keeps the rate control and filter
    // history of whatever it encoded before (this test repeated, or the
    // recorder's), so what comes back would depend on the tests run earlier.
    voSpeex codec;
    voSpeex* speex = &codec;
    ASSERT_TRUE(speex->IsInitialized());
    const size_t n = 160 * 50; // one second
    const std::vector<int16_t> in = Tone(n, 8000);
    const std::vector<uint8_t> packed = Encode(speex, in, 50, n);
    std::vector<int16_t> out(n, 0);
    int bytes = 0;
    ASSERT_TRUE(speex->Decode(packed.data(), int(packed.size()), 50, bytes, out.data()));
    ASSERT_EQ(bytes, int(n * 2));
    // Past the codec's start-up, the output is the input a little later.
    EXPECT_GT(BestCorrelation(in, out, 2000, 4000, 800), 0.9);
    // The level is checked apart from the shape of the wave: the output may have from half to one
    // and a half times the loudness of the input. Lossy coding rules out an exact match.
    const double ratio = Rms(out, 2000, 4000) / Rms(in, 2000, 4000);
    EXPECT_GT(ratio, 0.5);
    EXPECT_LT(ratio, 1.5);
}

TEST(voVoiceCodecTest, OpusEncoderSettingsAndPayloadForm) {
    voVoiceEncoder* opus = voVoiceEncoder::GetOpus();
    ASSERT_NE(opus, nullptr);
    EXPECT_EQ(opus, voVoiceEncoder::GetOpus()); // one for the process
    EXPECT_EQ(opus->GetSampleRate(), 16000);
    EXPECT_EQ(opus->GetFrameSize(), 320);
    EXPECT_EQ(opus->GetVoiceFlag(), kEncoded | kEncodedOpus);
    EXPECT_EQ(opus->GetQuality(), 10);
    // Switched both ways and left on, because this encoder is shared by the whole process.
    opus->VBR(false);
    EXPECT_FALSE(opus->IsUsingVBR());
    opus->VBR(true);
    EXPECT_TRUE(opus->IsUsingVBR());

    // The frame size follows the rate so that a frame stays at 20 ms: 320 samples at 16000 and 960
    // at 48000. The 44100 below is not a rate that Opus supports.
    EXPECT_TRUE(opus->SetSampleRate(48000));
    EXPECT_EQ(opus->GetFrameSize(), 960);
    EXPECT_FALSE(opus->SetSampleRate(44100));
    EXPECT_EQ(opus->GetSampleRate(), 48000);
    // Puts the shared encoder back to 16000. The later tests produce their tones at that rate and
    // count 320 samples to a frame, so a failure here ends the test.
    ASSERT_TRUE(opus->SetSampleRate(16000));

    const std::vector<uint8_t> packed = Encode(opus, Tone(960, 16000), 3, 960);
    ASSERT_GT(packed.size(), 4u);
    // The payload opens with four zero bytes ahead of the Opus data; the OR is 0 only if all four
    // are. The size check before it shows that something follows them.
    EXPECT_EQ(packed[0] | packed[1] | packed[2] | packed[3], 0);
}

TEST(voVoiceCodecTest, OpusTakesOneToSixFramesAPacket) {
    voVoiceEncoder* opus = voVoiceEncoder::GetOpus();
    ASSERT_NE(opus, nullptr);
    // Holds seven frames, so that even the refused call below is given as much input as it claims.
    const std::vector<int16_t> in = Tone(320 * 7, 16000);
    // With 20 ms frames, six make 120 ms, the longest packet the Opus format allows. Seven would
    // make 140 ms and must be refused with a length of 0.
    for (int frames = 1; frames <= 6; ++frames) {
        std::vector<uint8_t> out(size_t(frames) * 320, 0);
        int length = 0;
        EXPECT_TRUE(opus->Encode(in.data(), frames, length, out.data(), int(out.size()))) << frames;
        EXPECT_GT(length, 4) << frames;
    }
    std::vector<uint8_t> out(7 * 320, 0);
    int length = -1;
    EXPECT_FALSE(opus->Encode(in.data(), 7, length, out.data(), int(out.size())));
    EXPECT_EQ(length, 0);
}

TEST(voVoiceCodecTest, OpusDecoderAndItsRefusals) {
    // The decoder runs at 48000 whatever rate the encoder used, so a 320-sample frame recorded at
    // 16000 comes out as 960 samples. Output buffers must be sized from the decoder's frame size,
    // not the encoder's.
    std::unique_ptr<voVoiceDecoder> decoder = voVoiceDecoder::CreateOpus();
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->GetSampleRate(), 48000);
    EXPECT_EQ(decoder->GetFrameSize(), 960);

    const std::vector<uint8_t> packed = Encode(voVoiceEncoder::GetOpus(), Tone(640, 16000), 2, 640);
    std::vector<int16_t> out(2 * 960, 0);
    int bytes = 0;
    EXPECT_TRUE(decoder->Decode(packed.data(), int(packed.size()), 2, bytes, out.data()));
    EXPECT_GT(bytes, 0);
    // The room is two frames of 960 samples at two bytes each: 2 * 960 * 2 = 3840.
    EXPECT_LE(bytes, 3840);

    // Too short to hold the four leading bytes, or room for fewer samples
    // than the packet holds.
    const uint8_t tiny[3] = {0, 0, 0};
    EXPECT_FALSE(decoder->Decode(tiny, 3, 2, bytes, out.data()));
    EXPECT_EQ(bytes, 0);
    // The frame count tells the decoder how much room the output has. The packet holds two frames,
    // so a claim of one or none must fail rather than write more than was promised.
    EXPECT_FALSE(decoder->Decode(packed.data(), int(packed.size()), 1, bytes, out.data()));
    EXPECT_FALSE(decoder->Decode(packed.data(), int(packed.size()), 0, bytes, out.data()));
}

TEST(voVoiceCodecTest, ToneThroughOpusComesBackClose) {
    // An encoder of its own, for the reason the Speex tone test gives: the
    // process's keeps the rate, bit rate and history other tests left.
    voOpusEncoder encoder;
    voVoiceEncoder* opus = &encoder;
    std::unique_ptr<voVoiceDecoder> decoder = voVoiceDecoder::CreateOpus();
    ASSERT_NE(decoder, nullptr);
    // One second in packets of three frames, decoded at 48000.
    const std::vector<int16_t> in = Tone(16000, 16000);
    std::vector<int16_t> out;
    // Takes 960 samples, three frames, at a time: 16 packets use 15360 of the 16000 samples and
    // the last 640 are left out. The same decoder is used throughout, because Opus carries state
    // from packet to packet.
    for (size_t at = 0; at + 960 <= in.size(); at += 960) {
        const std::vector<int16_t> part(in.begin() + long(at), in.begin() + long(at + 960));
        const std::vector<uint8_t> packed = Encode(opus, part, 3, 960);
        std::vector<int16_t> samples(3 * 960, 0);
        int bytes = 0;
        ASSERT_TRUE(decoder->Decode(packed.data(), int(packed.size()), 3, bytes, samples.data()));
        // Decode reports bytes, so half that number is the count of samples; trimming keeps unused
        // zeros out of the joined output.
        samples.resize(size_t(bytes) / 2);
        out.insert(out.end(), samples.begin(), samples.end());
    }
    // Sixteen packets of 2880 samples would make 46080, so the limit leaves some slack while still
    // covering the windows compared below.
    ASSERT_GE(out.size(), 40000u);
    // The input is at 16000 and the output at 48000, so they can't be compared sample by sample.
    // The same tone is generated afresh at the output's rate instead.
    const std::vector<int16_t> ref = Tone(out.size(), 48000);
    EXPECT_GT(BestCorrelation(ref, out, 12000, 12000, 2400), 0.9);
    const double ratio = Rms(out, 12000, 12000) / Rms(ref, 12000, 12000);
    EXPECT_GT(ratio, 0.5);
    EXPECT_LT(ratio, 1.5);
}

} // namespace
