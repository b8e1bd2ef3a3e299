// ENetProtocol: the server protocol a network operation belongs to; every
// error report names one.
#pragma once

#include <cstdint>

enum ENetProtocol : uint32_t {
    kNetProtocolNil = 0,
    kNetProtocolDebug = 1,
    kNetProtocolCli2GateKeeper = 2,
    kNetProtocolCli2Unused_02 = 3,
    kNetProtocolCli2Auth = 4,
    kNetProtocolCli2Game = 5,
    kNetProtocolCli2File = 6,
    kNetProtocolCli2Unused_01 = 7,
    kNetProtocolSrvConn = 128,
    kNetProtocolSrv2Mcp = 129,
    kNetProtocolSrv2Vault = 130,
    kNetProtocolSrv2Db = 131,
    kNetProtocolSrv2State = 132,
    kNetProtocolSrv2Log = 133,
    kNetProtocolSrv2Score = 134,
};

// "GateKeeper Server", "Auth Server", "Game Server" or "File Server" for the
// client protocols, the enumerator's name for the other defined protocols
// and "Unknown protocol id" otherwise.
const char* NetProtocolToString(ENetProtocol protocol);
