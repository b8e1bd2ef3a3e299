/*
 * Maps a protocol number to a string literal, so the result needs no freeing and stays valid for
 * the whole run.
 */
#include "vnNetBase/voNetProtocol.h"

const char* NetProtocolToString(ENetProtocol protocol) {
    switch (protocol) {
    case kNetProtocolCli2GateKeeper:
        return "GateKeeper Server";
    case kNetProtocolCli2Auth:
        return "Auth Server";
    case kNetProtocolCli2Game:
        return "Game Server";
    case kNetProtocolCli2File:
        return "File Server";
    case kNetProtocolNil:
        return "kNetProtocolNil";
    case kNetProtocolDebug:
        return "kNetProtocolDebug";
    case kNetProtocolCli2Unused_02:
        return "kNetProtocolCli2Unused_02";
    case kNetProtocolCli2Unused_01:
        return "kNetProtocolCli2Unused_01";
    case kNetProtocolSrvConn:
        return "kNetProtocolSrvConn";
    case kNetProtocolSrv2Mcp:
        return "kNetProtocolSrv2Mcp";
    case kNetProtocolSrv2Vault:
        return "kNetProtocolSrv2Vault";
    case kNetProtocolSrv2Db:
        return "kNetProtocolSrv2Db";
    case kNetProtocolSrv2State:
        return "kNetProtocolSrv2State";
    case kNetProtocolSrv2Log:
        return "kNetProtocolSrv2Log";
    case kNetProtocolSrv2Score:
        return "kNetProtocolSrv2Score";
    }
    // The enum has a fixed uint32_t base, so a variable can hold a number without an enumerator,
    // such as 8, in the gap between 7 and 128; it matches no case and ends here.
    return "Unknown protocol id";
}
