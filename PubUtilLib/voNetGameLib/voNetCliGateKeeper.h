// The gatekeeper client: the first server a client may ask, for the
// addresses of the auth and file servers.
//
// One current connection, made from a name lookup, kept alive by a ping
// every 30 s and retried after a failed connect for as long as the server
// was heard from recently; it never reconnects after a disconnect. The two
// questions are transactions of the net core: they wait for an active
// connection (one whose channel handshake succeeded) and their callbacks
// run on the thread that pumps the transaction list, never inside the
// request call. A lost connection completes the questions sent on it with
// kNetErrTimeout and an empty address.
//
// The module starts and stops with the net core (NetClientInitialize,
// NetClientDestroy); NetCliGateKeeperInstall, which every entry below
// calls, hooks it in. Any thread may call these.
#pragma once

#include "CoreLib/stString.h"
#include "vnAsyncCore/voNetError.h"

#include <cstdint>
#include <functional>

using FNetCliGateKeeperAuthSrvIpAddressRequestCallback =
    std::function<void(ENetError result, const ST::string& address)>;
using FNetCliGateKeeperFileSrvIpAddressRequestCallback =
    std::function<void(ENetError result, const ST::string& address)>;

// Hooks the module into the net core's start and shutdown; once is enough.
void NetCliGateKeeperInstall();

// Looks up the first address (a port in the text wins over the client
// port) and connects to what it finds; an empty list does nothing.
void NetCliGateKeeperStartConnect(const ST::string addrList[], uint32_t addrCount);
// Gives the current connection up.
void NetCliGateKeeperDisconnect();

// The server's answers, "host:port" texts of at most 23 characters.
void NetCliGateKeeperAuthSrvIpAddressRequest(
    FNetCliGateKeeperAuthSrvIpAddressRequestCallback callback);
// The updater tool asks as the patcher, the client not.
void NetCliGateKeeperFileSrvIpAddressRequest(
    bool isPatcher, FNetCliGateKeeperFileSrvIpAddressRequestCallback callback);
