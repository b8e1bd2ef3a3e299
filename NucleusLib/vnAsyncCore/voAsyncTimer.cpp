#include "vnAsyncCore/voAsyncTimer.h"

#include "CoreLib/crThread.h"
#include "vnAsyncCore/voAsyncCorePrivate.h"
#include "vnAsyncCore/voAsyncThread.h"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// One timer. Its owner's handle (the AsyncTimer* the calls take) is not the
// record's address but its number, fId: a number is never handed out twice
// in the process, so a call for a timer the stop destroyed finds nothing,
// never another owner's timer that was made at the same address since.
struct AsyncTimer {
    AsyncTimer(asio::io_context& context, uint64_t id) : fTimer(context), fId(id) {}

    asio::steady_timer fTimer;
    const uint64_t fId;
    FAsyncTimerProc fTimerProc;
    FAsyncTimerDestroyProc fDestroyProc; // empty until set; emptied when run
    // Under the timer lock. A wait whose arming number is no longer current
    // was replaced or cancelled, even when it had already come due.
    uint64_t fArming = 0;
    bool fDeleted = false; // its deletion has run, or the service stopped
};

namespace {

using Timer = std::shared_ptr<AsyncTimer>;

// The destroy callback of a timer that the stop destroyed before its owner
// let go of it. Emptied when run, so it runs once whether the timer thread
// or the next stop comes to it first.
struct LateDestroy {
    FAsyncTimerDestroyProc fProc; // under the timer lock
};

// The timer service. Its thread holds the loop too, so a thread that had to
// be detached never runs a destroyed loop.
struct AsyncTimerManager {
    // Destroyed without AsyncCoreDestroy (a program that returns from main
    // with the service running, or a timer made after the stop): the loop
    // stops, so the thread can end before its handle goes.
    ~AsyncTimerManager() { fContext->stop(); }

    std::shared_ptr<asio::io_context> fContext = std::make_shared<asio::io_context>();
    std::optional<AsyncWorkGuard> fWorkGuard{fContext->get_executor()};
    std::map<uint64_t, Timer> fTimers; // under the timer lock; owns every timer, by number
    std::vector<std::shared_ptr<LateDestroy>> fLateDestroys; // under the timer lock
    AsyncThreadRef fTimerThread;
};

std::recursive_mutex gTimerLock;
std::unique_ptr<AsyncTimerManager> gTimerMgr; // under gTimerLock
uint64_t gLastTimerId = 0; // under gTimerLock; kept across stops, so no number comes back

AsyncTimer* HandleOf(uint64_t id) {
    return reinterpret_cast<AsyncTimer*>(static_cast<uintptr_t>(id));
}

// Under the timer lock: the live timer a handle names, or null.
Timer FindTimer(AsyncTimer* handle) {
    if (!gTimerMgr)
        return nullptr;
    auto found = gTimerMgr->fTimers.find(reinterpret_cast<uintptr_t>(handle));
    return found == gTimerMgr->fTimers.end() ? nullptr : found->second;
}

void ArmTimer(const Timer& timer, uint32_t delayMs);

void TimerExpired(const std::weak_ptr<AsyncTimer>& weak, uint64_t arming,
                  const asio::error_code& ec) {
    if (ec == asio::error::operation_aborted)
        return;
    Timer timer;
    {
        std::lock_guard lock(gTimerLock);
        timer = weak.lock();
        if (!timer || timer->fDeleted || timer->fArming != arming)
            return;
    }
    // A callback that throws leaves its timer idle, as if it had asked for
    // no further run.
    uint32_t next = kAsyncTimeInfinite;
    AsyncCallOwner("A timer callback", [&] { next = timer->fTimerProc(); });
    std::lock_guard lock(gTimerLock);
    if (!timer->fDeleted && next != kAsyncTimeInfinite)
        ArmTimer(timer, next);
}

// Under the timer lock.
void ArmTimer(const Timer& timer, uint32_t delayMs) {
    using Clock = asio::steady_timer::clock_type;
    const Clock::time_point now = Clock::now();
    const auto delay =
        std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(delayMs));
    const Clock::time_point expiry =
        Clock::time_point::max() - now < delay ? Clock::time_point::max() : now + delay;
    const uint64_t arming = ++timer->fArming;
    timer->fTimer.expires_at(expiry); // cancels a pending wait
    timer->fTimer.async_wait([weak = std::weak_ptr<AsyncTimer>(timer), arming](
                                 const asio::error_code& ec) { TimerExpired(weak, arming, ec); });
}

// Under the timer lock.
void DisarmTimer(AsyncTimer& timer) {
    ++timer.fArming;
    timer.fTimer.cancel();
}

