#include "vnAsyncCore/voAsyncCore.h"

#include "CoreLib/crThread.h"
#include "vnAsyncCore/voAsyncCorePrivate.h"
#include "vnAsyncCore/voAsyncLog.h"
#include "vnAsyncCore/voAsyncThread.h"

#include <array>
#include <thread>

namespace {

// The socket worker pool. The loop is shared with the worker threads, so
// that a worker that had to be detached never runs a destroyed loop.
struct AsyncIoPool {
    // Destroyed without AsyncCoreDestroy (a program that returns from main
    // with the core running): the loop stops, so the workers can end before
    // their handles go.
    ~AsyncIoPool() { fContext->stop(); }

    std::shared_ptr<asio::io_context> fContext = std::make_shared<asio::io_context>();
    std::optional<AsyncWorkGuard> fWorkGuard{fContext->get_executor()};
    std::array<AsyncThreadRef, kMaxWorkerThreads> fThreadHandles;
};

// Written only by the main thread, under the connect lock.
std::unique_ptr<AsyncIoPool> gPool;

} // namespace

std::recursive_mutex& AsyncConnectLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::shared_ptr<asio::io_context> AsyncIoPoolContext() {
    std::lock_guard lock(AsyncConnectLock());
    return gPool ? gPool->fContext : nullptr;
}

void AsyncCoreInitialize() {
    if (gPool)
        return;
    auto pool = std::make_unique<AsyncIoPool>();
    if (2 * std::thread::hardware_concurrency() > kMaxWorkerThreads)
        LogMsg(kLogError, "kMaxWorkerThreads too small!");
    for (uint32_t i = 0; i < kMaxWorkerThreads; ++i) {
        pool->fThreadHandles[i] = AsyncThreadCreate([i, context = pool->fContext] {
            crThread::SetThisThreadName(ST::format("AcSocketPool{02d}", i).view());
            AsyncRunLoop(*context);
        });
    }
    std::lock_guard lock(AsyncConnectLock());
    gPool = std::move(pool);
}

void AsyncCoreDestroy(uint32_t waitMs) {
    const auto deadline = [waitMs] {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    };

    std::unique_ptr<AsyncIoPool> pool;
    {
        // Pending connects complete as cancelled and report their failure;
        // with the pool taken out in the same hold of the lock, no connect
        // begins after them.
        std::lock_guard lock(AsyncConnectLock());
        pool = std::move(gPool);
        AsyncSocketCancelAllConnects();
    }
    if (pool) {
        pool->fWorkGuard.reset();
        // The loop is stopped before the workers are joined, or one open
        // socket's pending read would hold every join for its full time;
        // the cancelled connects and the sockets their owners have let go
        // get to run their last completions first.
        AsyncWaitUntil(deadline(), [] { return !AsyncSocketWorkPending(); });
        pool->fContext->stop();
        for (AsyncThreadRef& worker : pool->fThreadHandles)
            AsyncThreadTimedJoin(worker, waitMs);
        // Sockets their owners still hold keep a read pending in the stopped
        // loop, and that read keeps the socket: closed here, each one's last
        // completion runs on this thread (its owner hears of the disconnect,
        // a socket let go is freed), and nothing is left waiting for a loop
        // that no worker runs any more.
        AsyncSocketCloseAll();
        pool->fContext->restart();
        while (!AsyncCallOwner("A completion", [&] { pool->fContext->poll(); })) {
        }
        pool.reset();
    }

    AsyncLookupDestroy(waitMs);
    AsyncTimerDestroy(waitMs);

    const auto end = deadline();
    while (AsyncPerfThreadsCurr() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
