// The handler adapters: the game clients' event receivers that turn each
// event into a call of the method of the same name on the script's handler
// object.
//
// An adapter is made by a game's join or create on the handler object (it
// holds one reference to it and sets its attribute "gameCli" to None), is
// owned by the game client whose handler it is and deletes itself when that
// client ends (OnGameCliDelete). While the client exists, "gameCli" holds
// the client's script object. A missing or non-callable method drops the
// event; an exception raised by a method, or by setting "gameCli", is
// printed through the interpreter's error printing and cleared, and the
// next event is delivered as usual. Main thread only.
#pragma once

#include "vfGameMgr/vfGmBlueSpiral.h"
#include "vfGameMgr/vfGmMarker.h"
#include "vfGameMgr/vfGmVarSync.h"
#include "vfPython/pyGameCli.h"
#include "vfPython/pyGlue.h"

#include <utility>

template <class HandlerBase, class GlueClass>
class pyGameHandler : public HandlerBase {
public:
    // Takes a reference to the handler object.
    explicit pyGameHandler(PyObject* handlerObj);
    // Sets "gameCli" to None once more and releases the handler object.
    ~pyGameHandler() override;

    // Events of every game
    void OnGameCliInstance(EGameJoinError result) override;
    // Ends the adapter: nothing may touch it after this returns.
    void OnGameCliDelete() override;
    void OnPlayerJoined(uint32_t playerId) override { ICallMethod("OnPlayerJoined", playerId); }
    void OnPlayerLeft(uint32_t playerId) override { ICallMethod("OnPlayerLeft", playerId); }
    void OnOwnerChanged(uint32_t ownerId) override { ICallMethod("OnOwnerChanged", ownerId); }

protected:
    void ISetGameCli(PyObject* cliObj);
    // Calls the handler object's method, when it has one, with the values
    // converted; its result is dropped and its error printed.
    template <typename... Args>
    void ICallMethod(const char* name, Args&&... args) {
        PyObject* method = ILookUp(name);
        if (!method)
            return;
        pyObjectRef owned(method);
        if (!voPython::CallObject(method, std::forward<Args>(args)...))
            IPrintError();
    }

private:
    // The callable attribute (one new reference), or null with no error.
    PyObject* ILookUp(const char* name) const;
    static void IPrintError();

    pyObjectRef fPyObj;  // the script's handler object
    pyObjectRef fCliObj; // the client's script object, from OnGameCliInstance on
};

class pyGmBlueSpiralHandler : public pyGameHandler<vfGmBlueSpiralHandler, pyGmBlueSpiral> {
public:
    using pyGameHandler::pyGameHandler;

    // One tuple of seven ints.
    void OnClothOrder(const uint8_t order[7]) override;
    void OnClothHit() override { ICallMethod("OnClothHit"); }
    void OnGameWon() override { ICallMethod("OnGameWon"); }
    void OnGameOver() override { ICallMethod("OnGameOver"); }
    void OnGameStarted(bool startSpin) override { ICallMethod("OnGameStarted", startSpin); }
};

class pyGmMarkerHandler : public pyGameHandler<vfGmMarkerHandler, pyGmMarker> {
public:
    using pyGameHandler::pyGameHandler;

    void OnTemplateCreated(const ST::string& templateId) override {
        ICallMethod("OnTemplateCreated", templateId);
    }
    void OnTeamAssigned(uint8_t team) override { ICallMethod("OnTeamAssigned", team); }
    void OnGameType(EMarkerGameType type) override { ICallMethod("OnGameType", type); }
    void OnGameStarted() override { ICallMethod("OnGameStarted"); }
    void OnGamePaused(uint32_t timeLeft) override { ICallMethod("OnGamePaused", timeLeft); }
    void OnGameReset() override { ICallMethod("OnGameReset"); }
    void OnGameOver() override { ICallMethod("OnGameOver"); }
    void OnGameNameChanged(const ST::string& name) override {
        ICallMethod("OnGameNameChanged", name);
    }
    void OnTimeLimitChanged(uint32_t timeLimit) override {
        ICallMethod("OnTimeLimitChanged", timeLimit);
    }
    void OnGameDeleted(bool success) override { ICallMethod("OnGameDeleted", success); }
    void OnMarkerAdded(double x, double y, double z, uint32_t markerID, const ST::string& name,
                       const ST::string& age) override {
        ICallMethod("OnMarkerAdded", x, y, z, markerID, name, age);
    }
    void OnMarkerDeleted(uint32_t markerID) override { ICallMethod("OnMarkerDeleted", markerID); }
    void OnMarkerNameChanged(uint32_t markerID, const ST::string& name) override {
        ICallMethod("OnMarkerNameChanged", markerID, name);
    }
    void OnMarkerCaptured(uint32_t markerID, uint8_t team) override {
        ICallMethod("OnMarkerCaptured", markerID, team);
    }
};

class pyGmVarSyncHandler : public pyGameHandler<vfGmVarSyncHandler, pyGmVarSync> {
public:
    using pyGameHandler::pyGameHandler;

    // A text value as str, a number as float (also when it is whole).
    void OnVarChanged(uint32_t varID, const vfGmVarSyncValue& value) override;
    void OnAllVarsSent() override { ICallMethod("OnAllVarsSent"); }
    void OnVarCreated(const ST::string& name, uint32_t varID,
                      const vfGmVarSyncValue& value) override;
};
