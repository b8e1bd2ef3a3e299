#include "AsyncCoreTestSupport.h"

#include "support/servers/RawListener.h"
#include "vnAsyncCore/voAsyncSocket.h"

#include <arpa/inet.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace test {
namespace {

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// A socket owner that records every notice. By default it keeps the socket
// it is offered, consumes every byte and deletes the socket when told of
// the disconnect, as the protocol clients do.
class SocketOwner : public AsyncNotifySocketCallbacks {
public:
    using ReadPolicy = std::function<std::optional<size_t>(size_t offered, size_t readIndex)>;

    // Settings, before the connect.
    bool fAccept = true;
    bool fDeleteOnDisconnect = true;
    std::function<void(AsyncSocket)> fOnConnect; // runs inside the connected notice
    ReadPolicy fPolicy = [](size_t offered, size_t) { return offered; };

    void AsyncNotifySocketConnectFailed(voNetAddress remoteAddr) override {
        std::lock_guard lock(fMutex);
        fFailed.push_back(remoteAddr);
        INotice();
    }
    bool AsyncNotifySocketConnectSuccess(AsyncSocket sock, const voNetAddress& localAddr,
                                         const voNetAddress& remoteAddr) override {
        if (fOnConnect)
            fOnConnect(sock);
        std::lock_guard lock(fMutex);
        ++fConnected;
        fLocal = localAddr;
        fRemote = remoteAddr;
        if (fAccept)
            fSock = sock;
        INotice();
        return fAccept;
    }
    void AsyncNotifySocketDisconnect(AsyncSocket sock) override {
        std::unique_lock lock(fMutex);
        ++fDisconnects;
        // A notice already under way when the test let go of the socket
        // finds it gone; the owner's own lock settles that race.
        if (fSock == nullptr) {
            INotice();
            return;
        }
        EXPECT_EQ(sock, fSock);
        if (fDeleteOnDisconnect)
            fSock = nullptr;
        INotice();
        lock.unlock();
        if (fDeleteOnDisconnect)
            AsyncSocketDelete(sock);
    }
    std::optional<size_t> AsyncNotifySocketRead(AsyncSocket, uint8_t* buffer,
                                                size_t bytes) override {
        std::lock_guard lock(fMutex);
        if (fDisconnects != 0)
            ++fLateNotices;
        const size_t readIndex = fOffers.size();
        fOffers.emplace_back(reinterpret_cast<const char*>(buffer), bytes);
        const std::optional<size_t> consumed = fPolicy(bytes, readIndex);
        if (consumed && *consumed <= bytes)
            fConsumed.append(reinterpret_cast<const char*>(buffer), *consumed);
        INotice();
        return consumed;
    }

    // Waits until condition (called under the owner's lock) holds.
    bool WaitFor(const std::function<bool()>& condition) {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, 20s, condition);
    }
    bool WaitForConnected() {
        return WaitFor([this] { return fConnected == 1; });
    }
    bool WaitForDisconnect() {
        return WaitFor([this] { return fDisconnects == 1; });
    }
    AsyncSocket Socket() {
        std::lock_guard lock(fMutex);
        return fSock;
    }
    // Lets go of the socket, if it still holds one.
    void Release() {
        AsyncSocket sock;
        {
            std::lock_guard lock(fMutex);
            sock = std::exchange(fSock, nullptr);
        }
        if (sock)
            AsyncSocketDelete(sock);
    }

    // The record; read under the lock, or once the core has stopped.
    std::mutex fMutex;
    std::vector<voNetAddress> fFailed;
    int fConnected = 0;
    int fDisconnects = 0;
    int fLateNotices = 0; // reads after the disconnect
    std::vector<std::string> fOffers;
    std::string fConsumed;
    voNetAddress fLocal, fRemote;

private:
    void INotice() { fChanged.notify_all(); }

    std::condition_variable fChanged;
    AsyncSocket fSock = nullptr;
};

class AsyncSocketTest : public AsyncCoreTest {
protected:
    SocketOwner& MakeOwner() { return *fOwners.emplace_back(std::make_unique<SocketOwner>()); }

