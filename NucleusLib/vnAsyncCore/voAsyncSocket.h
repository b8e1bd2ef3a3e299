// Asynchronous TCP sockets over IPv4, the transport of every server
// connection.
//
// A caller asks for a connection to an address, hands over the bytes to
// send first and an object that receives four notices: connect failed,
// connected, bytes read, disconnected. All of them run on the socket worker
// pool (voAsyncCore.h), so notices of one socket may come on different
// threads, one at a time. The layer only hands bytes to their owner: the
// owner frames them and tells how many it consumed.
//
// Sending tries a direct non-blocking write and queues what the system does
// not take at once; one asynchronous write per socket drains the queue, so
// bytes leave in the order of the calls. A socket whose oldest queued bytes
// have waited 120 s, once the socket is 180 s old, is dropped.
//
// The owner holds its AsyncSocket from the connected notice until it calls
// AsyncSocketDelete, which it does once told of the disconnect or when it
// abandons the connection; no notice reaches it after the delete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// An IPv4 endpoint.
struct voNetAddress {
    uint32_t fHost = 0; // the four octets in network order, the first in the lowest byte
    uint16_t fPort = 0; // a plain number

    bool operator==(const voNetAddress&) const = default;
};

struct AsyncSocketStruct;
using AsyncSocket = AsyncSocketStruct*;

// Names one connect for AsyncSocketConnectCancel; ids are odd, so none is
// null and null can stand for no connect.
struct AsyncCancelIdStruct;
using AsyncCancelId = AsyncCancelIdStruct*;

constexpr size_t kAsyncSocketBufferSize = 1460; // one TCP segment's payload
constexpr uint32_t kBacklogFailMs = 120000;     // age of queued output that counts as a backlog
constexpr uint32_t kBacklogInitMs = 180000;     // a younger socket is never dropped for one

// The owner's side of a socket; each protocol client implements it. The
// notices run on pool threads with none of the layer's locks held.
class AsyncNotifySocketCallbacks {
public:
    virtual void AsyncNotifySocketConnectFailed(voNetAddress remoteAddr) = 0;
    // True when the owner keeps the socket; false closes it and is followed
    // by AsyncNotifySocketConnectFailed.
    virtual bool AsyncNotifySocketConnectSuccess(AsyncSocket sock, const voNetAddress& localAddr,
                                                 const voNetAddress& remoteAddr) = 0;
    // Once per socket; no read is pending afterwards.
    virtual void AsyncNotifySocketDisconnect(AsyncSocket sock) = 0;
    // The bytes not consumed so far followed by the new ones. The result is
    // how many from the start the owner consumed (the rest is offered again
    // with the next read), or no value to refuse the stream, which closes
    // the socket and reports the disconnect.
    virtual std::optional<size_t> AsyncNotifySocketRead(AsyncSocket sock, uint8_t* buffer,
                                                        size_t bytes) = 0;

protected:
    ~AsyncNotifySocketCallbacks() = default; // owners are not deleted through this base
};

// Starts a connect and returns at once; cancelId receives the connect's id.
// The connect data (copied; its first byte is the connection type) goes out
// before AsyncNotifySocketConnectSuccess runs. With the core not running
// the connect fails at once, on the calling thread.
void AsyncSocketConnect(AsyncCancelId* cancelId, const voNetAddress& netAddr,
                        AsyncNotifySocketCallbacks* callbacks, const void* sendData,
                        size_t sendBytes);

// Cancels the connect of that id while it is pending (it then fails).
void AsyncSocketConnectCancel(AsyncCancelId cancelId);

// Sends bytes in order behind everything sent before. False when the socket
// is dropped for a backlog, was closed, or a write on it has failed; such a
// socket reports its disconnect to the owner.
bool AsyncSocketSend(AsyncSocket sock, const void* data, size_t bytes);

// Closes the socket (hardClose: at once, resetting the connection); a
// pending read then reports the disconnect.
void AsyncSocketDisconnect(AsyncSocket sock, bool hardClose);

// Sets the TCP no-delay option to the opposite of enable.
void AsyncSocketEnableNagling(AsyncSocket sock, bool enable);

// Lets go of the socket: closes it when still open, drops its queued output
// and frees it once its last pending completion has run.
void AsyncSocketDelete(AsyncSocket sock);
