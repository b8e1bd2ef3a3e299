// Start and stop of the network core: the socket worker pool (32 threads
// that run the one event loop on which every socket operation completes),
// and at the stop also the timer and name-lookup services, which start by
// themselves on first use.
//
// Both calls belong to the main thread. Owners delete their sockets
// (AsyncSocketDelete) before the core stops.
#pragma once

#include <cstdint>

// Worker threads of the pool, whatever the number of processors.
constexpr uint32_t kMaxWorkerThreads = 32;

// Starts the socket worker pool; does nothing while it runs already.
void AsyncCoreInitialize();

// Cancels pending connects, stops the pool, the name-lookup service and the
// timer service, and waits up to waitMs for each of their threads and for
// the core's running-thread count to reach zero. The core may be started
// again afterwards.
void AsyncCoreDestroy(uint32_t waitMs);
