// State messages through the game connection: 10,000 state records poked
// and sent as propagated buffers to the loopback game peer, which reads
// each one back as its class and records it.
//
// Its floor in the same run (BM_PlainSocketFloor): the same messages poked
// the same way and their bytes written to a plain blocking socket, read by
// a loopback listener of the same kind. Both count the processor time of
// the whole process (the servers' threads included), so the ratio is what
// the channel, the connection and the peer's reading add to the poking.
#include "Benchmarks/support/BenchFolder.h"
#include "Benchmarks/support/MedianTimeReporter.h"
#include "CoreLib/crStream.h"
#include "support/servers/GamePeer.h"
#include "support/servers/RawListener.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetGameLib/voNetCliGame.h"
#include "voNetMessage/voNetMessageCreatable.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kMessages = 10000;

// One state record of an object, as the net client manager sends them.
void PokeState(int i, crRAMStream* out) {
    voNetMsgSDLState state;
    state.SetDescName(ST::format("State{}", i % 16));
    state.SetPersistOnServer(i % 2 == 0);
    const std::string body(48, static_cast<char>('a' + i % 26));
    state.StreamInfo()->SetStreamBuf(body.data(), static_cast<uint32_t>(body.size()));
    out->Rewind();
    out->Truncate();
    state.PokeBuffer(out);
}

void BM_GameConnection(benchmark::State& state) {
    test::GamePeer peer;
    AsyncCoreInitialize();
    NetCliGameInstall();
    NetClientInitialize();
    SetClientPort(peer.Port());
    NetCliGameStartConnect(0x0100007F);
    bool joined = false;
    NetCliGameJoinAgeRequest(1, voUUID(), 1, [&](ENetError) { joined = true; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!joined && std::chrono::steady_clock::now() < end) {
        NetClientUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!joined) {
        state.SkipWithError("no game connection");
    } else {
        crRAMStream out;
        size_t total = 0;
        for (auto _ : state) {
            for (int i = 0; i < kMessages; ++i) {
                PokeState(i, &out);
                NetCliGamePropagateBuffer(voNetMsgSDLState::Index(), out.GetEOF(), out.GetData());
            }
            total += kMessages;
            if (!peer.WaitForNetMsgTotal(total, std::chrono::seconds(60))) {
                state.SkipWithError("the peer did not read every message");
                break;
            }
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
    }
    NetClientDestroy(true);
    AsyncCoreDestroy(30000);
    SetClientPort(kDefaultClientPort);
}
BENCHMARK(BM_GameConnection)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3)
    ->Repetitions(5);

void BM_PlainSocketFloor(benchmark::State& state) {
    test::RawListener listener;
    listener.SetEcho(false);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(listener.Port());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        state.SkipWithError("no connection");
        close(fd);
        return;
    }
    crRAMStream out;
    size_t total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            PokeState(i, &out);
            const auto* bytes = static_cast<const uint8_t*>(out.GetData());
            for (size_t done = 0; done < out.GetEOF();) {
                const ssize_t n = send(fd, bytes + done, out.GetEOF() - done, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            total += out.GetEOF();
        }
        if (!listener.WaitForReceived(total, std::chrono::seconds(60))) {
            state.SkipWithError("the listener did not read every byte");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
    close(fd);
}
BENCHMARK(BM_PlainSocketFloor)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    // The network log goes to a folder of the run's own, removed afterwards.
    const BenchFolder home("zelbench-gameconn-");
    FloorRatioReporter reporter(
        {{"10,000 state messages through the game connection", "poke and write to a plain socket",
          "BM_GameConnection", "BM_PlainSocketFloor"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
