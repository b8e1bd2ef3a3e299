// A seam for the fuzz target and the tests: an auth connection without a
// socket, made active as if the server had answered its register request
// on an enciphered channel, whose dispatch takes bytes from the caller.
// The net core must be running (its auth channel exists); the object lives
// on the caller's thread.
#pragma once

#include <cstdint>

namespace Ngl::Auth {

class CliAuConn;

class OfflineAuthConnection {
public:
    explicit OfflineAuthConnection(uint32_t serverChallenge);
    ~OfflineAuthConnection();
    OfflineAuthConnection(const OfflineAuthConnection&) = delete;
    OfflineAuthConnection& operator=(const OfflineAuthConnection&) = delete;

    // Server bytes, starting with the connect-phase answer; false once the
    // channel refused them.
    bool Dispatch(const uint8_t data[], uint32_t bytes);

private:
    CliAuConn* fConn; // one "Lifetime" reference
};

} // namespace Ngl::Auth
