#include "AsyncCoreTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

std::string ThisThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

PendingConnectPort::PendingConnectPort() {
    fListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(addr);
    if (bind(fListen, reinterpret_cast<sockaddr*>(&addr), size) != 0 || listen(fListen, 0) != 0 ||
        getsockname(fListen, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        ADD_FAILURE() << "no loopback port";
        return;
    }
    fPort = ntohs(addr.sin_port);
    // A queue of length 0 holds one connection; it is never accepted.
    fFiller = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fFiller, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
        ADD_FAILURE() << "the filler could not connect";
}

PendingConnectPort::~PendingConnectPort() {
    if (fFiller >= 0)
        close(fFiller);
    if (fListen >= 0)
        close(fListen);
}

} // namespace test