    // Connects an owner to a loopback port with connect data.
    AsyncCancelId Connect(SocketOwner& owner, uint16_t port, const std::string& data) {
        AsyncCancelId cancelId = nullptr;
        AsyncSocketConnect(&cancelId, {kLoopback, port}, &owner, data.data(), data.size());
        return cancelId;
    }

    // Connects to the listener and waits for both ends.
    AsyncSocket ConnectTo(SocketOwner& owner, RawListener& listener,
                          const std::string& data = std::string("\x16hello", 6)) {
        Connect(owner, listener.Port(), data);
        EXPECT_TRUE(owner.WaitForConnected());
        EXPECT_TRUE(listener.WaitForAccepted(1));
        return owner.Socket();
    }

    LoopbackServer::ConnId OnlyConnection(RawListener& listener) {
        const auto ids = listener.Connections();
        EXPECT_EQ(ids.size(), 1u);
        return ids.empty() ? 0 : ids[0];
    }

    // Owners let go of their sockets before the core stops; the owners
    // themselves stay until every notice has run.
    void StopCore() override {
        for (auto& owner : fOwners)
            owner->Release();
        AsyncCoreTest::StopCore();
    }

    std::vector<std::unique_ptr<SocketOwner>> fOwners;
};

TEST_F(AsyncSocketTest, ConnectToAClosedPortFailsOnce) {
    SocketOwner& owner = MakeOwner();
    const uint16_t port = LoopbackServer::UnusedPort();
    Connect(owner, port, "x");
    ASSERT_TRUE(owner.WaitFor([&] { return !owner.fFailed.empty(); }));
    StopCore();
    EXPECT_EQ(owner.fFailed, std::vector<voNetAddress>{(voNetAddress{kLoopback, port})});
    EXPECT_EQ(owner.fConnected, 0);
    EXPECT_EQ(owner.fDisconnects, 0);
    const auto lines = NetLogLines("Failed to connect: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Failed to connect: Connection refused");
}

TEST_F(AsyncSocketTest, CancelledConnectFailsOnceAndItsIdIsOdd) {
    PendingConnectPort port;
    SocketOwner& owner = MakeOwner();
    const AsyncCancelId first = Connect(owner, port.Port(), "x");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 2, 1u);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(owner.fFailed.empty());
    AsyncSocketConnectCancel(first);
    ASSERT_TRUE(owner.WaitFor([&] { return !owner.fFailed.empty(); }));
    // A connect no longer pending is not affected.
    AsyncSocketConnectCancel(first);
    StopCore();
    EXPECT_EQ(owner.fFailed.size(), 1u);
    EXPECT_EQ(owner.fConnected, 0);
    EXPECT_EQ(NetLogLines("Failed to connect: "),
              std::vector<std::string>{"Failed to connect: Operation canceled"});
    EXPECT_TRUE(NetLogLines("Failed to cancel").empty());
}

TEST_F(AsyncSocketTest, ConnectWithTheCoreStoppedFailsAtOnce) {
    StopCore();
    SocketOwner& owner = MakeOwner();
    Connect(owner, 1, "x");
    EXPECT_EQ(owner.fFailed.size(), 1u);
    EXPECT_EQ(NetLogLines("Failed to connect: ").size(), 1u);
}

TEST_F(AsyncSocketTest, ConnectDataReachesTheListenerBeforeAnythingSentFromTheConnectedNotice) {
    RawListener listener;
    listener.SetEcho(false);
    SocketOwner& owner = MakeOwner();
    owner.fOnConnect = [](AsyncSocket sock) {
        AsyncSocketEnableNagling(sock, false);
        EXPECT_TRUE(AsyncSocketSend(sock, "WORLD", 5));
    };
    ConnectTo(owner, listener, "HELLO");
    ASSERT_TRUE(listener.WaitForReceived(10));
    EXPECT_EQ(listener.Received(), "HELLOWORLD");
    EXPECT_EQ(owner.fRemote, (voNetAddress{kLoopback, listener.Port()}));
    EXPECT_EQ(owner.fLocal.fHost, kLoopback);
    EXPECT_NE(owner.fLocal.fPort, 0);
    EXPECT_TRUE(NetLogLines("Failed").empty());
}

