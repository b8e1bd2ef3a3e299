// The age's shared table of named variables, each a text or a number.
#pragma once

#include "vfGameMgr/vfGameCli.h"

#include <cstdint>
#include <variant>

using vfGmVarSyncValue = std::variant<ST::string, double>;

// Callbacks for the variable table; each is empty unless overridden.
class vfGmVarSyncHandler : public vfGameHandler {
public:
    // value may hold either type, so test it before reading. It is built for this call alone: copy
    // it to keep it.
    virtual void OnVarChanged(uint32_t varID, const vfGmVarSyncValue& value) {
        (void)varID;
        (void)value;
    }
    virtual void OnAllVarsSent() {}
    // The one callback that ties a name to its id. Later changes carry the id alone, so a handler
    // working by name must remember the pair.
    virtual void OnVarCreated(const ST::string& name, uint32_t varID,
                              const vfGmVarSyncValue& value) {
        (void)name;
        (void)varID;
        (void)value;
    }
};

class vfGmVarSync : public vfGameCli {
    VO_CREATABLE(vfGmVarSync, vfGameCli)
public:
    // Joins the age's common game.
    static void Join(vfGmVarSyncHandler* handler);
    static bool IsSupported();

    void SetVariable(uint32_t varID, const vfGmVarSyncValue& value);
    void CreateVariable(const ST::string& varName, const vfGmVarSyncValue& value);

    bool RecvGameMgrMsg(const GameMsgHeader* msg, uint32_t bytes) override;

private:
    explicit vfGmVarSync(vfGmVarSyncHandler* handler) : vfGameCli(handler) {}
    // The cast holds because the constructor takes this handler type and no other.
    vfGmVarSyncHandler* Handler() const { return static_cast<vfGmVarSyncHandler*>(GetHandler()); }
};
