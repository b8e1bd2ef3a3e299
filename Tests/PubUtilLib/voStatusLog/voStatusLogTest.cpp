#include "voStatusLog/voStatusLog.h"

#include "CoreLib/crThread.h"
#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using logtest::FileLines;
using logtest::LogExists;
using logtest::Peek;
using logtest::ReadLog;
using Strings = std::vector<std::string>;

// A log the test owns, deleted at the end of its scope.
using LogPtr = std::unique_ptr<voStatusLog>;

// What the test wrote to standard output since CaptureStdout.
std::string CapturedStdout() {
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

LogPtr MakeLog(const char* name, uint32_t flags = 0, uint8_t lines = 0) {
    return LogPtr(voStatusLogMgr::GetInstance().CreateStatusLog(lines, name, flags));
}

// The log folder is the process's: the generations a test counts on being
// missing are removed before it starts (an earlier run left them behind).
void RemoveGenerations(const std::string& stem) {
    for (int generation = 0; generation <= 4; ++generation)
        std::filesystem::remove(logtest::LogFile(stem + "." + std::to_string(generation) + ".log"));
}

TEST(voStatusLogTest, WritesGenerationZeroAndRotatesOnEachOpening) {
    for (int run = 1; run <= 5; ++run) {
        LogPtr log = MakeLog("rotate.log");
        log->AddLineF("run {}", run);
    } // each log object is one process start: it opens (and rotates) once

    EXPECT_EQ(FileLines("rotate.0.log"), Strings{"run 5"});
    EXPECT_EQ(FileLines("rotate.1.log"), Strings{"run 4"});
    EXPECT_EQ(FileLines("rotate.2.log"), Strings{"run 3"});
    EXPECT_EQ(FileLines("rotate.3.log"), Strings{"run 2"}); // run 1 is gone
    EXPECT_FALSE(LogExists("rotate.4.log"));
    EXPECT_FALSE(LogExists("rotate.log"));
}

TEST(voStatusLogTest, MissingGenerationsLeaveNoEmptyFiles) {
    RemoveGenerations("fresh");
    {
        LogPtr log = MakeLog("fresh.log");
        log->AddLine("only");
    }
    {
        LogPtr log = MakeLog("fresh.log");
        log->AddLine("second");
    }
    EXPECT_EQ(FileLines("fresh.0.log"), Strings{"second"});
    EXPECT_EQ(FileLines("fresh.1.log"), Strings{"only"});
    EXPECT_FALSE(LogExists("fresh.2.log"));
    EXPECT_FALSE(LogExists("fresh.3.log"));
}

TEST(voStatusLogTest, DontRotateAndAppend) {
    {
        LogPtr log = MakeLog("keep.log", voStatusLog::kDontRotateLogs);
        log->AddLine("first");
    }
    {
        // Without kAppendToLast the first opening truncates.
        LogPtr log = MakeLog("keep.log", voStatusLog::kDontRotateLogs);
        log->AddLine("second");
    }
    {
        LogPtr log = MakeLog("keep.log", voStatusLog::kDontRotateLogs | voStatusLog::kAppendToLast);
        log->AddLine("third");
        EXPECT_EQ(Peek::Flags(log.get()),
                  voStatusLog::kDontRotateLogs | voStatusLog::kAppendToLast);
    }
    EXPECT_EQ(FileLines("keep.0.log"), (Strings{"second", "third"}));
    EXPECT_FALSE(LogExists("keep.1.log"));

    // The first opening adds kAppendToLast, so a reopening appends.
    LogPtr log = MakeLog("keep.log", voStatusLog::kDontRotateLogs);
    log->AddLine("fourth");
    EXPECT_EQ(Peek::Flags(log.get()), voStatusLog::kDontRotateLogs | voStatusLog::kAppendToLast);
    voStatusLogMgr::GetInstance().BounceLogs();
    log->AddLine("fifth");
    EXPECT_EQ(FileLines("keep.0.log"),
              (Strings{"fourth", "--------- Bounced Log ---------", "fifth"}));
}

TEST(voStatusLogTest, SplitsTextIntoLines) {
    const struct {
        const char* text;
        Strings file;    // lines in the file
        std::string out; // the standard-output copy
    } cases[] = {
        {"one\ntwo\n", {"one", "two"}, "one\ntwo\n"},
        {"one\n\ntwo", {"one", "two"}, "one\n\ntwo\n"}, // the empty line writes nothing
        {"\n", {}, "\n"},
        {"", {}, ""},
        {"single", {"single"}, "single\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        LogPtr log = MakeLog("split.log", voStatusLog::kStdout, 5);
        testing::internal::CaptureStdout();
        log->AddLine(c.text);
        EXPECT_EQ(CapturedStdout(), c.out);
        EXPECT_EQ(FileLines("split.0.log"), c.file);
    }

    LogPtr log = MakeLog("split.log", 0, 4);
    log->AddLine("a\n\nb");
    EXPECT_EQ(Peek::Lines(log.get()), (Strings{"", "a", "", "b"}));
    log->AddLine(static_cast<const char*>(nullptr));
    log->AddLine(ST::string());
    EXPECT_EQ(Peek::Lines(log.get()), (Strings{"", "a", "", "b"}));
}

TEST(voStatusLogTest, KeepsTheLastDisplayLinesWithTheirColours) {
    LogPtr log = MakeLog("display.log", voStatusLog::kDontWriteFile, 3);
    EXPECT_EQ(Peek::Lines(log.get()), (Strings{"", "", ""}));
    EXPECT_EQ(Peek::Colors(log.get()), (std::vector<uint32_t>(3, voStatusLog::kWhite)));

    log->AddLine("1");
    log->AddLine(voStatusLog::kRed, "2");
    log->AddLine(voStatusLog::kGreen, ST::string("3"));
    log->AddLineF(voStatusLog::kBlue, "{}", 4);
    EXPECT_EQ(Peek::Lines(log.get()), (Strings{"2", "3", "4"}));
    EXPECT_EQ(Peek::Colors(log.get()),
              (std::vector<uint32_t>{voStatusLog::kRed, voStatusLog::kGreen, voStatusLog::kBlue}));

    log->Clear();
    EXPECT_EQ(Peek::Lines(log.get()), (Strings{"", "", ""}));
    EXPECT_EQ(Peek::Colors(log.get()),
              (std::vector<uint32_t>{voStatusLog::kRed, voStatusLog::kGreen, voStatusLog::kBlue}));

    LogPtr none = MakeLog("nodisplay.log", voStatusLog::kDontWriteFile, 0);
    none->AddLine("kept nowhere");
    EXPECT_TRUE(Peek::Lines(none.get()).empty());
}

TEST(voStatusLogTest, EmptyNameWritesNoFileAndNoCopies) {
    LogPtr log = MakeLog("", voStatusLog::kStdout | voStatusLog::kDebugOutput, 2);
    EXPECT_EQ(Peek::Flags(log.get()),
              voStatusLog::kStdout | voStatusLog::kDebugOutput | voStatusLog::kDontWriteFile);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    log->AddLine("unseen");
    EXPECT_EQ(CapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Peek::Lines(log.get()), (Strings{"", "unseen"}));

    // A named log with kDontWriteFile is just as quiet.
    LogPtr quiet = MakeLog("quiet.log", voStatusLog::kDontWriteFile | voStatusLog::kStdout);
    testing::internal::CaptureStdout();
    quiet->AddLine("unseen");
    EXPECT_EQ(CapturedStdout(), "");
    EXPECT_FALSE(LogExists("quiet.0.log"));
}

TEST(voStatusLogTest, StampsFollowTheFlags) {
    const std::string thread = std::to_string(crThread::ThisThreadHash());
    const std::string date = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
    const struct {
        uint32_t flags;
        std::string pattern;
    } cases[] = {
        {0, "text"},
        {voStatusLog::kTimestamp, "\\(" + date + "\\) text"},
        {voStatusLog::kTimestampGMT, "\\(" + date + " UTC\\) text"},
        {voStatusLog::kTimeInSeconds, R"(\(\d{10,}\) text)"},
        {voStatusLog::kTimeAsDouble, R"(\(\d\.\d+e\+\d+\) text)"},
        {voStatusLog::kRawTimeStamp, R"(\[t=[ \d]{3,}\.\d{6}\] text)"},
        {voStatusLog::kThreadID, "\\[t=" + thread + "\\] text"},
        {voStatusLog::kTimestamp | voStatusLog::kThreadID,
         "\\(" + date + "\\) \\[t=" + thread + "\\] text"},
        {voStatusLog::kTimestamp | voStatusLog::kTimestampGMT | voStatusLog::kTimeInSeconds |
             voStatusLog::kRawTimeStamp | voStatusLog::kThreadID,
         "\\(" + date + "\\) \\(" + date + R"( UTC\) \(\d+\) \[t=[ \d.]{10,}\] \[t=)" + thread +
             "\\] text"},
        // Flags without an effect on the file.
        {voStatusLog::kFilledBackground | voStatusLog::kAlignToTop | voStatusLog::kServerTimestamp |
             voStatusLog::kNonFlushedLog,
         "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        {
            LogPtr log = MakeLog("stamps.log", c.flags);
            log->AddLine("text");
        }
        Strings lines = FileLines("stamps.0.log");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.pattern))) << lines[0];
    }
}

