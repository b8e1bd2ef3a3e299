// Bytes sent per second over loopback through the network core: 100 MB in
// 64 KB sends through AsyncSocketSend, which writes directly while the
// system takes the bytes and queues the rest for the socket pool's
// asynchronous writes.
//
// Its floor in the same run (BM_BlockingSocketFloor): the same bytes in the
// same sends through a plain blocking socket to the same reader. Both count
// the processor time of the whole process (the reader's included), so the
// ratio is what the core adds to a send.
#include "Benchmarks/support/BenchFolder.h"
#include "Benchmarks/support/MedianTimeReporter.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnAsyncCore/voAsyncSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kTotalBytes = 100 * 1024 * 1024;
constexpr size_t kSendBytes = 64 * 1024;

// A loopback reader: accepts connections one after another and reads each
// to its end, counting the bytes.
class Sink {
public:
    Sink() {
        fListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(addr);
        bind(fListen, reinterpret_cast<sockaddr*>(&addr), size);
        listen(fListen, 4);
        getsockname(fListen, reinterpret_cast<sockaddr*>(&addr), &size);
        fPort = ntohs(addr.sin_port);
        fThread = std::thread([this] { IRun(); });
    }
    ~Sink() {
        shutdown(fListen, SHUT_RDWR);
        close(fListen);
        fThread.join();
    }
    uint16_t Port() const { return fPort; }

    // Waits until the reader has counted `bytes` in all since the last reset.
    void WaitFor(size_t bytes) {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [&] { return fCount >= bytes; });
        fCount -= bytes;
    }

private:
    void IRun() {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const int conn = accept(fListen, nullptr, nullptr);
            if (conn < 0)
                return;
            for (;;) {
                const ssize_t n = read(conn, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                std::lock_guard lock(fMutex);
                fCount += static_cast<size_t>(n);
                fChanged.notify_all();
            }
            close(conn);
        }
    }

    int fListen = -1;
    uint16_t fPort = 0;
    std::thread fThread;
    std::mutex fMutex;
    std::condition_variable fChanged;
    size_t fCount = 0;
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

const std::string& Block() {
    static const std::string block(kSendBytes, 'n');
    return block;
}

// Keeps the socket it is offered until the benchmark lets go.
class Owner : public AsyncNotifySocketCallbacks {
public:
    void AsyncNotifySocketConnectFailed(voNetAddress) override { ISet(nullptr); }
    bool AsyncNotifySocketConnectSuccess(AsyncSocket sock, const voNetAddress&,
                                         const voNetAddress&) override {
        ISet(sock);
        return true;
    }
    void AsyncNotifySocketDisconnect(AsyncSocket) override {}
    std::optional<size_t> AsyncNotifySocketRead(AsyncSocket, uint8_t*, size_t bytes) override {
        return bytes;
    }
    AsyncSocket Wait() {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [&] { return fDone; });
        return fSock;
    }

private:
    void ISet(AsyncSocket sock) {
        std::lock_guard lock(fMutex);
        fSock = sock;
        fDone = true;
        fChanged.notify_all();
    }
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fDone = false;
    AsyncSocket fSock = nullptr;
};

// On a busy machine the core stood at 2.3 to 3.0 times its floor; on a quiet
// one its median is 0.76 to 1.18, and one run's repetitions spread as widely
// (0.65 to 1.17), so the two sides' process times differ by no more than
// they vary. Where the extra goes when it shows, from a profile of the
// whole process: the kernel's copies into and out of the socket 24% (shared
// with the floor), page faults and the zeroing of fresh pages 17%, memmove
// 9%, the socket pool's wake-ups. AsyncSocketSend must never block its
// caller (the frame loop), so whatever the system does not take at once is
// copied into the socket's queue and written from the pool's threads; with a
// reader slower than the sender that queue grows to many megabytes of fresh
// memory, each page faulted in once. The floor's blocking send waits
// instead and copies nothing. Keeping the last spent piece for reuse was
// tried and gained nothing: the queue is many pieces deep when the system
// is full.
void BM_AsyncSocketSend(benchmark::State& state) {
    Sink& sink = TheSink();
    AsyncCoreInitialize();
    Owner owner;
    AsyncCancelId cancelId;
    AsyncSocketConnect(&cancelId, {htonl(INADDR_LOOPBACK), sink.Port()}, &owner, nullptr, 0);
    AsyncSocket sock = owner.Wait();
    if (!sock) {
        state.SkipWithError("no connection");
        AsyncCoreDestroy(30000);
        return;
    }
    for (auto _ : state) {
        for (size_t sent = 0; sent < kTotalBytes; sent += kSendBytes)
            AsyncSocketSend(sock, Block().data(), kSendBytes);
        sink.WaitFor(kTotalBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
    AsyncSocketDelete(sock);
    AsyncCoreDestroy(30000);
}
BENCHMARK(BM_AsyncSocketSend)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3)
    ->Repetitions(5);

void BM_BlockingSocketFloor(benchmark::State& state) {
    Sink& sink = TheSink();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(sink.Port());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        state.SkipWithError("no connection");
        close(fd);
        return;
    }
    for (auto _ : state) {
        for (size_t sent = 0; sent < kTotalBytes; sent += kSendBytes) {
            for (size_t done = 0; done < kSendBytes;) {
                const ssize_t n = send(fd, Block().data() + done, kSendBytes - done, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
        }
        sink.WaitFor(kTotalBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
    close(fd);
}
BENCHMARK(BM_BlockingSocketFloor)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    // The network log goes to a folder of the run's own, removed afterwards.
    const BenchFolder home("zelbench-netcore-");
    FloorRatioReporter reporter({{"100 MB through AsyncSocketSend", "plain blocking socket",
                                  "BM_AsyncSocketSend", "BM_BlockingSocketFloor"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
