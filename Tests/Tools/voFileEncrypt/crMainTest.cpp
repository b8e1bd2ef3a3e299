// The shared tool entry, seen from outside: what crMain receives and what
// the process returns.

#include "support/ToolProcess.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(crMainTest, HandsEveryArgumentToCrMain) {
    test::TempDir dir;
    const std::string cwd = dir.Path().string();

    ToolResult none = RunTool(CRMAINPROBE_PATH, {}, cwd);
    EXPECT_EQ(none.status, 41);
    EXPECT_EQ(none.out, "[" CRMAINPROBE_PATH "]\n");

    // Empty arguments keep their place; multi-byte characters arrive byte
    // for byte; the exit status is crMain's.
    ToolResult some =
        RunTool(CRMAINPROBE_PATH, {"", "a b", "\xC3\xA9t\xC3\xA9", "", "\xE2\x82\xAC"}, cwd);
    EXPECT_EQ(some.status, 46);
    EXPECT_EQ(some.out,
              "[" CRMAINPROBE_PATH "]\n[]\n[a b]\n[\xC3\xA9t\xC3\xA9]\n[]\n[\xE2\x82\xAC]\n");
    EXPECT_EQ(some.err, "");
}

TEST(crMainTest, RefusesArgumentsThatAreNotUtf8) {
    test::TempDir dir;
    struct Case {
        const char* arg;
        const char* message;
    };
    const Case cases[] = {
        {"ok\xFF", "Invalid UTF-8 sequence byte"},
        {"cut \xC3", "Incomplete UTF-8 sequence"},
    };
    for (const Case& c : cases) {
        ToolResult result = RunTool(CRMAINPROBE_PATH, {"fine", c.arg}, dir.Path().string());
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.status, 43) << "crMain ran";
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}
