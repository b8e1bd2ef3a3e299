// The finish's wait for script threads holds its bound whatever the scripts
// did: a thread that starts its successor during the wait and ends, a
// script that replaced the clock of the module time, one that made the
// threads impossible to list. Each finish runs in a child, which the test
// polls with a deadline of its own.
#include "support/ChildEnd.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/UserData.h"
#include "vfPython/PythonInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

struct ExitCase {
    const char* fName;
    const char* fScript;  // run before the finish
    const char* fLeft;    // the thread logged as left behind; null: none
    const char* fNotLeft; // a thread that ended in time, not logged
    const char* fLogged;  // another line the finish writes; null: none
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.fName;
}

// A thread that never ends.
constexpr const char* kForever = "import threading, time\n"
                                 "def _forever():\n"
                                 "    while True:\n"
                                 "        time.sleep(0.01)\n";

const ExitCase kExitCases[] = {
    // The first thread starts its successor once the wait has begun, and
    // ends: the wait must see the successor too.
    {"ASuccessorStartedDuringTheWait",
     "def _first():\n"
     "    time.sleep(0.3)\n"
     "    threading.Thread(target=_forever, name='successor').start()\n"
     "threading.Thread(target=_first, name='first').start()\n",
     "successor", "first", nullptr},
    // The clock of the module time raises.
    {"TheClockOfTheModuleTimeReplaced",
     "def _noClock():\n"
     "    raise RuntimeError('no clock')\n"
     "threading.Thread(target=_forever, name='timeless').start()\n"
     "time.monotonic = _noClock\n",
     "timeless", nullptr, nullptr},
    // The threads cannot be listed: the wait fails, and the finish joins
    // none of them.
    {"TheThreadsCannotBeListed",
     "def _noList():\n"
     "    raise RuntimeError('no list')\n"
     "threading.Thread(target=_forever, name='unlisted').start()\n"
     "threading.enumerate = _noList\n",
     nullptr, nullptr, "Python threads cannot be listed at shutdown; none is waited for"},
};

class FinishBoundTest : public testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(test::PackedTreeResult().status, 0) << test::PackedTreeResult().err;
        ASSERT_TRUE(test::StartScriptEngine()) << test::ReadLog("Python.0.log");
    }
};

TEST_P(FinishBoundTest, TheProcessEndsWithinTheBound) {
    const ExitCase& c = GetParam();
    constexpr double kBound = 1.0;
    PyOS_BeforeFork();
    const pid_t child = fork();
    if (child == 0) {
        PyOS_AfterFork_Child();
        const bool started = test::RunScript((std::string(kForever) + c.fScript).c_str());
        PythonInterface::fThreadWaitSeconds = kBound;
        PythonInterface::WeAreInShutdown();
        PythonInterface::finiPython();
        const std::string log = test::ReadLog("Python.0.log");
        auto left = [&log](const char* name) {
            return log.find(std::string("Python thread '") + name + "' still runs at shutdown") !=
                   std::string::npos;
        };
        const bool logged = (!c.fLeft || left(c.fLeft)) && (!c.fNotLeft || !left(c.fNotLeft)) &&
                            (!c.fLogged || log.find(c.fLogged) != std::string::npos);
        std::_Exit(!started ? 2 : !logged ? 3 : Py_IsInitialized() ? 4 : 0);
    }
    PyOS_AfterFork_Parent();
    ASSERT_GT(child, 0);
    // Far more than the bound, for a loaded machine; a finish that joins
    // without a bound never gets here.
    int status = 0;
    ASSERT_TRUE(test::WaitForProgramEnd(
        child, std::chrono::steady_clock::now() + std::chrono::seconds(60), &status))
        << "the finish did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no threads, 3: not logged, 4: not finished";
}

INSTANTIATE_TEST_SUITE_P(Scripts, FinishBoundTest, testing::ValuesIn(kExitCases),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                             return std::string(info.param.fName);
                         });

} // namespace
