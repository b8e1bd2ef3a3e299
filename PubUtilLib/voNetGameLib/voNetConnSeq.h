// The clock and the numbering that every server connection of the client
// shares (auth, game, file and gatekeeper).
//
// Connection objects are numbered from one process-wide counter, so that a
// transaction can name the connection it was sent on and a lost connection
// completes only its own; 0 never names a connection. Times are the network
// clock's milliseconds with a zero reading replaced by 1, so that 0 can
// stand for "never" in the connections' time fields.
#pragma once

#include <cstdint>

namespace Ngl {

// The next connection number: the previous one plus 1, 1 after the largest
// 32-bit value. Any thread.
uint32_t NextConnSeq();

uint32_t GetNonZeroTimeMs();

} // namespace Ngl
