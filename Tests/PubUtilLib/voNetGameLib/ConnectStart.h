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

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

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

// Returns once the timer thread has finished the callback it runs now (the
// reconnect procedure that started a connect, say): a timer made now runs
// only after it.
bool WaitForTimerThread(std::chrono::milliseconds timeout = std::chrono::seconds(5));

} // namespace test
