/*
 * Keeps a game client and its handler pointing at each other, and applies the server messages that
 * all game kinds share. RecvGameMgrMsg checks a message's length, updates the joined flag or the
 * owner id, and then calls the handler, so a handler that asks the client sees the new state.
 * LeaveGame feeds a player-left message it builds itself into that same path, so the local leave
 * and the server's notice end in the same code.
 */
#include "vfGameMgr/vfGameCli.h"

#include "vfGameMgr/vfGameMgr.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voStatusLog/voStatusLog.h"

vfGameHandler::~vfGameHandler() {
    if (fCli)
        fCli->fHandler = nullptr;
}

vfGameCli::vfGameCli(vfGameHandler* handler) : fHandler(handler) {
    // The handler knows its client from the start, so that a handler
    // destroyed while the create is pending clears the client's pointer.
    if (fHandler)
        fHandler->fCli = this;
}

vfGameCli::~vfGameCli() {
    if (vfGameHandler* handler = fHandler) {
        // Both pointers are cleared before the call, so a handler that deletes itself inside
        // OnGameCliDelete finds fCli null and does not write into the half-destroyed client.
        fHandler = nullptr;
        handler->fCli = nullptr;
        handler->OnGameCliDelete();
    }
}

bool vfGameCli::IsLocallyOwned() const {
    return fOwnerID == NetCommGetPlayer().playerInt;
}

void vfGameCli::Send(vfGameMsgWriter& msg) {
    NetCliGameSendGameMgrMsg(msg.Header());
}

bool vfGameCli::CheckLength(EGameMsgKind kind, const vfGameMsgReader& msg) const {
    const uint32_t layout = vfGameMsgLayoutBytes(kind, msg.MessageId());
    if (msg.Bytes() >= layout)
        return true;
    voStatusLog::RefuseRecord(ClassName(),
                              ST::format("game message {} of {} bytes, its layout takes {}",
                                         msg.MessageId(), msg.Bytes(), layout));
    return false;
}

void vfGameCli::LeaveGame() {
    if (!IsJoined())
        return;
    crRef<vfGameCli> keep(this); // the table's reference may be the last
    vfGameMsgWriter leave(kCli2Srv_Game_LeaveGame, 0, fGameID);
    Send(leave);
    vfGameMsgWriter left(kSrv2Cli_Game_PlayerLeft, 0, fGameID);
    left.U32(NetCommGetPlayer().playerInt);
    // The 16-byte header and one U32 make 20 bytes, just what the player-left layout takes, so
    // CheckLength accepts it.
    RecvGameMgrMsg(left.Header(), static_cast<uint32_t>(left.Bytes().size()));
}

bool vfGameCli::RecvGameMgrMsg(const GameMsgHeader* header, uint32_t bytes) {
    const vfGameMsgReader msg(header, bytes);
    const uint32_t id = msg.MessageId();
    // A false return leaves the id to the caller, such as an override handling its own game's
    // messages.
    if (id > kSrv2Cli_Game_OwnerChange)
        return false;
    // The shared layouts are the same for every game kind.
    if (!CheckLength(kGameMsgKindBlueSpiral, msg))
        return true; // refused
    const uint32_t localPlayer = NetCommGetPlayer().playerInt;
    switch (id) {
    case kSrv2Cli_Game_PlayerJoined: {
        const uint32_t player = msg.U32(16);
        if (player == localPlayer)
            fFlags |= kFlagAmJoined;
        if (fHandler)
            fHandler->OnPlayerJoined(player);
        break;
    }
    case kSrv2Cli_Game_PlayerLeft: {
        const uint32_t player = msg.U32(16);
        if (player == localPlayer) {
            // Cleared before the handler runs, so a LeaveGame called from OnPlayerLeft returns at
            // its IsJoined test instead of recursing.
            fFlags &= ~uint32_t(kFlagAmJoined);
            if (fHandler)
                fHandler->OnPlayerLeft(player);
            // May release the last reference: nothing touches this after.
            if (vfGameMgr* mgr = vfGameMgr::GetInstance())
                mgr->RemoveGameCli(this);
            return true;
        }
        if (fHandler)
            fHandler->OnPlayerLeft(player);
        break;
    }
    case kSrv2Cli_Game_InviteFailed:
        break;
    case kSrv2Cli_Game_OwnerChange:
        fOwnerID = msg.U32(16);
        if (fHandler)
            fHandler->OnOwnerChanged(fOwnerID);
        break;
    }
    return true;
}
