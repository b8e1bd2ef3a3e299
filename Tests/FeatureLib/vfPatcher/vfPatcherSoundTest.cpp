/*
 * Checks what an update does with a download beyond storing it: flagged sounds are decoded into
 * cache files under sfx/temp, the running program's own entry is diverted to a .tmp name, and
 * names without a folder are refused unless allowed. Each test fills the file peer, connects,
 * requests one manifest and inspects the working directory after Run returns.
 */
#include "PatcherFixture.h"
#include "support/SoundFiles.h"
#include "voAudioCore/voAudioFileReader.h"
#include "voNetGameLib/voNetCliFile.h"

#include <gtest/gtest.h>

namespace test {
namespace {

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

using Flags = NetCliFileManifestEntry;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SoundAndSelfPatchTest : public PatcherFixture {};

// The split flag yields a -Left and a -Right file, the stereo flag a single .tmp, both flags all
// three, and no flag none. Names come from the sound's own name, not the download's: stereo.ogg,
// fetched as stereo.ogg.gz, becomes sfx/temp/stereo.tmp.
TEST_F(SoundAndSelfPatchTest, SoundFlagsDecodeTheDownloadIntoItsCacheFiles) {
    const std::string ogg = EncodeOgg(4000);
    ASSERT_FALSE(ogg.empty());
    fPeer.AddFile("Sfx", {"sfx/both.ogg", "sfx/both.ogg", ogg,
                          Flags::kSndFlagCacheSplit | Flags::kSndFlagCacheStereo});
    fPeer.AddFile("Sfx", {"sfx/split.ogg", "sfx/split.ogg", ogg, Flags::kSndFlagCacheSplit});
    fPeer.AddFile("Sfx", {"sfx/stereo.ogg", "sfx/stereo.ogg.gz", ogg, Flags::kSndFlagCacheStereo});
    fPeer.AddFile("Sfx", {"sfx/plain.ogg", "sfx/plain.ogg", ogg, 0});
    ASSERT_TRUE(ConnectFile());
    auto patcher = MakePatcher();
    patcher->RequestManifest("Sfx");
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);

    struct Case {
        const char* file;
        bool expected;
    };
    const Case cases[] = {
        {"sfx/temp/both-Left.tmp", true},   {"sfx/temp/both-Right.tmp", true},
        {"sfx/temp/both.tmp", true},        {"sfx/temp/split-Left.tmp", true},
        {"sfx/temp/split-Right.tmp", true}, {"sfx/temp/split.tmp", false},
        {"sfx/temp/stereo.tmp", true},      {"sfx/temp/stereo-Left.tmp", false},
        {"sfx/temp/plain.tmp", false},      {"sfx/temp/plain-Left.tmp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exists(c.file), c.expected) << c.file;
        // Asked only of files that should exist, since file_size throws on a missing one.
        if (c.expected) {
            EXPECT_GT(std::filesystem::file_size(c.file), 44u) << c.file;
        }
    }
    EXPECT_TRUE(Logged("\tDecompressing SFX 'sfx/both.ogg'"));
    EXPECT_FALSE(Logged("\tDecompressing SFX 'sfx/plain.ogg'"));
}

// A downloaded sound of a few KB of stereo silence states minutes: each of
// its three caches holds no more than the bound on what a file may decode
// to, where each once held the whole stated stream.
TEST_F(SoundAndSelfPatchTest, TheCachesOfASoundStayWithinAMultipleOfTheDownload) {
    const std::string ogg = EncodeOgg(960000, 2, 8000, true); // 4 minutes of samples
    ASSERT_FALSE(ogg.empty());
    const uint64_t bound = uint64_t(ogg.size()) * voAudioFileReader::kMaxDecodedRatio;
    // 960000 * 4 is 3,840,000 bytes. With a bound at or above that, the limit might never come
    // into play and the size checks below would prove nothing.
    ASSERT_LT(bound, 960000u * 4) << "the fixture must decode to more than its bound";
    fPeer.AddFile("Sfx", {"sfx/quiet.ogg", "sfx/quiet.ogg", ogg,
                          Flags::kSndFlagCacheSplit | Flags::kSndFlagCacheStereo});
    ASSERT_TRUE(ConnectFile());
    auto patcher = MakePatcher();
    patcher->RequestManifest("Sfx");
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);
    for (const char* file :
         {"sfx/temp/quiet-Left.tmp", "sfx/temp/quiet-Right.tmp", "sfx/temp/quiet.tmp"}) {
        // Ends the test on a missing file, before file_size could throw.
        ASSERT_TRUE(Exists(file)) << file;
        EXPECT_GT(std::filesystem::file_size(file), 44u) << file;
        // The bound holds for each cache by itself, not for the three together.
        EXPECT_LE(std::filesystem::file_size(file), bound + 64) << file;
    }
}

TEST_F(SoundAndSelfPatchTest, TheRunningProgramsEntryBecomesTmpAndReachesTheSelfPatchCallback) {
    // Read from the running process, so the entry matches whatever the test binary is called.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    fPeer.AddFile("Tool", {self, self, "new program", 0});
    fPeer.AddFile("Tool", {"other-program", "other-program", "another", 0});
    ASSERT_TRUE(ConnectFile());
    std::vector<std::string> patched;
    auto patcher = MakePatcher();
    // Both entries are bare names, which would otherwise be refused.
    patcher->AllowPlainNames(true);
    patcher->OnSelfPatch([&](const voFileName& file) {
        std::lock_guard lock(fOutcome.mutex);
        patched.push_back(file.AsString().c_str());
    });
    patcher->RequestManifest("Tool");
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);
    // Exactly one report: other-program is stored under its own name without reaching this
    // callback.
    EXPECT_EQ(patched, std::vector<std::string>{self + ".tmp"});
    EXPECT_EQ(Read(self + ".tmp"), "new program");
    // Looked up in the temporary working directory, where the download must appear under the .tmp
    // name alone.
    EXPECT_FALSE(Exists(self));
    EXPECT_EQ(Read("other-program"), "another");
}

TEST_F(SoundAndSelfPatchTest, PlainNamesAreRefusedUnlessAllowed) {
    fPeer.AddFile("Tool", {"other-program", "other-program", "another", 0});
    ASSERT_TRUE(ConnectFile());
    const size_t refusals = RefusalLines().size();
    auto patcher = MakePatcher();
    patcher->RequestManifest("Tool");
    // A refused name costs only that file: the update still succeeds, with one more refusal line.
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);
    EXPECT_EQ(RefusalLines().size(), refusals + 1);
    EXPECT_FALSE(Exists("other-program"));
}

} // namespace
} // namespace test
