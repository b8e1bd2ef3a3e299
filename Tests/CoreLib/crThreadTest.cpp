/*
 * Exercises threads, semaphores, events, reader-writer locks and debugger detection with real
 * threads and processes. Tests that must prove a thread waits have it publish its kernel id in an
 * atomic, then poll /proc through WaitUntilBlocked before they release it. Results kept in plain
 * variables are read only after a join or Stop, which orders them after the thread's writes. The
 * debugger tests fork and judge the child by its exit status.
 */
#include "CoreLib/crThread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string CurrentThreadName() {
    // Zeroed so that a failed call yields an empty name rather than stray bytes.
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// The kernel's thread id, which names the directory under /proc/self/task; the pthread_self value
// can't be used there.
pid_t CurrentTid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// True when the thread sleeps in the kernel (blocked on a lock or a
// condition), read from its /proc status line.
bool IsSleeping(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The thread name stands in parentheses and may itself contain spaces or ')', so the search
    // starts from the end. In "12 (a) b) S 1" the state letter is two characters after the last
    // ')'. A thread that is already gone gives empty content and so false.
    size_t paren = content.rfind(')');
    return paren != std::string::npos && paren + 2 < content.size() && content[paren + 2] == 'S';
}

// Waits until the thread is blocked: the only way to see "it waits" without
// guessing a sleep length. Fails the test after a generous bound.
void WaitUntilBlocked(const std::atomic<pid_t>& tid) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    // Zero means the thread has not stored its id yet, so there is no status file to look at.
    while (tid.load() == 0 || !IsSleeping(tid.load())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "thread never blocked";
        std::this_thread::yield();
    }
}

// A thread that records what ran where, and loops until told to quit.
class RecordingThread : public crThread {
public:
    // The name and hash are stored before the signal, so they are set once a Wait on fStarted
    // returns. The loop then keeps Run alive until quit is set, which lets a test look at the
    // object while the thread is still running.
    void Run() override {
        fRunName = CurrentThreadName();
        fRunHash = ThisThreadHash();
        fStarted.Signal();
        while (!GetQuit())
            std::this_thread::yield();
        fRunReturned = true;
    }
    // Copies the flag that Run sets as its last step, so it becomes true only if OnQuit is called
    // after Run has ended.
    void OnQuit() override { fOnQuitAfterRun = fRunReturned.load(); }

    crEvent fStarted;
    std::string fRunName;
    size_t fRunHash = 0;
    // Atomic because tests read it while the thread is still running, unlike the name, which is
    // read after Stop.
    std::atomic<bool> fRunReturned{false};
    std::atomic<bool> fOnQuitAfterRun{false};
};

} // namespace

TEST(crThread, RunsNamedThreadThenOnQuitAndStopJoins) {
    RecordingThread thread;
    thread.Start();
    thread.fStarted.Wait();
    EXPECT_FALSE(thread.fRunReturned);

    thread.Stop();
    // Stop returned, so Run and OnQuit have finished.
    EXPECT_TRUE(thread.GetQuit());
    EXPECT_TRUE(thread.fRunReturned);
    EXPECT_TRUE(thread.fOnQuitAfterRun);
    EXPECT_EQ(thread.fRunName, "crNoNameThread");
    EXPECT_NE(thread.fRunHash, crThread::ThisThreadHash());
}

TEST(crThread, CanBeStartedAgainAfterStop) {
    RecordingThread thread;
    thread.Start();
    thread.fStarted.Wait();
    thread.Stop();

    thread.fRunReturned = false;
    // Stop leaves quit set. Without this reset the second Run would leave its loop at once and the
    // check that it is still running could fail.
    thread.SetQuit(false);
    thread.Start();
    // The first Wait used up the earlier signal, so this one returns only when the second Run has
    // signalled.
    thread.fStarted.Wait();
    EXPECT_FALSE(thread.fRunReturned);
    thread.Stop();
    EXPECT_TRUE(thread.fRunReturned);
}

TEST(crThread, StopWithoutStartOnlySetsQuit) {
    RecordingThread thread;
    EXPECT_FALSE(thread.GetQuit());
    thread.Stop();
    EXPECT_TRUE(thread.GetQuit());
    EXPECT_FALSE(thread.fRunReturned);
    thread.Stop(); // still nothing to join
}

TEST(crThread, NamesAreCutToFifteenBytes) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"a name longer than the limit", "a name longer t"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string seen;
        // Each case names a short-lived thread, so the test runner's own thread keeps its name.
        // The join comes before seen is read.
        std::thread([&]() {
            crThread::SetThisThreadName(c.name);
            seen = CurrentThreadName();
        }).join();
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

TEST(crThread, SimpleThreadNamesItselfAndRunsFunction) {
    std::string name;
    size_t hash = 0;
    std::thread t = crThread::StartSimpleThread([&]() {
        name = CurrentThreadName();
        hash = crThread::ThisThreadHash();
    });
    t.join();
    EXPECT_EQ(name, "crNoNameThread");
    EXPECT_NE(hash, crThread::ThisThreadHash());
    EXPECT_EQ(crThread::ThisThreadHash(), crThread::ThisThreadHash());
}

