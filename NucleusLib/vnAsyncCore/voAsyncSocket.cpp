#include "vnAsyncCore/voAsyncSocket.h"

#include "vnAsyncCore/voAsyncCorePrivate.h"
#include "vnAsyncCore/voAsyncLog.h"
#include "vnAsyncCore/voNetClock.h"

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <list>
#include <span>
#include <system_error>
#include <vector>

namespace {

// One piece of queued output. Small sends are packed into the free space of
// the newest piece, so a piece holds at least 4096 bytes.
struct WriteOperation {
    explicit WriteOperation(size_t allocSize)
        : fAllocSize(allocSize), buffer(new uint8_t[allocSize]), queueTimeMs(NetClockGetMs()) {}

    size_t fAllocSize;                 // capacity of buffer
    std::unique_ptr<uint8_t[]> buffer; // the bytes
    size_t bytes = 0;                  // bytes filled in
    size_t bytesProcessed = 0;         // bytes that completed writes have sent
    size_t bytesCommitted = 0;         // bytes handed to an asynchronous write
    uint32_t queueTimeMs;              // network clock when the piece was made
};

// One connect in progress, kept in the connect list until its completion
// starts.
struct ConnectOperation {
    explicit ConnectOperation(std::shared_ptr<asio::io_context> context)
        : fContext(std::move(context)), fSock(*fContext) {}

    std::shared_ptr<asio::io_context> fContext; // outlives fSock
    asio::ip::tcp::socket fSock;
    voNetAddress fRemoteAddr;
    AsyncCancelId fCancelId = nullptr;
    AsyncNotifySocketCallbacks* fCallbacks = nullptr;
    std::vector<uint8_t> fConnectBuffer;
    uint32_t fConnectionType = 0;
};

// Under the connect lock.
std::list<std::shared_ptr<ConnectOperation>> gConnectList;
uintptr_t gCancelIdCounter = 1;

// Connects whose completion has not finished, and sockets let go by their
// owners that still wait for a completion; the shutdown lets both drain.
std::atomic<int> gConnectsPending{0};
std::atomic<int> gSocketsLetGo{0};

// Ranges one write step hands to the system at most; the queue packs small
// sends, so each range is one piece of at least 4096 bytes.
constexpr size_t kMaxWriteRanges = 16;

} // namespace

struct AsyncSocketStruct;

namespace {

// Every socket record that exists, under the connect lock: the shutdown
// closes those still open once the pool has stopped.
std::list<std::weak_ptr<AsyncSocketStruct>> gSockets;

} // namespace

// One connected socket. Its completions hold a reference, and so does its
// owner until AsyncSocketDelete, so the record outlives whichever is last.
struct AsyncSocketStruct : std::enable_shared_from_this<AsyncSocketStruct> {
    AsyncSocketStruct(std::shared_ptr<asio::io_context> context, asio::ip::tcp::socket sock,
                      AsyncNotifySocketCallbacks* callbacks, uint32_t connectionType)
        : fContext(std::move(context)), fSock(std::move(sock)), fCallbacks(callbacks),
          fConnectionType(connectionType), initTimeMs(NetClockGetMs()) {}
    ~AsyncSocketStruct() {
        {
            std::lock_guard lock(AsyncConnectLock());
            if (fRegistered)
                gSockets.erase(fRegistration);
        }
        if (fLetGo)
            gSocketsLetGo.fetch_sub(1);
    }

    std::shared_ptr<asio::io_context> fContext; // the pool's loop, kept until fSock is gone
    std::recursive_mutex fCritsect;             // the socket's lock
    asio::ip::tcp::socket fSock;
    AsyncNotifySocketCallbacks* fCallbacks;  // under fCritsect; cleared once the owner is told
    uint32_t fConnectionType;                // first byte of the connect data
    uint8_t fBuffer[kAsyncSocketBufferSize]; // touched only by the one pending read
    size_t fBytesLeft = 0;                   // bytes of fBuffer the owner has not consumed
    // The queued output, under the connect lock (and changed only with
    // fCritsect held as well). While a write step is in flight its ranges
    // point into the front pieces, which stay until its completion.
    std::deque<std::unique_ptr<WriteOperation>> fWriteOps;
    bool fWriting = false; // under the connect lock: a write step is in flight
    std::array<asio::const_buffer, kMaxWriteRanges> fWriteRanges; // the step in flight's
    bool fBroken = false;                         // under fCritsect: later sends fail
    uint32_t initTimeMs;                          // network clock when the record was made
    std::shared_ptr<AsyncSocketStruct> fOwnerRef; // under fCritsect: the owner's hold
    bool fLetGo = false;                          // under fCritsect: AsyncSocketDelete ran
    std::list<std::weak_ptr<AsyncSocketStruct>>::iterator fRegistration; // in gSockets
    bool fRegistered = false;                                            // under the connect lock
};

