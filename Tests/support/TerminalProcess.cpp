/*
 * Starts a program on a pseudo-terminal and collects what it writes. The constructor opens the
 * terminal and pipes, then forks; if a step before the fork fails, fPid stays -1 and Started() is
 * false. IRead moves ready bytes into fOutput and fError, and IReap records the exit status once
 * in fStatus. WaitForText and Wait alternate the two until they have their answer or run out of
 * time, so output is gathered only during those calls.
 */
#include "support/TerminalProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

extern char** environ;

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

// Resets the descriptor to -1, so closing it twice does nothing.
void CloseFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The child's environment: this process's with the test's changes, built
// before the fork (the child of a process with threads may not allocate).
std::vector<std::string>
ChildEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    // Keyed by name, so a change replaces the inherited value. Splitting at the first '=' turns
    // "A=b=c" into A and "b=c".
    std::map<std::string, std::string> vars;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        const size_t eq = text.find('=');
        if (eq != std::string::npos)
            vars[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : vars)
        out.push_back(name + "=" + value);
    return out;
}

// Handles partial writes. The master is non-blocking, so when it is full this waits up to 100 ms
// for room and tries again.
void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return; // the reader is gone
        }
    }
}

} // namespace

TerminalProcess::TerminalProcess(const std::string& program, const std::vector<std::string>& args,
                                 const Options& options) {
    // A write to the input pipe of a program that has ended must fail, not
    // end the test.
    signal(SIGPIPE, SIG_IGN);

    fMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (fMaster < 0 || grantpt(fMaster) != 0 || unlockpt(fMaster) != 0)
        return;
    char slaveName[128] = {};
    if (ptsname_r(fMaster, slaveName, sizeof(slaveName)) != 0)
        return;
    // O_NOCTTY keeps this terminal from becoming the test program's own controlling terminal.
    fSlave = open(slaveName, O_RDWR | O_NOCTTY);
    if (fSlave < 0)
        return;
    termios settings{};
    if (tcgetattr(fSlave, &settings) == 0) {
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(fSlave, TCSANOW, &settings);
    }
    // Non-blocking, because IRead reads until nothing is left and would otherwise hang there.
    fcntl(fMaster, F_SETFL, fcntl(fMaster, F_GETFL) | O_NONBLOCK);

    int errPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    // Close-on-exec drops the child's original pipe ends at execve; the dup2 copies on 0, 1 and 2
    // stay open.
    if (pipe2(errPipe, O_CLOEXEC) != 0)
        return;
    if (!options.inputIsTerminal && pipe2(inPipe, O_CLOEXEC) != 0) {
        close(errPipe[0]);
        close(errPipe[1]);
        return;
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> envText = ChildEnvironment(options.env);
    std::vector<char*> envp;
    for (const std::string& entry : envText)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    fPid = fork();
    if (fPid == 0) {
        // An ignored signal stays ignored across execve, so the default is restored for the
        // program.
        signal(SIGPIPE, SIG_DFL);
        // Only a session leader can take a controlling terminal, so this must precede TIOCSCTTY.
        setsid();
        const int tty = open(slaveName, O_RDWR);
        if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0)
            _exit(126);
        dup2(options.inputIsTerminal ? tty : inPipe[0], STDIN_FILENO);
        dup2(tty, STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (chdir(options.workingDir.c_str()) != 0)
            _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. Wait then returns 127, or 126 when the terminal or
        // working folder could not be set up.
        _exit(127);
    }
    // While this process held a write end, standard error would never reach its end.
    close(errPipe[1]);
    fErrRead = errPipe[0];
    fcntl(fErrRead, F_SETFL, fcntl(fErrRead, F_GETFL) | O_NONBLOCK);
    if (!options.inputIsTerminal) {
        close(inPipe[0]);
        fInput = inPipe[1];
    }
    if (fPid < 0) {
        CloseFd(fErrRead);
        CloseFd(fInput);
    }
}

TerminalProcess::~TerminalProcess() {
    // Once reaped, the process ID may belong to another process, so it is killed only while
    // fStatus is empty.
    if (fPid > 0 && !fStatus) {
        kill(fPid, SIGKILL);
        IReap(true);
    }
    CloseFd(fInput);
    CloseFd(fErrRead);
    CloseFd(fSlave);
    CloseFd(fMaster);
}

void TerminalProcess::Type(std::string_view keys) {
    WriteAll(fInput >= 0 ? fInput : fMaster, keys);
}

void TerminalProcess::EndInput() {
    if (fInput >= 0) {
        CloseFd(fInput);
        return;
    }
    // The end-of-file key comes from the terminal's current settings, with Ctrl+D (4) as the
    // fallback.
    termios settings{};
    const char eof =
        tcgetattr(fSlave, &settings) == 0 ? static_cast<char>(settings.c_cc[VEOF]) : '\x04';
    WriteAll(fMaster, std::string_view(&eof, 1));
}

bool TerminalProcess::EchoOn() const {
    termios settings{};
    return tcgetattr(fSlave, &settings) == 0 && (settings.c_lflag & ECHO);
}

bool TerminalProcess::IRead(std::chrono::milliseconds timeout) {
    pollfd fds[2];
    nfds_t count = 0;
    if (fMaster >= 0)
        fds[count++] = {fMaster, POLLIN, 0};
    if (fErrRead >= 0)
        fds[count++] = {fErrRead, POLLIN, 0};
    if (count == 0)
        return false;
    // The result is not needed: the reads below do not block, and they find out for themselves
    // what is ready.
    poll(fds, count, static_cast<int>(timeout.count()));
    char buffer[4096];
    for (nfds_t i = 0; i < count; ++i) {
        const int fd = fds[i].fd;
        std::string& into = fd == fMaster ? fOutput : fError;
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n > 0) {
                into.append(buffer, static_cast<size_t>(n));
                continue;
            }
            // The master side reads EIO once no one holds the terminal;
            // the pipe reads 0 once the program and its children closed it.
            if ((n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) && fd == fErrRead)
                CloseFd(fErrRead);
            break;
        }
    }
    // Open standard error or an unreaped program means more may come. The master has no say, as
    // fSlave keeps the terminal open.
    return fErrRead >= 0 || !fStatus;
}

