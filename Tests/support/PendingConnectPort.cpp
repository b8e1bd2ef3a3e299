/*
 * Keeps a loopback port whose accept queue is occupied: the constructor opens a listener, then
 * connects a socket of its own that is never accepted. Both sockets stay open until the
 * destructor, which holds the queue full, and Waiting counts later connects in the kernel's TCP
 * table.
 */
#include "support/PendingConnectPort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace test {

PendingConnectPort::PendingConnectPort() {
    fListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(addr);
    if (fListen < 0 || bind(fListen, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
        listen(fListen, 0) != 0 ||
        getsockname(fListen, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        ADD_FAILURE() << "no loopback port";
        return;
    }
    // Port 0 was bound, so the kernel chose the port; getsockname wrote it into addr, which the
    // filler's connect reuses.
    fPort = ntohs(addr.sin_port);
    // A queue of length 0 holds one connection; it is never accepted.
    fFiller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    fReady =
        fFiller >= 0 && connect(fFiller, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    if (!fReady)
        ADD_FAILURE() << "the filler could not connect";
}

PendingConnectPort::~PendingConnectPort() {
    if (fFiller >= 0)
        close(fFiller);
    if (fListen >= 0)
        close(fListen);
}

size_t PendingConnectPort::Waiting() const {
    char port[8];
    // The table prints ports as four upper-case hex digits, so port 40000 is matched as ":9C40".
    std::snprintf(port, sizeof port, ":%04X", fPort);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line); // the header
    size_t n = 0;
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 02 is SYN_SENT; the filler's connection is established, so it isn't counted.
        n += remote.ends_with(port) && state == "02";
    }
    return n;
}

} // namespace test