TEST(voStatusLogTest, DebugOutputGoesToStandardError) {
    LogPtr log = MakeLog("stderr.log", voStatusLog::kDebugOutput | voStatusLog::kTimestamp);
    testing::internal::CaptureStderr();
    log->AddLine("to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n"); // no stamps on the copy
}

TEST(voStatusLogTest, FindLogIgnoresCaseAndMakesMissingLogs) {
    LogPtr audio = MakeLog("FindMe.log");
    EXPECT_EQ(voStatusLog::IFindLog("findme.LOG"), audio.get());
    EXPECT_EQ(voStatusLog::IFindLog("FindMe.log"), audio.get());

    // A log made by a find lives on in the manager until the process ends:
    // each run of the test makes one of another name.
    static int run = 0;
    const std::string number = std::to_string(++run);
    const std::string name = "madeByFind" + number;
    voStatusLog* made = voStatusLog::IFindLog((name + ".log").c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, audio.get());
    EXPECT_EQ(Peek::MaxNumLines(made), 40u);
    EXPECT_EQ(Peek::Flags(made), voStatusLog::kFilledBackground | voStatusLog::kDeleteForMe);
    // The manager deletes it at exit.
    EXPECT_EQ(voStatusLog::IFindLog(("MADEBYFIND" + number + ".log").c_str()), made);

    voStatusLog::AddLineS((name + ".log").c_str(), "via name");
    voStatusLog::AddLineSF(("MadeByFind" + number + ".log").c_str(), voStatusLog::kYellow,
                           "{} + {}", 1, 2);
    EXPECT_EQ(FileLines(name + ".0.log"), (Strings{"via name", "1 + 2"}));
    EXPECT_EQ(Peek::Colors(made).back(), voStatusLog::kYellow);
}

