#include "voLoggable.h"

#include "LogTestSupport.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using logtest::FileLines;
using logtest::LogExists;
using logtest::Peek;
using Strings = std::vector<std::string>;

// Makes its own log on demand, as the network manager does.
class Owner : public voLoggable {
public:
    explicit Owner(const char* name) : fName(name) {}
    void ICreateStatusLog() override {
        ++fCreateCalls;
        fStatusLog = voStatusLogMgr::GetInstance().CreateStatusLog(5, fName, 0);
    }
    voStatusLog* Status() const { return static_cast<voStatusLog*>(GetLog()); }

    const char* fName;
    int fCreateCalls = 0;
};

// Asks the manager for a log with the manager's default flags, which let the
// manager delete the log at exit.
class DefaultOwner : public voLoggable {
public:
    void ICreateStatusLog() override {
        fStatusLog = voStatusLogMgr::GetInstance().CreateStatusLog(5, "loggable-default.log");
    }
};

// Cannot make a log.
class Silent : public voLoggable {
public:
    void ICreateStatusLog() override { ++fCreateCalls; }
    int fCreateCalls = 0;
};

// Writes into a log that someone else owns.
class Borrower : public voLoggable {
public:
    explicit Borrower(voLog* log) { fStatusLog = log; }
};

bool InManagerList(const std::string& name) {
    Peek peek;
    voStatusLogMgr& mgr = voStatusLogMgr::GetInstance();
    voStatusLog* probe = mgr.CreateStatusLog(0, "", 0);
    mgr.SetDrawer(&peek);
    mgr.SetCurrentDisplay(probe);
    mgr.Draw();
    mgr.SetDrawer(nullptr);
    bool found = false;
    for (const std::string& n : Peek::Names(peek.fList))
        found = found || n == name;
    delete probe;
    return found;
}

TEST(voLoggableTest, EmptyTextMakesNoLogButAPrefixDoes) {
    Owner owner("loggable-empty.log");
    owner.Log("");
    EXPECT_EQ(owner.fCreateCalls, 0);
    EXPECT_EQ(owner.GetLog(), nullptr);

    owner.ErrorMsg("");
    EXPECT_EQ(owner.fCreateCalls, 1);
    ASSERT_NE(owner.GetLog(), nullptr);
    EXPECT_EQ(FileLines("loggable-empty.0.log"), Strings{"ERR: "});
}

TEST(voLoggableTest, PrefixesAndFormats) {
    Owner owner("loggable-prefix.log");
    owner.ErrorMsg(ST::string("broken"));
    owner.WarningMsg("careful");
    owner.DebugMsg("{} of {}", 3, "4");
    owner.DebugMsg(static_cast<const char*>(nullptr));
    owner.WarningMsg("{} items", 2);
    owner.Log("two\nlines");
    EXPECT_EQ(owner.fCreateCalls, 1); // made once, kept
    EXPECT_EQ(FileLines("loggable-prefix.0.log"),
              (Strings{"ERR: broken", "WRN: careful", "DBG: 3 of 4", "DBG: ", "WRN: 2 items", "two",
                       "lines"}));
    EXPECT_EQ(Peek::Colors(owner.Status()).back(), voStatusLog::kWhite);
}

TEST(voLoggableTest, WithoutALogEveryMessageIsDroppedAndRetried) {
    Silent silent;
    silent.ErrorMsg("nowhere");
    silent.DebugMsg("still nowhere");
    EXPECT_EQ(silent.fCreateCalls, 2);
    EXPECT_EQ(silent.GetLog(), nullptr);
}

TEST(voLoggableTest, OwnLogDiesWithTheObjectBorrowedLogDoesNot) {
    {
        Owner owner("loggable-owned.log");
        owner.Log("line");
        EXPECT_TRUE(InManagerList("loggable-owned.log"));
    }
    EXPECT_FALSE(InManagerList("loggable-owned.log"));
    EXPECT_TRUE(LogExists("loggable-owned.0.log"));

    voStatusLog* shared =
        voStatusLogMgr::GetInstance().CreateStatusLog(2, "loggable-shared.log", 0);
    {
        Borrower borrower(shared);
        borrower.WarningMsg("borrowed");
    }
    shared->AddLine("still here");
    EXPECT_EQ(FileLines("loggable-shared.0.log"), (Strings{"WRN: borrowed", "still here"}));
    delete shared;
}

// A loggable that outlives the manager (one destroyed after the static
// objects, as a leaked or static object is) deletes its log once: the
// manager, which made the log with its default flags, lets go of it.
TEST(voLoggableDeathTest, MadeLogHasOneOwnerWhenTheManagerGoesFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static DefaultOwner* owner = nullptr;
            // Registered before the manager exists, so it runs after the
            // manager's destructor.
            std::atexit([] { delete owner; });
            owner = new DefaultOwner;
            owner->ErrorMsg("outlives the manager");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
