// The dispatcher's lock and holder count: exclusion between threads that
// fight over the lock, the main thread's plain path among them, a taker
// kept out while the main thread holds it on its plain path and woken when
// it is given back, a count shared by threads that reports its last holder
// once, and the main thread's plain path given back once the last thread
// that shared goes.
#include "vnDispatch/voDispatchSync.h"
#include "vnDispatch/voDispatch.h"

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
// sleeps; it must not get the lock before it is given back, and giving it
// back must wake it. The holder is the main thread, which takes it on its
// plain path: the taker must see that hold although the lock's state word
// says free. The wait for the taker is bounded.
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
    EXPECT_FALSE(taken.load());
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

// How the other threads take part beside the main thread: for each section
// (a share each time), or sharing for as long as they deliver, as the
// client's loader does.
struct voSharingCase {
    const char* name;
    bool delivers;
};
constexpr voSharingCase kSharingCases[] = {{"a share per section", false},
                                           {"sharing while delivering", true}};

// The main thread (the owner, on its plain path whenever nobody shares)
// takes the lock as often as the others: a section entered on the plain
// path while another thread is inside, or the other way round, shows as an
// overlap or a lost update. The others start and stop sharing all along, so
// the main thread goes in and out of its plain path.
TEST(voDispatchSyncTest, TheMainThreadAndOthersNeverHoldItTogether) {
    for (const voSharingCase& c : kSharingCases) {
        SCOPED_TRACE(c.name);
        constexpr int kThreads = 3;
        constexpr int kRounds = 4000;
        constexpr int kMainRounds = 200000;
        voDispatchLock lock;
        voDispatchCount count;
        std::atomic<int> overlaps{0};
        std::atomic<int> lasts{0};
        int64_t counter = 0;
        // Read over and over inside a section, so that sections last long
        // enough for a taker that came in wrongly to be seen.
        volatile int inside = 0;
        const auto section = [&] {
            std::lock_guard guard(lock);
            inside = inside + 1;
            for (int k = 0; k < 32; ++k) {
                if (inside != 1)
                    ++overlaps;
            }
            ++counter;
            inside = inside - 1;
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, delivers = c.delivers] {
                for (int i = 0; i < kRounds; ++i) {
                    // A stretch of sharing, then none: each start is a
                    // barrier and a wait for the main thread to be outside.
                    if (delivers && i % 100 == 0)
                        voDispatch::SetThisThreadDelivers(true);
                    section();
                    count.Add();
                    if (count.Drop())
                        ++lasts;
                    if (delivers && i % 100 == 99)
                        voDispatch::SetThisThreadDelivers(false);
                }
            });
        }
        for (int i = 0; i < kMainRounds; ++i) {
            section();
            count.Add();
            if (count.Drop())
                ++lasts;
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(counter, int64_t(kThreads) * kRounds + kMainRounds);
        EXPECT_EQ(overlaps.load(), 0);
        EXPECT_EQ(lasts.load(), 0);
        EXPECT_EQ(count.Holders(), 1);
        // Nobody shares any more: the main thread has its plain path back.
        EXPECT_EQ(voDispatchBias::gShares.load(), 0u);
    }
}

// A thread that ends while it still says it delivers gives its share back:
// otherwise the main thread would take the atomic path for good.
TEST(voDispatchSyncTest, AThreadThatEndsWhileDeliveringGivesItsShareBack) {
    std::atomic<uint32_t> sharedInside{0};
    std::thread loader([&] {
        voDispatch::SetThisThreadDelivers(true);
        sharedInside = voDispatchBias::gShares.load();
    });
    loader.join();
    if (voDispatchBias::ThisThreadRole() == voDispatchBias::kOwner) {
        EXPECT_EQ(sharedInside.load(), 1u);
    }
    EXPECT_EQ(voDispatchBias::gShares.load(), 0u);
}

} // namespace