// A manager's own log and the one a line by name made before it write one
// file. The own log's rotation moves the file away; the older object's next
// line goes into the file that took its place, not into the moved one.
TEST(voStatusLogTest, ALogWhoseFileAnotherOfItsNameRotatedWritesTheNewFile) {
    // The log made by name lives until the process ends: a name per run.
    static int run = 0;
    const std::string stem = "sharedByTwo" + std::to_string(++run);
    const std::string name = stem + ".log";
    voStatusLog::AddLineS(name.c_str(), "by name before");
    {
        LogPtr own = MakeLog(name.c_str());
        own->AddLine("own");
        voStatusLog::AddLineS(name.c_str(), "by name while the own log lives");
    }
    voStatusLog::AddLineS(name.c_str(), "by name after");
    EXPECT_EQ(FileLines(stem + ".0.log"),
              (Strings{"own", "by name while the own log lives", "by name after"}));
    EXPECT_EQ(FileLines(stem + ".1.log"), Strings{"by name before"});
}

TEST(voStatusLogTest, ListIsSortedByFoldedName) {
    std::vector<LogPtr> logs;
    for (const char* name :
         {"sort-b.log", "Sort-A.log", "sort-\xC3\xA9.log", "sort-a.log", "sort.log", "sort-a.logx"})
        logs.push_back(MakeLog(name));

    Peek peek;
    voStatusLogMgr& mgr = voStatusLogMgr::GetInstance();
    mgr.SetDrawer(&peek);
    mgr.SetCurrentDisplay(logs[0].get());
    mgr.Draw();
    mgr.SetDrawer(nullptr);
    ASSERT_EQ(peek.fDraws, 1);
    EXPECT_EQ(peek.fCurrent, logs[0].get());
    ASSERT_NE(peek.fList, nullptr); // the list shows during the first second

    Strings ours;
    for (const std::string& name : Peek::Names(peek.fList)) {
        if (ST::string(name.c_str()).starts_with("sort", ST::case_insensitive))
            ours.push_back(name);
    }
    // High bytes sort before ASCII; a new name equal to an old one goes first;
    // a prefix goes first.
    EXPECT_EQ(ours, (Strings{"sort-\xC3\xA9.log", "sort-a.log", "Sort-A.log", "sort-a.logx",
                             "sort-b.log", "sort.log"}));

    // A log that goes away stops being the current display.
    logs[0].reset();
    EXPECT_EQ(mgr.GetCurrentDisplay(), nullptr);
}

