// The millisecond clock of the network layer.
//
// Every age the network code measures (the backlog of a socket's output,
// transaction deadlines, reconnect windows, the pacing of vault saves) reads
// this one function, so that a test can put the layer's time forward
// without waiting. By default it is the process timer's unsigned 32-bit
// millisecond reading; readings are compared by their difference, so the
// wrap after 49 days does no harm.
#pragma once

#include <cstdint>

using FNetClockProc = uint32_t (*)();

// The current reading; callable from any thread.
uint32_t NetClockGetMs();

// Replaces the clock for the whole process; null restores the process
// timer. Meant for tests, which set it before the code they drive runs.
void NetClockSetProc(FNetClockProc proc);
