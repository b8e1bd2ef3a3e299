// Runs a built program on a pseudo-terminal of its own, for tests of
// programs that read the terminal (questions, passwords with the echo
// off), and types at it the way a user would.
//
// The program's standard input and output are the terminal (its
// controlling terminal, in a session of its own); standard error is a pipe
// read apart, so the test tells the two outputs apart. Output() holds what
// the terminal showed: the program's output and the echo of what was typed
// while the echo was on. The terminal's output processing is off, so a line
// feed stays a line feed. With inputIsTerminal false, standard input is a
// pipe instead (a program whose input is redirected) and output still goes
// to the terminal.
//
// Nothing runs in the background: WaitForText and Wait read the child's
// output while they wait, each with a deadline, so a program that hangs
// fails the test instead of holding it. The destructor kills a program
// still running (SIGKILL) and reaps it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test {

class TerminalProcess {
public:
    struct Options {
        std::string workingDir = ".";
        // Variables set (a value) or removed (none) in the child's
        // environment, which is otherwise this process's.
        std::vector<std::pair<std::string, std::optional<std::string>>> env;
        bool inputIsTerminal = true;
    };

    static constexpr std::chrono::milliseconds kDefaultWait{10000};

    TerminalProcess(const std::string& program, const std::vector<std::string>& args,
                    const Options& options);
    ~TerminalProcess();
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    bool Started() const { return fPid > 0; }

    // Typing. Type writes bytes as keys; EndInput gives the end of input
    // (the terminal's end-of-file key, Ctrl+D, or closing the pipe).
    void Type(std::string_view keys);
    void EndInput();
    // Sends the program a signal (as kill does); false once it has ended.
    bool Signal(int sig);

    // Waits until the terminal has shown text after what earlier waits
    // took, and takes the output up to its end; false when the program ends
    // or the deadline passes first.
    bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kDefaultWait);
    // Waits for the program to end: its exit status, or -1 when it did not
    // exit normally or the deadline passed (it is then killed).
    int Wait(std::chrono::milliseconds timeout = kDefaultWait);

    // What the terminal and standard error showed so far.
    const std::string& Output() const { return fOutput; }
    const std::string& ErrorOutput() const { return fError; }
    // Whether the terminal echoes what is typed at this moment.
    bool EchoOn() const;

private:
    // Reads what is ready, waiting at most timeout for something; false
    // once both outputs are closed.
    bool IRead(std::chrono::milliseconds timeout);
    bool IReap(bool block);

    pid_t fPid = -1;
    int fMaster = -1;           // the terminal's master side
    int fInput = -1;            // the pipe to standard input, when it is no terminal
    int fErrRead = -1;          // standard error
    int fSlave = -1;            // kept open so the terminal's settings stay readable
    std::optional<int> fStatus; // once reaped
    std::string fOutput, fError;
    size_t fTaken = 0; // the part of fOutput that earlier waits took
};

} // namespace test
