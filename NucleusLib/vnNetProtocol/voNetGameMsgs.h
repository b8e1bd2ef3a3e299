// The game protocol's message tables: what the client sends to the game
// server of its age (ping, join, propagated buffers, game-manager messages)
// and what the server sends back. Constant descriptors; the game client
// pairs the receive ones with its handlers.
#pragma once

#include "vnNetCli/voNetMsg.h"

#include <cstdint>

// The largest propagated buffer or game-manager message either side sends.
constexpr uint32_t kNetGameMaxBufferBytes = 1048576;

enum {
    kCli2Game_PingRequest = 0,
    kCli2Game_JoinAgeRequest = 1,
    kCli2Game_PropagateBuffer = 2,
    kCli2Game_GameMgrMsg = 3,
    kNumCli2GameMessages,
};

enum {
    kGame2Cli_PingReply = 0,
    kGame2Cli_JoinAgeReply = 1,
    kGame2Cli_PropagateBuffer = 2,
    kGame2Cli_GameMgrMsg = 3,
    kNumGame2CliMessages,
};

extern const NetMsg kNetMsg_Cli2Game_PingRequest;
extern const NetMsg kNetMsg_Cli2Game_JoinAgeRequest;
extern const NetMsg kNetMsg_Cli2Game_PropagateBuffer;
extern const NetMsg kNetMsg_Cli2Game_GameMgrMsg;
extern const NetMsg kNetMsg_Game2Cli_PingReply;
extern const NetMsg kNetMsg_Game2Cli_JoinAgeReply;
extern const NetMsg kNetMsg_Game2Cli_PropagateBuffer;
extern const NetMsg kNetMsg_Game2Cli_GameMgrMsg;
