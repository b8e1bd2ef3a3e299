// Worker threads of the network core.
//
// AsyncThreadRef is the handle of one thread: the system thread object and
// a completion signal that the thread raises as its very last action, after
// its function has returned. Whoever sees the signal knows the function is
// done, so a join can be given a time limit: AsyncThreadTimedJoin joins a
// thread that finished in time and detaches (and logs) one that did not.
// A handle still joinable when it is destroyed (a program that returns
// from main with a service running) waits a moment for the thread's
// function to end and joins it, or detaches it, silently: unlike a standard
// thread it never ends the process. Its owner stops the thread's loop
// first.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <thread>

struct AsyncThreadRef {
    AsyncThreadRef() = default;
    AsyncThreadRef(AsyncThreadRef&&) = default;
    // Only into a handle that holds no thread.
    AsyncThreadRef& operator=(AsyncThreadRef&&) = default;
    ~AsyncThreadRef();

    std::thread fThread;       // joinable until joined or detached
    std::future<void> fFinish; // ready once the thread's function has returned
};

// Starts a thread (named "crNoNameThread" until the function renames it) that
// runs proc and counts itself among the core's running threads meanwhile.
AsyncThreadRef AsyncThreadCreate(std::function<void()> proc);

// Waits up to timeoutMs on the monotonic clock for the thread's function to
// end, then joins; when the time runs out, writes "Thread did not terminate
// after {} ms" to the network log and detaches. A handle that is not
// joinable returns at once.
void AsyncThreadTimedJoin(AsyncThreadRef& thread, uint32_t timeoutMs);

// The number of the core's threads whose function is running now.
int64_t AsyncPerfThreadsCurr();