TEST_F(AsyncSocketTest, RefusedSocketIsClosedAndReportedAsAFailedConnect) {
    RawListener listener;
    SocketOwner& owner = MakeOwner();
    owner.fAccept = false;
    Connect(owner, listener.Port(), "x");
    ASSERT_TRUE(owner.WaitFor([&] { return !owner.fFailed.empty(); }));
    EXPECT_TRUE(listener.WaitForAccepted(1));
    EXPECT_TRUE(listener.WaitForOpen(0));
    StopCore();
    EXPECT_EQ(owner.fConnected, 1);
    EXPECT_EQ(owner.fFailed.size(), 1u);
    EXPECT_EQ(owner.fDisconnects, 0);
    EXPECT_TRUE(owner.fOffers.empty());
}

TEST_F(AsyncSocketTest, UnconsumedBytesAreOfferedAgainWithTheNextRead) {
    RawListener listener; // echoes
    SocketOwner& owner = MakeOwner();
    owner.fPolicy = [](size_t offered, size_t readIndex) -> std::optional<size_t> {
        return readIndex == 0 ? 0 : offered;
    };
    AsyncSocket sock = ConnectTo(owner, listener, "");
    ASSERT_TRUE(AsyncSocketSend(sock, "abc", 3));
    ASSERT_TRUE(owner.WaitFor([&] { return owner.fOffers.size() == 1; }));
    ASSERT_TRUE(AsyncSocketSend(sock, "def", 3));
    ASSERT_TRUE(owner.WaitFor([&] { return owner.fConsumed == "abcdef"; }));
    // Under the owner's lock: the listener's close at the end of the test
    // reaches the owner on a pool thread.
    std::lock_guard lock(owner.fMutex);
    EXPECT_EQ(owner.fOffers[1].substr(0, owner.fOffers[0].size()), owner.fOffers[0]);
    EXPECT_EQ(owner.fDisconnects, 0);
}

