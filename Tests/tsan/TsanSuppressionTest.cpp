// The project's thread-sanitizer suppressions hide only what the libraries
// they name do themselves: a race of our own code run from a Qt slot or a
// GLib callback is still reported (TsanOwnRaces makes one of each).
#include "support/ToolProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(TsanSuppressions, ARaceOfOurOwnUnderALibraryCallIsStillReported) {
    // The options the TSan pass runs this test with (ctest gives the
    // project's suppressions; another file can be checked the same way), and
    // an exit status of the sanitizer's own so that a report cannot pass for
    // another failure.
    const char* saved = std::getenv("TSAN_OPTIONS");
    const std::string before = saved ? saved : "";
    const std::string passOptions = before.find("suppressions=") != std::string::npos
                                        ? before
                                        : "suppressions=" ENGINE_SOURCE_DIR
                                          "/Tests/tsan.supp:second_deadlock_stack=1";
    const std::string options = passOptions + ":exitcode=66";
    struct Case {
        const char* fMode;
        const char* fWriter; // the function of ours under the library's frames
        const char* fUnder;  // the library its frames below it are in
    };
    const Case cases[] = {
        {"qt", "WriteInQtSlot", "libQt6Core.so.6"},
        {"glib", "WriteInGlibCallback", "libglib-2.0.so.0"},
    };
    ASSERT_EQ(setenv("TSAN_OPTIONS", options.c_str(), 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fMode);
        const ToolResult result = RunTool(TSAN_OWN_RACES, {c.fMode}, ".");
        EXPECT_EQ(result.status, 66) << result.err;
        const size_t report = result.err.find("WARNING: ThreadSanitizer: data race");
        if (report == std::string::npos) {
            // The other case is still run, so that one failure shows both.
            ADD_FAILURE() << "no race reported\n" << result.err;
            continue;
        }
        EXPECT_NE(result.err.find(c.fWriter, report), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("WriteOnWorker", report), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.fUnder, report), std::string::npos) << result.err;
    }
    if (saved)
        setenv("TSAN_OPTIONS", before.c_str(), 1);
    else
        unsetenv("TSAN_OPTIONS");
}

} // namespace
