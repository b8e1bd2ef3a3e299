// The client side of one mini-game on the game server, and the handler that
// hears its events.
//
// A client is made by a game class's Join or Create and lives as long as a
// reference to it is held: by the pending create transaction, by the game
// manager's table once the server gave it a game id, and by the script
// layer. Client and handler point at each other and neither owns the other:
// destroying a client clears its handler's fCli and then tells the handler
// (OnGameCliDelete); destroying a handler clears its client's fHandler, after
// which the client's events go nowhere. Main thread only.
#pragma once

#include "vfGameMgr/vfGameMgrMsg.h"
#include "voCreatable.h"

#include <cstdint>

class vfGameCli;

// The event receiver the script layer implements; every operation of the
// base does nothing.
class vfGameHandler {
public:
    vfGameHandler() = default;
    virtual ~vfGameHandler();
    vfGameHandler(const vfGameHandler&) = delete;
    vfGameHandler& operator=(const vfGameHandler&) = delete;

    virtual void OnGameCliInstance(EGameJoinError result) { (void)result; }
    virtual void OnGameCliDelete() {}
    virtual void OnPlayerJoined(uint32_t playerId) { (void)playerId; }
    virtual void OnPlayerLeft(uint32_t playerId) { (void)playerId; }
    virtual void OnOwnerChanged(uint32_t ownerId) { (void)ownerId; }

    vfGameCli* fCli = nullptr; // the client this handler hears; not owned
};

class vfGameCli : public voCreatable {
    VO_CREATABLE(vfGameCli, voCreatable)
public:
    enum { kFlagAmJoined = 1 };

    ~vfGameCli() override;

    // State
    uint32_t GetGameID() const { return fGameID; }
    uint32_t GetOwnerID() const { return fOwnerID; }
    vfGameHandler* GetHandler() const { return fHandler; }
    bool IsJoined() const { return (fFlags & kFlagAmJoined) != 0; }
    // Whether the owner is the comm layer's active player.
    bool IsLocallyOwned() const;

    // Requests
    // Sends the leave and handles it as the server's player-left for the
    // local player; does nothing unless joined.
    void LeaveGame();

    // A message for this game (bytes: how many were received). The shared
    // messages are handled here; true when handled.
    virtual bool RecvGameMgrMsg(const GameMsgHeader* msg, uint32_t bytes);

protected:
    explicit vfGameCli(vfGameHandler* handler);

    // Sends a message to the game server; without a game connection it is
    // silently not sent.
    static void Send(vfGameMsgWriter& msg);
    // One refusal line for a message shorter than its layout; true when it
    // is long enough (an unknown id is not refused here).
    bool CheckLength(EGameMsgKind kind, const vfGameMsgReader& msg) const;

private:
    friend class vfGameCliCreateTrans;
    friend class vfGameHandler;
    friend class vfGameMgr;

    uint32_t fGameID = 0;  // the server's id; 0 until the create reply
    uint32_t fOwnerID = 0; // 0 until an owner change
    uint32_t fFlags = 0;
    vfGameHandler* fHandler; // not owned
};
