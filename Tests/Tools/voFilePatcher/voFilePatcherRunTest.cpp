// voFilePatcher against the servers of a run by hand (scripts/run's data
// set), as the README shows it: an empty folder is brought up to date with
// the client's data files.
#include "support/TempDir.h"
#include "support/ToolProcess.h"
#include "support/UserData.h"
#include "support/run/RunDataSet.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

TEST(voFilePatcherRun, BringsAnEmptyFolderUpToDateFromTheRunsServers) {
    test::TempDir servers;
    ASSERT_TRUE(runset::WriteRunDataSet(servers.Path()));
    const runset::RunServerSet set(servers.Path());
    test::TempDir client;
    const std::string ini = client.WriteFile("server.ini", set.ServerIni());

    // Named by an absolute path, from a folder of its own.
    test::TempDir game;
    const ToolResult result =
        RunTool(VOFILEPATCHER_PATH, {"--ServerIni=" + ini, "--DataOnly"}, game.Path().string());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    size_t compared = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(servers.Path() / "dat")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".age" && entry.path().extension() != ".vrp")
            continue;
        EXPECT_EQ(test::TempDir::ReadFile(game / ("dat/" + name)),
                  test::TempDir::ReadFile(entry.path().string()))
            << name;
        ++compared;
    }
    EXPECT_GT(compared, 0u);
}

} // namespace
