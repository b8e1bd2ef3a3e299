// A seam for the fuzz target and the tests: a file connection without a
// socket, made active as if TCP were up, whose reads come from the caller.
// What it sends is dropped. The net core must be running; the object lives
// on the caller's thread.
#pragma once

#include <cstdint>

namespace Ngl::File {

class CliFileConn;

class OfflineFileConnection {
public:
    OfflineFileConnection();
    ~OfflineFileConnection();
    OfflineFileConnection(const OfflineFileConnection&) = delete;
    OfflineFileConnection& operator=(const OfflineFileConnection&) = delete;

    // Server bytes; false once the connection refused them.
    bool Dispatch(const uint8_t data[], uint32_t bytes);

private:
    CliFileConn* fConn; // one "Lifetime" reference
};

} // namespace Ngl::File
