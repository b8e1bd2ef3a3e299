#include "vfGameMgr/vfGameMgr.h"

#include "voNetCommon/voNetCommRecords.h"
#include "voStatusLog/voStatusLog.h"

namespace {

vfGameMgr* gInstance = nullptr;
bool gShutDown = false;

void Refuse(const vfGameMsgReader& msg, uint32_t layout) {
    voStatusLog::RefuseRecord("vfGameMgr",
                              ST::format("game-manager message {} of {} bytes, its layout takes {}",
                                         msg.MessageId(), msg.Bytes(), layout));
}

} // namespace

vfGameMgr* vfGameMgr::GetInstance() {
    if (!gInstance && !gShutDown)
        gInstance = new vfGameMgr;
    return gInstance;
}

void vfGameMgr::Shutdown() {
    gShutDown = true;
    delete gInstance;
    gInstance = nullptr;
}

void vfGameMgrTestRestart() {
    gShutDown = true; // no handler told of a client's end makes a new one meanwhile
    delete gInstance;
    gInstance = nullptr;
    gShutDown = false;
    vfGameMgr::GetInstance();
}

vfGameMgr::vfGameMgr() {
    NetCliGameSetRecvGameMgrMsgHandler([](const GameMsgHeader* msg, uint32_t bytes) {
        if (gInstance)
            gInstance->RecvGameMgrMsg(msg, bytes);
    });
}

vfGameMgr::~vfGameMgr() {
    NetCliGameSetRecvGameMgrMsgHandler(nullptr);
    // Clients released here may tell their handlers; the tables are emptied
    // first so that nothing finds them half gone.
    auto clis = std::move(fGameClis);
    auto transactions = std::move(fTransactions);
    fGameClis.clear();
    fTransactions.clear();
    if (gInstance == this)
        gInstance = nullptr;
}

vfGameCli* vfGameMgr::GetGameCli(uint32_t gameId) const {
    auto it = fGameClis.find(gameId);
    return it == fGameClis.end() ? nullptr : it->second.Get();
}

void vfGameMgr::RemoveGameCli(vfGameCli* cli) {
    auto it = fGameClis.find(cli->GetGameID());
    if (it == fGameClis.end() || it->second.Get() != cli)
        return;
    crRef<vfGameCli> released = std::move(it->second);
    fGameClis.erase(it);
}

void vfGameMgr::CreateTransaction(std::unique_ptr<vfGameCliCreateTrans> trans) {
    const uint32_t transId = fTransId.fetch_add(1);
    auto [it, added] = fTransactions.try_emplace(transId, std::move(trans));
    // An id still in use (after the counter wrapped) keeps its transaction;
    // the new one is deleted with its unused argument.
    vfGameMgrTrans* stored = it->second.get();
    stored->fTransId = transId;
    if (auto* create = dynamic_cast<vfGameCliCreateTrans*>(stored))
        create->fGameId = create->fCli ? create->fCli->GetGameID() : 0;
    (void)added;
    stored->Send();
}

void vfGameMgr::RecvGameMgrMsg(const GameMsgHeader* header, uint32_t bytes) {
    const vfGameMsgReader msg(header, bytes);
    if (msg.Bytes() < sizeof(GameMsgHeader)) {
        Refuse(msg, sizeof(GameMsgHeader));
        return;
    }

    // 1. The reply to a pending create, whatever its message id.
    if (!fTransactions.empty()) {
        auto it = fTransactions.find(msg.TransId());
        if (it != fTransactions.end()) {
            const uint32_t layout = vfGameMsgLayoutBytes(kGameMsgKindManager, 0);
            if (msg.Bytes() < layout) {
                Refuse(msg, layout);
                return;
            }
            std::unique_ptr<vfGameMgrTrans> trans = std::move(it->second);
            fTransactions.erase(it);
            trans->Recv(header, bytes);
            trans->Post();
            return; // deleting it releases its client reference
        }
    }

    // 2. A message for a game.
    auto cli = fGameClis.find(msg.RecvGameId());
    if (cli != fGameClis.end()) {
        crRef<vfGameCli> keep = cli->second; // it may leave the table inside
        keep->RecvGameMgrMsg(header, bytes);
        return;
    }

    // 3. The player left every game (the game connection makes this one up
    // when it closes).
    if (msg.RecvGameId() == 0 && msg.MessageId() == kSrv2Cli_Game_PlayerLeft) {
        if (msg.Bytes() < 20) {
            Refuse(msg, 20);
            return;
        }
        uint32_t player = msg.U32(16);
        if (player == 0)
            player = NetCommGetPlayer().playerInt;
        auto clis = std::move(fGameClis);
        fGameClis.clear();
        for (auto& [id, gameCli] : clis) {
            if (!gameCli->IsJoined())
                continue;
            gameCli->fFlags &= ~uint32_t(vfGameCli::kFlagAmJoined);
            if (gameCli->fHandler)
                gameCli->fHandler->OnPlayerLeft(player);
        }
        return;
    }
    // 4. Anything else is dropped.
}

void vfGameCliCreateTrans::Recv(const GameMsgHeader* header, uint32_t bytes) {
    const vfGameMsgReader msg(header, bytes);
    fResult = static_cast<EGameJoinError>(static_cast<int32_t>(msg.U32(16)));
    fGameId = msg.U32(40);
}

void vfGameCliCreateTrans::Post() {
    if (!fCli)
        return;
    if (vfGameHandler* handler = fCli->fHandler) {
        handler->fCli = fCli.Get();
        handler->OnGameCliInstance(fResult);
    }
    if (fResult != kGameJoinSuccess)
        return;
    vfGameMgr* mgr = vfGameMgr::GetInstance();
    if (!mgr)
        return;
    mgr->fGameClis.try_emplace(fGameId, fCli); // an existing entry for the id is kept
    fCli->fGameID = fGameId;
}
