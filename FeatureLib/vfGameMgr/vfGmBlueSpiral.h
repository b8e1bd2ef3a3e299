// The cloth-order puzzle, joined by table number.
#pragma once

#include "vfGameMgr/vfGameCli.h"

#include <cstdint>

class vfGmBlueSpiral;

class vfGmBlueSpiralHandler : public vfGameHandler {
public:
    virtual void OnClothOrder(const uint8_t order[7]) { (void)order; }
    virtual void OnClothHit() {}
    virtual void OnGameWon() {}
    virtual void OnGameOver() {}
    virtual void OnGameStarted(bool startSpin) { (void)startSpin; }
};

class vfGmBlueSpiral : public vfGameCli {
    VO_CREATABLE(vfGmBlueSpiral, vfGameCli)
public:
    // Asks to join the game of a table; the handler hears the result.
    static void Join(vfGmBlueSpiralHandler* handler, uint32_t tableID);
    // Whether the auth server announced the game.
    static bool IsSupported();

    void StartGame();
    void HitCloth(uint8_t cloth);

    bool RecvGameMgrMsg(const GameMsgHeader* msg, uint32_t bytes) override;

private:
    explicit vfGmBlueSpiral(vfGmBlueSpiralHandler* handler) : vfGameCli(handler) {}
    vfGmBlueSpiralHandler* Handler() const {
        return static_cast<vfGmBlueSpiralHandler*>(GetHandler());
    }
};
