// The net core: one start and one shutdown for the transaction list and the
// gatekeeper, auth, game and file client modules, and the one channel
// through which every protocol reports an unrecoverable error to the game.
//
// The client modules install their start and stop here; the net core calls
// them in the fixed order (start: auth, game, file, gatekeeper; stop:
// gatekeeper, file, game, auth). Start and shutdown are counted per caller
// and run on the main thread; the error handler runs on the pumping thread.
#pragma once

#include "vnAsyncCore/voNetError.h"
#include "vnNetBase/voNetProtocol.h"

#include <functional>

using NetClientErrorFunc = std::function<void(ENetProtocol protocol, ENetError error)>;

// The first start sets the transaction list running and starts the modules.
void NetClientInitialize();

// A shutdown without a start does nothing. The last shutdown empties the
// error handler, stops the modules, completes
// every unfinished transaction with kNetErrRemoteShutdown and clears the
// running flag; with wait it stops the modules again, waiting for their
// connections, and pumps the list every 10 ms until no transaction is left,
// so their callbacks run inside this call.
void NetClientDestroy(bool wait);

// Replaces the error handler; an empty one switches reporting off.
void NetClientSetErrorHandler(NetClientErrorFunc handler);

// Pumps the transaction list once on the calling thread.
void NetClientUpdate();

namespace Ngl {

// A client module's start and stop (stop with wait returns once its own
// connection objects are gone).
struct NetClientModuleHooks {
    std::function<void()> initialize;
    std::function<void(bool wait)> destroy;
};
void NetClientSetModule(ENetProtocol protocol, NetClientModuleHooks hooks);

// Queues an error report; the handler gets it at the next pump.
void ReportNetError(ENetProtocol protocol, ENetError error);

} // namespace Ngl
