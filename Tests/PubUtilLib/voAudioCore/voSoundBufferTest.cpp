#include "CoreLib/crStream.h"
#include "support/PeakHeap.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voAudioCore/voAudioCoreCreatable.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

// The lines and colours "audio.log" keeps for display.
class AudioLog : public voStatusLogDrawerStub {
public:
    static std::vector<std::pair<std::string, uint32_t>> Lines() {
        std::vector<std::pair<std::string, uint32_t>> out;
        voStatusLog* log = voStatusLog::IFindLog("audio.log");
        const auto& lines = IGetLines(log);
        const auto& colors = IGetColors(log);
        for (size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].empty())
                out.emplace_back(lines[i].c_str(), i < colors.size() ? colors[i] : 0);
        return out;
    }
    static bool Has(const std::string& text, uint32_t color) {
        for (const auto& [line, c] : Lines())
            if (line.find(text) != std::string::npos && c == color)
                return true;
        return false;
    }
};

// The keyed-object part of a record of an object without a key.
void WriteKeyedPart(crStream* stream, crResMgr* mgr) {
    crRef<voSoundBuffer> blank(new voSoundBuffer, crStealRef);
    blank->crKeyedObject::Write(stream, mgr);
}

// Runs each test in a fresh working directory with a running loader.
class voSoundBufferTest : public testing::Test {
protected:
    void SetUp() override {
        fOldDir = std::filesystem::current_path();
        std::filesystem::current_path(fDir.Path());
        gLoaderThread.Init();
    }
    void TearDown() override {
        if (gLoaderThread.IsRunning())
            gLoaderThread.Shutdown();
        std::filesystem::current_path(fOldDir);
    }

    // An external buffer as a page states it: the whole file (when its data
    // is no more than stated) is read.
    static crRef<voSoundBuffer> NewBuffer(const char* name, uint32_t flags = 0,
                                          uint32_t stated = 0x10000000) {
        crRef<voSoundBuffer> buffer(new voSoundBuffer, crStealRef);
        buffer->SetFileName(name);
        buffer->SetDataLength(stated);
        buffer->SetFlag(voSoundBuffer::kIsExternal | flags);
        return buffer;
    }

