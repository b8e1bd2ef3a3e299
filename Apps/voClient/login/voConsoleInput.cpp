#include "Apps/voClient/login/voConsoleInput.h"

#include "CoreLib/crWipe.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

voConsoleInput::voConsoleInput(FILE* in) : fIn(in) {
    // Each read then takes a byte at a time from the terminal, which keeps
    // the rest of the line; a person types slower than that.
    std::setvbuf(fIn, nullptr, _IONBF, 0);
}

std::optional<std::string> voConsoleInput::IReadLine() {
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
