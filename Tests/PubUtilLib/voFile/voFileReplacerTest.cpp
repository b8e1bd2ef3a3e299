#include "voFile/voFileReplacer.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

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
