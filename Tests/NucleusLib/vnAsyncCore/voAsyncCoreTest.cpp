/*
 * Checks the life of the network core's threads: joins with a time limit, the worker pool, a
 * destroy with work still pending, a restart, and a process exit with services running. The tests
 * judge the core from outside, through its live-thread counter, the thread names under
 * /proc/self/task and the network log. They use plain TEST rather than the AsyncCoreTest fixture,
 * so a test that starts the core also destroys it, except in the child process whose exit is the
 * subject. A thread left over would spoil the counts of the tests after it.
 */
#include "AsyncCoreTestSupport.h"

#include "CoreLib/stFormat.h"

#include "support/ToolProcess.h"
#include "support/servers/LoopbackServer.h"
#include "vnAsyncCore/voAsyncLookup.h"
#include "vnAsyncCore/voAsyncSocket.h"
#include "vnAsyncCore/voAsyncTimer.h"

#include <arpa/inet.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>

namespace test {
namespace {

// The names of this process's threads that begin with prefix.
std::multiset<std::string> ThreadNames(const std::string& prefix) {
    // A multiset keeps equal names apart, so its size counts threads rather than distinct names.
    std::multiset<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(entry.path() / "comm");
        std::string name;
        std::getline(in, name);
        // Linux cuts a thread's name to 15 characters; "AcSocketPool31" has 14 and so arrives
        // whole.
        if (name.rfind(prefix, 0) == 0)
            names.insert(name);
    }
    return names;
}

TEST(AsyncThread, TimedJoinWaitsForAThreadThatEnds) {
    std::atomic<bool> ran = false;
    AsyncThreadRef thread = AsyncThreadCreate([&] { ran = true; });
    AsyncThreadTimedJoin(thread, 30000);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(thread.fThread.joinable());
    EXPECT_EQ(AsyncPerfThreadsCurr(), 0);
    // A handle already joined returns at once.
    AsyncThreadTimedJoin(thread, 30000);
}

TEST(AsyncThread, TimedJoinDetachesAThreadThatOverstaysAndLogsOnce) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The future is captured by value because the thread outlives its handle once detached and
    // needs its own share of the state.
    AsyncThreadRef thread = AsyncThreadCreate([released] { released.wait(); });
    EXPECT_EQ(AsyncPerfThreadsCurr(), 1);
    AsyncThreadTimedJoin(thread, 50);
    EXPECT_FALSE(thread.fThread.joinable());
    EXPECT_EQ(NetLogLines("Thread did not terminate after"),
              std::vector<std::string>{"Thread did not terminate after 50 ms"});
    // The detached thread can end only from here on, and no join is left to wait for it, so the
    // counter is polled until it reaches 0.
    release.set_value();
    EXPECT_TRUE(WaitUntil([] { return AsyncPerfThreadsCurr() == 0; }));
}

TEST(AsyncThread, NewThreadIsNamedUntilItRenamesItself) {
    std::string name;
    AsyncThreadRef thread = AsyncThreadCreate([&] { name = ThisThreadName(); });
    // The join must come before the check: it orders the other thread's write to the unlocked
    // string before the read here.
    AsyncThreadTimedJoin(thread, 30000);
    EXPECT_EQ(name, "crNoNameThread");
}

