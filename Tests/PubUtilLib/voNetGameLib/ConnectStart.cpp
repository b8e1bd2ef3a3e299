#include "ConnectStart.h"

#include "vnAsyncCore/voAsyncCore.h"
#include "vnAsyncCore/voAsyncCorePrivate.h"
#include "vnAsyncCore/voAsyncTimer.h"
#include "vnNetBase/voNetCore.h"

#include <asio/post.hpp>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>
#include <utility>

namespace test {
namespace {

using ConnectFn = int (*)(int, const sockaddr*, socklen_t);

struct Hook {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<uint32_t> port{0}; // 0: disarmed
    std::function<void()> action;  // under mutex
    bool fired = false;            // under mutex
};

Hook& TheHook() {
    static Hook hook;
    return hook;
}

// The action, once, when the connect goes to the armed port.
void RunHook(const sockaddr* addr, socklen_t size) {
    Hook& hook = TheHook();
    const uint32_t armed = hook.port.load();
    if (armed == 0 || !addr || size < sizeof(sockaddr_in) || addr->sa_family != AF_INET)
        return;
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    uint32_t expected = armed;
    if (ntohs(in->sin_port) != armed || !hook.port.compare_exchange_strong(expected, 0))
        return;
    std::function<void()> action;
    {
        std::lock_guard lock(hook.mutex);
        action = std::move(hook.action);
    }
    if (action)
        std::thread(action).join();
    std::lock_guard lock(hook.mutex);
    hook.fired = true;
    hook.changed.notify_all();
}

} // namespace

ConnectStartHook::ConnectStartHook(uint16_t port, std::function<void()> action) {
    Hook& hook = TheHook();
    std::lock_guard lock(hook.mutex);
    hook.action = std::move(action);
    hook.fired = false;
    hook.port = port;
}

ConnectStartHook::~ConnectStartHook() {
    Hook& hook = TheHook();
    hook.port = 0;
    std::lock_guard lock(hook.mutex);
    hook.action = nullptr;
}

bool ConnectStartHook::WaitFired(std::chrono::milliseconds timeout) {
    Hook& hook = TheHook();
    std::unique_lock lock(hook.mutex);
    return hook.changed.wait_for(lock, timeout, [&] { return hook.fired; });
}

SocketPoolHold::SocketPoolHold() {
    std::shared_ptr<asio::io_context> pool = AsyncIoPoolContext();
    if (!pool)
        return;
    for (uint32_t i = 0; i < kMaxWorkerThreads; ++i) {
        asio::post(*pool, [state = fState] {
            std::unique_lock lock(state->mutex);
            ++state->waiting;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->released; });
        });
    }
    std::unique_lock lock(fState->mutex);
    fHolding = fState->changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return fState->waiting == kMaxWorkerThreads; });
}

SocketPoolHold::~SocketPoolHold() {
    Release();
}

bool SocketPoolHold::Holding() const {
    return fHolding;
}

void SocketPoolHold::Release() {
    std::lock_guard lock(fState->mutex);
    fState->released = true;
    fState->changed.notify_all();
}

bool WaitingStopEndsWithin(std::chrono::milliseconds bound) {
    struct Watch {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopped = false;
        bool late = false;
    } watch;
    std::thread watchdog([&] {
        std::unique_lock lock(watch.mutex);
        if (watch.changed.wait_for(lock, bound, [&] { return watch.stopped; }))
            return;
        watch.late = true;
        lock.unlock();
        // The stop waits for a connect that nobody cancelled.
        AsyncSocketCancelAllConnects();
    });
    NetClientDestroy(true);
    {
        std::lock_guard lock(watch.mutex);
        watch.stopped = true;
        watch.changed.notify_all();
    }
    watchdog.join();
    return !watch.late;
}

bool WaitForTimerThread(std::chrono::milliseconds timeout) {
    struct Ran {
        std::mutex mutex;
        std::condition_variable changed;
        bool ran = false;
    };
    auto ran = std::make_shared<Ran>();
    AsyncTimer* timer = AsyncTimerCreate(0, [ran] {
        std::lock_guard lock(ran->mutex);
        ran->ran = true;
        ran->changed.notify_all();
        return kAsyncTimeInfinite;
    });
    bool done;
    {
        std::unique_lock lock(ran->mutex);
        done = ran->changed.wait_for(lock, timeout, [&] { return ran->ran; });
    }
    AsyncTimerDeleteCallback(timer, nullptr);
    return done;
}

} // namespace test

// The program's connect: the hook first, then the system's. Called by asio
// inside AsyncSocketConnect, and by every other connect of the program.
extern "C" int connect(int fd, const sockaddr* addr, socklen_t size) {
    static const auto next = reinterpret_cast<test::ConnectFn>(dlsym(RTLD_NEXT, "connect"));
    test::RunHook(addr, size);
    return next(fd, addr, size);
}
