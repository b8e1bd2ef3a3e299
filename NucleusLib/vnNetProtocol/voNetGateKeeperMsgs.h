// The gatekeeper protocol's message tables: what the client sends (ping,
// file and auth server address requests) and what the server answers.
// Constant descriptors; the gatekeeper client pairs the receive ones with
// its handlers.
#pragma once

#include "vnNetCli/voNetMsg.h"

enum {
    kCli2GateKeeper_PingRequest = 0,
    kCli2GateKeeper_FileSrvIpAddressRequest = 1,
    kCli2GateKeeper_AuthSrvIpAddressRequest = 2,
    kNumCli2GateKeeperMessages,
};

enum {
    kGateKeeper2Cli_PingReply = 0,
    kGateKeeper2Cli_FileSrvIpAddressReply = 1,
    kGateKeeper2Cli_AuthSrvIpAddressReply = 2,
    kNumGateKeeper2CliMessages,
};

extern const NetMsg kNetMsg_Cli2GateKeeper_PingRequest;
extern const NetMsg kNetMsg_Cli2GateKeeper_FileSrvIpAddressRequest;
extern const NetMsg kNetMsg_Cli2GateKeeper_AuthSrvIpAddressRequest;
extern const NetMsg kNetMsg_GateKeeper2Cli_PingReply;
extern const NetMsg kNetMsg_GateKeeper2Cli_FileSrvIpAddressReply;
extern const NetMsg kNetMsg_GateKeeper2Cli_AuthSrvIpAddressReply;