TEST_F(AsyncSocketTest, ServerCloseOrResetGivesOneDisconnect) {
    struct Case {
        const char* fName;
        bool fReset;
        const char* fReadLine; // the one "Failed to read" line, or none
    };
    const Case cases[] = {
        {"close", false, nullptr},
        {"reset", true, "Failed to read from socket: Connection reset by peer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        RawListener listener;
        listener.SetEcho(false);
        SocketOwner& owner = MakeOwner();
        ConnectTo(owner, listener);
        const auto id = OnlyConnection(listener);
        listener.Send(id, "bye");
        ASSERT_TRUE(owner.WaitFor([&] { return owner.fConsumed == "bye"; }));
        if (c.fReset)
            listener.Reset(id);
        else
            listener.Close(id);
        ASSERT_TRUE(owner.WaitForDisconnect());
    }
    StopCore();
    for (auto& owner : fOwners) {
        EXPECT_EQ(owner->fDisconnects, 1);
        EXPECT_EQ(owner->fLateNotices, 0);
    }
    EXPECT_EQ(NetLogLines("Failed to read from socket: "),
              std::vector<std::string>{cases[1].fReadLine});
}

// What the owner does with a read, and what the socket then does.
TEST_F(AsyncSocketTest, ReadsTheOwnerRefusesCloseTheSocketAndReportOneDisconnect) {
    struct Case {
        const char* fName;
        SocketOwner::ReadPolicy fPolicy;
        std::string fSend;    // what the listener sends
        std::string fLogLine; // expected line, or empty
        size_t fLastOffer;    // size of the last offer
    };
    const Case cases[] = {
        {"no value", [](size_t, size_t) { return std::optional<size_t>(); }, "zz", "", 2},
        {"more than offered", [](size_t offered, size_t) { return std::optional(offered + 1); },
         "zz", "SocketDispatchRead error: 18446744073709551615 2 3", 2},
        // Nothing consumed of a full buffer: the next read has no room.
        {"full buffer kept", [](size_t, size_t) { return std::optional<size_t>(0); },
         std::string(3000, 'q'), "", kAsyncSocketBufferSize},
        // A reader that throws on the bytes refuses them; the process goes on.
        {"throws",
         [](size_t, size_t) -> std::optional<size_t> { throw std::runtime_error("bad bytes"); },
         "zz", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        RawListener listener;
        listener.SetEcho(false);
        SocketOwner& owner = MakeOwner();
        owner.fPolicy = c.fPolicy;
        ConnectTo(owner, listener);
        listener.Send(OnlyConnection(listener), c.fSend);
        ASSERT_TRUE(owner.WaitForDisconnect());
        EXPECT_TRUE(listener.WaitForOpen(0)); // the listener sees the socket closed
        std::lock_guard lock(owner.fMutex);
        EXPECT_EQ(owner.fOffers.back().size(), c.fLastOffer);
    }
    StopCore();
    for (auto& owner : fOwners) {
        EXPECT_EQ(owner->fDisconnects, 1);
        EXPECT_EQ(owner->fLateNotices, 0);
    }
    EXPECT_EQ(NetLogLines("SocketDispatchRead error: "),
              std::vector<std::string>{cases[1].fLogLine});
    EXPECT_EQ(NetLogLines("AsyncNotifySocketRead threw: "),
              std::vector<std::string>{"AsyncNotifySocketRead threw: bad bytes"});
    EXPECT_TRUE(NetLogLines("Failed to read").empty());
}

TEST_F(AsyncSocketTest, TenMegabytesInPiecesReachASlowReaderWholeAndInOrder) {
    RawListener listener;
    listener.SetEcho(false);
    listener.SetReadPace(256 * 1024, 2ms);
    SocketOwner& owner = MakeOwner();
    AsyncSocket sock = ConnectTo(owner, listener, "");

    std::string payload(10 * 1024 * 1024, '\0');
    uint32_t seed = 12345;
    for (char& byte : payload) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    // Pieces of every size from one byte to a few buffers' worth.
    size_t sent = 0;
    for (size_t piece = 1; sent < payload.size(); piece = piece * 7 % 40961 + 1) {
        const size_t count = std::min(piece, payload.size() - sent);
        ASSERT_TRUE(AsyncSocketSend(sock, payload.data() + sent, count));
        sent += count;
    }
    ASSERT_TRUE(listener.WaitForReceived(payload.size(), 120s));
    EXPECT_TRUE(listener.Received() == payload);
    EXPECT_TRUE(NetLogLines("").empty());
}

TEST_F(AsyncSocketTest, BacklogDropsOnlyAnOldQueueOnAnOldSocket) {
    struct Case {
        const char* fName;
        char fConnectionType;
        uint32_t fQueuedAtMs; // after the socket was made
        uint32_t fSendAtMs;
        bool fDropped;
        std::vector<std::string> fLines;
    };
    const Case cases[] = {
        {"150 s queue, 200 s socket",
         22,
         50000,
         200000,
         true,
         {"Backlog, c:22 q:150000, i:200000"}},
        {"150 s queue, 170 s socket", 22, 20000, 170000, false, {}},
        {"type 0 logs nothing", 0, 50000, 200000, true, {}},
    };
    NetClockSetProc(&TestClock);
    const std::string big(16 * 1024 * 1024, 'b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const uint32_t start = 1000;
        gTestClockMs = start;
        RawListener listener(4096);
        listener.SetEcho(false);
        listener.PauseReading(true);
        SocketOwner& owner = MakeOwner();
        AsyncSocket sock = ConnectTo(owner, listener, std::string(1, c.fConnectionType));
        owner.fDeleteOnDisconnect = false;

        gTestClockMs = start + c.fQueuedAtMs;
        // More than the system's buffers hold: the rest waits in the queue.
        ASSERT_TRUE(AsyncSocketSend(sock, big.data(), big.size()));
        gTestClockMs = start + c.fSendAtMs;
        EXPECT_EQ(AsyncSocketSend(sock, "x", 1), !c.fDropped);
        if (c.fDropped) {
            EXPECT_TRUE(owner.WaitForDisconnect());
            EXPECT_FALSE(AsyncSocketSend(sock, "x", 1));
        }
        owner.Release();
    }
    StopCore();
    EXPECT_EQ(NetLogLines("Backlog"), cases[0].fLines);
}

TEST_F(AsyncSocketTest, SendsFailOnceTheSocketIsClosedOrItsWritesFail) {
    struct Case {
        const char* fName;
        bool fByOwner; // the owner disconnects; otherwise the peer resets
    };
    for (const Case& c : {Case{"owner disconnects", true}, Case{"peer resets", false}}) {
        SCOPED_TRACE(c.fName);
        RawListener listener(4096);
        listener.SetEcho(false);
        listener.PauseReading(true);
        SocketOwner& owner = MakeOwner();
        owner.fDeleteOnDisconnect = false;
        AsyncSocket sock = ConnectTo(owner, listener);
        const std::string big(16 * 1024 * 1024, 'b');
        ASSERT_TRUE(AsyncSocketSend(sock, big.data(), big.size()));
        if (c.fByOwner)
            AsyncSocketDisconnect(sock, true);
        else
            listener.Reset(OnlyConnection(listener));
        ASSERT_TRUE(owner.WaitForDisconnect());
        // Whichever completion sees the failure first, later sends fail.
        EXPECT_TRUE(WaitUntil([&] { return !AsyncSocketSend(sock, "x", 1); }));
        EXPECT_FALSE(AsyncSocketSend(sock, "", 0));
        owner.Release();
    }
    StopCore();
    for (auto& owner : fOwners)
        EXPECT_EQ(owner->fDisconnects, 1);
}

TEST_F(AsyncSocketTest, SocketLetGoWithAReadPendingTellsItsOwnerNothing) {
    RawListener listener;
    SocketOwner& owner = MakeOwner();
    ConnectTo(owner, listener);
    owner.Release();
    EXPECT_TRUE(listener.WaitForOpen(0));
    StopCore();
    EXPECT_EQ(owner.fDisconnects, 0);
    EXPECT_TRUE(NetLogLines("").empty());
}

// Writes under way when the owner closes the socket or lets go of it: the
// first steps of a large send complete while the call returns, so the close
// meets them. Every step is the socket's own, started under its lock, and
// its buffers stay until it completes; what arrived is the stream's start.
TEST_F(AsyncSocketTest, WritesUnderWayEndCleanlyWhenTheOwnerClosesOrLetsGo) {
    struct Case {
        const char* fName;
        bool fLetGo; // else closed, and let go once told of the disconnect
    };
    std::string stream(4 * 1024 * 1024, '\0');
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<char>(i * 131 / 7);
    for (const Case& c : {Case{"closed", false}, Case{"let go", true}}) {
        SCOPED_TRACE(c.fName);
        for (int round = 0; round < 8; ++round) {
            RawListener listener(4096);
            listener.SetEcho(false);
            listener.SetReadPace(64 * 1024, 1ms);
            SocketOwner& owner = MakeOwner();
            owner.fDeleteOnDisconnect = false;
            AsyncSocket sock = ConnectTo(owner, listener, "");
            const auto id = OnlyConnection(listener);
            ASSERT_TRUE(AsyncSocketSend(sock, stream.data(), stream.size()));
            if (c.fLetGo) {
                owner.Release();
            } else {
                AsyncSocketDisconnect(sock, true);
                ASSERT_TRUE(owner.WaitForDisconnect());
                EXPECT_FALSE(AsyncSocketSend(sock, "x", 1));
                owner.Release();
            }
            EXPECT_TRUE(listener.WaitForOpen(0));
            const std::string got = listener.Received(id);
            EXPECT_TRUE(stream.compare(0, got.size(), got) == 0) << got.size();
        }
    }
}

// After the stop no operation stays pending in the stopped loop: a socket
// its owner lets go only then is freed at once, and the next stop does not
// wait for it.
TEST_F(AsyncSocketTest, ASocketLetGoAfterTheStopDoesNotHoldLaterStops) {
    RawListener listener;
    SocketOwner& owner = MakeOwner();
    owner.fDeleteOnDisconnect = false;
    ConnectTo(owner, listener);
    AsyncCoreDestroy(2000);
    // The stop closed the socket its owner still held, and said so.
    EXPECT_EQ(owner.fDisconnects, 1);
    EXPECT_TRUE(listener.WaitForOpen(0));
    owner.Release();

    AsyncCoreInitialize();
    const auto start = std::chrono::steady_clock::now();
    AsyncCoreDestroy(2000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
}

} // namespace
} // namespace test
