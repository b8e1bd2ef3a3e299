// The moment a connection's connect is starting, held still for the tests
// of a connection given up just then.
//
// AsyncSocketConnect starts the system's connect of its non-blocking socket
// on the thread that asks for the connect, before it returns the cancel id.
// This test program defines connect() itself, in front of the system's (the
// one dlsym(RTLD_NEXT) finds behind it), so a ConnectStartHook armed for a
// port runs its action at exactly that point: the connection has no cancel
// id yet. Every other connect passes straight through.
//
// A SocketPoolHold keeps every worker of the network core's socket pool
// waiting, so that no connect completion runs until the test has let the
// connect start return: what the completion does then comes after it.
#pragma once

#include "support/PendingConnectPort.h"
#include "support/servers/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test {

class ConnectStartHook {
public:
    // Armed for one connect to the port on 127.0.0.1; the action runs on a
    // thread of its own while the connecting thread waits inside the
    // connect start, so it takes none of that thread's locks.
    ConnectStartHook(uint16_t port, std::function<void()> action);
    ~ConnectStartHook();
    ConnectStartHook(const ConnectStartHook&) = delete;
    ConnectStartHook& operator=(const ConnectStartHook&) = delete;

    // True once the action has run.
    bool WaitFired(std::chrono::milliseconds timeout = std::chrono::seconds(5));
};

class SocketPoolHold {
public:
    // Returns once every worker of the running core's pool waits.
    SocketPoolHold();
    ~SocketPoolHold();
    SocketPoolHold(const SocketPoolHold&) = delete;
    SocketPoolHold& operator=(const SocketPoolHold&) = delete;

    bool Holding() const;
    void Release();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        uint32_t waiting = 0;
        bool released = false;
    };
    std::shared_ptr<State> fState = std::make_shared<State>();
    bool fHolding = false;
};

// How the server answers a connect: it accepts (the peer), nobody listens,
// or it stays silent. The port to connect to, and the peer that accepts.
struct ConnectAnswer {
    const char* fName;
    uint16_t fPort;
    const LoopbackServer* fAcceptor; // null: the connect is never accepted
};
inline std::vector<ConnectAnswer> ConnectAnswers(const LoopbackServer& peer,
                                                 const PendingConnectPort& silent) {
    return {{"accepted", peer.Port(), &peer},
            {"refused", LoopbackServer::UnusedPort(), nullptr},
            {"silent", silent.Port(), nullptr}};
}

// The net core's waiting stop (NetClientDestroy(true)) on the calling
// thread: true when it returned within `bound`. A stop still waiting then is
// let go (every pending connect is cancelled) so that the test goes on.
bool WaitingStopEndsWithin(std::chrono::milliseconds bound);

// Returns once the timer thread has finished the callback it runs now (the
// reconnect procedure that started a connect, say): a timer made now runs
// only after it.
bool WaitForTimerThread(std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Gives a connection up while its connect is starting, before there is a
// cancel id: `connect` starts the connect to the answer's port from a
// reconnect run on the timer thread, and `giveUp` (the kind's disconnect)
// runs inside the connect start. The pool's workers wait until that run is
// over, so the connect reports after it. Accepted, the peer has accepted the
// socket and seen it closed when this returns. A step that does not come in
// time is a fatal failure of the calling test (check HasFatalFailure()).
inline void GiveUpWhileTheConnectStarts(const ConnectAnswer& answer,
                                        const std::function<void(uint16_t)>& connect,
                                        std::function<void()> giveUp) {
    const size_t accepted = answer.fAcceptor ? answer.fAcceptor->AcceptedCount() : 0;
    SocketPoolHold hold;
    ASSERT_TRUE(hold.Holding());
    ConnectStartHook hook(answer.fPort, std::move(giveUp));
    connect(answer.fPort);
    ASSERT_TRUE(hook.WaitFired());
    ASSERT_TRUE(WaitForTimerThread()); // the reconnect run that connects is over
    hold.Release();
    if (answer.fAcceptor) {
        ASSERT_TRUE(answer.fAcceptor->WaitForAccepted(accepted + 1));
        EXPECT_TRUE(answer.fAcceptor->WaitForOpen(0));
    }
}

} // namespace test
