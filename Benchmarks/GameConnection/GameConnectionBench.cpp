// State messages through the game connection: 10,000 state records poked
// and sent as propagated buffers to the loopback game peer, which reads
// each one back as its class and records it.
//
// Its floor, side by side in the same iterations: the same messages poked
// the same way and written, framed as the propagate message frames them
// (id, type, byte count, bytes), to a plain blocking socket read by a
// loopback listener of the same kind. The floor's socket has the no-delay
// option set, as the engine must set it on the game connection (every
// message its own segment at once): with Nagle's buffering the kernel
// would coalesce the floor's writes into fewer segments, and the floor
// would do less of the socket work than the engine is made to do. Both
// write once per message, as the game connection must (each message is
// flushed on an unbuffered connection).
//
// What is timed is the client's processor time in user space: that of
// every thread of the process (the engine's socket threads included) but the
// loopback servers', less the main thread's own while it waits for the
// server to have read everything. The kernel's part is left out on both
// sides: both make one send a message, the same socket work, and it had
// been most of the time (0.40 s in user space against 2.17 s in the kernel
// on the engine's side), which hid what the engine adds. The game peer
// reads every message back as its class and pokes it again to record it,
// about 10,500 instructions a message, more than the client's whole send:
// test-server work that is neither the engine's nor the floor's. The ratio
// is what the connection, the channel's encoding and the socket layer add
// to poking and writing. After the iterations, the messages the listener
// read are checked to be those the peer read, in the same order.
//
// The user time comes from the sampling clock of UserSeconds.h, not from
// the kernel's ticks: a side runs some 45 ms an iteration, 7 of them in user
// space, about two ticks, and read so the ratio ran from 0.58 to 1.69 over
// five runs (and a reading that went backwards failed the repetition). Each
// iteration sends through both, each side going first in turn, so that a
// busy spell of the shared machine falls on both. In twenty iterations a
// side gets some 2,900 samples in user space: the floor timed against
// itself so came out between 0.92 and 1.07 in single repetitions, and at
// 1.01 and 1.03 in the median of eleven in two runs. The sampling makes both
// sides' user time a third longer alike (the measured time with it), their
// ratio not. The ratio rises when the machine is busiest (1.43 with the
// process's time per iteration three times its quiet value): the engine's
// path, more code and data than the floor's, likely loses more to the other
// programs' use of the caches.
//
// Callgrind, per message in user space: the poke takes 3,130 instructions
// on both sides; the engine's propagate call 1,070 (the channel's encoding
// 400, the socket layer's send with its two locks 320, the game lock, the
// connection's lock and reference and the send buffer the rest), the
// floor's framed write a few dozen: 1.33 times the floor's work.
#include "Benchmarks/support/BenchFolder.h"
#include "Benchmarks/support/MedianTimeReporter.h"
#include "Benchmarks/support/UserSeconds.h"
#include "CoreLib/crByteOrder.h"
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
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kMessages = 10000;
constexpr int kIterations = 20;  // in each repetition, each side sending kMessages in each
constexpr int kRepetitions = 11; // each with a connection of its own
constexpr uint16_t kPropagateBufferId = 2; // the game connection's propagate message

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

// The client's user-space seconds for send() followed by wait(), the main
// thread's in the wait left out; none when the wait failed.
template <class Send, class Wait>
std::optional<double> TimeClient(UserSeconds& user, Send send, Wait wait) {
    const double start = user.Total();
    send();
    const double waitStart = user.ThisThread();
    if (!wait())
        return std::nullopt;
    const double waited = user.ThisThread() - waitStart;
    return user.Total() - start - waited;
}

