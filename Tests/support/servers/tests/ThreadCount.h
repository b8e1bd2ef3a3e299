// The number of threads of this process, as the system lists them.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace test {

// The thread sanitizer's runtime starts a thread of its own along with the
// process's first one: a thread started and gone before the first count
// makes every count include it.
inline void StartRuntimeThreads() {
    [[maybe_unused]] static const bool started = [] {
        pid_t tid = 0;
        std::thread([&] { tid = gettid(); }).join();
        const auto listed = std::filesystem::path("/proc/self/task") / std::to_string(tid);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::filesystem::exists(listed) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }();
}

inline size_t ThreadCount() {
    StartRuntimeThreads();
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The thread count once it has come down to at most expected, or what it
// still is after five seconds. A joined thread can stay listed for a moment
// after the join returns, until the system has let go of it.
inline size_t ThreadCountSettledAt(size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    size_t count = ThreadCount();
    while (count > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = ThreadCount();
    }
    return count;
}

} // namespace test
