#include "support/servers/RawListener.h"

namespace test {

RawListener::RawListener(int receiveBuffer) {
    Start(receiveBuffer);
}

RawListener::~RawListener() {
    Stop();
}

void RawListener::SetEcho(bool echo) {
    std::lock_guard lock(fMutex);
    fEcho = echo;
}

std::string RawListener::Received() const {
    std::lock_guard lock(fMutex);
    return fReceived;
}

std::string RawListener::Received(ConnId id) const {
    std::lock_guard lock(fMutex);
    auto it = fReceivedBy.find(id);
    return it == fReceivedBy.end() ? std::string() : it->second;
}

bool RawListener::WaitForReceived(size_t count, std::chrono::milliseconds timeout) const {
    return WaitFor([&] { return fReceived.size() >= count; }, timeout);
}

void RawListener::OnReceived(ConnId id, std::string_view bytes) {
    bool echo;
    {
        std::lock_guard lock(fMutex);
        fReceived.append(bytes);
        fReceivedBy[id].append(bytes);
        echo = fEcho;
    }
    Changed();
    if (echo)
        SendNow(id, bytes);
}

} // namespace test
