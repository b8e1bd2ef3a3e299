// What the parts of the network core share among themselves and nobody
// else uses: the pool's event loop and the connect lock, and the shutdown
// steps of each service, which AsyncCoreDestroy runs in order.
#pragma once

#include "vnAsyncCore/voAsyncLog.h"
#include "vnAsyncCore/voAsyncSocket.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

using AsyncWorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;

// The process-wide recursive lock of the socket layer: it guards the connect
// list, every socket's output queue and the pool's event loop pointer.
std::recursive_mutex& AsyncConnectLock();

// The pool's event loop, null while the core is not running. Read under the
// connect lock; sockets keep their own reference.
std::shared_ptr<asio::io_context> AsyncIoPoolContext();

// An IPv4 endpoint as the layer's callers see it, and back. The octets keep
// their network order in fHost (the first in its lowest byte).
inline voNetAddress AsyncAddressOf(const asio::ip::tcp::endpoint& endpoint) {
    voNetAddress address;
    const auto bytes = endpoint.address().to_v4().to_bytes();
    std::memcpy(&address.fHost, bytes.data(), sizeof(address.fHost));
    address.fPort = endpoint.port();
    return address;
}
inline asio::ip::tcp::endpoint AsyncEndpointOf(const voNetAddress& address) {
    asio::ip::address_v4::bytes_type bytes;
    std::memcpy(bytes.data(), &address.fHost, bytes.size());
    return {asio::ip::address_v4(bytes), address.fPort};
}

// Socket layer steps of the shutdown.
void AsyncSocketCancelAllConnects();
// True while connects wait for their completion or sockets let go by their
// owners still wait for their last completion to run.
bool AsyncSocketWorkPending();
// Once the pool's workers are gone: closes every socket still open, so that
// no operation stays pending in the stopped loop holding its socket (and,
// through the socket, the loop) for ever.
void AsyncSocketCloseAll();

// Shutdown of the name-lookup and timer services (each a no-op when the
// service was never made).
void AsyncLookupDestroy(uint32_t waitMs);
void AsyncTimerDestroy(uint32_t waitMs);

// The text of an error for the network log: the system's own message for a
// system error (asio words some of them its own way), the category's
// message for the others (name lookup errors).
inline std::string AsyncErrorText(const asio::error_code& ec) {
    if (ec.category() == asio::system_category())
        return std::system_category().message(ec.value());
    return ec.message();
}

// Runs an owner's notice or callback. An exception from it (a reader that
// throws on a server's bytes, say) must not end the service's thread, and
// with it the process: it is logged as "{what} threw: {text}" and the result
// is false.
template <class F>
bool AsyncCallOwner(const char* what, F&& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        LogMsg(kLogError, "{} threw: {}", what, e.what());
    } catch (...) {
        LogMsg(kLogError, "{} threw: an unknown exception", what);
    }
    return false;
}

// The body of a service thread: runs the loop until it is stopped or runs
// out of work. A completion that throws past its own handling is logged and
// the loop goes on (asio lets run() resume after an exception).
inline void AsyncRunLoop(asio::io_context& context) {
    while (!AsyncCallOwner("A completion", [&] { context.run(); })) {
    }
}

// Sleeps in short steps until done() holds or the deadline passes.
template <class F>
void AsyncWaitUntil(std::chrono::steady_clock::time_point deadline, F done) {
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
