// voDispatchSync: the dispatcher's lock and its count of holders of a
// receiver set, cheap on the thread that nearly always takes them.
//
// Every send takes the delivery list's lock two or three times and the
// registration lock once, and holds the type's receiver set; a registration
// takes the registration lock. Each section is a few dozen instructions, and
// nearly every one of them runs on the main thread: other threads only hand
// their messages over through the cross-thread queue, except the client's
// loader while the client starts and the odd registration from elsewhere.
// An atomic read-modify-write costs as much as the rest of a short section,
// and a send would pay ten of them.
//
// So the main thread is the owner, and while no other thread shares the
// dispatcher it takes these locks and changes these counts with plain loads
// and stores: it marks itself inside (a word only it writes), then reads
// whether another thread shares, and goes on only when none does. Another
// thread that wants in first says that it shares, then makes every thread of
// the process pass a full memory barrier (membarrier), then waits until the
// owner is outside: from then on the owner sees the share on its next entry
// and takes the same atomic path as everybody else, until the last share
// goes. The barrier is what orders the owner's mark before its read without
// a fence on the owner's side; it costs the other thread a system call, once
// for every stretch of sharing. A thread that takes these locks all the time
// (the loader) shares for as long as it delivers (voDispatchShare); any other
// shares for the one section.
//
// Where the kernel refuses the barrier, the owner always takes the atomic
// path.
#pragma once

#include <atomic>
#include <cstdint>

// Whether the calling thread may use the plain path, and the bookkeeping of
// the threads that share. Process-wide: every dispatcher lock and count
// follows the same owner.
namespace voDispatchBias {

// The owner's depth of plain sections (the owner alone writes it) and the
// number of shares other threads hold.
extern std::atomic<uint32_t> gOwnerDepth;
extern std::atomic<uint32_t> gShares;

// The calling thread's part: kUnknown until its first call, then the owner
// (the main thread, when the barrier works), another thread that must share
// first, or any thread when the barrier does not work (nobody takes the
// plain path, so nobody shares).
enum : int8_t { kUnknown = -1, kOwner = 1, kSharer = 2, kNoBias = 3 };
extern __thread int8_t tRole;
// Shares the calling thread holds.
extern __thread uint32_t tShares;
int8_t IFindRole();

inline int8_t ThisThreadRole() {
    const int8_t role = tRole;
    return role != kUnknown ? role : IFindRole();
}
inline bool IsOwnerWithBarrier() {
    return ThisThreadRole() == kOwner;
}

// For the owner: enters a plain section when no thread shares, and says
// whether it did; a true result is matched by OwnerLeave.
inline bool OwnerEnter() {
    if (!IsOwnerWithBarrier())
        return false;
    const uint32_t depth = gOwnerDepth.load(std::memory_order_relaxed);
    gOwnerDepth.store(depth + 1, std::memory_order_relaxed);
    // Only the compiler needs stopping here: a sharer's barrier orders the
    // store before the load on the processor.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (gShares.load(std::memory_order_acquire) == 0)
        return true;
    gOwnerDepth.store(depth, std::memory_order_release);
    return false;
}
inline void OwnerLeave() {
    gOwnerDepth.store(gOwnerDepth.load(std::memory_order_relaxed) - 1, std::memory_order_release);
}

// For any other thread: whether it must take a share before it touches a
// lock or a count (the owner uses the barrier and this thread holds no share
// yet), and the taking and giving back of one share. Taking the first share
// waits until the owner is outside its plain sections.
inline bool NeedsShare() {
    return ThisThreadRole() == kSharer && tShares == 0;
}
void AcquireShare();
void ReleaseShare();

// Shares for as long as the calling thread delivers: the client's loader,
// which takes these locks for every object it loads. Nested calls count.
void BeginSharing();
void EndSharing();

} // namespace voDispatchBias

// A share held by the calling thread for the life of this object, unless it
// is the owner or shares already.
class voDispatchShare {
public:
    voDispatchShare() : fHeld(voDispatchBias::NeedsShare()) {
        if (fHeld)
            voDispatchBias::AcquireShare();
    }
    ~voDispatchShare() {
        if (fHeld)
            voDispatchBias::ReleaseShare();
    }
    voDispatchShare(const voDispatchShare&) = delete;
    voDispatchShare& operator=(const voDispatchShare&) = delete;

private:
    bool fHeld;
};

// A plain exclusive mutex: not recursive, unlocked by the thread that locked
// it. On the atomic path, state 0 is free, 1 held, 2 held with a thread
// (maybe) sleeping on it; a taker that finds it held spins briefly, since the
// holder leaves soon, then sleeps on the state word (a futex through
// std::atomic::wait) and wakes to retake it as 2, so that no sleeper is
// forgotten. The owner's plain path leaves the state word alone: nobody else
// can be inside while it is. Usable with std::lock_guard.
class voDispatchLock {
public:
    voDispatchLock() = default;
    voDispatchLock(const voDispatchLock&) = delete;
    voDispatchLock& operator=(const voDispatchLock&) = delete;

    void lock() {
        if (voDispatchBias::OwnerEnter()) {
            fHeldPlain = true;
            return;
        }
        const bool shared = voDispatchBias::NeedsShare();
        if (shared)
            voDispatchBias::AcquireShare();
        uint32_t expected = 0;
        if (!fState.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            ILockContended();
        // Written by the holder only, read by it at unlock.
        fHeldPlain = false;
        fHeldShare = shared;
    }
    void unlock() {
        if (fHeldPlain) {
            fHeldPlain = false;
            voDispatchBias::OwnerLeave();
            return;
        }
        const bool shared = fHeldShare;
        if (fState.exchange(0, std::memory_order_release) == 2)
            fState.notify_one();
        if (shared)
            voDispatchBias::ReleaseShare();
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
    bool fHeldPlain = false; // taken on the owner's plain path
    bool fHeldShare = false; // the holder took a share for this section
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
        if (voDispatchBias::OwnerEnter()) {
            fCount.store(fCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            voDispatchBias::OwnerLeave();
            return;
        }
        voDispatchShare share;
        fCount.fetch_add(1, std::memory_order_relaxed);
    }
    // True when the last holder went.
    bool Drop() {
        if (voDispatchBias::OwnerEnter()) {
            const int32_t left = fCount.load(std::memory_order_relaxed) - 1;
            fCount.store(left, std::memory_order_relaxed);
            voDispatchBias::OwnerLeave();
            // Nobody else can hold it when the owner saw the last holder go:
            // what the deleter reads was written before.
            return left == 0;
        }
        voDispatchShare share;
        return fCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }

private:
    std::atomic<int32_t> fCount{1};
};
