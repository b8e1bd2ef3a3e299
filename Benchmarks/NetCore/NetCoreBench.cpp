// Bytes sent per second over loopback through the network core: 10 MB in
// 64 KB sends through AsyncSocketSend, which writes directly while the
// system takes the bytes and queues the rest for the socket pool's
// asynchronous writes.
//
// Its floor, timed side by side in the same iterations: the same bytes in
// the same sends through a plain blocking socket. Each side is the
// processor time of the whole process (the socket pool's threads included)
// less its reader's: the reader stands for the server at the other end,
// whose work is no part of sending. Each iteration sends through both, one
// after the other, so that a slow spell of the machine's loopback (100 MB
// took from 21 to 87 ms within one run) falls on both sides of the ratio,
// not on one.
#include "Benchmarks/support/BenchFolder.h"
#include "Benchmarks/support/MedianTimeReporter.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnAsyncCore/voAsyncSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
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

constexpr size_t kTotalBytes = 10 * 1024 * 1024;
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

    // The processor seconds the reader's thread has spent so far.
    double CpuSeconds() {
        clockid_t clock;
        timespec ts{};
        if (pthread_getcpuclockid(fThread.native_handle(), &clock) != 0 ||
            clock_gettime(clock, &ts) != 0)
            return 0.;
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }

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

// The loopback's pace changes by three times from one spell to the next,
// each spell lasting a few tens of milliseconds (10 MB sent back to back by
// a bare C program took 2 to 11 ms). Sent 100 MB at a time and a side at a
// time, the ratio's median ran from 0.76 to 1.18 on a quiet machine; in
// 10 MB turns, each side going first in turn and the reader left out, it
// ran from 0.93 to 1.02 over six runs. What the core does that the floor
// does not, from a profile of the whole process: page faults and the
// zeroing of fresh pages 17%, memmove 9%, the socket pool's wake-ups.
// AsyncSocketSend must never block its caller (the frame loop), so whatever
// the system does not take at once is copied into the socket's queue and
// written from the pool's threads; with a reader slower than the sender
// that queue grows to megabytes of fresh memory, each page faulted in once.
// The floor's blocking send waits instead and copies nothing, but pays a
// sleep and a wake-up whenever the system is full, which is about as much.
// Keeping the last spent piece for reuse was tried and gained nothing: the
// queue is many pieces deep when the system is full.
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Sends 10 MB with `send` and returns the process's processor seconds for
// it less those of the reader, once the reader has counted every byte.
template <typename Send>
double SendAll(Sink& sink, Send send) {
    const double process = ProcessCpuSeconds();
    const double reader = sink.CpuSeconds();
    for (size_t sent = 0; sent < kTotalBytes; sent += kSendBytes)
        send();
    sink.WaitFor(kTotalBytes);
    return (ProcessCpuSeconds() - process) - (sink.CpuSeconds() - reader);
}

// A plain blocking socket connected to `sink`, or -1.
int ConnectBlocking(const Sink& sink) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(sink.Port());
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void BM_AsyncSocketSend(benchmark::State& state) {
    // A reader for each side, so that both connections stay open.
    Sink coreSink, floorSink;
    AsyncCoreInitialize();
    Owner owner;
    AsyncCancelId cancelId;
    AsyncSocketConnect(&cancelId, {htonl(INADDR_LOOPBACK), coreSink.Port()}, &owner, nullptr, 0);
    AsyncSocket sock = owner.Wait();
    const int fd = ConnectBlocking(floorSink);
    if (!sock || fd < 0) {
        state.SkipWithError("no connection");
        if (sock)
            AsyncSocketDelete(sock);
        if (fd >= 0)
            close(fd);
        AsyncCoreDestroy(30000);
        return;
    }
    const auto sendCore = [&] { AsyncSocketSend(sock, Block().data(), kSendBytes); };
    const auto sendFloor = [&] {
        for (size_t done = 0; done < kSendBytes;) {
            const ssize_t n = send(fd, Block().data() + done, kSendBytes - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
    };
    double core = 0., floor = 0.;
    bool coreFirst = true;
    for (auto _ : state) {
        // Each goes first in turn, so that neither is always the one that
        // meets a change of the loopback's pace.
        double t = 0.;
        if (coreFirst) {
            t = SendAll(coreSink, sendCore);
            floor += SendAll(floorSink, sendFloor);
        } else {
            floor += SendAll(floorSink, sendFloor);
            t = SendAll(coreSink, sendCore);
        }
        coreFirst = !coreFirst;
        core += t;
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = core / floor;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
    close(fd);
    AsyncSocketDelete(sock);
    AsyncCoreDestroy(30000);
}
BENCHMARK(BM_AsyncSocketSend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(60)
    ->Repetitions(11);

} // namespace

int main(int argc, char** argv) {
    // The network log goes to a folder of the run's own, removed afterwards.
    const BenchFolder home("zelbench-netcore-");
    FloorRatioReporter reporter(
        {{"10 MB through AsyncSocketSend", "plain blocking socket", "BM_AsyncSocketSend", ""}});
    return RunBenchmarksWith(argc, argv, reporter);
}
