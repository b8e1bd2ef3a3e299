#include "support/servers/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace test {

namespace {

constexpr size_t kReadBlock = 65536;

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
}

// A reset rather than an orderly end: linger with a zero timeout makes close
// send RST and drop anything unsent.
void CloseWithReset(int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    close(fd);
}

} // namespace

LoopbackServer::LoopbackServer() = default;

LoopbackServer::~LoopbackServer() {
    Stop();
}

bool LoopbackServer::Start(int receiveBuffer) {
    if (fThread.joinable())
        return true;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    fWakeRead = pipeFds[0];
    fWakeWrite = pipeFds[1];

    fListenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fListenFd < 0)
        return false;
    if (receiveBuffer > 0)
        setsockopt(fListenFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof(addr);
    if (bind(fListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(fListenFd, 64) != 0 ||
        getsockname(fListenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fListenFd);
        fListenFd = -1;
        return false;
    }
    fPort = ntohs(addr.sin_port);
    fThread = std::thread([this] {
        fThreadId = gettid();
        Loop();
    });
    return true;
}

void LoopbackServer::Stop() {
    if (fThread.joinable()) {
        {
            std::lock_guard lock(fMutex);
            fQuit = true;
            Wake();
        }
        fThread.join();
    }
    for (auto& [id, conn] : fConnections)
        close(conn.fd);
    fConnections.clear();
    fTimed.clear();
    if (fListenFd >= 0)
        close(fListenFd);
    fListenFd = -1;
    std::lock_guard lock(fMutex);
    // Other threads wake the loop under the mutex, so the pipe goes under it.
    if (fWakeRead >= 0) {
        close(fWakeRead);
        close(fWakeWrite);
    }
    fWakeRead = fWakeWrite = -1;
    fOpen.clear();
    fChanged.notify_all();
}

std::string LoopbackServer::Address() const {
    return "127.0.0.1:" + std::to_string(fPort);
}

void LoopbackServer::StopListening() {
    // Callers expect refusals from the moment this returns, so it waits for
    // the loop to have closed the socket.
    RunAndWait([this] {
        if (fListenFd >= 0)
            close(fListenFd);
        fListenFd = -1;
    });
}

void LoopbackServer::RunAndWait(std::function<void()> task) {
    bool done = false;
    Post([&] {
        task();
        std::lock_guard lock(fMutex);
        done = true;
        fChanged.notify_all();
    });
    // A stopped loop runs nothing more, so quitting ends the wait too.
    std::unique_lock lock(fMutex);
    fChanged.wait(lock, [&] { return done || fQuit; });
}

void LoopbackServer::SetAcceptAction(AcceptAction action) {
    std::lock_guard lock(fMutex);
    fAcceptAction = action;
}

std::vector<LoopbackServer::ConnId> LoopbackServer::Connections() const {
    std::lock_guard lock(fMutex);
    return {fOpen.begin(), fOpen.end()};
}

size_t LoopbackServer::AcceptedCount() const {
    std::lock_guard lock(fMutex);
    return fAccepted;
}

size_t LoopbackServer::OpenCount() const {
    std::lock_guard lock(fMutex);
    return fOpen.size();
}

void LoopbackServer::Send(ConnId id, std::string bytes) {
    Post([this, id, b = std::move(bytes)] { SendNow(id, b); });
}

void LoopbackServer::Close(ConnId id) {
    Post([this, id] { CloseNow(id, false); });
}

void LoopbackServer::Reset(ConnId id) {
    Post([this, id] { CloseNow(id, true); });
}

void LoopbackServer::CloseAll() {
    Post([this] {
        std::vector<ConnId> ids;
        for (const auto& [id, conn] : fConnections)
            ids.push_back(id);
        for (ConnId id : ids)
            CloseNow(id, false);
    });
}

void LoopbackServer::PauseReading(bool paused) {
    std::lock_guard lock(fMutex);
    fPaused = paused;
    Wake();
}

void LoopbackServer::SetReadPace(size_t chunkBytes, std::chrono::milliseconds interval) {
    std::lock_guard lock(fMutex);
    fPaceChunk = chunkBytes;
    fPaceInterval = interval;
    Wake();
}

bool LoopbackServer::RecordHas(std::string_view text) const {
    std::lock_guard lock(fMutex);
    return std::any_of(fRecord.begin(), fRecord.end(),
                       [&](const std::string& line) { return line.find(text) != line.npos; });
}

bool LoopbackServer::WaitFor(const std::function<bool()>& condition,
                             std::chrono::milliseconds timeout) const {
    std::unique_lock lock(fMutex);
    return fChanged.wait_for(lock, timeout, condition);
}

bool LoopbackServer::WaitForAccepted(size_t count, std::chrono::milliseconds timeout) const {
    return WaitFor([&] { return fAccepted >= count; }, timeout);
}

bool LoopbackServer::WaitForOpen(size_t count, std::chrono::milliseconds timeout) const {
    return WaitFor([&] { return fOpen.size() == count; }, timeout);
}

bool LoopbackServer::WaitForRecord(std::string_view text, std::chrono::milliseconds timeout) const {
    return WaitFor(
        [&] {
            return std::any_of(fRecord.begin(), fRecord.end(), [&](const std::string& line) {
                return line.find(text) != line.npos;
            });
        },
        timeout);
}

uint16_t LoopbackServer::UnusedPort() {
    // The system hands out a free port on bind; closing without listen leaves
    // it free, and the ephemeral range makes an immediate reuse unlikely.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof(addr);
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

void LoopbackServer::SendNow(ConnId id, std::string_view bytes) {
    auto it = fConnections.find(id);
    if (it == fConnections.end() || it->second.closing)
        return;
    it->second.out.append(bytes);
    WriteTo(id, it->second);
}

void LoopbackServer::CloseNow(ConnId id, bool reset) {
    auto it = fConnections.find(id);
    if (it == fConnections.end())
        return;
    if (reset || it->second.out.empty()) {
        Finish(id, reset, reset ? "reset by server" : "closed by server");
        return;
    }
    it->second.closing = true;
}

bool LoopbackServer::IsOpen(ConnId id) const {
    auto it = fConnections.find(id);
    return it != fConnections.end() && !it->second.closing;
}

void LoopbackServer::Post(std::function<void()> task) {
    std::lock_guard lock(fMutex);
    if (fQuit)
        return;
    fPosted.push_back(std::move(task));
    Wake();
}

void LoopbackServer::RunAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    fTimed.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
}

void LoopbackServer::AddRecord(std::string line) {
    std::lock_guard lock(fMutex);
    fRecord.push_back(std::move(line));
    fChanged.notify_all();
}

// Called with fMutex held, so that Stop cannot close the pipe meanwhile.
void LoopbackServer::Wake() {
    if (fWakeWrite >= 0) {
        const char byte = 0;
        // A full pipe already guarantees a wake-up.
        [[maybe_unused]] const ssize_t n = write(fWakeWrite, &byte, 1);
    }
}

void LoopbackServer::RunPosted() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(fMutex);
        tasks.swap(fPosted);
    }
    for (auto& task : tasks)
        task();
}

