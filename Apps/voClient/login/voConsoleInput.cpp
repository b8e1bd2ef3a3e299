#include "Apps/voClient/login/voConsoleInput.h"

#include "CoreLib/crWipe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

voConsoleInput::voConsoleInput(FILE* in, int endFd) : fIn(in), fEndFd(endFd) {
    // Each read then takes a byte at a time from the terminal, which keeps
    // the rest of the line; a person types slower than that.
    std::setvbuf(fIn, nullptr, _IONBF, 0);
}

std::optional<std::string> voConsoleInput::IReadLine() {
    if (fEndFd >= 0)
        return IReadLineUntilEnd();
    char* buffer = nullptr;
    size_t capacity = 0;
    const ssize_t length = getline(&buffer, &capacity, fIn);
    std::optional<std::string> line;
    if (length >= 0)
        line.emplace(buffer, static_cast<size_t>(length));
    // The line may hold a password: the reader's copy does not outlive it.
    if (buffer) {
        crWipe(buffer, capacity);
        std::free(buffer);
    }
    return line;
}

// The stream is unbuffered, so each character read is one read of the
// descriptor and nothing waits in the stream that the wait would not see.
std::optional<std::string> voConsoleInput::IReadLineUntilEnd() {
    std::string line;
    // The line may hold a password: a larger buffer is made by hand, so that
    // the smaller one is wiped instead of left behind by the string's growth.
    line.reserve(128);
    for (;;) {
        pollfd fds[2] = {{fileno(fIn), POLLIN, 0}, {fEndFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            break;
        const int c = std::fgetc(fIn);
        if (c == EOF) {
            if (line.empty())
                break;
            return line;
        }
        if (line.size() == line.capacity()) {
            std::string larger;
            larger.reserve(line.capacity() * 2);
            larger.assign(line);
            crWipe(line);
            line.swap(larger);
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            return line;
    }
    crWipe(line);
    return std::nullopt;
}

std::optional<std::string> voConsoleInput::ReadWord() {
    while (std::optional<std::string> line = IReadLine()) {
        size_t begin = 0;
        while (begin < line->size() && IsBlank((*line)[begin]))
            ++begin;
        size_t end = begin;
        while (end < line->size() && !IsBlank((*line)[end]))
            ++end;
        if (end > begin) {
            std::string word = line->substr(begin, end - begin);
            crWipe(*line);
            return word;
        }
    }
    return std::nullopt;
}

std::optional<char> voConsoleInput::ReadAnswer() {
    while (std::optional<std::string> line = IReadLine()) {
        for (char c : *line) {
            if (!IsBlank(c))
                return c;
        }
    }
    return std::nullopt;
}

voTerminalEchoOff::voTerminalEchoOff(FILE* in) : fFd(fileno(in)) {
    if (fFd < 0 || !isatty(fFd) || tcgetattr(fFd, &fSaved) != 0 || !(fSaved.c_lflag & ECHO))
        return;
    termios quiet = fSaved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH drops what was typed before the question, so nothing typed
    // ahead (with echo) becomes the password.
    fActive = tcsetattr(fFd, TCSAFLUSH, &quiet) == 0;
}

voTerminalEchoOff::~voTerminalEchoOff() {
    if (fActive)
        tcsetattr(fFd, TCSANOW, &fSaved);
}
