#include "AsyncCoreTestSupport.h"

#include "vnAsyncCore/voAsyncTimer.h"

#include <future>
#include <mutex>
#include <stdexcept>

namespace test {
namespace {

using AsyncTimerTest = AsyncCoreTest;

TEST_F(AsyncTimerTest, InfiniteTimerNeverRunsUntilUpdated) {
    std::atomic<int> runs = 0;
    std::string thread;
    AsyncTimer* timer = AsyncTimerCreate(kAsyncTimeInfinite, [&] {
        thread = ThisThreadName();
        ++runs;
        return kAsyncTimeInfinite;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(runs, 0);
    AsyncTimerUpdate(timer, 10);
    ASSERT_TRUE(WaitUntil([&] { return runs == 1; }));
    EXPECT_EQ(thread, "AcTimerMgr");
    // An infinite result leaves it idle again.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(runs, 1);
    AsyncTimerDeleteCallback(timer, nullptr);
}

TEST_F(AsyncTimerTest, CallbackReturningZeroRunsAgainAtOnce) {
    std::atomic<int> runs = 0;
    AsyncTimer* timer = AsyncTimerCreate(0, [&] { return ++runs < 100 ? 0 : kAsyncTimeInfinite; });
    EXPECT_TRUE(WaitUntil([&] { return runs == 100; }, 5000ms));
    AsyncTimerDeleteCallback(timer, nullptr);
}

TEST_F(AsyncTimerTest, CallbackResultDelaysTheNextRunFromItsEnd) {
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> runs;
    AsyncTimer* timer = AsyncTimerCreate(0, [&] {
        std::lock_guard lock(mutex);
        runs.push_back(std::chrono::steady_clock::now());
        return runs.size() < 2 ? 200u : kAsyncTimeInfinite;
    });
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return runs.size() == 2;
    }));
    EXPECT_GE(runs[1] - runs[0], 200ms);
    AsyncTimerDeleteCallback(timer, nullptr);
}

TEST_F(AsyncTimerTest, UpdateMovesOrCancelsTheNextRun) {
    struct Case {
        const char* fName;
        std::vector<uint32_t> fUpdates; // applied in order to an armed timer
        bool fRuns;                     // within the next second
    };
    const Case cases[] = {
        {"moved earlier", {600000, 20}, true},
        {"moved later", {20, 600000}, false},
        {"cancelled", {20, kAsyncTimeInfinite}, false},
        {"cancelled, then armed", {kAsyncTimeInfinite, 20}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        std::atomic<int> runs = 0;
        AsyncTimer* timer = AsyncTimerCreate(kAsyncTimeInfinite, [&] {
            ++runs;
            return kAsyncTimeInfinite;
        });
        for (uint32_t update : c.fUpdates)
            AsyncTimerUpdate(timer, update);
        if (c.fRuns)
            EXPECT_TRUE(WaitUntil([&] { return runs == 1; }, 1000ms));
        else
            std::this_thread::sleep_for(300ms);
        EXPECT_EQ(runs, c.fRuns ? 1 : 0);
        std::atomic<bool> gone = false;
        AsyncTimerDeleteCallback(timer, [&] { gone = true; });
        ASSERT_TRUE(WaitUntil([&] { return gone.load(); }));
    }
}

TEST_F(AsyncTimerTest, DeletedTimerRunsItsDestroyCallbackOnceAndItsCallbackNeverAgain) {
    std::atomic<int> runs = 0;
    std::atomic<int> destroyed = 0;
    std::string destroyThread;
    AsyncTimer* timer = AsyncTimerCreate(0, [&] {
        ++runs;
        return 0u; // due again at once, every time
    });
    ASSERT_TRUE(WaitUntil([&] { return runs > 10; }));
    AsyncTimerDeleteCallback(timer, [&] {
        destroyThread = ThisThreadName();
        ++destroyed;
    });
    ASSERT_TRUE(WaitUntil([&] { return destroyed == 1; }));
    const int runsAtDelete = runs;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(runs, runsAtDelete);
    StopCore();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(destroyThread, "AcTimerMgr");
}

TEST_F(AsyncTimerTest, CallbackMayDeleteItsOwnTimer) {
    std::atomic<int> runs = 0;
    std::atomic<int> destroyed = 0;
    AsyncTimer* timer = nullptr;
    std::atomic<bool> made = false;
    timer = AsyncTimerCreate(kAsyncTimeInfinite, [&] {
        ++runs;
        AsyncTimerDeleteCallback(timer, [&] { ++destroyed; });
        return 0u;
    });
    made = true;
    AsyncTimerUpdate(timer, 0);
    ASSERT_TRUE(WaitUntil([&] { return destroyed == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(runs, 1);
}

TEST_F(AsyncTimerTest, StopRunsTheDestroyCallbacksOfTimersLeftAndTheirCallbacksNoMore) {
    std::atomic<int> runs = 0;
    AsyncTimer* kept = AsyncTimerCreate(kAsyncTimeInfinite, [&] {
        ++runs;
        return kAsyncTimeInfinite;
    });
    AsyncTimerUpdate(kept, 600000);
    // A deletion queued behind a busy callback is still pending at the stop.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    AsyncTimer* busy = AsyncTimerCreate(0, [&] {
        entered.set_value();
        released.wait();
        return kAsyncTimeInfinite;
    });
    entered.get_future().wait();
    std::atomic<int> destroyed = 0;
    AsyncTimerDeleteCallback(kept, [&] { ++destroyed; });
    release.set_value();
    StopCore();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(runs, 0);
    (void)busy; // stopped with the service
}

// A connection that lets go of its timer only after the core has stopped
// still gets its destroy callback, which releases what the timer held. The
// owner lets go under its own lock, which the callback may take or free: it
// runs on the timer thread, never inside the call.
TEST_F(AsyncTimerTest, ATimerDeletedAfterTheStopStillRunsItsDestroyCallbackOnce) {
    AsyncTimer* timer = AsyncTimerCreate(kAsyncTimeInfinite, [] { return kAsyncTimeInfinite; });
    StopCore();
    std::atomic<int> destroyed = 0;
    // Run inside the call, it would run on the caller's thread; run later on
    // the timer thread, it may well come before the call has returned.
    const std::thread::id caller = std::this_thread::get_id();
    bool ranOnTheCaller = false;
    std::string thread;
    AsyncTimerDeleteCallback(timer, [&] {
        ranOnTheCaller = std::this_thread::get_id() == caller;
        thread = ThisThreadName();
        ++destroyed;
    });
    ASSERT_TRUE(WaitUntil([&] { return destroyed == 1; }));
    StopCore();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(ranOnTheCaller);
    EXPECT_EQ(thread, "AcTimerMgr");
}

// The stop destroys a timer whose owner still holds its handle; timers made
// afterwards may take the freed records' places in memory. The late delete
// of the old handle runs its own destroy callback and touches none of them.
TEST_F(AsyncTimerTest, ALateDeleteForATimerTheStopDestroyedLeavesLaterTimersAlone) {
    AsyncTimer* gone = AsyncTimerCreate(kAsyncTimeInfinite, [] { return kAsyncTimeInfinite; });
    StopCore();
    AsyncCoreInitialize();
    constexpr int kLater = 20;
    std::atomic<int> runs[kLater] = {};
    std::atomic<int> destroyed[kLater] = {};
    std::vector<AsyncTimer*> later;
    for (int i = 0; i < kLater; ++i) {
        later.push_back(AsyncTimerCreate(kAsyncTimeInfinite, [&runs, i] {
            ++runs[i];
            return kAsyncTimeInfinite;
        }));
        EXPECT_NE(later.back(), gone) << "timer " << i << " has the handle of the one destroyed";
    }
    std::atomic<int> goneDestroyed = 0;
    AsyncTimerDeleteCallback(gone, [&] { ++goneDestroyed; });
    ASSERT_TRUE(WaitUntil([&] { return goneDestroyed == 1; }));
    for (int i = 0; i < kLater; ++i) {
        SCOPED_TRACE(i);
        AsyncTimerUpdate(later[i], 0);
        EXPECT_TRUE(WaitUntil([&] { return runs[i] == 1; }));
        AsyncTimerDeleteCallback(later[i], [&destroyed, i] { ++destroyed[i]; });
        EXPECT_TRUE(WaitUntil([&] { return destroyed[i] == 1; }));
    }
    StopCore();
    EXPECT_EQ(goneDestroyed, 1);
}

// A stop that follows at once still runs it, once, whether the timer thread
// came to it first or not.
TEST_F(AsyncTimerTest, ADestroyCallbackLeftByALateDeleteRunsOnceInTheNextStop) {
    for (int round = 0; round < 50; ++round) {
        AsyncTimer* timer = AsyncTimerCreate(kAsyncTimeInfinite, [] { return kAsyncTimeInfinite; });
        StopCore();
        std::atomic<int> destroyed = 0;
        AsyncTimerDeleteCallback(timer, [&] { ++destroyed; });
        StopCore();
        ASSERT_EQ(destroyed, 1) << "round " << round;
    }
}

// A callback that throws ends neither the timer thread nor the process: it
// is logged, its timer stays idle until updated, and other timers run on.
TEST_F(AsyncTimerTest, ACallbackThatThrowsLeavesItsTimerIdleAndTheOthersRunning) {
    std::atomic<int> throwingRuns = 0;
    AsyncTimer* throwing = AsyncTimerCreate(0, [&]() -> uint32_t {
        ++throwingRuns;
        throw std::runtime_error("no such record");
    });
    ASSERT_TRUE(WaitUntil([&] { return throwingRuns == 1; }));
    std::atomic<int> otherRuns = 0;
    AsyncTimer* other = AsyncTimerCreate(0, [&] {
        ++otherRuns;
        return kAsyncTimeInfinite;
    });
    EXPECT_TRUE(WaitUntil([&] { return otherRuns == 1; }));
    AsyncTimerUpdate(throwing, 0);
    EXPECT_TRUE(WaitUntil([&] { return throwingRuns == 2; }));
    AsyncTimerDeleteCallback(throwing, nullptr);
    AsyncTimerDeleteCallback(other, nullptr);
    StopCore();
    EXPECT_EQ(NetLogLines("A timer callback threw: "),
              std::vector<std::string>(2, "A timer callback threw: no such record"));
}

} // namespace
} // namespace test
