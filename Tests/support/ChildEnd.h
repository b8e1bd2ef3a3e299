// Waiting, with a deadline, for a child process the test started (a
// program it ran, a fork that does what would end the test program).
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace test {

// Waits for pid to end by the deadline and gives its status; a program
// still running then is killed and false is returned.
inline bool WaitForProgramEnd(pid_t pid, std::chrono::steady_clock::time_point deadline,
                              int* status) {
    pid_t done = 0;
    while ((done = waitpid(pid, status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done != 0)
        return true;
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

} // namespace test
