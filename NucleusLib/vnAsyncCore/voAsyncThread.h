// Worker threads of the network core.
//
// AsyncThreadRef is the handle of one thread: the system thread object and
// a completion signal that the thread raises as its very last action, after
// its function has returned. Whoever sees the signal knows the function is
// done, so a join can be given a time limit: AsyncThreadTimedJoin joins a
// thread that finished in time and detaches (and logs) one that did not.
// Like a standard thread, a handle still joinable when it is destroyed ends
// the process: every handle is joined or detached first.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <thread>

struct AsyncThreadRef {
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
