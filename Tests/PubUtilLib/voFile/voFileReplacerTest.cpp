#include "voFile/voFileReplacer.h"

#include "CoreLib/crStream.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace {

size_t CountEntries(const std::filesystem::path& dir) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

TEST(voFileReplacerTest, CommitOrNothing) {
    test::TempDir dir;
    const std::string target = dir.WriteFile("target.txt", "old");
    {
        voFileReplacer replacer(voFileName(target.c_str()));
        ASSERT_TRUE(replacer.Create());
        EXPECT_TRUE(std::filesystem::is_empty(replacer.GetTempName().AsString().c_str()));
        EXPECT_EQ(replacer.GetTempName().StripFileName().AsString(), dir.Path().string().c_str());
        EXPECT_EQ(CountEntries(dir.Path()), 2u);
    } // dropped without Commit
    EXPECT_EQ(test::TempDir::ReadFile(target), "old");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);

    const std::string source = dir.WriteFile("source.txt", "new");
    EXPECT_TRUE(
        voFileReplacer::ReplaceWithCopy(voFileName(target.c_str()), voFileName(source.c_str())));
    EXPECT_EQ(test::TempDir::ReadFile(target), "new");

    // A missing source leaves the target as it was and nothing behind.
    EXPECT_FALSE(voFileReplacer::ReplaceWithCopy(voFileName(target.c_str()),
                                                 voFileName((dir / "missing").c_str())));
    EXPECT_EQ(test::TempDir::ReadFile(target), "new");
    EXPECT_EQ(CountEntries(dir.Path()), 2u);
}

// A symbolic link keeps pointing where it did; its target gets the content.
TEST(voFileReplacerTest, WritesThroughALink) {
    test::TempDir dir;
    const std::string real = dir.WriteFile("real.txt", "old");
    const std::string link = dir / "link.txt";
    std::filesystem::create_symlink(real, link);
    const std::string source = dir.WriteFile("source.txt", "new");
    ASSERT_TRUE(
        voFileReplacer::ReplaceWithCopy(voFileName(link.c_str()), voFileName(source.c_str())));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test::TempDir::ReadFile(real), "new");
}

// A whole file written through the temporary file: the target is replaced
// only when the writer and the closing of the file both succeed.
TEST(voFileReplacerTest, WriteFileReplacingReplacesOnlyWhatWasWrittenWhole) {
    test::TempDir dir;
    const std::string target = dir.WriteFile("target.txt", "old");
    const voFileName name(target.c_str());
    const std::string text(64 * 1024, 'x');
    auto writeText = [&text](crStream* out) {
        const auto size = static_cast<uint32_t>(text.size());
        return out->Write(size, text.data()) == size;
    };

    // A writer that gives up leaves the old file and nothing beside it.
    EXPECT_FALSE(voFileReplacer::WriteFileReplacing(name, [](crStream* out) {
        out->Write(3, "new");
        return false;
    }));
    EXPECT_EQ(test::TempDir::ReadFile(target), "old");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);

    // A file that cannot take every byte (as on a full disk) is not taken
    // for written, though each write call looked fine to the writer.
    {
        struct sigaction ignore = {}, before = {};
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
        rlimit limit = {}, saved = {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        limit = saved;
        limit.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool written = voFileReplacer::WriteFileReplacing(name, [](crStream* out) {
            out->Write(2000, std::string(2000, 'y').data());
            return true;
        });
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &before, nullptr);
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(test::TempDir::ReadFile(target), "old");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);

    // A folder that does not exist takes no temporary file.
    EXPECT_FALSE(
        voFileReplacer::WriteFileReplacing(voFileName((dir / "no/such").c_str()), writeText));

    EXPECT_TRUE(voFileReplacer::WriteFileReplacing(name, writeText));
    EXPECT_EQ(test::TempDir::ReadFile(target), text);
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
}