void LoopbackServer::Loop() {
    std::vector<pollfd> fds;
    std::vector<ConnId> ids;
    for (;;) {
        bool paused;
        size_t paceChunk;
        std::chrono::milliseconds paceInterval;
        {
            std::lock_guard lock(fMutex);
            if (fQuit)
                return;
            paused = fPaused;
            paceChunk = fPaceChunk;
            paceInterval = fPaceInterval;
        }
        const auto now = std::chrono::steady_clock::now();
        int timeoutMs = -1;
        fds.clear();
        ids.clear();
        fds.push_back({fWakeRead, POLLIN, 0});
        fds.push_back({fListenFd, POLLIN, 0}); // a negative descriptor is skipped by poll
        for (auto& [id, conn] : fConnections) {
            short events = conn.out.empty() ? 0 : POLLOUT;
            bool mayRead = !paused;
            if (mayRead && paceChunk > 0 && conn.nextRead > now) {
                mayRead = false;
                const auto wait =
                    std::chrono::duration_cast<std::chrono::milliseconds>(conn.nextRead - now)
                        .count() +
                    1;
                timeoutMs = timeoutMs < 0 ? static_cast<int>(wait)
                                          : std::min(timeoutMs, static_cast<int>(wait));
            }
            if (mayRead) {
                events |= POLLIN;
                conn.hungUp = false;
            }
            // A hang-up is reported whatever the events asked; while reading
            // is held it would make poll spin, so such a socket waits.
            fds.push_back({(conn.hungUp && !mayRead) ? -1 : conn.fd, events, 0});
            ids.push_back(id);
        }
        if (!fTimed.empty()) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(fTimed.begin()->first - now)
                    .count() +
                1;
            const int waitMs = static_cast<int>(std::max<int64_t>(wait, 0));
            timeoutMs = timeoutMs < 0 ? waitMs : std::min(timeoutMs, waitMs);
        }
        const int ready = poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            char sink[256];
            while (read(fWakeRead, sink, sizeof(sink)) > 0) {
            }
        }
        RunPosted();
        while (!fTimed.empty() && fTimed.begin()->first <= std::chrono::steady_clock::now()) {
            auto task = std::move(fTimed.begin()->second);
            fTimed.erase(fTimed.begin());
            task();
        }
        if (fListenFd >= 0 && fds[1].fd == fListenFd && (fds[1].revents & POLLIN))
            AcceptAll();
        for (size_t i = 0; i < ids.size(); ++i) {
            const short revents = fds[i + 2].revents;
            if (revents == 0)
                continue;
            auto it = fConnections.find(ids[i]);
            if (it == fConnections.end() || it->second.fd != fds[i + 2].fd)
                continue;
            if (revents & POLLOUT)
                WriteTo(ids[i], it->second);
            it = fConnections.find(ids[i]);
            if (it == fConnections.end())
                continue;
            if (revents & POLLIN)
                ReadFrom(ids[i], it->second);
            else if (revents & (POLLHUP | POLLERR))
                it->second.hungUp = true;
        }
    }
}

