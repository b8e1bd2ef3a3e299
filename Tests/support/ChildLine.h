// One line from a child process that announces itself on a pipe (the X
// server its display, the message bus its address), read with a deadline
// so a child that hangs or dies never holds the test.
#pragma once

#include <cstddef>
#include <string>

namespace test {

// The line the child writes on fd, without its newline; empty when the
// child closes the pipe, stays silent for timeoutMs, or writes more than
// maxBytes before the newline.
std::string ReadChildLine(int fd, int timeoutMs, size_t maxBytes);

} // namespace test