TEST(voStatusLogTest, LoggingOffDropsLinesUnlessForced) {
    LogPtr plain = MakeLog("off-plain.log", 0, 2);
    LogPtr forced = MakeLog("off-forced.log", 0, 2);
    forced->SetForceLog(true);

    voStatusLog::fLoggingOff = 1;
    EXPECT_TRUE(plain->DropsLines());
    EXPECT_FALSE(forced->DropsLines());
    plain->AddLine("dropped");
    plain->AddLineF("dropped {}", 2);
    forced->AddLine("kept");
    forced->AddLineF("kept {}", 2);
    voStatusLog::fLoggingOff = 0;
    EXPECT_FALSE(plain->DropsLines());
    plain->AddLine("after");

    EXPECT_EQ(FileLines("off-plain.0.log"), Strings{"after"});
    EXPECT_EQ(Peek::Lines(plain.get()), (Strings{"", "after"}));
    EXPECT_EQ(FileLines("off-forced.0.log"), (Strings{"kept", "kept 2"}));
}

TEST(voStatusLogTest, BounceRestartsEveryLog) {
    LogPtr a = MakeLog("bounce-a.log", 0, 3);
    LogPtr b = MakeLog("bounce-b.log", 0, 3);
    a->AddLine("a1");
    a->AddLine("a2");
    b->AddLine("b1");

    voStatusLogMgr::GetInstance().BounceLogs();
    EXPECT_EQ(Peek::Lines(a.get()), (Strings{"", "", "--------- Bounced Log ---------"}));
    // Reopening rotates, so the lines before the bounce move up one generation.
    EXPECT_EQ(FileLines("bounce-a.0.log"), Strings{"--------- Bounced Log ---------"});
    EXPECT_EQ(FileLines("bounce-a.1.log"), (Strings{"a1", "a2"}));
    EXPECT_EQ(FileLines("bounce-b.1.log"), Strings{"b1"});

    a->AddLine("a3");
    EXPECT_EQ(FileLines("bounce-a.0.log"), (Strings{"--------- Bounced Log ---------", "a3"}));
}

// A file past the size limit bounces every log. Its own log here does not
// rotate, so it reopens just as large: that must not bounce again from inside
// the bounce.
TEST(voStatusLogTest, SizeLimitBouncesAllLogs) {
    RemoveGenerations("limit-other");
    LogPtr other = MakeLog("limit-other.log", 0, 2);
    other->AddLine("before");

    const std::string bigFile = logtest::LogFile("limit-big.0.log");
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove(path); }
    } remove{bigFile};
    { std::ofstream create(bigFile); }
    // A sparse file just under the limit.
    ASSERT_EQ(truncate(bigFile.c_str(), static_cast<off_t>(voStatusLog::kMaxFileSize) - 9), 0);
    LogPtr big =
        MakeLog("limit-big.log", voStatusLog::kAppendToLast | voStatusLog::kDontRotateLogs, 2);
    big->AddLine("short"); // 6 bytes: still at the limit
    EXPECT_EQ(FileLines("limit-other.1.log"), Strings{});
    big->AddLine("crosses"); // past it

    EXPECT_EQ(FileLines("limit-other.0.log"), Strings{"--------- Bounced Log ---------"});
    EXPECT_EQ(FileLines("limit-other.1.log"), Strings{"before"});
    EXPECT_EQ(Peek::Lines(other.get()), (Strings{"", "--------- Bounced Log ---------"}));
    EXPECT_EQ(Peek::Lines(big.get()), (Strings{"", "--------- Bounced Log ---------"}));
}

TEST(voStatusLogTest, UnopenableFileLosesTheLineButKeepsTheCopies) {
    // A folder where the log's file should be makes the open fail.
    std::filesystem::remove_all(logtest::LogFile("blocked.0.log"));
    std::filesystem::create_directories(logtest::LogFile("blocked.0.log"));

    LogPtr log = MakeLog("blocked.log", voStatusLog::kStdout | voStatusLog::kDontRotateLogs, 2);
    testing::internal::CaptureStdout();
    log->AddLine("lost");
    EXPECT_EQ(CapturedStdout(), "lost\n");
    EXPECT_EQ(Peek::Lines(log.get()), (Strings{"", "lost"}));

    // The next line tries again.
    std::filesystem::remove(logtest::LogFile("blocked.0.log"));
    testing::internal::CaptureStdout();
    log->AddLine("found");
    CapturedStdout();
    EXPECT_EQ(FileLines("blocked.0.log"), Strings{"found"});
}