    // Calls AsyncLoad until it stops giving kPending.
    static voSoundBuffer::ELoadReturnVal
    Load(voSoundBuffer* buffer, voAudioFileReader::StreamType type, uint32_t length = 0) {
        for (int i = 0; i < 2000; ++i) {
            auto result = buffer->AsyncLoad(type, length);
            if (result != voSoundBuffer::kPending)
                return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the loader never finished";
        return voSoundBuffer::kPending;
    }

    static std::string Data(voSoundBuffer* buffer) {
        return std::string(reinterpret_cast<const char*>(buffer->GetData()),
                           buffer->GetDataLength());
    }

    test::TempDir fDir;
    std::filesystem::path fOldDir;
};

TEST_F(voSoundBufferTest, RecordsRoundTripWithAndWithoutData) {
    test::TestResMgrScope mgr;
    const std::string samples = test::CountingStereo16(6);
    const voWAVHeader header{1, 2, 22050, 88200, 4, 16};

    // A buffer whose data lives in the page.
    crRAMStream page;
    {
        WriteKeyedPart(&page, mgr.Get());
        page.WriteLE32(voSoundBuffer::kOnlyLeftChannel);
        page.WriteLE32(uint32_t(samples.size()));
        page.WriteSafeString("in/a/folder/clip.wav");
        uint8_t head[16];
        header.ToBytes(head);
        page.Write(16, head);
        page.Write(uint32_t(samples.size()), samples.data());
        page.Rewind();
        crRef<voSoundBuffer> read(new voSoundBuffer, crStealRef);
        read->Read(&page, mgr.Get());
        ASSERT_TRUE(read->IsValid());
        EXPECT_TRUE(page.AtEnd());
        EXPECT_TRUE(read->IsLoaded());
        EXPECT_FALSE(read->HasFlag(voSoundBuffer::kIsExternal));
        EXPECT_EQ(read->GetReaderSelect(), voAudioCore::kLeft);
        EXPECT_EQ(read->GetHeader(), header);
        EXPECT_EQ(Data(read.Get()), samples);
        EXPECT_FLOAT_EQ(read->GetDataLengthInSecs(), 24.f / 88200.f);

        // Loaded from the page: no request goes to the loader.
        EXPECT_EQ(read->AsyncLoad(voAudioFileReader::kStreamWAV), voSoundBuffer::kSuccess);
        EXPECT_EQ(read->GetAudioReader(), nullptr);

        // Written back: the file name loses its folders, the data stays.
        crRAMStream again;
        read->Write(&again, mgr.Get());
        again.Rewind();
        crRef<voSoundBuffer> copy(new voSoundBuffer, crStealRef);
        copy->Read(&again, mgr.Get());
        EXPECT_EQ(copy->GetFileName().AsString(), ST::string("clip.wav"));
        EXPECT_EQ(Data(copy.Get()), samples);
        EXPECT_EQ(copy->GetHeader(), header);

        // Unloaded, it is written as external with no data bytes.
        read->UnLoad();
        EXPECT_FALSE(read->IsLoaded());
        crRAMStream external;
        read->Write(&external, mgr.Get());
        external.Rewind();
        crRef<voSoundBuffer> ext(new voSoundBuffer, crStealRef);
        ext->Read(&external, mgr.Get());
        EXPECT_TRUE(external.AtEnd());
        EXPECT_TRUE(ext->IsValid());
        EXPECT_TRUE(ext->HasFlag(voSoundBuffer::kIsExternal));
        EXPECT_FALSE(ext->IsLoaded());
        EXPECT_EQ(ext->GetData(), nullptr);
        EXPECT_EQ(ext->GetDataLength(), samples.size());
    }
}

TEST_F(voSoundBufferTest, RecordsStatingMoreDataThanTheyHoldAreRefused) {
    test::TestResMgrScope mgr;
    for (uint32_t stated : {5u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(stated);
        crRAMStream page;
        WriteKeyedPart(&page, mgr.Get());
        page.WriteLE32(0);
        page.WriteLE32(stated);
        page.WriteSafeString("x.wav");
        page.Write(16, std::string(16, '\0').data());
        page.Write(4, "abcd");
        page.Rewind();
        crRef<voSoundBuffer> buffer(new voSoundBuffer, crStealRef);
        buffer->Read(&page, mgr.Get());
        EXPECT_FALSE(buffer->IsValid());
        EXPECT_EQ(buffer->GetData(), nullptr);
        EXPECT_FALSE(buffer->IsLoaded());
    }
    EXPECT_NE(test::ResourcesLog().find("voSoundBuffer"), std::string::npos);
}

TEST_F(voSoundBufferTest, FilesAreLoadedOnTheLoaderWithTheirRealLength) {
    const std::string samples = test::CountingStereo16(300);
    fDir.WriteFile("sfx/tone.wav", test::Wav(test::WavFormat{}, samples));
    fDir.WriteFile("other/place.wav", test::Wav(test::WavFormat{}, samples));
    std::string right;
    for (size_t i = 2; i < samples.size(); i += 4)
        right += samples.substr(i, 2);

    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t stated; // the page's length
        uint32_t length; // the async load length
        std::string expected;
    } cases[] = {
        {"tone.wav", 0, 1200, 0, samples},
        {"tone.wav", voSoundBuffer::kOnlyRightChannel, 600, 0, right},
        {"tone.wav", 0, 1200, 400, samples.substr(0, 400)},
        // A page that overstates the length gets the bytes that were there.
        {"tone.wav", 0, 0x40000000, 0, samples},
        {"tone.wav", 0, 1200, 0x48000, samples},
        {"other/place.wav", 0, 1200, 0, samples},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.length));
        auto buffer = NewBuffer(c.name, c.flags);
        buffer->SetDataLength(c.stated);
        ASSERT_EQ(Load(buffer.Get(), voAudioFileReader::kStreamWAV, c.length),
                  voSoundBuffer::kSuccess);
        EXPECT_EQ(Data(buffer.Get()), c.expected);
        EXPECT_FALSE(buffer->HasFlag(voSoundBuffer::kIsExternal));
        ASSERT_NE(buffer->GetAudioReader(), nullptr);
        EXPECT_EQ(buffer->GetHeader(), buffer->GetAudioReader()->GetHeader());
        EXPECT_EQ(buffer->GetAudioReaderType(), voAudioFileReader::kStreamWAV);
        // Taken over: later calls succeed at once.
        EXPECT_EQ(buffer->AsyncLoad(voAudioFileReader::kStreamWAV), voSoundBuffer::kSuccess);
    }
}

