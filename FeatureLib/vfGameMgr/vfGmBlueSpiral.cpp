/*
 * Joins a shared table game through the game manager, then carries its moves and the server's
 * answers. Join pairs a new client with a transaction whose Send writes the join request. After
 * that the client sends messages under its own game id, and RecvGameMgrMsg turns what comes back
 * into handler calls. The base class sees each incoming message first, and only what it leaves is
 * read as a message of this game.
 */
#include "vfGameMgr/vfGmBlueSpiral.h"

#include "vfGameMgr/vfGameMgr.h"
#include "voNetGameLib/voNetCliAuth.h"

namespace {

// The join of a table's common game; the table id is the game id asked for.
class vfGmBlueSpiralCreateTrans : public vfGameCliCreateTrans {
public:
    vfGmBlueSpiralCreateTrans(vfGameCli* cli, uint32_t tableID)
        : vfGameCliCreateTrans(cli), fTableID(tableID) {}

    void Send() override {
        vfGameMsgWriter msg(kCli2Srv_GameMgr_JoinGame, fTransId, vfGameMgrTrans::fGameId);
        msg.U32(fTableID);
        msg.U32(kGameJoinCommon);
        msg.Uuid(kGameTypeId_BlueSpiral);
        // The count must equal the bytes written after it: here the single zero byte that follows.
        msg.U32(1); // createDataBytes
        msg.U8(0);
        NetCliGameSendGameMgrMsg(msg.Header());
    }

    uint32_t fTableID;
};

} // namespace

// Without a game manager nothing is created and the handler hears nothing.
void vfGmBlueSpiral::Join(vfGmBlueSpiralHandler* handler, uint32_t tableID) {
    vfGameMgr* mgr = vfGameMgr::GetInstance();
    if (!mgr)
        return;
    // crStealRef adopts the reference the new object starts with, so leaving Join releases it;
    // from then on the client lives through references held elsewhere.
    crRef<vfGameCli> cli(new vfGmBlueSpiral(handler), crStealRef);
    mgr->CreateTransaction(std::make_unique<vfGmBlueSpiralCreateTrans>(cli.Get(), tableID));
}

bool vfGmBlueSpiral::IsSupported() {
    return NetCliAuthCheckCap(kCapsGameMgrBlueSpiral);
}

void vfGmBlueSpiral::StartGame() {
    // The zero stands where the join passes its transaction id: moves belong to no transaction.
    vfGameMsgWriter msg(kCli2Srv_BlueSpiral_StartGame, 0, GetGameID());
    Send(msg);
}

// The number goes out as given; no range is checked here.
void vfGmBlueSpiral::HitCloth(uint8_t cloth) {
    vfGameMsgWriter msg(kCli2Srv_BlueSpiral_HitCloth, 0, GetGameID());
    msg.U8(cloth);
    Send(msg);
}

bool vfGmBlueSpiral::RecvGameMgrMsg(const GameMsgHeader* header, uint32_t bytes) {
    if (vfGameCli::RecvGameMgrMsg(header, bytes))
        return true;
    const vfGameMsgReader msg(header, bytes);
    if (vfGameMsgLayoutBytes(kGameMsgKindBlueSpiral, msg.MessageId()) == 0)
        return false; // an id this game does not know: dropped
    // A known id with a wrong length counts as handled, yet never reaches the fixed offsets read
    // below.
    if (!CheckLength(kGameMsgKindBlueSpiral, msg))
        return true;
    vfGmBlueSpiralHandler* handler = Handler();
    if (!handler)
        return true;
    switch (msg.MessageId()) {
    case kSrv2Cli_BlueSpiral_ClothOrder: {
        // The seven bytes lie at offsets 16 to 22. The array is local, so a handler that needs the
        // order later must copy it.
        uint8_t order[7];
        for (uint32_t i = 0; i < 7; ++i)
            order[i] = msg.U8(16 + i);
        handler->OnClothOrder(order);
        break;
    }
    case kSrv2Cli_BlueSpiral_SuccessfulHit:
        handler->OnClothHit();
        break;
    case kSrv2Cli_BlueSpiral_GameWon:
        handler->OnGameWon();
        break;
    case kSrv2Cli_BlueSpiral_GameOver:
        handler->OnGameOver();
        break;
    case kSrv2Cli_BlueSpiral_GameStarted:
        handler->OnGameStarted(msg.U8(16) != 0);
        break;
    }
    return true;
}
