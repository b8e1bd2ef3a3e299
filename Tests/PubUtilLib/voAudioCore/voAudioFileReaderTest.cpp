/*
 * Checks the audio file readers against sound files built in temporary folders: plain WAV, WAV
 * held in a buffer, decoded Ogg Vorbis and the cached decodings of it. The tests make bytes with
 * the SoundFiles helpers, open them through a reader class or the factory, and compare header,
 * size and samples with the known input. For Vorbis, whose samples are not known beforehand, a
 * reader's own full decoding serves as the reference for channel selection, seeking and the cache.
 * Sizes and positions are counted in bytes of what the reader delivers, after channel selection.
 */
#include "support/SoundFiles.h"
#include "support/TempDir.h"
#include "voAudioCore/voBufferedFileReader.h"
#include "voAudioCore/voCachedFileReader.h"
#include "voAudioCore/voFastWAV.h"
#include "voAudioCore/voOGGCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using test::WavFormat;

// A failed read is reported but does not end the test, so the caller's comparison still runs.
// Bytes the reader did not fill stay zero.
std::string ReadAll(voAudioFileReader* reader, uint32_t count) {
    std::string out(count, '\0');
    EXPECT_TRUE(reader->Read(count, out.data()));
    return out;
}

// Picks one channel out of interleaved 16-bit stereo: a frame is 4 bytes, so offset 0 takes the
// left samples and offset 2 the right. From 8 bytes, offset 2 keeps bytes 2-3 and 6-7. The bound i
// + 2 drops a sample cut short at the end.
std::string EverySecondSample(const std::string& data, uint32_t offset) {
    std::string out;
    for (size_t i = offset; i + 2 <= data.size(); i += 4)
        out += data.substr(i, 2);
    return out;
}

TEST(voFastWAVTest, ChannelSelectionDeliversOneHalfOfEveryFrame) {
    test::TempDir dir;
    const std::string data = test::CountingStereo16(100);
    const std::string path = dir.WriteFile("tone.wav", test::Wav(WavFormat{}, data));

    struct Case {
        voAudioCore::ChannelSelect channel;
        std::string expected;
        uint16_t channels;
    } cases[] = {
        {voAudioCore::kAll, data, 2},
        {voAudioCore::kLeft, EverySecondSample(data, 0), 1},
        {voAudioCore::kRight, EverySecondSample(data, 2), 1},
    };
    // Gives the reference length: taking one channel must not change how long the sound lasts.
    voFastWAV all(path.c_str(), voAudioCore::kAll);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.channel));
        voFastWAV reader(path.c_str(), c.channel);
        ASSERT_TRUE(reader.IsValid());
        const voWAVHeader header = reader.GetHeader();
        EXPECT_EQ(header.fNumChannels, c.channels);
        // The header must describe the delivered data, not the file: one channel gives 44100 bytes
        // a second and blocks of 2, the whole file 88200 and 4.
        EXPECT_EQ(header.fAvgBytesPerSec, 22050u * 2 * c.channels);
        EXPECT_EQ(header.fBlockAlign, 2 * c.channels);
        EXPECT_EQ(reader.GetDataSize(), c.expected.size());
        // Both the size and the byte rate are halved for one channel, so their quotient stays: 400
        // / 88200 equals 200 / 44100.
        EXPECT_FLOAT_EQ(reader.GetLengthInSecs(), all.GetLengthInSecs());
        EXPECT_EQ(ReadAll(&reader, reader.GetDataSize()), c.expected);

        // Back to the start and a part from the middle.
        ASSERT_TRUE(reader.SetPosition(10 * header.fBlockAlign));
        // The position counts delivered bytes. Frame 10 is at byte 40 for both channels but at
        // byte 20 for one, and the reader has to map that back to the same frame in the file.
        EXPECT_EQ(ReadAll(&reader, 4 * header.fBlockAlign),
                  c.expected.substr(10 * header.fBlockAlign, 4 * header.fBlockAlign));
    }
}

TEST(voFastWAVTest, ChunksAreWalkedWithTheirPadding) {
    test::TempDir dir;
    const std::string data = test::CountingStereo16(8);
    // An odd-sized chunk before "data": its padding byte must be skipped.
    const std::string path = dir.WriteFile("odd.wav", test::Riff(test::FormatChunk(WavFormat{}) +
                                                                 test::Chunk("LIST", "abc") +
                                                                 test::Chunk("data", data)));
    // "LIST" states 3 bytes but takes up 4. A walk that trusted the stated size alone would look
    // for the next chunk id one byte early and miss "data".
    voFastWAV reader(path.c_str(), voAudioCore::kAll);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.GetDataSize(), data.size());
    EXPECT_EQ(ReadAll(&reader, uint32_t(data.size())), data);
}