TEST_F(voSoundBufferTest, CompressedFilesLoadDecodedOrThroughTheirCache) {
    fDir.WriteFile("sfx/music.ogg", test::EncodeOgg(4000));
    for (auto type : {voAudioFileReader::kStreamNative, voAudioFileReader::kStreamWAV}) {
        SCOPED_TRACE(int(type));
        auto buffer = NewBuffer("music.ogg", voSoundBuffer::kStreamCompressed);
        ASSERT_EQ(Load(buffer.Get(), type), voSoundBuffer::kSuccess);
        EXPECT_EQ(buffer->GetDataLength(), 3999u * 4);
        EXPECT_EQ(buffer->GetHeader().fNumChannels, 2);
        EXPECT_FALSE(buffer->IsCut());
    }
    EXPECT_TRUE(std::filesystem::exists("sfx/temp/music.tmp"));
}

// A compressed stream states its own length: a few KB of Vorbis silence
// state minutes, and loaded whole it once decoded all of them (31 KB made
// 106 MB), into memory and into its cache. What a file decodes to is now
// bounded by a multiple of its size, with a line.
TEST_F(voSoundBufferTest, SilenceThatStatesMinutesLoadsNoMoreThanItsBound) {
    // Two minutes of mono silence at 8 kHz: 1.9 MB of samples.
    const std::string ogg = test::EncodeOgg(960000, 1, 8000, true);
    fDir.WriteFile("sfx/quiet.ogg", ogg);
    const uint64_t bound = uint64_t(ogg.size()) * voAudioFileReader::kMaxDecodedRatio;
    ASSERT_LT(bound, 960000u * 2) << "the fixture must decode to more than its bound";
    for (auto type : {voAudioFileReader::kStreamNative, voAudioFileReader::kStreamWAV}) {
        SCOPED_TRACE(int(type));
        std::filesystem::remove("sfx/temp/quiet.tmp");
        test::PeakHeap::Reset();
        auto buffer = NewBuffer("quiet.ogg", voSoundBuffer::kStreamCompressed);
        ASSERT_EQ(Load(buffer.Get(), type), voSoundBuffer::kSuccess);
        EXPECT_GT(buffer->GetDataLength(), 0u);
        EXPECT_LE(buffer->GetDataLength(), bound);
        // Read the WAV way, the cache file was cut when it was written: a
        // sound that plays it whole learns that it must stream either way.
        EXPECT_TRUE(buffer->IsCut());
        if (test::PeakHeap::Available()) {
            EXPECT_LT(test::PeakHeap::Peak(), bound + (size_t(1) << 20));
        }
        if (type == voAudioFileReader::kStreamWAV) {
            ASSERT_TRUE(std::filesystem::exists("sfx/temp/quiet.tmp"));
            EXPECT_LE(std::filesystem::file_size("sfx/temp/quiet.tmp"), bound + 64);
        }
    }
    bool logged = false;
    for (const auto& [line, colour] : AudioLog::Lines())
        logged |= line.find("quiet.ogg") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(voSoundBufferTest, UnreadableFilesGivePendingThenErrorOnceThenSuccess) {
    // Names that leave the working directory are refused before anything is
    // read or cached, even when the file is there.
    fDir.WriteFile("outside.wav", test::Wav(test::WavFormat{}, test::CountingStereo16(4)));
    fDir.WriteFile("sfx/broken.wav", "RIFF");
    const std::string absolute = fDir / "outside.wav";
    for (const char* name :
         {"missing.wav", "broken.wav", "../outside.wav", absolute.c_str(), "sfx/../../x.ogg"}) {
        SCOPED_TRACE(name);
        auto buffer = NewBuffer(name);
        buffer->SetDataLength(1000);
        // Pending until the loader has served it (it may already have).
        auto result = buffer->AsyncLoad(voAudioFileReader::kStreamWAV);
        EXPECT_NE(result, voSoundBuffer::kSuccess);
        if (result == voSoundBuffer::kPending)
            result = Load(buffer.Get(), voAudioFileReader::kStreamWAV);
        EXPECT_EQ(result, voSoundBuffer::kError);
        EXPECT_EQ(buffer->AsyncLoad(voAudioFileReader::kStreamWAV), voSoundBuffer::kSuccess);
        EXPECT_EQ(buffer->GetDataLength(), 0u);
        EXPECT_EQ(buffer->GetAudioReader(), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists("temp"));
    EXPECT_FALSE(std::filesystem::exists("sfx/temp"));
}

TEST_F(voSoundBufferTest, RequestsAreServedInOrderOnTheNamedLoaderThread) {
    // The first request is a large file, so that a loader serving out of
    // order would finish the small second one first.
    fDir.WriteFile("sfx/big.wav", test::Wav(test::WavFormat{}, test::CountingStereo16(1 << 20)));
    fDir.WriteFile("sfx/small.wav", test::Wav(test::WavFormat{}, test::CountingStereo16(4)));
    auto big = NewBuffer("big.wav");
    auto small = NewBuffer("small.wav");
    // (A fast loader may already have finished when AsyncLoad looks.)
    EXPECT_NE(big->AsyncLoad(voAudioFileReader::kStreamRAM), voSoundBuffer::kError);
    EXPECT_NE(small->AsyncLoad(voAudioFileReader::kStreamRAM), voSoundBuffer::kError);

    bool named = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        named = named || name == "SoundPreloader";
    }
    EXPECT_TRUE(named);

    while (!small->IsLoaded())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_TRUE(big->IsLoaded());
    EXPECT_EQ(Load(big.Get(), voAudioFileReader::kStreamRAM), voSoundBuffer::kSuccess);
    EXPECT_EQ(big->GetDataLength(), 4u << 20);
    EXPECT_EQ(Load(small.Get(), voAudioFileReader::kStreamRAM), voSoundBuffer::kSuccess);
}

TEST_F(voSoundBufferTest, BuffersOutliveNoRequestAndShutdownReleasesWaiters) {
    fDir.WriteFile("sfx/big.wav", test::Wav(test::WavFormat{}, test::CountingStereo16(1 << 19)));
    // Destroyed while the loader reads into it: the destructor waits.
    {
        auto buffer = NewBuffer("big.wav");
        EXPECT_NE(buffer->AsyncLoad(voAudioFileReader::kStreamWAV), voSoundBuffer::kError);
    }
    // UnLoad during a load (until its result is taken over) does nothing.
    auto loading = NewBuffer("big.wav");
    if (loading->AsyncLoad(voAudioFileReader::kStreamWAV) == voSoundBuffer::kPending)
        loading->UnLoad();
    EXPECT_EQ(Load(loading.Get(), voAudioFileReader::kStreamWAV), voSoundBuffer::kSuccess);
    EXPECT_EQ(loading->GetDataLength(), 2u << 20);

    // Queued at shutdown: marked loaded, so nothing waits for ever.
    std::vector<crRef<voSoundBuffer>> queued;
    for (int i = 0; i < 20; ++i) {
        queued.push_back(NewBuffer("big.wav"));
        queued.back()->AsyncLoad(voAudioFileReader::kStreamWAV);
    }
    gLoaderThread.Shutdown();
    for (auto& buffer : queued)
        EXPECT_TRUE(buffer->IsLoaded());
    // With the loader stopped nothing is queued.
    auto late = NewBuffer("big.wav");
    EXPECT_EQ(late->AsyncLoad(voAudioFileReader::kStreamWAV), voSoundBuffer::kError);
    EXPECT_FALSE(late->IsLoaded());
}

TEST_F(voSoundBufferTest, SubtitlesAreReadBesideTheSoundAndRestartedOnReload) {
    const std::string wav = test::Wav(test::WavFormat{}, test::CountingStereo16(4));
    fDir.WriteFile("sfx/speech.wav", wav);
    fDir.WriteFile("sfx/speech.sub",
                   "1\r\n00:00:01,500 --> 00:00:03,000\r\nNarrator: Hello\r\n\r\n"
                   "# a comment\n"
                   "2\n00:00:04,000 --> 00:00:05,250\nJust words, no speaker: here\n"
                   "third line\n00:01:00,000 --> 00:01:01,000\nDr.Who Two: Hi\n"
                   "0\n00:00:09,000 --> 00:00:10,000\nDropped\n"
                   "5\n00:00:10,000 --> 00:00:11,000\nKept\n");
    auto buffer = NewBuffer("speech.wav");
    ASSERT_EQ(Load(buffer.Get(), voAudioFileReader::kStreamWAV), voSoundBuffer::kSuccess);
    voSrtFileReader* srt = buffer->GetSrtReader();
    ASSERT_NE(srt, nullptr);

    struct Expected {
        uint32_t num, start, end;
        const char* speaker;
        const char* text;
    } expected[] = {
        {1, 1500, 3000, "Narrator:", "Hello"},
        {2, 4000, 5250, "", "Just words, no speaker: here"},
        // "third line" is read as a number line: it is no number.
        {5, 10000, 11000, "", "Kept"},
    };
    const auto& entries = srt->GetEntries();
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].GetEntryNum(), expected[i].num);
        EXPECT_EQ(entries[i].GetStartTimeMs(), expected[i].start);
        EXPECT_EQ(entries[i].GetEndTimeMs(), expected[i].end);
        EXPECT_EQ(entries[i].GetSpeakerName(), ST::string(expected[i].speaker));
        EXPECT_EQ(entries[i].GetSubtitleText(), ST::string(expected[i].text));
    }
    EXPECT_EQ(srt->GetLastEntryEndTime(), 11000u);

    // Entries are handed out once their start has passed.
    EXPECT_EQ(srt->GetNextEntryStartingBeforeTime(1000), nullptr);
    EXPECT_EQ(srt->GetNextEntryStartingBeforeTime(1500)->GetEntryNum(), 1u);
    EXPECT_EQ(srt->GetNextEntryStartingBeforeTime(1500), nullptr);
    EXPECT_EQ(srt->GetNextEntryStartingBeforeTime(20000)->GetEntryNum(), 2u);
    EXPECT_EQ(srt->GetNextEntryStartingBeforeTime(20000)->GetEntryNum(), 5u);
    EXPECT_EQ(srt->GetNextEntryStartingBeforeTime(20000), nullptr);
    EXPECT_TRUE(AudioLog::Has("Successfully opened subtitle file " +
                                  (fDir.Path() / "sfx/speech.sub").string(),
                              voStatusLog::kWhite));

    // Loading again restarts the same subtitles rather than reading the file.
    std::filesystem::remove("sfx/speech.sub");
    buffer->UnLoad();
    ASSERT_EQ(Load(buffer.Get(), voAudioFileReader::kStreamWAV), voSoundBuffer::kSuccess);
    EXPECT_EQ(buffer->GetSrtReader(), srt);
    EXPECT_EQ(srt->GetNextEntryStartingBeforeTime(1500)->GetEntryNum(), 1u);

    // A sound without a subtitle file has none.
    fDir.WriteFile("sfx/quiet.wav", wav);
    auto quiet = NewBuffer("quiet.wav");
    ASSERT_EQ(Load(quiet.Get(), voAudioFileReader::kStreamWAV), voSoundBuffer::kSuccess);
    EXPECT_EQ(quiet->GetSrtReader(), nullptr);
}

