// The game server client: the one connection to the game server of the age
// the player is in.
//
// It joins the age with one request and then carries propagated buffers
// (the net messages of the session) and game-manager messages (the
// mini-games) both ways. It never reconnects: a failed connect or a lost
// connection of the current connection is reported once to the net core's
// error handler, and every disconnect, reported or not, hands the
// game-manager handler a made-up player-left message for player 0 so that
// the mini-games learn that the local player is gone.
//
// Received buffers and game-manager messages reach their handlers on the
// thread that pumps the transaction list, as owned copies that live for the
// call only. Sends go out at once when a connection is active and are
// dropped silently when none is. Any thread may call these.
#pragma once

#include "vnAsyncCore/voNetError.h"
#include "vnUUID/voUUID.h"

#include <cstdint>
#include <functional>

// The head of every game-manager message, little-endian, no padding.
struct GameMsgHeader {
    uint32_t messageId;
    uint32_t transId;
    uint32_t recvGameId;
    uint32_t messageBytes; // the whole message, header included
};
static_assert(sizeof(GameMsgHeader) == 16);

// Server-to-client ids every game shares.
enum {
    kSrv2Cli_Game_PlayerJoined = 0,
    kSrv2Cli_Game_PlayerLeft = 1,
    kSrv2Cli_Game_InviteFailed = 2,
    kSrv2Cli_Game_OwnerChange = 3,
};

// The largest propagated buffer or game-manager message either side sends.
constexpr uint32_t kNetCliGameMaxBufferBytes = 1048576;

using FNetCliGameJoinAgeRequestCallback = std::function<void(ENetError result)>;
// A received buffer: its type (the net message's class index), its length
// and its bytes (possibly none).
using FNetCliGameRecvBufferHandler =
    std::function<void(uint32_t type, uint32_t bytes, const uint8_t data[])>;
// A received game-manager message: the bytes as they came, which begin with
// a GameMsgHeader when there are at least 16 of them, and how many arrived
// (the header's own size field is the server's word only).
using FNetCliGameRecvGameMgrMsgHandler =
    std::function<void(const GameMsgHeader* msg, uint32_t bytesReceived)>;

// Hooks the module into the net core's start and shutdown; once is enough.
void NetCliGameInstall();

// Gives up any current connection and connects to the host (IPv4, network
// order as voNetAddress holds it) on the client port.
void NetCliGameStartConnect(uint32_t host);
// Gives the current connection up: no error report, but the player-left
// message still follows when its socket closes.
void NetCliGameDisconnect();

// Waits for an active connection, then sends the join; the callback gets
// the server's result.
void NetCliGameJoinAgeRequest(uint32_t ageMcpId, const voUUID& accountUuid, uint32_t playerInt,
                              FNetCliGameJoinAgeRequestCallback callback);
// Sent on the active connection; dropped without one or when longer than
// kNetCliGameMaxBufferBytes.
void NetCliGamePropagateBuffer(uint32_t type, uint32_t bytes, const uint8_t data[]);
// Sends messageBytes bytes from the header on.
void NetCliGameSendGameMgrMsg(const GameMsgHeader* msg);

void NetCliGameSetRecvBufferHandler(FNetCliGameRecvBufferHandler handler);
void NetCliGameSetRecvGameMgrMsgHandler(FNetCliGameRecvGameMgrMsgHandler handler);
