// Runs a built program in a working directory and collects what it printed
// and its exit status: to its end (RunTool), or in the background for a test
// that acts on it while it runs (RunningTool: signals it, watches the files
// it makes).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ToolResult {
    int status = -1; // exit status, -1 when it did not exit normally
    int signal = 0;  // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

struct ToolOptions {
    // The program runs without the rights of root over files (the
    // capabilities that pass over file modes), as an ordinary user would:
    // a folder of mode 000 or 0555 then stops it even when the tests run
    // as root. Nothing changes for tests that do not run as root.
    bool withoutFileRights = false;
};

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDir, const ToolOptions& options = {});

// A program started in the background. The destructor kills (SIGKILL) and
// reaps a program still running.
class RunningTool {
public:
    RunningTool(const std::string& program, const std::vector<std::string>& args,
                const std::string& workingDir, const ToolOptions& options = {});
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    bool Started() const { return fPid > 0; }
    // False when the program has ended already.
    bool Running();
    bool Signal(int sig);
    // Sends sig while the program is held at a point where stillBusy()
    // holds: the program is stopped first, stillBusy() asked while it cannot
    // move on, and sig then reaches it before it runs again. False, with the
    // program let go unsignalled, when it had got past that point (or ended)
    // first; a test then tries again with a fresh run.
    bool SignalWhile(const std::function<bool()>& stillBusy, int sig);
    // Waits up to timeout for the end; status -1 and signal 0 when the
    // program has not ended by then. Once it has ended, the result stays.
    const ToolResult& Wait(std::chrono::milliseconds timeout);
    // Waits for the end however long it takes (RunTool's way).
    const ToolResult& WaitForEnd();

private:
    void IReap(int waitStatus);

    struct Capture;
    std::unique_ptr<Capture> fCapture; // the files its output goes to
    pid_t fPid = -1;
    bool fEnded = false;
    ToolResult fResult;
};