void DeleteTimer(const std::weak_ptr<AsyncTimer>& weak) {
    Timer timer;
    FAsyncTimerDestroyProc destroyProc;
    {
        std::lock_guard lock(gTimerLock);
        timer = weak.lock();
        if (!timer || timer->fDeleted)
            return;
        destroyProc = std::exchange(timer->fDestroyProc, nullptr);
    }
    if (destroyProc)
        AsyncCallOwner("A timer's destroy callback", destroyProc);
    std::lock_guard lock(gTimerLock);
    timer->fDeleted = true;
    DisarmTimer(*timer);
    if (gTimerMgr)
        gTimerMgr->fTimers.erase(timer->fId);
}

// Under the timer lock: the service, made on first use.
AsyncTimerManager& TimerService() {
    if (!gTimerMgr) {
        gTimerMgr = std::make_unique<AsyncTimerManager>();
        gTimerMgr->fTimerThread = AsyncThreadCreate([context = gTimerMgr->fContext] {
            crThread::SetThisThreadName("AcTimerMgr");
            AsyncRunLoop(*context);
        });
    }
    return *gTimerMgr;
}

void RunLateDestroy(const std::shared_ptr<LateDestroy>& late) {
    FAsyncTimerDestroyProc proc;
    {
        std::lock_guard lock(gTimerLock);
        proc = std::exchange(late->fProc, nullptr);
        if (gTimerMgr)
            std::erase(gTimerMgr->fLateDestroys, late);
    }
    if (proc)
        AsyncCallOwner("A timer's destroy callback", proc);
}

} // namespace

AsyncTimer* AsyncTimerCreate(uint32_t callbackMs, FAsyncTimerProc proc) {
    std::lock_guard lock(gTimerLock);
    TimerService();
    auto timer = std::make_shared<AsyncTimer>(*gTimerMgr->fContext, ++gLastTimerId);
    timer->fTimerProc = std::move(proc);
    gTimerMgr->fTimers.emplace(timer->fId, timer);
    if (callbackMs != kAsyncTimeInfinite)
        ArmTimer(timer, 0);
    return HandleOf(timer->fId);
}

void AsyncTimerUpdate(AsyncTimer* timer, uint32_t callbackMs) {
    std::lock_guard lock(gTimerLock);
    Timer owned = FindTimer(timer);
    if (!owned || owned->fDeleted)
        return;
    if (callbackMs == kAsyncTimeInfinite)
        DisarmTimer(*owned);
    else
        ArmTimer(owned, callbackMs);
}

void AsyncTimerDeleteCallback(AsyncTimer* timer, FAsyncTimerDestroyProc destroyProc) {
    std::lock_guard lock(gTimerLock);
    if (Timer owned = FindTimer(timer)) {
        owned->fDestroyProc = std::move(destroyProc);
        asio::post(*gTimerMgr->fContext,
                   [weak = std::weak_ptr<AsyncTimer>(owned)] { DeleteTimer(weak); });
        return;
    }
    // The stop destroyed the timer already. Its destroy callback still runs
    // once, on the timer thread as for any timer (the service is made again
    // for it, as for a timer made after the stop), or in the next stop if
    // that comes first: what it releases is not kept for ever, and it never
    // runs inside the caller's own locks, which the owners of timers hold
    // when they let go of them.
    if (destroyProc) {
        AsyncTimerManager& service = TimerService();
        auto late = std::make_shared<LateDestroy>(LateDestroy{std::move(destroyProc)});
        service.fLateDestroys.push_back(late);
        asio::post(*service.fContext, [late] { RunLateDestroy(late); });
    }
}

void AsyncTimerDestroy(uint32_t waitMs) {
    std::unique_ptr<AsyncTimerManager> mgr;
    {
        std::lock_guard lock(gTimerLock);
        mgr = std::move(gTimerMgr);
    }
    if (!mgr)
        return;
    mgr->fWorkGuard.reset();
    // Stopped before the join: an armed timer would otherwise keep the
    // thread in the loop for the whole wait.
    mgr->fContext->stop();
    AsyncThreadTimedJoin(mgr->fTimerThread, waitMs);

    std::vector<FAsyncTimerDestroyProc> destroyProcs;
    {
        std::lock_guard lock(gTimerLock);
        for (const auto& [id, timer] : mgr->fTimers) {
            timer->fDeleted = true;
            DisarmTimer(*timer);
            if (timer->fDestroyProc)
                destroyProcs.push_back(std::exchange(timer->fDestroyProc, nullptr));
        }
        for (const auto& late : mgr->fLateDestroys) {
            if (late->fProc)
                destroyProcs.push_back(std::exchange(late->fProc, nullptr));
        }
    }
    for (auto& proc : destroyProcs)
        proc();
    std::lock_guard lock(gTimerLock);
    mgr.reset();
}
