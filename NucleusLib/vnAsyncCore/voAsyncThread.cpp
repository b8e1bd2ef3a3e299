#include "vnAsyncCore/voAsyncThread.h"

#include "CoreLib/crThread.h"
#include "vnAsyncCore/voAsyncLog.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<int64_t> gThreadsCurr{0}; // kAsyncPerfThreadsCurr

// How long a handle destroyed with its thread running waits for it; the
// process is usually on its way out then, so this stays short.
constexpr auto kLeftoverJoinWait = std::chrono::milliseconds(2000);

} // namespace

AsyncThreadRef::~AsyncThreadRef() {
    if (!fThread.joinable())
        return;
    // A thread that ends the process from inside its own function destroys
    // its own handle here: it cannot wait for itself.
    if (fThread.get_id() != std::this_thread::get_id() && fFinish.valid() &&
        fFinish.wait_for(kLeftoverJoinWait) == std::future_status::ready) {
        fThread.join();
        return;
    }
    fThread.detach();
}

AsyncThreadRef AsyncThreadCreate(std::function<void()> proc) {
    std::promise<void> finish;
    AsyncThreadRef ref;
    ref.fFinish = finish.get_future();
    // Counted before the thread exists, so that a core shutdown that looks
    // right after a start cannot miss a thread that has not begun yet.
    gThreadsCurr.fetch_add(1);
    ref.fThread =
        crThread::StartSimpleThread([proc = std::move(proc), finish = std::move(finish)]() mutable {
            proc();
            // Whatever the function holds (an event loop, say) goes before
            // the thread reports that it is done.
            proc = nullptr;
            gThreadsCurr.fetch_sub(1);
            finish.set_value();
        });
    return ref;
}

void AsyncThreadTimedJoin(AsyncThreadRef& thread, uint32_t timeoutMs) {
    if (!thread.fThread.joinable())
        return;
    if (thread.fFinish.wait_for(std::chrono::milliseconds(timeoutMs)) ==
        std::future_status::ready) {
        thread.fThread.join();
        return;
    }
    LogMsg(kLogError, "Thread did not terminate after {} ms", timeoutMs);
    thread.fThread.detach();
}

int64_t AsyncPerfThreadsCurr() {
    return gThreadsCurr.load();
}
