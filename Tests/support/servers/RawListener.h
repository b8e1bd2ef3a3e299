// A plain TCP listener on 127.0.0.1 for tests of socket code: it accepts,
// reads (normally, slowly or not at all), echoes what it reads, closes or
// refuses, and records every byte.
//
// Use:
//     test::RawListener listener;                 // listening once constructed
//     connect to 127.0.0.1:listener.Port() ...
//     listener.WaitForReceived(5);                // five bytes arrived
//     EXPECT_EQ(listener.Received(), "hello");    // and were echoed back
//
// Behaviour, changeable at any time from the test's thread:
//     SetEcho(false)                   read and record, send nothing back
//     PauseReading(true)               read nothing, so the client's writes back up
//     SetReadPace(16, 10ms)            read 16 bytes per connection every 10 ms
//     SetAcceptAction(kClose / kReset) end each new connection at once, in order
//                                      or with a reset (a refusal after accept)
//     StopListening()                  new connections refused by the system
//     Send(id, bytes) / Close(id) / Reset(id) / CloseAll()  on a connection
// A listener built with a small receiveBuffer fills sooner while paused.
// Destroying the listener (or Stop) ends every connection and its thread,
// with clients still connected.
#pragma once

#include "support/servers/LoopbackServer.h"

#include <map>
#include <string>

namespace test {

class RawListener : public LoopbackServer {
public:
    // Starts listening at once; Port() is 0 when the socket could not be made.
    explicit RawListener(int receiveBuffer = 0);
    ~RawListener() override;

    void SetEcho(bool echo);

    // Every byte read so far, over all connections in the order read, and
    // those of one connection.
    std::string Received() const;
    std::string Received(ConnId id) const;
    bool WaitForReceived(size_t count, std::chrono::milliseconds timeout = kDefaultWait) const;

private:
    void OnReceived(ConnId id, std::string_view bytes) override;

    bool fEcho = true; // under fMutex
    std::string fReceived;
    std::map<ConnId, std::string> fReceivedBy;
};

} // namespace test
