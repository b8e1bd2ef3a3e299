// The project's thread-sanitizer suppressions hide only what the libraries
// they name do to their own memory and locks, and what the file's header
// says besides. TsanOwnRaces makes each case: a race of our own code run
// from a Qt slot or a GLib callback, a lock-order inversion of our own
// mutexes inside xcb's socket callback, and a race on a buffer of ours that
// we hand to g_strdup, a QByteArray or (through the sound buffer) to
// alBufferData, announcing the copy as the engine does, are reported with
// the file. The same copy to g_strdup unannounced is reported without the
// file and hidden with it, as the header says: should an entry hide more,
// or come to report that one, this test says so.
#include "support/ToolProcess.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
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
        const char* fReport; // the kind of report
        const char* fOurs;   // a function of ours in the report
        const char* fOther;  // the other side: ours, our hand-off, or the library's copy
        const char* fUnder;  // next to it: the library's frames, or the announcement
        bool fHidden;        // the file's header lists it as hidden
    };
    const Case cases[] = {
        {"qt", "data race", "WriteInQtSlot", "WriteOnWorker", "libQt6Core.so.6", false},
        {"glib", "data race", "WriteInGlibCallback", "WriteOnWorker", "libglib-2.0.so.0", false},
        {"xcb", "lock-order-inversion", "LockInXcbCallback", "LockOutsideXcb", "libxcb.so.1",
         false},
        {"g_strdup", "data race", "FillOnWorker", "CopyWithGStrdup", "crSanitizerReadRange", false},
        {"qbytearray", "data race", "FillOnWorker", "CopyIntoQByteArray", "crSanitizerReadRange",
         false},
        {"albufferdata", "data race", "FillOnWorker", "voDSoundBuffer::FillBuffer",
         "crSanitizerReadRange", false},
        {"plain_copy", "data race", "FillOnWorker", "g_strdup", "libglib-2.0.so.0", true},
    };
    // The xcb case needs a display.
    auto display = std::make_unique<test::XvfbServer>();
    ASSERT_TRUE(display->Running());
    display->Export();
    // Each case's report, with the given options; false when there is none
    // (the other cases are still run, so that one failure shows all).
    const auto reported = [](const Case& c, const std::string& with) {
        EXPECT_EQ(setenv("TSAN_OPTIONS", with.c_str(), 1), 0);
        const ToolResult result = RunTool(TSAN_OWN_RACES, {c.fMode}, ".");
        const size_t report =
            result.err.find(std::string("WARNING: ThreadSanitizer: ") + c.fReport);
        if (report == std::string::npos) {
            EXPECT_EQ(result.status, 0) << result.err;
            return false;
        }
        EXPECT_EQ(result.status, 66) << result.err;
        EXPECT_NE(result.err.find(c.fOurs, report), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.fOther, report), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.fUnder, report), std::string::npos) << result.err;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fMode);
        // Without suppressions every case is reported: the program makes it.
        EXPECT_TRUE(reported(c, "second_deadlock_stack=1:exitcode=66"));
        if (c.fHidden)
            EXPECT_FALSE(reported(c, options)) << "reported with the file: update its header";
        else
            EXPECT_TRUE(reported(c, options)) << "hidden by the file";
    }
    if (saved)
        setenv("TSAN_OPTIONS", before.c_str(), 1);
    else
        unsetenv("TSAN_OPTIONS");
}

} // namespace
