#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace test {

LoopbackClient::~LoopbackClient() {
    Close();
}

int LoopbackClient::Connect(uint16_t port) {
    Close();
    fFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (connect(fFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        // Saved first, because closing the socket may overwrite errno.
        const int error = errno;
        Close();
        return error;
    }
    return 0;
}

bool LoopbackClient::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // May accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

long LoopbackClient::SendSome(std::string_view bytes) {
    return ::send(fFd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::string LoopbackClient::Read(size_t count, std::chrono::milliseconds timeout) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count) {
        // Recomputed each round, so data trickling in cannot extend the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fFd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[65536];
        // Capped at what is still wanted; later bytes stay in the socket for the next read.
        const ssize_t n = recv(fFd, buffer, std::min(sizeof(buffer), count - out.size()), 0);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

int LoopbackClient::WaitForEnd(std::chrono::milliseconds timeout) {
    pollfd p{fFd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
        return -1;
    char byte;
    const ssize_t n = recv(fFd, &byte, 1, 0);
    if (n == 0)
        return 0;
    // A byte that did arrive is consumed and gives -1, so expected data has to be read before
    // waiting for the end.
    return n < 0 ? errno : -1;
}

void LoopbackClient::Close() {
    if (fFd >= 0)
        close(fFd);
    fFd = -1;
}

} // namespace test
