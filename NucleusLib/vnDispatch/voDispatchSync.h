// voDispatchSync: the dispatcher's lock and its count of holders of a
// receiver set, both cheap while the process has one thread.
//
// Every send takes the delivery list's lock two or three times and the
// registration lock once, and holds the type's receiver set; a registration
// takes the registration lock. Each section is a few dozen instructions and
// almost never meets another thread. A pthread mutex spends more on its own
// bookkeeping (type checks, owner and count fields, a call through the PLT)
// than those sections spend inside it, and an atomic read-modify-write
// costs as much as the rest of a short section.
//
// While the C library reports that the process has never started a second
// thread (__libc_single_threaded), nothing else can see these words, so they
// are read and written with plain loads and stores; the first thread start
// clears the flag for good, and pthread_create orders everything written
// before it for the new thread, so from then on every change is atomic.
// A pthread mutex skips its bus lock on the same condition.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>

#include <sys/single_threaded.h>

// A plain exclusive mutex: not recursive, unlocked by the thread that locked
// it. State 0 is free, 1 held, 2 held with a thread (maybe) sleeping on it; a
// taker that finds it held spins briefly, since the holder leaves soon, then
// sleeps on the state word (a futex through std::atomic::wait) and wakes to
// retake it as 2, so that no sleeper is forgotten. Usable with
// std::lock_guard.
class voDispatchLock {
public:
    voDispatchLock() = default;
    voDispatchLock(const voDispatchLock&) = delete;
    voDispatchLock& operator=(const voDispatchLock&) = delete;

    void lock() {
        if (__libc_single_threaded) {
            // Taking it again from inside its own section would deadlock a
            // mutex; here it would go on unseen over a half-made change.
            assert(fState.load(std::memory_order_relaxed) == 0);
            fState.store(1, std::memory_order_relaxed);
            return;
        }
        uint32_t expected = 0;
        if (!fState.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            ILockContended();
    }
    void unlock() {
        if (__libc_single_threaded) {
            fState.store(0, std::memory_order_relaxed);
            return;
        }
        if (fState.exchange(0, std::memory_order_release) == 2)
            fState.notify_one();
    }

private:
    [[gnu::noinline]] void ILockContended() {
        // A holder on another core is out within a few hundred cycles.
        for (int spin = 0; spin < 100; ++spin) {
            uint32_t expected = 0;
            if (fState.load(std::memory_order_relaxed) == 0 &&
                fState.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        // Taken as 2 from here on: whoever unlocks then wakes the next one.
        while (fState.exchange(2, std::memory_order_acquire) != 0)
            fState.wait(2, std::memory_order_relaxed);
    }

    std::atomic<uint32_t> fState{0};
};

// A count of holders, as crRefCnt keeps one, for the dispatcher's receiver
// sets: Ref and UnRef in the form crRef expects, without the virtual calls.
// Starts at one, held by whoever made it.
class voDispatchCount {
public:
    voDispatchCount() = default;
    voDispatchCount(const voDispatchCount&) = delete;
    voDispatchCount& operator=(const voDispatchCount&) = delete;

    int32_t Holders() const { return fCount.load(std::memory_order_acquire); }
    void Add() {
        if (__libc_single_threaded)
            fCount.store(fCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        else
            fCount.fetch_add(1, std::memory_order_relaxed);
    }
    // True when the last holder went.
    bool Drop() {
        if (__libc_single_threaded) {
            const int32_t left = fCount.load(std::memory_order_relaxed) - 1;
            fCount.store(left, std::memory_order_relaxed);
            return left == 0;
        }
        return fCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }

private:
    std::atomic<int32_t> fCount{1};
};