TEST(voFastWAVTest, UnplayableOrDamagedFilesLeaveTheReaderInvalid) {
    test::TempDir dir;
    const std::string data = test::CountingStereo16(4);
    // Starts from the playable default format and lets the case change just the fields it is
    // about.
    auto format = [](auto change) {
        WavFormat f;
        change(f);
        return test::FormatChunk(f);
    };
    // A well-formed chunk whose stated size of 8 matches its content, yet is too small for the 16
    // bytes of a PCM format record.
    std::string fmtShort = "fmt ";
    test::PutLE(fmtShort, 8, 4);
    fmtShort += std::string(8, '\1');
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not riff", "RIFX" + test::Wav(WavFormat{}, data).substr(4)},
        {"not wave", test::Wav(WavFormat{}, data).replace(8, 4, "AVI ")},
        {"cut in the RIFF header", "RIFF\x10\0\0\0WA"},
        {"not pcm",
         test::Riff(format([](WavFormat& f) { f.formatTag = 3; }) + test::Chunk("data", data))},
        {"three channels", test::Riff(format([](WavFormat& f) {
                                          f.channels = 3;
                                          // 3 channels of 2 bytes make 6, so the block alignment
                                          // agrees with the channel count and is not itself the
                                          // mismatch.
                                          f.blockAlign = 6;
                                      }) +
                                      test::Chunk("data", data))},
        {"24 bits", test::Riff(format([](WavFormat& f) {
                                   f.bits = 24;
                                   // Likewise 2 channels of 3 bytes make 6, which leaves the
                                   // sample width as the point of the case.
                                   f.blockAlign = 6;
                               }) +
                               test::Chunk("data", data))},
        {"block alignment",
         test::Riff(format([](WavFormat& f) { f.blockAlign = 0; }) + test::Chunk("data", data))},
        {"zero rate",
         test::Riff(format([](WavFormat& f) { f.rate = 0; }) + test::Chunk("data", data))},
        {"zero byte rate",
         test::Riff(format([](WavFormat& f) { f.avgBytes = 0; }) + test::Chunk("data", data))},
        {"short format chunk", test::Riff(fmtShort + test::Chunk("data", data))},
        {"no format chunk", test::Riff(test::Chunk("data", data))},
        {"no data chunk", test::Riff(test::FormatChunk(WavFormat{}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.WriteFile("bad.wav", c.bytes);
        voFastWAV reader(path.c_str(), voAudioCore::kRight);
        EXPECT_FALSE(reader.IsValid());
        char byte;
        // An invalid reader must refuse even a single byte, so a caller that skips IsValid gets a
        // failure from Read.
        EXPECT_FALSE(reader.Read(1, &byte));
    }
    voFastWAV missing((dir / "missing.wav").c_str(), voAudioCore::kAll);
    EXPECT_FALSE(missing.IsValid());
}

TEST(voFastWAVTest, StatedSizesBeyondTheFileAreCutToIt) {
    test::TempDir dir;
    const std::string data = test::CountingStereo16(3);
    // The data chunk comes last and its 12 bytes need no padding, so the 4 bytes just before the
    // data are its size field. They become 0xFFFFFFF0 in little-endian order.
    std::string bytes = test::Wav(WavFormat{}, data);
    // The data chunk states nearly 4 GiB.
    bytes.replace(bytes.size() - data.size() - 4, 4, "\xF0\xFF\xFF\xFF");
    const std::string path = dir.WriteFile("huge.wav", bytes);
    voFastWAV reader(path.c_str(), voAudioCore::kAll);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.GetDataSize(), data.size());

    // Halving has to work from the size cut to the file: 12 bytes present give 6 for the left
    // channel, not half of the stated size.
    voBufferedFileReader buffered(path.c_str(), voAudioCore::kLeft);
    ASSERT_TRUE(buffered.IsValid());
    EXPECT_EQ(buffered.GetDataSize(), data.size() / 2);
}

TEST(voFastWAVTest, OneChannelOfAMonoFileIsTheWholeFile) {
    test::TempDir dir;
    WavFormat mono;
    mono.channels = 1;
    mono.bits = 8;
    mono.blockAlign = 1;
    // One byte per frame makes the byte rate equal to the sample rate.
    mono.avgBytes = mono.rate;
    const std::string path = dir.WriteFile("mono.wav", test::Wav(mono, "abcdefg"));
    // A mono file has no right half to pick, so the selection must leave the data as it is.
    // Splitting it as stereo would lose samples.
    voFastWAV reader(path.c_str(), voAudioCore::kRight);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.GetHeader().fNumChannels, 1);
    EXPECT_EQ(ReadAll(&reader, 7), "abcdefg");
}

