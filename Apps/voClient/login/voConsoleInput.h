// Answers typed at the console log-in, read a whole line at a time.
//
// Every read takes whole lines, of any length, so whatever follows the
// word on its line never answers the next question. Blank lines are
// skipped, as a user who presses Enter early expects the question to stay.
// The stream is the caller's; nothing read is ever echoed by this class.
// With an end descriptor, a read also ends (giving nothing) once that
// descriptor is readable: a signal handler writes to it to end the log-in,
// whether the read waits already or has yet to begin.
#pragma once

#include <termios.h>

#include <cstdio>
#include <optional>
#include <string>

class voConsoleInput {
public:
    // The stream is made unbuffered: its own buffer would keep the lines
    // read (a typed password among them) in memory after the log-in. So it
    // must not have been read from before.
    explicit voConsoleInput(FILE* in, int endFd = -1);

    // Reading. Each gives nothing at the end of the input.
    // The first whitespace-free word of the next line that holds one.
    std::optional<std::string> ReadWord();
    // The first non-blank character of the next line that holds one.
    std::optional<char> ReadAnswer();

private:
    // The next line without its line end, wiped from the reader's buffer.
    std::optional<std::string> IReadLine();
    // The same with an end descriptor: each character once the stream or
    // the end descriptor is ready.
    std::optional<std::string> IReadLineUntilEnd();

    FILE* fIn;  // not owned
    int fEndFd; // not owned; -1: none
};

// Switches the echo of a terminal off for its lifetime, so a password typed
// there is not shown. On input that is no terminal it does nothing: the
// password is then read as any other line.
class voTerminalEchoOff {
public:
    explicit voTerminalEchoOff(FILE* in);
    ~voTerminalEchoOff();
    voTerminalEchoOff(const voTerminalEchoOff&) = delete;
    voTerminalEchoOff& operator=(const voTerminalEchoOff&) = delete;

    bool Active() const { return fActive; }

private:
    int fFd;
    bool fActive = false; // the echo was on and is now off
    termios fSaved{};     // the settings to restore, while active
};