namespace {

using Socket = std::shared_ptr<AsyncSocketStruct>;

// Under the socket's lock.
void SocketClose(AsyncSocketStruct& sock, bool hardClose) {
    if (!sock.fSock.is_open())
        return;
    asio::error_code ec;
    sock.fSock.cancel(ec);
    if (ec)
        LogMsg(kLogError, "Failed to cancel pending operations: {}", AsyncErrorText(ec));
    if (hardClose) {
        // Closing then resets the connection instead of lingering.
        sock.fSock.set_option(asio::socket_base::linger(true, 0), ec);
        if (ec)
            LogMsg(kLogError, "Failed to set socket linger option: {}", AsyncErrorText(ec));
    }
    sock.fSock.close(ec);
    if (ec)
        LogMsg(kLogError, "Failed to close socket: {}", AsyncErrorText(ec));
}

// Under the socket's lock: the socket takes no more output.
void SocketWriteFailed(AsyncSocketStruct& sock, const asio::error_code& ec) {
    LogMsg(kLogError, "Failed to write data to socket: {}", AsyncErrorText(ec));
    sock.fBroken = true;
    SocketClose(sock, true);
}

// Tells the owner once; with no lock held.
void SocketNotifyDisconnect(const Socket& sock) {
    AsyncNotifySocketCallbacks* callbacks;
    {
        std::lock_guard lock(sock->fCritsect);
        callbacks = std::exchange(sock->fCallbacks, nullptr);
    }
    if (callbacks)
        callbacks->AsyncNotifySocketDisconnect(sock.get());
}

void SocketCloseAndNotify(const Socket& sock) {
    {
        std::lock_guard lock(sock->fCritsect);
        SocketClose(*sock, true);
    }
    SocketNotifyDisconnect(sock);
}

void SocketStartAsyncRead(const Socket& sock);

void SocketReadComplete(const Socket& sock, const asio::error_code& ec, size_t count) {
    if (ec == asio::error::eof || ec == asio::error::operation_aborted) {
        SocketNotifyDisconnect(sock);
        return;
    }
    if (ec) {
        LogMsg(kLogError, "Failed to read from socket: {}", AsyncErrorText(ec));
        SocketCloseAndNotify(sock);
        return;
    }
    // Nothing read: the owner left a full buffer unconsumed.
    if (count == 0) {
        SocketCloseAndNotify(sock);
        return;
    }
    sock->fBytesLeft += count;

    AsyncNotifySocketCallbacks* callbacks;
    {
        std::lock_guard lock(sock->fCritsect);
        callbacks = sock->fCallbacks;
    }
    if (!callbacks)
        return; // let go by its owner
    // A reader that throws on the server's bytes refuses them like one that
    // returns no value: the connection closes and its owner hears of it.
    std::optional<size_t> consumed;
    AsyncCallOwner("AsyncNotifySocketRead", [&] {
        consumed = callbacks->AsyncNotifySocketRead(sock.get(), sock->fBuffer, sock->fBytesLeft);
    });
    if (!consumed) {
        SocketCloseAndNotify(sock);
        return;
    }
    const size_t total = sock->fBytesLeft;
    const size_t remaining = total - *consumed; // wraps when the owner claims too much
    if (remaining > kAsyncSocketBufferSize || total > kAsyncSocketBufferSize) {
        LogMsg(kLogError, "SocketDispatchRead error: {} {} {}", remaining, total, *consumed);
        SocketCloseAndNotify(sock);
        return;
    }
    if (*consumed != 0 && remaining != 0)
        std::memmove(sock->fBuffer, sock->fBuffer + *consumed, remaining);
    sock->fBytesLeft = remaining;
    SocketStartAsyncRead(sock);
}

// At most one read is pending per socket: only the connection start and the
// previous read's completion start one.
void SocketStartAsyncRead(const Socket& sock) {
    {
        std::lock_guard lock(sock->fCritsect);
        if (sock->fSock.is_open()) {
            sock->fSock.async_read_some(asio::buffer(sock->fBuffer + sock->fBytesLeft,
                                                     kAsyncSocketBufferSize - sock->fBytesLeft),
                                        [sock](const asio::error_code& ec, size_t count) {
                                            SocketReadComplete(sock, ec, count);
                                        });
            return;
        }
    }
    // Closed (by its owner or by a failed send) before the read could start.
    SocketNotifyDisconnect(sock);
}

void SocketWriteComplete(const Socket& sock, const asio::error_code& ec, size_t count);

// Under the socket's lock and the connect lock. One write step is in flight
// per socket; it takes what is queued and not yet sent, as far as the system
// takes it, and the next starts from its completion, so the bytes of
// successive sends keep their order. Each step is started here, under the
// socket's lock, never by asio on its own: a close on another thread then
// never meets a step being started.
void SocketStartAsyncWrite(const Socket& sock) {
    if (sock->fWriting || sock->fBroken || !sock->fSock.is_open())
        return;
    size_t count = 0;
    for (auto& op : sock->fWriteOps) {
        if (count == kMaxWriteRanges)
            break;
        if (op->bytes > op->bytesProcessed) {
            sock->fWriteRanges[count++] = asio::const_buffer(op->buffer.get() + op->bytesProcessed,
                                                             op->bytes - op->bytesProcessed);
            op->bytesCommitted = op->bytes;
        }
    }
    if (count == 0)
        return;
    sock->fWriting = true;
    sock->fSock.async_write_some(
        std::span<const asio::const_buffer>(sock->fWriteRanges.data(), count),
        [sock](const asio::error_code& ec, size_t written) {
            SocketWriteComplete(sock, ec, written);
        });
}

void SocketWriteComplete(const Socket& sock, const asio::error_code& ec, size_t count) {
    // The socket's lock first (the lock order), since the next step and a
    // close both use the socket.
    std::lock_guard socketLock(sock->fCritsect);
    bool failed = false;
    {
        std::lock_guard lock(AsyncConnectLock());
        sock->fWriting = false;
        auto& queue = sock->fWriteOps;
        for (auto& op : queue) {
            const size_t credit = std::min(count, op->bytesCommitted - op->bytesProcessed);
            op->bytesProcessed += credit;
            count -= credit;
        }
        while (!queue.empty() && queue.front()->bytesProcessed == queue.front()->bytes)
            queue.pop_front();
        if (!ec && !sock->fBroken && sock->fSock.is_open()) {
            SocketStartAsyncWrite(sock);
            return;
        }
        // Nothing more leaves this socket: the pieces no step uses any more
        // go now rather than with the record.
        queue.clear();
        failed = ec && !sock->fBroken;
    }
    if (failed) {
        // A cancelled step means the socket was closed on purpose; only
        // other failures are news.
        if (ec == asio::error::operation_aborted) {
            sock->fBroken = true;
            SocketClose(*sock, true);
        } else {
            SocketWriteFailed(*sock, ec);
        }
    }
}

// Under the socket's lock: queues bytes the direct write did not take.
bool SocketQueueAsyncWrite(const Socket& sock, const uint8_t* data, size_t bytes) {
    if (!sock->fSock.is_open()) {
        // Closed while earlier bytes still waited: nothing would send these.
        SocketWriteFailed(*sock, asio::error::bad_descriptor);
        return false;
    }
    std::lock_guard lock(AsyncConnectLock());
    auto& queue = sock->fWriteOps;
    if (!queue.empty()) {
        const uint32_t now = NetClockGetMs();
        const uint32_t queueAge = now - queue.front()->queueTimeMs;
        const uint32_t socketAge = now - sock->initTimeMs;
        if (queueAge >= kBacklogFailMs && socketAge >= kBacklogInitMs) {
            if (sock->fConnectionType != 0)
                LogMsg(kLogError, "Backlog, c:{} q:{}, i:{}", sock->fConnectionType, queueAge,
                       socketAge);
            sock->fBroken = true;
            SocketClose(*sock, true);
            return false;
        }
        WriteOperation& newest = *queue.back();
        const size_t fit = std::min(bytes, newest.fAllocSize - newest.bytes);
        if (fit != 0) {
            std::memcpy(newest.buffer.get() + newest.bytes, data, fit);
            newest.bytes += fit;
            data += fit;
            bytes -= fit;
        }
    }
    if (bytes != 0) {
        auto op = std::make_unique<WriteOperation>(std::max<size_t>(4096, bytes));
        std::memcpy(op->buffer.get(), data, bytes);
        op->bytes = bytes;
        queue.push_back(std::move(op));
    }
    SocketStartAsyncWrite(sock);
    return true;
}

// The connection start, on a pool thread, once the connect has succeeded.
// False when the socket could not be set up or the owner refused it.
bool SocketInitConnect(ConnectOperation& op) {
    auto sock = std::make_shared<AsyncSocketStruct>(op.fContext, std::move(op.fSock), op.fCallbacks,
                                                    op.fConnectionType);
    sock->fOwnerRef = sock;

    asio::error_code ec;
    sock->fSock.non_blocking(true, ec);
    if (ec)
        LogMsg(kLogError, "Failed to set socket to non-blocking: {}", AsyncErrorText(ec));

    // The connect data leaves before the owner hears of the socket, so it
    // precedes anything the owner sends.
    if (!op.fConnectBuffer.empty() &&
        !AsyncSocketSend(sock.get(), op.fConnectBuffer.data(), op.fConnectBuffer.size())) {
        AsyncSocketDelete(sock.get());
        return false;
    }

    voNetAddress localAddr;
    const auto local = sock->fSock.local_endpoint(ec);
    if (ec)
        LogMsg(kLogError, "Failed to get local socket endpoint: {}", AsyncErrorText(ec));
    else if (!local.address().is_v4())
        LogMsg(kLogError, "Local socket endpoint is not IPv4");
    else
        localAddr = AsyncAddressOf(local);
    voNetAddress remoteAddr;
    const auto remote = sock->fSock.remote_endpoint(ec);
    if (ec)
        LogMsg(kLogError, "Failed to get remote socket endpoint: {}", AsyncErrorText(ec));
    else if (!remote.address().is_v4())
        LogMsg(kLogError, "Remote socket endpoint is not IPv4");
    else
        remoteAddr = AsyncAddressOf(remote);

    {
        std::lock_guard lock(AsyncConnectLock());
        sock->fRegistration = gSockets.insert(gSockets.end(), sock);
        sock->fRegistered = true;
    }
    bool kept = false;
    AsyncCallOwner("AsyncNotifySocketConnectSuccess", [&] {
        kept = op.fCallbacks->AsyncNotifySocketConnectSuccess(sock.get(), localAddr, remoteAddr);
    });
    if (!kept) {
        AsyncSocketDelete(sock.get());
        return false;
    }
    SocketStartAsyncRead(sock);
    return true;
}

void SocketConnectComplete(const std::shared_ptr<ConnectOperation>& op,
                           const asio::error_code& ec) {
    // Out of the list first: from here on no cancel touches the socket, and
    // the connection start may take it over.
    {
        std::lock_guard lock(AsyncConnectLock());
        gConnectList.remove(op);
    }
    if (ec)
        LogMsg(kLogError, "Failed to connect: {}", AsyncErrorText(ec));
    if (ec || !SocketInitConnect(*op)) {
        AsyncCallOwner("AsyncNotifySocketConnectFailed",
                       [&] { op->fCallbacks->AsyncNotifySocketConnectFailed(op->fRemoteAddr); });
    }
    asio::error_code ignored;
    if (op->fSock.is_open())
        op->fSock.close(ignored);
    gConnectsPending.fetch_sub(1);
}

// Under the connect lock.
void CancelConnect(ConnectOperation& op) {
    asio::error_code ec;
    op.fSock.cancel(ec);
    if (ec)
        LogMsg(kLogError, "Failed to cancel socket connect operation: {}", AsyncErrorText(ec));
}

} // namespace