TEST(voAudioFileReaderTest, FactoryPicksTheReaderByTypeAndExtension) {
    test::TempDir dir;
    const std::string wav = test::Wav(WavFormat{}, test::CountingStereo16(4));
    dir.WriteFile("X.WAV", wav);
    dir.WriteFile("Y.wav", wav);
    dir.WriteFile("Z.wave", wav);
    dir.WriteFile("O.ogg", test::EncodeOgg(2000));

    auto wavUpper = voAudioFileReader::CreateReader((dir / "X.WAV").c_str(), voAudioCore::kAll,
                                                    voAudioFileReader::kStreamWAV);
    EXPECT_NE(dynamic_cast<voFastWAV*>(wavUpper.get()), nullptr);
    EXPECT_TRUE(wavUpper->IsValid());
    auto wavLower = voAudioFileReader::CreateReader((dir / "Y.wav").c_str());
    EXPECT_NE(dynamic_cast<voFastWAV*>(wavLower.get()), nullptr);
    // Not exactly "wav": taken for a compressed file, whose cache cannot be made.
    auto wave = voAudioFileReader::CreateReader((dir / "Z.wave").c_str());
    EXPECT_NE(dynamic_cast<voCachedFileReader*>(wave.get()), nullptr);
    // The factory still returns an object here, whereas an unknown stream type below gives null.
    // Callers therefore have to check both the pointer and IsValid.
    EXPECT_FALSE(wave->IsValid());

    auto native = voAudioFileReader::CreateReader((dir / "O.ogg").c_str(), voAudioCore::kAll,
                                                  voAudioFileReader::kStreamNative);
    EXPECT_NE(dynamic_cast<voOGGCodec*>(native.get()), nullptr);
    EXPECT_TRUE(native->IsValid());
    auto ram = voAudioFileReader::CreateReader((dir / "Y.wav").c_str(), voAudioCore::kAll,
                                               voAudioFileReader::kStreamRAM);
    EXPECT_NE(dynamic_cast<voBufferedFileReader*>(ram.get()), nullptr);
    // 4 frames of 4 bytes.
    EXPECT_EQ(ram->GetDataSize(), 16u);
    EXPECT_EQ(voAudioFileReader::CreateReader((dir / "Y.wav").c_str(), voAudioCore::kAll,
                                              voAudioFileReader::StreamType(7)),
              nullptr);
}

TEST(voOGGCodecTest, SizesFormatAndChannelsOfADecodedStream) {
    test::TempDir dir;
    const uint32_t frames = 5000;
    const std::string path = dir.WriteFile("tone.ogg", test::EncodeOgg(frames));
    voOGGCodec all(path.c_str(), voAudioCore::kAll);
    ASSERT_TRUE(all.IsValid());
    const voWAVHeader header = all.GetHeader();
    EXPECT_EQ(header.fFormatTag, 1);
    EXPECT_EQ(header.fNumChannels, 2);
    EXPECT_EQ(header.fNumSamplesPerSec, 22050u);
    EXPECT_EQ(header.fBitsPerSample, 16);
    EXPECT_EQ(header.fBlockAlign, 4);
    EXPECT_EQ(header.fAvgBytesPerSec, 4u * 22050);
    // The decoded size is stated one frame short of what was encoded: 4999 * 4 = 19996 bytes. Code
    // that sizes buffers from GetDataSize must not expect the full 5000 frames.
    EXPECT_EQ(all.GetDataSize(), (frames - 1) * 4);
    // One frame lasts about 0.00005 s, so the tolerance covers the frame that the size leaves out.
    EXPECT_NEAR(all.GetLengthInSecs(), frames / 22050.0, 1e-3);
    const std::string whole = ReadAll(&all, all.GetDataSize());

    for (auto [channel, offset] : {std::pair{voAudioCore::kLeft, 0u}, {voAudioCore::kRight, 2u}}) {
        SCOPED_TRACE(int(channel));
        voOGGCodec one(path.c_str(), channel);
        ASSERT_TRUE(one.IsValid());
        EXPECT_EQ(one.GetHeader().fNumChannels, 1);
        EXPECT_EQ(one.GetDataSize(), (frames - 1) * 2);
        // Selecting a channel while decoding must give the same samples as decoding both and
        // picking one afterwards.
        EXPECT_EQ(ReadAll(&one, one.GetDataSize()), EverySecondSample(whole, offset));
        // Past the end of the stream the read fails.
        std::string more(4096, '\0');
        EXPECT_FALSE(one.Read(4096, more.data()));
    }

    // Seeks backwards after the whole stream was read. Byte 4000 is frame 1000, which leaves 3999
    // frames, and the read that follows must match the first decoding exactly, so the seek has to
    // be accurate to the sample.
    ASSERT_TRUE(all.SetPosition(1000 * 4));
    EXPECT_EQ(all.NumBytesLeft(), (frames - 1 - 1000) * 4);
    EXPECT_EQ(ReadAll(&all, 400), whole.substr(4000, 400));
}