bool TerminalProcess::IReap(bool block) {
    if (fStatus)
        return true;
    if (fPid <= 0)
        return false;
    int status = 0;
    const pid_t done = waitpid(fPid, &status, block ? 0 : WNOHANG);
    if (done != fPid)
        return false;
    // A program ended by a signal has no exit status and counts as -1.
    fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool TerminalProcess::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        // The search starts after the text already taken. With "Name: Name: " shown, the first
        // wait for "Name: " moves fTaken to 6 and the second to 12.
        const size_t at = fOutput.find(text, fTaken);
        if (at != std::string::npos) {
            fTaken = at + text.size();
            return true;
        }
        if (IReap(false)) {
            // What the program wrote before it ended is still to be read.
            IRead(std::chrono::milliseconds(0));
            if (fOutput.find(text, fTaken) == std::string::npos)
                return false;
            // The text is there now, so the next pass finds it and moves fTaken.
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        // Waits in slices of at most 50 ms, so the end of the program is noticed long before the
        // deadline.
        IRead(std::min(left, std::chrono::milliseconds(50)));
    }
}

bool TerminalProcess::Signal(int sig) {
    // Reaping first keeps the signal from going to a process that has already ended.
    return fPid > 0 && !IReap(false) && kill(fPid, sig) == 0;
}

int TerminalProcess::Wait(std::chrono::milliseconds timeout) {
    if (fPid <= 0)
        return -1;
    const auto end = Clock::now() + timeout;
    while (!IReap(false)) {
        if (Clock::now() > end) {
            kill(fPid, SIGKILL);
            IReap(true);
            // Overrides what IReap stored, so a timeout gives -1 even if the program exited just
            // before the kill.
            fStatus = -1;
            break;
        }
        IRead(std::chrono::milliseconds(20));
    }
    // The rest of both outputs; standard error ends when its last writer
    // is gone.
    const auto drainEnd = Clock::now() + std::chrono::seconds(2);
    // Limited to two seconds, since a child the program left behind can hold standard error open.
    while (IRead(std::chrono::milliseconds(20)) && fErrRead >= 0 && Clock::now() < drainEnd) {
    }
    IRead(std::chrono::milliseconds(0));
    return *fStatus;
}

} // namespace test
