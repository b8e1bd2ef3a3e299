// Processor time spent in user space: the whole process's, the calling
// thread's, and one thread's by its id. A benchmark of socket traffic
// counts these, so that its ratio measures what the project's code does,
// not what the kernel does with the bytes on either side (which is the same
// socket work, and most of the time).
//
// A thread's time by id comes from /proc in clock ticks (10 ms at the usual
// 100 a second): fine over iterations of a few hundred milliseconds.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

inline double UserSecondsOf(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

inline double ProcessUserSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return UserSecondsOf(usage);
}

inline double ThisThreadUserSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return UserSecondsOf(usage);
}

// 0 when the thread is gone or its record does not read.
inline double ThreadUserSeconds(pid_t tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return 0.;
    char line[1024] = {};
    const size_t got = std::fread(line, 1, sizeof(line) - 1, file);
    std::fclose(file);
    line[got] = '\0';
    // The name in parentheses may hold spaces; the fields after it are
    // plain. utime is the 14th field, the 12th after the name.
    const char* at = std::strrchr(line, ')');
    unsigned long long ticks = 0;
    if (!at ||
        std::sscanf(at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu", &ticks) != 1)
        return 0.;
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