TEST(AsyncCore, DestroyWithNothingStartedReturnsAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    AsyncCoreDestroy(30000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(AsyncPerfThreadsCurr(), 0);
}

TEST(AsyncCore, PoolRunsThirtyTwoNamedWorkersAndASecondStartAddsNone) {
    AsyncCoreInitialize();
    EXPECT_EQ(AsyncPerfThreadsCurr(), 32);
    // The counter must be right as soon as the start returns, while the names may appear a little
    // later and are polled for.
    EXPECT_TRUE(WaitUntil([] { return ThreadNames("AcSocketPool").size() == 32; }));
    std::multiset<std::string> expected;
    for (int i = 0; i < 32; ++i)
        expected.insert(ST::format("AcSocketPool{02d}", i).c_str());
    EXPECT_EQ(ThreadNames("AcSocketPool"), expected);

    AsyncCoreInitialize();
    EXPECT_EQ(AsyncPerfThreadsCurr(), 32);

    AsyncCoreDestroy(30000);
    EXPECT_EQ(AsyncPerfThreadsCurr(), 0);
    // A joined thread can stay listed a moment after its join returns.
    EXPECT_TRUE(WaitUntil([] { return ThreadNames("AcSocketPool").empty(); }));
    // The processor count decides one line at most.
    EXPECT_EQ(NetLogLines("kMaxWorkerThreads too small!").size(),
              2 * std::thread::hardware_concurrency() > 32 ? 1u : 0u);
}

class CountingOwner : public AsyncNotifySocketCallbacks {
public:
    void AsyncNotifySocketConnectFailed(voNetAddress) override { ++fFailed; }
    bool AsyncNotifySocketConnectSuccess(AsyncSocket, const voNetAddress&,
                                         const voNetAddress&) override {
        ++fConnected;
        return false;
    }
    void AsyncNotifySocketDisconnect(AsyncSocket) override {}
    std::optional<size_t> AsyncNotifySocketRead(AsyncSocket, uint8_t*, size_t bytes) override {
        return bytes;
    }

    // Atomic, so that a callback on another thread can count while the test reads.
    std::atomic<int> fFailed = 0;
    std::atomic<int> fConnected = 0;
};

TEST(AsyncCore, DestroyEndsArmedTimerPendingLookupAndPendingConnectWithinItsWait) {
    AsyncCoreInitialize();
    PendingConnectPort port;
    CountingOwner owner;
    AsyncCancelId cancelId = nullptr;
    const voNetAddress target{htonl(INADDR_LOOPBACK), port.Port()};
    AsyncSocketConnect(&cancelId, target, &owner, "x", 1);

    std::atomic<int> timerRuns = 0;
    AsyncTimer* timer = AsyncTimerCreate(kAsyncTimeInfinite, [&] {
        ++timerRuns;
        return kAsyncTimeInfinite;
    });
    // Ten minutes, far beyond the test's length: the timer is armed but cannot come due, so
    // timerRuns must stay 0.
    AsyncTimerUpdate(timer, 600000);

    std::atomic<int> lookups = 0;
    AsyncAddressLookupName("localhost", 14617,
                           [&](const std::vector<voNetAddress>&) { ++lookups; });

    const auto start = std::chrono::steady_clock::now();
    AsyncCoreDestroy(30000);
    // Well below the 30 s allowed to the destroy, so a destroy that sat out its full wait would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(AsyncPerfThreadsCurr(), 0);
    EXPECT_TRUE(WaitUntil([] { return ThreadNames("Ac").empty(); }));
    // The connect still pending is reported as failed exactly once, not dropped silently.
    EXPECT_EQ(owner.fFailed, 1);
    EXPECT_EQ(owner.fConnected, 0);
    EXPECT_EQ(timerRuns, 0);
    // The lookup's callback runs exactly once, whether the name was resolved before the destroy or
    // not.
    EXPECT_EQ(lookups, 1);
    EXPECT_TRUE(NetLogLines("Thread did not terminate").empty());
}

TEST(AsyncCore, StartsAgainAfterADestroy) {
    for (int round = 0; round < 2; ++round) {
        AsyncCoreInitialize();
        // Made anew each round, since a promise can be set only once; the timer returns
        // kAsyncTimeInfinite so as not to run again and set it twice.
        std::promise<void> ran;
        AsyncTimer* timer = AsyncTimerCreate(0, [&] {
            ran.set_value();
            return kAsyncTimeInfinite;
        });
        EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
        AsyncTimerDeleteCallback(timer, nullptr);
        AsyncCoreDestroy(30000);
        EXPECT_EQ(AsyncPerfThreadsCurr(), 0);
    }
}

// A program that returns from main with a service of the core still
// running (an early exit that skips AsyncCoreDestroy, or a timer made after
// it) ends normally instead of aborting on a thread left joinable. The test
// runs itself as that program.
TEST(AsyncCore, AProgramReturningFromMainWithAServiceRunningEndsNormally) {
    const char* kRoleVariable = "VO_ASYNC_EXIT_ROLE";
    // Only the child process finds the variable set; it plays its role and returns, and so never
    // starts children of its own.
    if (const char* role = std::getenv(kRoleVariable)) {
        if (std::string(role) == "running") {
            AsyncCoreInitialize();
            AsyncTimerCreate(kAsyncTimeInfinite, [] { return kAsyncTimeInfinite; });
            std::promise<void> looked;
            AsyncAddressLookupName("127.0.0.1", 14617,
                                   [&](const std::vector<voNetAddress>&) { looked.set_value(); });
            // Waits until the callback has run, which proves the lookup service started and keeps
            // the captured promise alive until then.
            looked.get_future().wait();
        } else {
            AsyncCoreInitialize();
            AsyncCoreDestroy(30000);
            AsyncTimerCreate(0, [] { return kAsyncTimeInfinite; });
        }
        return; // and main returns with the services running
    }
    for (const char* role : {"running", "late timer"}) {
        SCOPED_TRACE(role);
        setenv(kRoleVariable, role, 1);
        // In the child, /proc/self/exe still names this test binary, and the filter limits it to
        // this one test.
        const ToolResult result = RunTool(
            "/proc/self/exe",
            {"--gtest_filter=AsyncCore.AProgramReturningFromMainWithAServiceRunningEndsNormally"},
            std::filesystem::current_path().string());
        unsetenv(kRoleVariable);
        // Destroying a joinable std::thread calls std::terminate, which would end the child with a
        // status other than 0.
        EXPECT_EQ(result.status, 0) << result.out << result.err;
    }
}

} // namespace
} // namespace test
