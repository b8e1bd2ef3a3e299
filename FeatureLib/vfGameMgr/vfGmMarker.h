// The marker game: markers placed in ages, found or captured by teams.
#pragma once

#include "vfGameMgr/vfGameCli.h"

#include <cstdint>

// Receives what vfGmMarker reads from the server. Each callback does nothing by default, so a
// subclass overrides just those it needs.
class vfGmMarkerHandler : public vfGameHandler {
public:
    virtual void OnTemplateCreated(const ST::string& templateId) { (void)templateId; }
    virtual void OnTeamAssigned(uint8_t team) { (void)team; }
    virtual void OnGameType(EMarkerGameType type) { (void)type; }
    virtual void OnGameStarted() {}
    virtual void OnGamePaused(uint32_t timeLeft) { (void)timeLeft; }
    virtual void OnGameReset() {}
    virtual void OnGameOver() {}
    virtual void OnGameNameChanged(const ST::string& name) { (void)name; }
    virtual void OnTimeLimitChanged(uint32_t timeLimit) { (void)timeLimit; }
    // success is the reverse of the failure byte in the message. After true, the client leaves the
    // game once this returns, if it is still joined.
    virtual void OnGameDeleted(bool success) { (void)success; }
    // The place to learn a marker's id, which the requests to delete, capture or rename it need.
    virtual void OnMarkerAdded(double x, double y, double z, uint32_t markerID,
                               const ST::string& name, const ST::string& age) {
        (void)x, (void)y, (void)z, (void)markerID, (void)name, (void)age;
    }
    virtual void OnMarkerDeleted(uint32_t markerID) { (void)markerID; }
    virtual void OnMarkerNameChanged(uint32_t markerID, const ST::string& name) {
        (void)markerID, (void)name;
    }
    virtual void OnMarkerCaptured(uint32_t markerID, uint8_t team) { (void)markerID, (void)team; }
};

class vfGmMarker : public vfGameCli {
    VO_CREATABLE(vfGmMarker, vfGameCli)
public:
    // Creates a game of the type, from a template when templateId is not
    // empty.
    static void Create(vfGmMarkerHandler* handler, EMarkerGameType gameType, uint32_t timeLimit,
                       const ST::string& templateId);
    static bool IsSupported();

    // These methods send requests and keep no local copy of the game's state; a caller learns the
    // outcome from the handler's callbacks.
    void StartGame();
    void PauseGame();
    void ResetGame();
    void DeleteGame();
    void ChangeGameName(const ST::string& name);
    void ChangeTimeLimit(uint32_t timeLimit);
    void AddMarker(double x, double y, double z, const ST::string& name, const ST::string& age);
    void DeleteMarker(uint32_t markerID);
    void CaptureMarker(uint32_t markerID);
    void ChangeMarkerName(uint32_t markerID, const ST::string& name);

    bool RecvGameMgrMsg(const GameMsgHeader* msg, uint32_t bytes) override;

private:
    // Private, so that outside code goes through Create, which also starts the transaction.
    explicit vfGmMarker(vfGmMarkerHandler* handler) : vfGameCli(handler) {}
    // The unchecked cast rests on the constructor accepting no other handler type; a null handler
    // stays null, and RecvGameMgrMsg tests for it.
    vfGmMarkerHandler* Handler() const { return static_cast<vfGmMarkerHandler*>(GetHandler()); }
    void SendEmpty(uint32_t messageId);
};