void AsyncSocketConnect(AsyncCancelId* cancelId, const voNetAddress& netAddr,
                        AsyncNotifySocketCallbacks* callbacks, const void* sendData,
                        size_t sendBytes) {
    std::unique_lock lock(AsyncConnectLock());
    std::shared_ptr<asio::io_context> context = AsyncIoPoolContext();
    if (!context) {
        lock.unlock();
        if (cancelId)
            *cancelId = nullptr;
        LogMsg(kLogError, "Failed to connect: {}",
               std::make_error_code(std::errc::network_down).message());
        callbacks->AsyncNotifySocketConnectFailed(netAddr);
        return;
    }

    auto op = std::make_shared<ConnectOperation>(std::move(context));
    op->fRemoteAddr = netAddr;
    op->fCallbacks = callbacks;
    const auto* bytes = static_cast<const uint8_t*>(sendData);
    op->fConnectBuffer.assign(bytes, bytes + sendBytes);
    op->fConnectionType = sendBytes != 0 ? bytes[0] : 0;
    gCancelIdCounter += 2;
    op->fCancelId = reinterpret_cast<AsyncCancelId>(gCancelIdCounter);
    if (cancelId)
        *cancelId = op->fCancelId;
    gConnectList.push_back(op);
    gConnectsPending.fetch_add(1);

    asio::error_code ec;
    op->fSock.open(asio::ip::tcp::v4(), ec);
    if (ec) {
        asio::post(*op->fContext, [op, ec] { SocketConnectComplete(op, ec); });
        return;
    }
    op->fSock.async_connect(AsyncEndpointOf(netAddr), [op](const asio::error_code& result) {
        SocketConnectComplete(op, result);
    });
}

