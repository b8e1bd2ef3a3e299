// A blocking TCP client for the servers' own tests: connect to 127.0.0.1,
// write, read with a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace test {

class LoopbackClient {
public:
    LoopbackClient() = default;
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // 0 on success, else the errno of the failed connect.
    int Connect(uint16_t port);
    bool Send(std::string_view bytes);
    // Writes without blocking; the count written (-1 with errno on failure).
    long SendSome(std::string_view bytes);
    // Reads exactly count bytes, or less when the stream ends, fails or the
    // deadline passes.
    std::string Read(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits for the end of the stream: 0 for an orderly end, the errno of a
    // reset, -1 when data or nothing came before the deadline.
    int WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void Close();
    int Fd() const { return fFd; }

private:
    int fFd = -1;
};

} // namespace test
