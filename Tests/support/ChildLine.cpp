#include "support/ChildLine.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace test {

std::string ReadChildLine(int fd, int timeoutMs, size_t maxBytes) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {}; // the child ended before it was ready
        if (c == '\n')
            return line;
        if (line.size() >= maxBytes)
            return {};
        line += c;
    }
}

} // namespace test