// Names come from scripts too: nothing may be written outside the log
// folder, and a dump never goes anywhere but into a new entry of it.
TEST(voStatusLogTest, NamesThatLeaveTheLogFolderAreRefused) {
    const std::filesystem::path logDir = logtest::LogDir();
    const std::filesystem::path userDir = logDir.parent_path();
    for (const char* name : {"../escape.log", "sub/inner.log", "sub\\inner.log", "..", "."}) {
        SCOPED_TRACE(name);
        LogPtr log = MakeLog(name, voStatusLog::kStdout, 1);
        testing::internal::CaptureStdout();
        log->AddLine("kept in memory only");
        EXPECT_EQ(CapturedStdout(), ""); // like an empty name: no copies either
        EXPECT_EQ(Peek::Lines(log.get()), Strings{"kept in memory only"});
    }
    EXPECT_FALSE(std::filesystem::exists(userDir / "escape.0.log"));
    EXPECT_FALSE(std::filesystem::exists(logDir / "sub"));
    EXPECT_FALSE(std::filesystem::exists(logDir / "sub\\inner.0.log"));

    LogPtr log = MakeLog("dump-refused.log");
    log->AddLine("stays put");
    for (const char* folder : {"", ".", "..", "../outside", "a/b", "a\\b"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(voStatusLogMgr::GetInstance().DumpLogs(folder));
    }
    EXPECT_FALSE(std::filesystem::exists(userDir / "outside"));
    EXPECT_FALSE(std::filesystem::exists(logDir / "a"));
    EXPECT_FALSE(std::filesystem::exists(logDir / "a\\b"));
}

// Another holder of a log's file lock (another process, in real use) keeps
// that log's writer waiting until it lets go. Each log has its own lock, so
// meanwhile other logs, also those written by name, go on.
TEST(voStatusLogTest, WritesWaitForTheFileLockAndStallOnlyTheirLog) {
    LogPtr log = MakeLog("locked.log");
    log->AddLine("first"); // opens the file
    LogPtr other = MakeLog("unlocked.log");

    int fd = open(logtest::LogFile("locked.0.log").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    std::atomic<bool> written = false;
    std::thread writer([&] {
        log->AddLine("second");
        written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it reach the lock

    other->AddLine("not stalled");
    voStatusLog::AddLineS("unlocked-by-name.log", "nor this");
    EXPECT_EQ(FileLines("unlocked.0.log"), Strings{"not stalled"});
    // The log found by name is the manager's and lives on: its last line.
    const Strings byName = FileLines("unlocked-by-name.0.log");
    ASSERT_FALSE(byName.empty());
    EXPECT_EQ(byName.back(), "nor this");
    EXPECT_FALSE(written);

    flock(fd, LOCK_UN);
    close(fd);
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(FileLines("locked.0.log"), (Strings{"first", "second"}));
}

// Bouncing closes and reopens the files that other threads are writing; every
// line must still land whole in one of the generations and nothing may touch
// a closed file.
TEST(voStatusLogTest, BounceWhileOtherThreadsWrite) {
    LogPtr a = MakeLog("race-a.log", voStatusLog::kThreadID, 4);
    LogPtr b = MakeLog("race-b.log", voStatusLog::kDontRotateLogs, 4);
    std::atomic<bool> stop = false;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < 300; ++i) {
                a->AddLineF("w{} line {}", w, i);
                b->AddLineF("w{} line {}", w, i);
            }
        });
    }
    std::thread bouncer([&] {
        for (int bounces = 0; !stop || bounces < 5; ++bounces)
            voStatusLogMgr::GetInstance().BounceLogs();
    });
    for (std::thread& t : writers)
        t.join();
    stop = true;
    bouncer.join();

    const std::regex line(R"((\[t=\d+\] )?(w\d line \d+|--------- Bounced Log ---------))");
    for (const char* file :
         {"race-a.0.log", "race-a.1.log", "race-a.2.log", "race-a.3.log", "race-b.0.log"}) {
        for (const std::string& l : FileLines(file))
            EXPECT_TRUE(std::regex_match(l, line)) << file << ": " << l;
    }
    // The non-rotating log keeps every line.
    size_t written = 0;
    for (const std::string& l : FileLines("race-b.0.log"))
        written += l.find(" line ") != std::string::npos;
    EXPECT_EQ(written, 4u * 300u);
}

TEST(voStatusLogTest, DumpLogsCopiesTheLogFolder) {
    LogPtr log = MakeLog("dumped.log");
    log->AddLine("copy me");
    EXPECT_TRUE(voStatusLogMgr::GetInstance().DumpLogs("dump-here"));
    EXPECT_EQ(FileLines("dump-here/dumped.0.log"), Strings{"copy me"});
    EXPECT_TRUE(voStatusLogMgr::GetInstance().DumpLogs("dump-again"));
    EXPECT_FALSE(LogExists("dump-again/dump-here")); // folders are not copied
}

} // namespace