bool JoinGame(const test::GamePeer& peer) {
    SetClientPort(peer.Port());
    NetCliGameStartConnect(0x0100007F);
    bool joined = false;
    NetCliGameJoinAgeRequest(1, voUUID(), 1, [&](ENetError) { joined = true; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!joined && std::chrono::steady_clock::now() < end) {
        NetClientUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return joined;
}

int ConnectPlain(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

// One framed message in one write (header and body copied into one buffer,
// which costs the kernel less than a gathered write); false when the
// socket failed.
bool WritePlain(int fd, crRAMStream& body, std::vector<uint8_t>* frame) {
    const auto bytes = static_cast<uint32_t>(body.GetEOF());
    frame->resize(10 + size_t{bytes});
    uint8_t* head = frame->data();
    crByteOrder::PutLE16(head, kPropagateBufferId);
    crByteOrder::PutLE32(head + 2, voNetMsgSDLState::Index());
    crByteOrder::PutLE32(head + 6, bytes);
    std::memcpy(head + 10, body.GetData(), bytes);
    for (size_t done = 0; done < frame->size();) {
        const ssize_t n = send(fd, head + done, frame->size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Whether the listener read the same messages as the peer, in the same
// order, framed: the floor's result against the engine's.
bool SameMessages(const std::vector<test::GamePeer::NetMsg>& engine, const std::string& floor) {
    size_t at = 0;
    for (const test::GamePeer::NetMsg& msg : engine) {
        if (floor.size() - at < 10)
            return false;
        const auto* head = reinterpret_cast<const uint8_t*>(floor.data() + at);
        const uint32_t bytes = crByteOrder::GetLE32(head + 6);
        if (crByteOrder::GetLE16(head) != kPropagateBufferId ||
            crByteOrder::GetLE32(head + 2) != msg.classIndex || floor.size() - at - 10 < bytes ||
            floor.compare(at + 10, bytes, msg.bytes) != 0)
            return false;
        at += 10 + size_t{bytes};
    }
    return at == floor.size();
}

// Each server's thread sets its id once it runs.
bool ServersRun(const test::LoopbackServer& a, const test::LoopbackServer& b) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((a.ThreadId() == 0 || b.ThreadId() == 0) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return a.ThreadId() != 0 && b.ThreadId() != 0;
}

void BM_GameConnection(benchmark::State& state) {
    test::GamePeer peer;
    test::RawListener listener;
    listener.SetEcho(false);
    AsyncCoreInitialize();
    NetCliGameInstall();
    NetClientInitialize();
    const int fd = ConnectPlain(listener.Port());
    if (!JoinGame(peer) || fd < 0 || !ServersRun(peer, listener)) {
        state.SkipWithError("no game connection or no plain connection");
    } else {
        UserSeconds user({peer.ThreadId(), listener.ThreadId()});
        crRAMStream out;
        std::vector<uint8_t> frame;
        size_t peerTotal = 0, listenerTotal = 0;
        const auto sendEngine = [&] {
            return TimeClient(
                user,
                [&] {
                    for (int i = 0; i < kMessages; ++i) {
                        PokeState(i, &out);
                        NetCliGamePropagateBuffer(voNetMsgSDLState::Index(), out.GetEOF(),
                                                  out.GetData());
                    }
                },
                [&] {
                    peerTotal += kMessages;
                    return peer.WaitForNetMsgTotal(peerTotal, std::chrono::seconds(60));
                });
        };
        const auto sendFloor = [&] {
            return TimeClient(
                user,
                [&] {
                    for (int i = 0; i < kMessages; ++i) {
                        PokeState(i, &out);
                        if (!WritePlain(fd, out, &frame))
                            break;
                        listenerTotal += 10 + out.GetEOF();
                    }
                },
                [&] { return listener.WaitForReceived(listenerTotal, std::chrono::seconds(60)); });
        };
        double engine = 0., floor = 0.;
        bool engineFirst = true;
        for (auto _ : state) {
            // Each goes first in turn, so that neither is always the one
            // that meets a change of the machine's pace.
            std::optional<double> engineSecs, floorSecs;
            if (engineFirst) {
                engineSecs = sendEngine();
                floorSecs = sendFloor();
            } else {
                floorSecs = sendFloor();
                engineSecs = sendEngine();
            }
            engineFirst = !engineFirst;
            if (!engineSecs || !floorSecs) {
                state.SkipWithError("the peer or the listener did not read every message");
                break;
            }
            state.SetIterationTime(*engineSecs);
            engine += *engineSecs;
            floor += *floorSecs;
        }
        if (!user.Error().empty())
            state.SkipWithError(user.Error().c_str());
        else if (!SameMessages(peer.NetMessages(), listener.Received()))
            state.SkipWithError("the listener did not read the messages the peer read");
        else if (floor > 0.) {
            state.counters["ratio"] = engine / floor;
            state.counters["floor_ms"] = 1e3 * floor / static_cast<double>(state.iterations());
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
    }
    if (fd >= 0)
        close(fd);
    NetClientDestroy(true);
    AsyncCoreDestroy(30000);
    SetClientPort(kDefaultClientPort);
}
BENCHMARK(BM_GameConnection)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions);

} // namespace

int main(int argc, char** argv) {
    // The network log goes to a folder of the run's own, removed afterwards.
    const BenchFolder home("zelbench-gameconn-");
    FloorRatioReporter reporter({{"10,000 state messages through the game connection",
                                  "poke and write to a plain socket", "BM_GameConnection", ""}});
    return RunBenchmarksWith(argc, argv, reporter);
}
