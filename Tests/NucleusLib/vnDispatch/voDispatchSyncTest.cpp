// The dispatcher's lock and holder count: exclusion between threads that
// fight over the lock, a taker that went to sleep on it woken when it is
// given back (also when the lock was taken before the process had a second
// thread, while it was plain stores), and a count shared by threads that
// reports its last holder once.
#include "vnDispatch/voDispatchSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Many threads increment one plain counter under the lock, in sections short
// enough that takers mostly find it held and spin or sleep: a lost update, or
// two holders at once, shows as a wrong total or as an overlap seen inside.
TEST(voDispatchSyncTest, ThreadsThatFightOverItNeverHoldItTogether) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    voDispatchLock lock;
    int64_t counter = 0;
    int inside = 0;
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard guard(lock);
                if (++inside != 1)
                    ++overlaps;
                ++counter;
                --inside;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
    EXPECT_EQ(overlaps.load(), 0);
}

// A holder keeps the lock long past the taker's spinning, so the taker
// sleeps; giving it back must wake it. The lock is taken before the taker's
// thread starts: run first (or alone), that is the take by plain store. The
// wait for the taker is bounded.
TEST(voDispatchSyncTest, ATakerThatSleptOnItIsWokenWhenItIsGivenBack) {
    voDispatchLock lock;
    lock.lock();
    std::atomic<bool> started{false};
    std::atomic<bool> taken{false};
    std::thread taker([&] {
        started = true;
        std::lock_guard guard(lock);
        taken = true;
    });
    while (!started.load())
        std::this_thread::yield();
    // Long enough for the taker to have given up spinning and gone to sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lock.unlock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!taken.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(taken.load());
    taker.join();
}

// Threads add and drop holders of one count at once; exactly one drop, the
// last, says so.
TEST(voDispatchSyncTest, ACountSharedByThreadsReportsItsLastHolderOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    voDispatchCount count;
    for (int t = 0; t < kThreads; ++t)
        count.Add(); // one per thread, dropped by the thread at its end
    std::atomic<int> lasts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                count.Add();
                if (count.Drop())
                    ++lasts;
            }
            if (count.Drop())
                ++lasts;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(lasts.load(), 0); // the maker's holder is still there
    EXPECT_EQ(count.Holders(), 1);
    EXPECT_TRUE(count.Drop());
}

} // namespace
