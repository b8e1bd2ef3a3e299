#include "support/XvfbServer.h"

#include "support/ChildLine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace test {

namespace {

// The descriptor the server writes its display number to.
constexpr int kDisplayFd = 3;
// Generous: a loaded machine running many tests at once starts servers slowly.
constexpr int kStartTimeoutMs = 20000;

// The display number the server announces, up to its newline; empty when
// the server dies, stays silent too long or writes anything else.
std::string ReadDisplayNumber(int fd) {
    const std::string number = ReadChildLine(fd, kStartTimeoutMs, 9);
    if (number.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return number;
}

} // namespace

XvfbServer::XvfbServer(const std::string& screen) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto another number clears close-on-exec for the server's copy.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const std::string displayFd = std::to_string(kDisplayFd);
    std::vector<std::string> args = {"Xvfb", "-displayfd", displayFd, "-screen", "0",
                                     screen, "-nolisten",  "tcp",     "-noreset"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return;
    }
    fPid = pid;

    const std::string number = ReadDisplayNumber(pipeFds[0]);
    close(pipeFds[0]);
    if (number.empty()) {
        IStop();
        return;
    }
    fDisplay = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (fExported) {
        if (fOldDisplay)
            setenv("DISPLAY", fOldDisplay->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    IStop();
}

void XvfbServer::Export() {
    if (!Running())
        return;
    if (!fExported) {
        const char* old = std::getenv("DISPLAY");
        if (old)
            fOldDisplay = old;
        fExported = true;
    }
    setenv("DISPLAY", fDisplay.c_str(), 1);
}

void XvfbServer::IStop() {
    if (fPid <= 0)
        return;
    kill(fPid, SIGTERM);
    // The server exits at once on SIGTERM; one that hangs is killed after 5 s.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, fPid, 0));
    if (pidFd >= 0) {
        pollfd p{pidFd, POLLIN, 0};
        int ready;
        do {
            ready = poll(&p, 1, 5000);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0)
            kill(fPid, SIGKILL);
        close(pidFd);
    }
    int status = 0;
    while (waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
    }
    fPid = -1;
}

} // namespace test