void LoopbackServer::AcceptAll() {
    for (;;) {
        const int fd = accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        AcceptAction action;
        ConnId id = fNextId++;
        {
            std::lock_guard lock(fMutex);
            action = fAcceptAction;
            ++fAccepted;
            if (action == AcceptAction::kKeep)
                fOpen.insert(id);
            fRecord.push_back("accepted " + std::to_string(id));
            if (action == AcceptAction::kClose)
                fRecord.push_back("closed " + std::to_string(id) + " on accept");
            else if (action == AcceptAction::kReset)
                fRecord.push_back("reset " + std::to_string(id) + " on accept");
            fChanged.notify_all();
        }
        if (action == AcceptAction::kClose) {
            close(fd);
            continue;
        }
        if (action == AcceptAction::kReset) {
            CloseWithReset(fd);
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        Connection conn;
        conn.fd = fd;
        fConnections.emplace(id, std::move(conn));
        OnAccepted(id);
    }
}

void LoopbackServer::ReadFrom(ConnId id, Connection& conn) {
    size_t chunk = kReadBlock;
    std::chrono::milliseconds interval{0};
    {
        std::lock_guard lock(fMutex);
        if (fPaceChunk > 0) {
            chunk = fPaceChunk;
            interval = fPaceInterval;
        }
    }
    char buffer[kReadBlock];
    const ssize_t n = recv(conn.fd, buffer, std::min(chunk, kReadBlock), 0);
    if (n > 0) {
        if (interval.count() > 0)
            conn.nextRead = std::chrono::steady_clock::now() + interval;
        OnReceived(id, std::string_view(buffer, static_cast<size_t>(n)));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    Finish(id, false, n == 0 ? "closed by client" : "reset by client");
}

void LoopbackServer::WriteTo(ConnId id, Connection& conn) {
    while (!conn.out.empty()) {
        const ssize_t n = ::send(conn.fd, conn.out.data(), conn.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            conn.out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        Finish(id, false, "write failed");
        return;
    }
    if (conn.closing)
        Finish(id, false, "closed by server");
}

void LoopbackServer::Finish(ConnId id, bool reset, const char* why) {
    auto it = fConnections.find(id);
    if (it == fConnections.end())
        return;
    if (reset)
        CloseWithReset(it->second.fd);
    else
        close(it->second.fd);
    fConnections.erase(it);
    {
        std::lock_guard lock(fMutex);
        fOpen.erase(id);
        fRecord.push_back(std::string(why) + " " + std::to_string(id));
    }
    OnClosed(id);
    Changed();
}

} // namespace test
