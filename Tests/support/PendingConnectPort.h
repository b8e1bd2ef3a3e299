// A loopback port whose listen queue is full: a connect to it stays pending
// (SYN_SENT) until it is cancelled or the system gives up, since the system
// drops its handshake, as against a server that has gone silent. (The test
// servers always accept, so they cannot hold a connect open.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace test {

class PendingConnectPort {
public:
    PendingConnectPort();
    ~PendingConnectPort();
    PendingConnectPort(const PendingConnectPort&) = delete;
    PendingConnectPort& operator=(const PendingConnectPort&) = delete;

    bool Ready() const { return fReady; }
    uint16_t Port() const { return fPort; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(fPort); }
    // The connects to it still waiting for an answer, as the kernel lists
    // them; a connect's socket is closed once its failure has been handled.
    size_t Waiting() const;

private:
    int fListen = -1;
    int fFiller = -1; // the one connection that fills the queue
    uint16_t fPort = 0;
    bool fReady = false;
};

} // namespace test