TEST_F(voSoundBufferTest, BadlyFormedSubtitlesAreLoggedAndDropped) {
    const std::string longLine(5000, 'w');
    fDir.WriteFile("sfx/bad.sub", "1\n00:00:01.500 --> 00:00:03,000\nWrong timing\n"
                                  "2\n00:00:02,000 --> 00:00:03,000\n" +
                                      longLine +
                                      "\n"
                                      "Still entry two\n"
                                      "3\n00:00:05,000 --> 00:00:06,000\n" +
                                      std::string(4096, 'k') + "\n");
    voSrtFileReader srt("bad.wav");
    ASSERT_TRUE(srt.ReadFile());
    const auto& entries = srt.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    // The over-long line is skipped before any pattern sees it.
    EXPECT_EQ(entries[0].GetEntryNum(), 2u);
    EXPECT_EQ(entries[0].GetSubtitleText(), ST::string("Still entry two"));
    EXPECT_EQ(entries[0].GetStartTimeMs(), 2000u);
    EXPECT_EQ(entries[1].GetEntryNum(), 3u);
    EXPECT_EQ(entries[1].GetSubtitleText().size(), 4096u);
    EXPECT_TRUE(AudioLog::Has(
        "   Subtitle timings '00:00:01.500 --> 00:00:03,000' are formatted incorrectly.",
        0xFFFF0000));

    voSrtFileReader missing("nothing.wav");
    EXPECT_FALSE(missing.ReadFile());
    EXPECT_TRUE(missing.GetEntries().empty());
    EXPECT_EQ(missing.GetLastEntryEndTime(), 0u);
}

} // namespace
