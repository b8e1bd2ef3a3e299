// Linked into every benchmark program: before main, the process gets the
// threads a running client has beside its main thread (the sound preloader,
// the network core's worker and timer), each asleep until the program ends,
// as the client's are between their jobs.
//
// The engine takes other paths in a process that never started a thread:
// the C library and the engine's own locks see that there is nobody to
// exclude and skip their atomic operations. A client never runs like that,
// so no benchmark may.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class ClientThreads {
public:
    static constexpr int kThreads = 3;

    ClientThreads() {
        for (int i = 0; i < kThreads; ++i)
            fThreads.emplace_back([this] {
                std::unique_lock lock(fMutex);
                fWake.wait(lock, [this] { return fStop; });
            });
    }
    ~ClientThreads() {
        {
            std::lock_guard lock(fMutex);
            fStop = true;
        }
        fWake.notify_all();
        for (std::thread& thread : fThreads)
            thread.join();
    }
    ClientThreads(const ClientThreads&) = delete;
    ClientThreads& operator=(const ClientThreads&) = delete;

private:
    std::mutex fMutex;
    std::condition_variable fWake;
    bool fStop = false;
    std::vector<std::thread> fThreads;
};

ClientThreads gClientThreads;

} // namespace
