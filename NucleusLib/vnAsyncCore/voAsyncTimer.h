// Asynchronous timers: repeating callbacks on one thread ("AcTimerMgr").
//
// A timer's callback returns the delay until its next run, so one function
// both does the work and decides its schedule; kAsyncTimeInfinite leaves the
// timer idle until AsyncTimerUpdate arms it. All callbacks run one at a time
// on the timer thread, never under the timer lock, so a callback may create,
// update or delete timers, its own included. The service starts on the first
// AsyncTimerCreate and stops with AsyncCoreDestroy.
//
// The service owns the timers; a caller holds the handle AsyncTimerCreate
// gave until it hands the timer to AsyncTimerDeleteCallback. A handle names
// its timer by a number never given to another timer of the process (it is
// not the timer's address), so a call with the handle of a timer that no
// longer exists touches no other timer.
#pragma once

#include <cstdint>
#include <functional>

constexpr uint32_t kAsyncTimeInfinite = 0xFFFFFFFF;

using FAsyncTimerProc = std::function<uint32_t()>; // the delay in ms, or kAsyncTimeInfinite
using FAsyncTimerDestroyProc = std::function<void()>;

struct AsyncTimer;

// A new timer: idle with kAsyncTimeInfinite, otherwise due at once.
AsyncTimer* AsyncTimerCreate(uint32_t callbackMs, FAsyncTimerProc proc);

// Drops the pending run, if any, and unless callbackMs is kAsyncTimeInfinite
// arms the timer to run callbackMs from now. Callable from any thread.
void AsyncTimerUpdate(AsyncTimer* timer, uint32_t callbackMs);

// Hands the timer's deletion to the timer thread: runs that have already
// come due run first, then destroyProc runs once (on the timer thread) and
// the callback never runs again. A timer that the core's stop destroyed
// already has destroyProc run all the same, on the timer thread (or in the
// next stop, if that comes first), never inside this call. The caller
// must not use the timer after.
void AsyncTimerDeleteCallback(AsyncTimer* timer, FAsyncTimerDestroyProc destroyProc);