void AsyncSocketConnectCancel(AsyncCancelId cancelId) {
    std::lock_guard lock(AsyncConnectLock());
    for (auto& op : gConnectList) {
        if (op->fCancelId == cancelId)
            CancelConnect(*op);
    }
}

void AsyncSocketCancelAllConnects() {
    std::lock_guard lock(AsyncConnectLock());
    for (auto& op : gConnectList)
        CancelConnect(*op);
}

bool AsyncSocketWorkPending() {
    return gConnectsPending.load() != 0 || gSocketsLetGo.load() != 0;
}

void AsyncSocketCloseAll() {
    std::vector<Socket> open;
    {
        std::lock_guard lock(AsyncConnectLock());
        for (const auto& weak : gSockets) {
            if (Socket sock = weak.lock())
                open.push_back(std::move(sock));
        }
    }
    for (const Socket& sock : open) {
        std::lock_guard lock(sock->fCritsect);
        sock->fBroken = true;
        SocketClose(*sock, true);
    }
}

bool AsyncSocketSend(AsyncSocket sock, const void* data, size_t bytes) {
    std::lock_guard lock(sock->fCritsect);
    if (sock->fBroken)
        return false;
    const auto* next = static_cast<const uint8_t*>(data);

    bool queueEmpty;
    {
        std::lock_guard connectLock(AsyncConnectLock());
        queueEmpty = sock->fWriteOps.empty();
    }
    // Nothing waits ahead of these bytes (and no write is in flight): the
    // system may take them at once.
    if (queueEmpty) {
        if (!sock->fSock.is_open()) {
            SocketWriteFailed(*sock, asio::error::bad_descriptor);
            return false;
        }
        if (bytes == 0)
            return true;
        asio::error_code ec;
        size_t written = sock->fSock.send(asio::buffer(next, bytes), 0, ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            written = 0;
        } else if (ec) {
            SocketWriteFailed(*sock, ec);
            return false;
        }
        if (written == bytes)
            return true;
        next += written;
        bytes -= written;
    }
    return SocketQueueAsyncWrite(sock->shared_from_this(), next, bytes);
}