TEST(voOGGCodecTest, DamagedStreamsLeaveTheReaderInvalid) {
    test::TempDir dir;
    const std::string ogg = test::EncodeOgg(3000);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not ogg", std::string(200, 'x')},
        {"cut in the headers", ogg.substr(0, 60)},
        {"wav bytes", test::Wav(WavFormat{}, test::CountingStereo16(4))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voOGGCodec reader(dir.WriteFile("bad.ogg", c.bytes).c_str(), voAudioCore::kAll);
        EXPECT_FALSE(reader.IsValid());
        // Size queries on an invalid reader must answer zero, so a loop that reads while bytes are
        // left does not start.
        EXPECT_EQ(reader.NumBytesLeft(), 0u);
        char byte[4];
        EXPECT_FALSE(reader.Read(4, byte));
    }
}

TEST(voAudioFileReaderTest, CompressedFilesAreCachedOnceBesideTheSound) {
    test::TempDir dir;
    const std::string path = dir.WriteFile("sfx/X.ogg", test::EncodeOgg(3000));
    std::string decoded[3];
    for (auto channel : {voAudioCore::kAll, voAudioCore::kLeft, voAudioCore::kRight}) {
        voOGGCodec native(path.c_str(), channel);
        // The channel value serves as the array index, so the three values must stay within 0 to
        // 2. The last check of this test also relies on kAll being 0.
        decoded[channel] = ReadAll(&native, native.GetDataSize());
    }

    struct Case {
        voAudioCore::ChannelSelect channel;
        const char* cacheName;
    } cases[] = {
        {voAudioCore::kAll, "sfx/temp/X.tmp"},
        {voAudioCore::kLeft, "sfx/temp/X-Left.tmp"},
        {voAudioCore::kRight, "sfx/temp/X-Right.tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cacheName);
        EXPECT_EQ(voAudioFileReader::IGetCachedPath(path.c_str(), c.channel).AsString(),
                  ST::string((dir / c.cacheName).c_str()));
        auto reader = voAudioFileReader::CreateReader(path.c_str(), c.channel);
        ASSERT_NE(dynamic_cast<voCachedFileReader*>(reader.get()), nullptr);
        ASSERT_TRUE(reader->IsValid());
        voOGGCodec native(path.c_str(), c.channel);
        EXPECT_EQ(reader->GetHeader(), native.GetHeader());
        EXPECT_EQ(ReadAll(reader.get(), reader->GetDataSize()), decoded[c.channel]);
        // A cache file is the 16-byte header followed directly by the decoded samples, with no
        // chunks around them.
        EXPECT_EQ(test::TempDir::ReadFile(dir / c.cacheName).size(),
                  16 + decoded[c.channel].size());
    }

    // Made once: a cache file that exists is read as it stands.
    const std::string marker = std::string("\1\0\1\0\x10\0\0\0\x20\0\0\0\2\0\x10\0", 16) + "ab";
    // The marker is a valid header (PCM, mono, 16 Hz, 32 bytes a second, blocks of 2, 16 bits) and
    // one 2-byte frame. A data size of 2 afterwards can only come from this file, not from
    // decoding the sound again.
    dir.WriteFile("sfx/temp/X.tmp", marker);
    auto again = voAudioFileReader::CreateReader(path.c_str());
    ASSERT_TRUE(again->IsValid());
    EXPECT_EQ(again->GetDataSize(), 2u);
    // An overwriting cache run replaces it.
    voAudioFileReader::CacheFile(path.c_str(), false, false);
    EXPECT_EQ(test::TempDir::ReadFile(dir / "sfx/temp/X.tmp").size(), 16 + decoded[0].size());
}

TEST(voCachedFileReaderTest, HeaderOnlyFilesAreValidAndEmptyBadHeadersAreNot) {
    test::TempDir dir;
    voWAVHeader header{1, 2, 22050, 88200, 4, 16};
    {
        // The inner scope destroys the writer before the file is measured and read back.
        auto writer = voAudioFileReader::CreateWriter((dir / "empty.tmp").c_str(), header);
        ASSERT_TRUE(writer->IsValid());
    }
    EXPECT_EQ(test::TempDir::ReadFile(dir / "empty.tmp").size(), 16u);
    voCachedFileReader empty((dir / "empty.tmp").c_str(), voAudioCore::kAll);
    ASSERT_TRUE(empty.IsValid());
    EXPECT_EQ(empty.GetDataSize(), 0u);
    EXPECT_EQ(empty.NumBytesLeft(), 0u);
    EXPECT_EQ(empty.GetHeader(), header);

    uint8_t bytes[16];
    header.ToBytes(bytes);
    const std::string good(reinterpret_cast<char*>(bytes), 16);
    std::string nonPcm = good;
    nonPcm[0] = 2;
    std::string zeroAlign = good;
    // Byte 12 is the low byte of the block alignment, after two 2-byte and two 4-byte fields. The
    // high byte is already 0, so the alignment becomes 0.
    zeroAlign[12] = 0;
    // "data" is appended to each header. The 15-byte one thus borrows the "d" as its last byte and
    // states 0x6410 bits per sample, while the empty one leaves a file of 4 bytes, shorter than a
    // header.
    for (const std::string& bad : {good.substr(0, 15), nonPcm, zeroAlign, std::string()}) {
        voCachedFileReader reader(dir.WriteFile("bad.tmp", bad + "data").c_str(),
                                  voAudioCore::kAll);
        EXPECT_FALSE(reader.IsValid());
    }
}

TEST(voBufferedFileReaderTest, ReadsPastTheEndCopyWhatIsLeft) {
    test::TempDir dir;
    const std::string data = test::CountingStereo16(4);
    const std::string path = dir.WriteFile("b.wav", test::Wav(WavFormat{}, data));
    voBufferedFileReader reader(path.c_str(), voAudioCore::kAll);
    ASSERT_TRUE(reader.IsValid());
    ASSERT_TRUE(reader.SetPosition(12));
    std::string out(8, '#');
    // From byte 12 of 16 only 4 bytes are left: they are copied, the read still reports failure,
    // and the rest of the caller's buffer stays untouched.
    EXPECT_FALSE(reader.Read(8, out.data()));
    EXPECT_EQ(out, data.substr(12) + "####");
    EXPECT_EQ(reader.NumBytesLeft(), 0u);
    // The end itself, 16, is a valid position with nothing left to read; one byte beyond it is
    // refused.
    EXPECT_FALSE(reader.SetPosition(17));
    EXPECT_TRUE(reader.SetPosition(16));
    reader.Close();
    EXPECT_FALSE(reader.IsValid());

    voBufferedFileReader missing((dir / "none.wav").c_str(), voAudioCore::kAll);
    EXPECT_FALSE(missing.IsValid());
}

// Both slash and backslash separate parts, and ".." is refused only as a whole part, so "..x.wav"
// passes. It is refused even where the path would end up inside, as in "a\..\b.wav". Empty names,
// leading separators and drive letters are refused too.
TEST(voAudioFileReaderTest, SoundNamesStayInsideTheWorkingDirectory) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"x.wav", true},    {"sfx/x.ogg", true}, {"a\\b.wav", true},     {"..x.wav", true},
        {"x..wav", true},   {"", false},         {"/etc/x.wav", false},  {"\\x.wav", false},
        {"C:x.wav", false}, {"../x.wav", false}, {"sfx/../../x", false}, {"a\\..\\b.wav", false},
        {"sfx/..", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voAudioFileReader::IsSafeSoundName(c.name), c.safe) << c.name;
}

} // namespace