TEST(crSemaphore, CountsEverySignal) {
    crSemaphore sem(2);
    sem.Wait();
    sem.Wait(); // the initial value allowed two
    sem.Signal();
    sem.Signal();
    sem.Signal();
    sem.Wait();
    sem.Wait();
    sem.Wait(); // three signals, three passes, no blocking

    std::atomic<pid_t> tid{0};
    std::atomic<bool> passed{false};
    std::thread waiter([&]() {
        tid = CurrentTid();
        sem.Wait();
        passed = true;
    });
    // With the count back at zero the fourth Wait has to block; seeing the thread asleep makes the
    // check of passed meaningful.
    WaitUntilBlocked(tid);
    EXPECT_FALSE(passed);
    sem.Signal();
    waiter.join();
    EXPECT_TRUE(passed);
}

TEST(crEvent, SignalsBeforeWaitCountAsOne) {
    crEvent event;
    // Unlike the semaphore, the event keeps no count: two signals let one Wait through, and that
    // Wait clears them.
    event.Signal();
    event.Signal();

    std::atomic<pid_t> tid{0};
    std::atomic<int> passes{0};
    std::thread waiter([&]() {
        tid = CurrentTid();
        event.Wait();
        ++passes;
        event.Wait();
        ++passes;
    });

    // The first Wait passes on the earlier signals; the second must block.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (passes.load() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "first Wait blocked";
        std::this_thread::yield();
    }
    WaitUntilBlocked(tid);
    EXPECT_EQ(passes.load(), 1);
    event.Signal();
    waiter.join();
    EXPECT_EQ(passes.load(), 2);
}

TEST(crEvent, WakesAWaiterThatCameFirst) {
    crEvent event;
    std::atomic<pid_t> tid{0};
    std::atomic<bool> woke{false};
    std::thread waiter([&]() {
        tid = CurrentTid();
        event.Wait();
        woke = true;
    });
    WaitUntilBlocked(tid);
    EXPECT_FALSE(woke);
    event.Signal();
    waiter.join();
    EXPECT_TRUE(woke);
}

TEST(crReaderWriterLock, ReadersShare) {
    crReaderWriterLock lock;
    crLockForReading outer(lock);

    // A second reader gets in while the first holds the lock.
    auto second = std::async(std::launch::async, [&]() {
        crLockForReading inner(lock);
        return true;
    });
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(second.get());
}

TEST(crReaderWriterLock, WaitingWriterHoldsBackNewReaders) {
    crReaderWriterLock lock;
    std::vector<std::string> order;
    // Guards the list separately, so recording the order does not depend on the lock under test.
    std::mutex orderMutex;
    auto note = [&](const char* what) {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.push_back(what);
    };

    // Locked by hand instead of through a guard, because it must be released before the joins
    // below; otherwise the writer could never finish.
    lock.LockForReading();

    std::atomic<pid_t> writerTid{0};
    std::thread writer([&]() {
        writerTid = CurrentTid();
        crLockForWriting guard(lock);
        note("writer in");
        note("writer out");
    });
    // The writer must be queued before the reader starts, or the reader would simply share the
    // lock.
    WaitUntilBlocked(writerTid);

    std::atomic<pid_t> readerTid{0};
    std::thread reader([&]() {
        readerTid = CurrentTid();
        crLockForReading guard(lock);
        note("reader in");
    });
    // Only a reader holds the lock here, so this reader can be blocked only because a writer is
    // waiting.
    WaitUntilBlocked(readerTid);

    {
        std::lock_guard<std::mutex> guard(orderMutex);
        EXPECT_TRUE(order.empty());
    }

    lock.UnlockForReading(); // the last reader leaves: the writer goes first
    writer.join();
    reader.join();

    const std::vector<std::string> expected = {"writer in", "writer out", "reader in"};
    EXPECT_EQ(order, expected);
}

TEST(crReaderWriterLock, WritersExcludeEachOther) {
    crReaderWriterLock lock;
    int counter = 0; // unguarded except by the lock: the sanitizer would see a race
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&]() {
            for (int n = 0; n < 1000; ++n) {
                crLockForWriting guard(lock);
                ++counter;
            }
        });
    }
    // The readers run among the writers and read counter under the shared lock. Four writers
    // adding 1000 each must give 4000; a lost update would leave less.
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&]() {
            for (int n = 0; n < 1000; ++n) {
                crLockForReading guard(lock);
                EXPECT_GE(counter, 0);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 4000);
}

// The debugger checks run in a child process: a child can make its parent
// its tracer, which is the one way to be "under a debugger" in a test.
TEST(crDebugger, BreakDoesNothingWithoutDebugger) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool attached = crIsDebuggerAttached();
        crDebugBreak(); // would kill the child with SIGTRAP if it trapped
        // _exit ends the child without running the exit handlers and stream flushes it inherited
        // from the test process. The result travels in the exit code, as a failed expectation in
        // the child would not reach the parent.
        _exit(attached ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child died by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(crDebugger, BreakStopsInAttachedDebugger) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Makes the parent the tracer. Exit code 77 tells the parent that this was refused, and
        // the test is then skipped instead of failed.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(77);
        bool attached = crIsDebuggerAttached();
        crDebugBreak();
        _exit(attached ? 0 : 1);
    }

    bool sawTrap = false;
    int status = 0;
    // A traced child stops at each signal and stays stopped until continued, so the parent keeps
    // waiting and resuming until the child exits or is killed.
    for (;;) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (WIFSTOPPED(status)) {
            int sig = WSTOPSIG(status);
            if (sig == SIGTRAP)
                sawTrap = true;
            // SIGTRAP is dropped by passing 0, since delivering it would kill the child by
            // default. Other signals are passed on unchanged.
            ptrace(PTRACE_CONT, child, nullptr, sig == SIGTRAP ? 0 : sig);
        }
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "tracing is not permitted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see its tracer";
    EXPECT_TRUE(sawTrap);
}
