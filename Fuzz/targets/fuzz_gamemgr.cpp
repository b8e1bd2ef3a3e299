// A game-manager message from the game server, of any id and length, handed
// to the game manager while one client of each game is joined: the cloth
// game as game 10, the marker game as game 11 and the variable sync as game
// 255, with transaction 4 still waiting for its reply. The handlers are the
// base classes', which take every call and do nothing.
#include "FuzzSupport.h"

#include "vfGameMgr/vfGameMgr.h"
#include "vfGameMgr/vfGmBlueSpiral.h"
#include "vfGameMgr/vfGmMarker.h"
#include "vfGameMgr/vfGmVarSync.h"
#include "voNetCommon/voNetCommRecords.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kLocalPlayer = 7;

void Deliver(vfGameMsgWriter& msg) {
    vfGameMgr::GetInstance()->RecvGameMgrMsg(msg.Header(),
                                             static_cast<uint32_t>(msg.Bytes().size()));
}

void Joined(uint32_t transId, uint32_t gameId) {
    vfGameMsgWriter reply(kSrv2Cli_GameMgr_GameInstance, transId, 0);
    reply.U32(kGameJoinSuccess);
    reply.U32(kLocalPlayer);
    reply.Uuid(voUUID());
    reply.U32(gameId);
    Deliver(reply);
    vfGameMsgWriter joined(kSrv2Cli_Game_PlayerJoined, 0, gameId);
    joined.U32(kLocalPlayer);
    Deliver(joined);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool player = [] {
        NetCommPlayer local;
        local.playerInt = kLocalPlayer;
        NetCommSetPlayerList({local});
        NetCommSetActivePlayerRecord(kLocalPlayer);
        return true;
    }();
    (void)player;

    vfGameMgrTestRestart();
    vfGmBlueSpiralHandler spiral;
    vfGmMarkerHandler marker;
    vfGmVarSyncHandler varSync;
    vfGmBlueSpiralHandler pending;
    vfGmBlueSpiral::Join(&spiral, 10);
    vfGmMarker::Create(&marker, kMarkerGameQuest, 0, ST::string());
    vfGmVarSync::Join(&varSync);
    vfGmBlueSpiral::Join(&pending, 12);
    Joined(1, 10);
    Joined(2, 11);
    Joined(3, 255);

    // The message sits in 32-bit words, as the game connection hands it on.
    std::vector<uint32_t> words((size + 3) / 4 + 4);
    if (size)
        std::memcpy(words.data(), data, size);
    vfGameMgr::GetInstance()->RecvGameMgrMsg(reinterpret_cast<const GameMsgHeader*>(words.data()),
                                             static_cast<uint32_t>(size));
    vfGameMgr::Shutdown(); // the clients go before their handlers
    return 0;
}
