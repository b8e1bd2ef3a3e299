// The client's side of a game-server session in tests: the network core, the
// game client, the loopback game peer's port and one active player, and the
// way back to a clean process. Pings and silence timeouts stay out of a
// test's time; a dropped connection is tried again quickly.
// Header only, for the programs that already link the network layer.
#pragma once

#include "vnAsyncCore/voAsyncCore.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetGameLib/voNetCliGame.h"

#include <cstdint>

namespace test {

inline void StartGameClientSession(uint32_t gamePort, uint32_t playerId) {
    AsyncCoreInitialize();
    NetConnectionDelays delays;
    delays.reconnectMs = 60;
    delays.reconnectTokenMs = 20;
    delays.silenceMs = 30000;
    delays.pingMs = 30000;
    NetSetConnectionDelays(delays);
    NetCliGameInstall();
    NetClientInitialize();
    SetClientPort(gamePort);
    NetCommPlayer player;
    player.playerInt = playerId;
    NetCommSetPlayerList({player});
    NetCommSetActivePlayerRecord(playerId);
}

inline void StopGameClientSession() {
    NetClientDestroy(true);
    AsyncCoreDestroy(30000);
    NetSetConnectionDelays({});
    SetClientPort(kDefaultClientPort);
    NetCommSetPlayerList({});
}

} // namespace test
