// The processor time that threads of this process spend in user space, read
// finely enough to be counted over some tens of milliseconds. A benchmark of
// socket traffic counts it, so that its ratio measures what the project's
// code does, not what the kernel does with the bytes on either side (which
// is the same socket work, and most of the time).
//
// The kernel keeps a thread's running time exactly, but splits it between
// user space and the kernel only by sampling: each timer tick (250 a second
// on the machines this runs on) is charged to the mode the running thread
// was found in, and getrusage and /proc scale the exact time by those
// counts (/proc's stat rounds the result to 10 ms besides). A side that
// runs 45 ms, 7 of them in user space, gets about 11 ticks, two of them
// user space, and its user time moves by half or more from one reading to
// the next. Here each followed thread has a sampling clock of its own, a
// perf task clock that fires after every kPeriodNs of the thread's
// running, 80 times as often as the tick, and each reading splits the
// thread's exact running time since the last reading by the modes its
// samples found: the kernel's own estimate with 80 times the samples. The
// split, not the count of user samples times the period, because a guest
// whose processor is taken away by its host gets one late sample for
// several periods.
//
// A sample costs the thread it interrupts some 15 us on this machine (a
// guest of a guest), charged to the mode it interrupted, so every thread's
// time in either mode comes out about a third longer at this rate than at
// one sample a millisecond, each in the same proportion: a ratio of two
// user times keeps its value (1.31 against 1.30 for the game connection),
// a time of its own does not. Sampling the kernel's mode needs perf events
// that may see the kernel: root, or perf_event_paranoid at 1 or lower.
#pragma once

#include <dirent.h>
#include <linux/perf_event.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class UserSeconds {
public:
    static constexpr uint64_t kPeriodNs = 50000;

    // Follows every thread of the process but those left out, from now on,
    // and those that start later from the first reading that sees them.
    explicit UserSeconds(std::vector<pid_t> leftOut) : fLeftOut(std::move(leftOut)) {
        IFollowNew();
    }
    ~UserSeconds() {
        for (auto& [tid, thread] : fThreads) {
            munmap(thread.page, kMapBytes);
            close(thread.fd);
        }
    }
    UserSeconds(const UserSeconds&) = delete;
    UserSeconds& operator=(const UserSeconds&) = delete;

    // Empty while every thread is followed and every sample was read; else
    // why the readings fall short.
    const std::string& Error() const { return fError; }

    // The user-space seconds of every followed thread since it was followed.
    double Total() {
        IFollowNew();
        double total = 0.;
        for (auto& [tid, thread] : fThreads)
            total += IRead(thread);
        return total;
    }

    // The same for the calling thread alone.
    double ThisThread() {
        const auto it = fThreads.find(static_cast<pid_t>(gettid()));
        return it == fThreads.end() ? 0. : IRead(it->second);
    }

private:
    static constexpr size_t kDataPages = 64; // 32,768 samples: 1.6 s of running
    static constexpr size_t kMapBytes = (1 + kDataPages) * 4096;

    struct Thread {
        int fd = -1;
        perf_event_mmap_page* page = nullptr;
        uint64_t runNs = 0;     // the running time at the last reading
        uint64_t pendingNs = 0; // running time no sample has split yet
        double userSeconds = 0.;
    };

    void IFollowNew() {
        DIR* dir = opendir("/proc/self/task");
        if (!dir) {
            fError = "/proc/self/task does not read";
            return;
        }
        while (const dirent* entry = readdir(dir)) {
            const auto tid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (tid <= 0 || fThreads.count(tid) ||
                std::find(fLeftOut.begin(), fLeftOut.end(), tid) != fLeftOut.end())
                continue;
            Thread thread;
            if (!IOpen(tid, &thread))
                continue;
            fThreads[tid] = thread;
        }
        closedir(dir);
    }

    bool IOpen(pid_t tid, Thread* thread) {
        perf_event_attr attr{};
        attr.size = sizeof(attr);
        attr.type = PERF_TYPE_SOFTWARE;
        attr.config = PERF_COUNT_SW_TASK_CLOCK;
        attr.sample_period = kPeriodNs;
        attr.exclude_hv = 1;
        const int fd = static_cast<int>(
            syscall(SYS_perf_event_open, &attr, tid, -1, -1, PERF_FLAG_FD_CLOEXEC));
        if (fd < 0) {
            // A thread that ended since the folder was read needs no clock.
            if (errno != ESRCH)
                fError = std::string("no sampling clock for a thread: ") + std::strerror(errno);
            return false;
        }
        void* map = mmap(nullptr, kMapBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            fError = std::string("no sample buffer for a thread: ") + std::strerror(errno);
            close(fd);
            return false;
        }
        thread->fd = fd;
        thread->page = static_cast<perf_event_mmap_page*>(map);
        return true;
    }

    // Brings the thread's user seconds up to now and returns them.
    double IRead(Thread& thread) {
        uint64_t runNs = 0;
        if (read(thread.fd, &runNs, sizeof(runNs)) != static_cast<ssize_t>(sizeof(runNs))) {
            fError = "a thread's sampling clock does not read";
            return thread.userSeconds;
        }
        thread.pendingNs += runNs - thread.runNs;
        thread.runNs = runNs;
        uint64_t user = 0, kernel = 0;
        IDrain(thread, &user, &kernel);
        if (user + kernel > 0) {
            thread.userSeconds += 1e-9 * static_cast<double>(thread.pendingNs) *
                                  static_cast<double>(user) / static_cast<double>(user + kernel);
            thread.pendingNs = 0;
        }
        return thread.userSeconds;
    }

    // Counts the samples written since the last drain by the mode they found.
    void IDrain(Thread& thread, uint64_t* user, uint64_t* kernel) {
        perf_event_mmap_page* page = thread.page;
        const uint64_t head = __atomic_load_n(&page->data_head, __ATOMIC_ACQUIRE);
        uint64_t tail = page->data_tail;
        const auto* data = reinterpret_cast<const uint8_t*>(page) + page->data_offset;
        const uint64_t size = page->data_size;
        while (tail < head) {
            // Records are 8-byte aligned and so never wrap inside a header.
            perf_event_header header;
            std::memcpy(&header, data + tail % size, sizeof(header));
            if (header.size == 0)
                break;
            if (header.type == PERF_RECORD_SAMPLE) {
                if ((header.misc & PERF_RECORD_MISC_CPUMODE_MASK) == PERF_RECORD_MISC_USER)
                    ++*user;
                else
                    ++*kernel;
            } else if (header.type == PERF_RECORD_LOST) {
                fError = "samples lost: the sample buffer filled between two readings";
            }
            tail += header.size;
        }
        __atomic_store_n(&page->data_tail, head, __ATOMIC_RELEASE);
    }

    std::vector<pid_t> fLeftOut;
    std::map<pid_t, Thread> fThreads;
    std::string fError;
};
