// crToolOutput: the last step of a command-line tool whose product is what
// it prints. Output that never reached its reader (a full disk, /dev/full,
// a file system gone read-only) is a failed run, not a successful one, so
// the tool checks its standard output before it reports success.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace crToolOutput {

// Flushes standard output; false, after one line naming the tool and the
// reason on standard error, when anything printed could not be written.
inline bool Finish(const char* tool) {
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout))
        return true;
    std::fprintf(stderr, "%s: cannot write the output (%s)\n", tool,
                 std::strerror(error ? error : EIO));
    return false;
}

} // namespace crToolOutput
