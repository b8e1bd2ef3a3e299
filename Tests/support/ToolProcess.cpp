/*
 * Forks and executes a program with its stdout and stderr sent to two files in a temporary
 * directory, then turns its wait status and those files into a ToolResult. Running, SignalWhile
 * and WaitForEnd each call waitpid, and whichever sees the end passes the status to IReap, which
 * fills the result. From then on fEnded keeps the other methods from waiting for or signalling a
 * pid the system may have given to another process.
 */
#include "support/ToolProcess.h"

#include "support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

struct RunningTool::Capture {
    // Declared first because the initializers of both paths use it.
    test::TempDir fDir;
    std::string fOut = fDir / "stdout";
    std::string fErr = fDir / "stderr";
};

namespace {

// In the child, before exec: taken out of the bounding set, the rights are
// not given back when root executes the program.
bool DropFileRights() {
    if (geteuid() != 0)
        return true;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            return false;
    }
    return true;
}

} // namespace

RunningTool::RunningTool(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const ToolOptions& options)
    : fCapture(std::make_unique<Capture>()) {
    // The pointers borrow from program and args, which outlive the execv call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    fPid = fork();
    if (fPid == 0) {
        const int out = open(fCapture->fOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(fCapture->fErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit skips the exit handlers and stdio buffers copied from the test process. A failed
        // setup or execv thus reads as status 127, and rights that could not be dropped as 126.
        if (out < 0 || err < 0 || chdir(workingDir.c_str()) != 0)
            _exit(127);
        if (options.withoutFileRights && !DropFileRights())
            _exit(126);
        // The test may run with these held or ignored; the program starts
        // as it would from a shell.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        // A blocked mask and ignored signals survive execv, so both are reset here.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

RunningTool::~RunningTool() {
    if (fPid > 0 && !fEnded) {
        kill(fPid, SIGKILL);
        int status = 0;
        waitpid(fPid, &status, 0);
    }
}

bool RunningTool::Running() {
    if (fPid <= 0 || fEnded)
        return false;
    int status = 0;
    const pid_t got = waitpid(fPid, &status, WNOHANG);
    if (got == 0 || (got < 0 && errno == EINTR))
        return true;
    if (got == fPid)
        IReap(status);
    else
        fEnded = true; // not ours to wait for any more
    return false;
}

bool RunningTool::Signal(int sig) {
    // After a failed fork fPid is -1, and kill would take that as every process it may signal.
    return fPid > 0 && !fEnded && kill(fPid, sig) == 0;
}

bool RunningTool::SignalWhile(const std::function<bool()>& stillBusy, int sig) {
    if (!Signal(SIGSTOP))
        return false;
    int status = 0;
    pid_t got;
    // The stop takes effect asynchronously; WUNTRACED makes waitpid return once the program has
    // stopped, not only when it ends.
    while ((got = waitpid(fPid, &status, WUNTRACED)) < 0 && errno == EINTR) {
    }
    if (got != fPid)
        return false;
    if (!WIFSTOPPED(status)) {
        IReap(status); // it ended before the stop reached it
        return false;
    }
    // A signal sent to a stopped program stays pending and is taken as it
    // resumes, before it runs another instruction of its own.
    const bool busy = stillBusy();
    if (busy)
        kill(fPid, sig);
    kill(fPid, SIGCONT);
    return busy;
}

const ToolResult& RunningTool::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Running comes first, so a timeout of 0 still checks once and collects a program that has
    // ended.
    while (Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fResult;
}

void RunningTool::IReap(int waitStatus) {
    fEnded = true;
    // A program killed by SIGKILL keeps status -1 and gets signal 9.
    if (WIFEXITED(waitStatus))
        fResult.status = WEXITSTATUS(waitStatus);
    else if (WIFSIGNALED(waitStatus))
        fResult.signal = WTERMSIG(waitStatus);
    fResult.out = test::TempDir::ReadFile(fCapture->fOut);
    fResult.err = test::TempDir::ReadFile(fCapture->fErr);
}

const ToolResult& RunningTool::WaitForEnd() {
    if (fPid <= 0 || fEnded)
        return fResult;
    int status = 0;
    pid_t got = 0;
    do {
        got = waitpid(fPid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got == fPid)
        IReap(status);
    return fResult;
}

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDir, const ToolOptions& options) {
    RunningTool tool(program, args, workingDir, options);
    // Copies the result out before tool, which owns it, is destroyed.
    return tool.WaitForEnd();
}
