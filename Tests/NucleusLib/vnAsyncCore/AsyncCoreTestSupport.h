// Shared pieces of the network core's tests: a fixture that runs the core
// for each test and stops it afterwards, the network log's lines, a
// replaceable clock and a waiting helper.
#pragma once

#include "support/PendingConnectPort.h"
#include "support/UserData.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnAsyncCore/voAsyncThread.h"
#include "vnAsyncCore/voNetClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace test {

using namespace std::chrono_literals;

// The lines of "OLD_ASYNC_LOG.log" that begin with prefix.
inline std::vector<std::string> NetLogLines(const std::string& prefix) {
    std::istringstream in(ReadLog("OLD_ASYNC_LOG.0.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// Polls until done() holds; false when the time runs out.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The name of the calling thread as the system shows it.
std::string ThisThreadName();

// The network clock, set by the test while it is replaced.
inline std::atomic<uint32_t> gTestClockMs{0};
inline uint32_t TestClock() {
    return gTestClockMs.load();
}

// Each test runs the core from its start; TearDown stops it, so that every
// notice has run before the objects the test made go away, and checks that
// no thread of the core is left.
class AsyncCoreTest : public testing::Test {
protected:
    void SetUp() override { AsyncCoreInitialize(); }
    void TearDown() override {
        StopCore();
        NetClockSetProc(nullptr);
        EXPECT_EQ(AsyncPerfThreadsCurr(), 0);
    }
    // Stops the core; afterwards no notice runs any more.
    virtual void StopCore() { AsyncCoreDestroy(30000); }
};

} // namespace test