void AsyncSocketDisconnect(AsyncSocket sock, bool hardClose) {
    std::lock_guard lock(sock->fCritsect);
    SocketClose(*sock, hardClose);
}

void AsyncSocketEnableNagling(AsyncSocket sock, bool enable) {
    std::lock_guard lock(sock->fCritsect);
    if (!sock->fSock.is_open())
        return;
    asio::error_code ec;
    sock->fSock.set_option(asio::ip::tcp::no_delay(!enable), ec);
    if (ec)
        LogMsg(kLogError, "Failed to set nagling option: {}", AsyncErrorText(ec));
}

void AsyncSocketDelete(AsyncSocket sock) {
    Socket self;
    {
        std::lock_guard lock(sock->fCritsect);
        sock->fCallbacks = nullptr;
        sock->fBroken = true;
        if (sock->fSock.is_open()) {
            // Closed first: a write step in flight is then cancelled.
            asio::error_code ignored;
            sock->fSock.close(ignored);
        }
        {
            // The pieces a step in flight still points into go with its
            // completion.
            std::lock_guard connectLock(AsyncConnectLock());
            if (!sock->fWriting)
                sock->fWriteOps.clear();
        }
        if (!sock->fLetGo) {
            sock->fLetGo = true;
            gSocketsLetGo.fetch_add(1);
        }
        self = std::move(sock->fOwnerRef);
    }
    // The record goes here, or with its last pending completion.
}
