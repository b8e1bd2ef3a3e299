#include "vnDispatch/voDispatchSync.h"

#include <mutex>
#include <thread>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace voDispatchBias {

std::atomic<uint32_t> gOwnerDepth{0};
std::atomic<uint32_t> gShares{0};
__thread int8_t tRole = kUnknown;
__thread uint32_t tShares = 0;

namespace {

// The expedited barrier of this process's threads, registered once; false
// where the kernel (or a seccomp filter) refuses it.
bool BarrierWorks() {
    static const bool works = [] {
        const long cmds = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        if (cmds < 0 || !(cmds & MEMBARRIER_CMD_PRIVATE_EXPEDITED) ||
            !(cmds & MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED))
            return false;
        return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return works;
}

void HeavyBarrier() {
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

// Guards the step from no share to one (the barrier and the wait for the
// owner), so that a second sharer never goes on before the first is done.
std::mutex& ShareMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

int8_t IFindRole() {
    // On Linux the main thread's id is the process id, known without any
    // order of start-up.
    if (!BarrierWorks())
        tRole = kNoBias;
    else
        tRole = gettid() == getpid() ? kOwner : kSharer;
    return tRole;
}

void AcquireShare() {
    ++tShares;
    std::lock_guard lock(ShareMutex());
    if (gShares.fetch_add(1, std::memory_order_seq_cst) != 0)
        return; // the owner takes the atomic path already
    HeavyBarrier();
    // The owner left its plain sections or sees the share on its next
    // entry; its sections are a few dozen instructions, unless it was
    // descheduled inside one.
    for (int spin = 0; gOwnerDepth.load(std::memory_order_acquire) != 0; ++spin) {
        if (spin < 100) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
}

void ReleaseShare() {
    --tShares;
    gShares.fetch_sub(1, std::memory_order_release);
}

void BeginSharing() {
    if (ThisThreadRole() == kSharer)
        AcquireShare();
}

void EndSharing() {
    if (ThisThreadRole() == kSharer && tShares > 0)
        ReleaseShare();
}

} // namespace voDispatchBias
