// The number of threads of this process, as the system lists them.
#pragma once

#include <filesystem>

namespace test {

inline size_t ThreadCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace test
