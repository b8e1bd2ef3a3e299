// Messages to the client object: voClientMsg (load and unload rooms, age
// keys, quit, graphics device changes) and voClientRefMsg, the reference
// request that the client hands to the resource manager when it pages a room
// in and that comes back carrying the room's scene node.
//
// A client message is built and delivered inside one process: its record is
// empty (not even the base record), so it never reaches a page or the
// network. The client reference message is an ordinary reference message
// with two small fields that tell the client why it asked.
#pragma once

#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voMessage.h"
#include "vnMessage/voRefMsg.h"

#include <cstdint>
#include <vector>

class voClientMsg : public voMessage {
    VO_CREATABLE(voClientMsg, voMessage)
public:
    // Commands (fMsgFlag).
    enum {
        kLoadRoom = 0,
        kLoadRoomHold = 1,
        kUnloadRoom = 2,
        kLoadNextRoom = 3,
        kLoadAgeKeys = 4,
        kReleaseAgeKeys = 5,
        kQuit = 6,
        kInitComplete = 7,
        kDisableRenderScene = 8,
        kEnableRenderScene = 9,
        kResetGraphicsDevice = 10,
        kSetGraphicsDefaults = 11,
        kFlashWindow = 12,
    };

    // The display mode that kResetGraphicsDevice switches to.
    struct GraphicsSettings {
        int32_t fWidth = 800;
        int32_t fHeight = 600;
        int32_t fColorDepth = 32;
        bool fWindowed = false;
        int32_t fNumAASamples = 0;
        int32_t fMaxAnisoSamples = 0;
        bool fVSync = false;
    };

    voClientMsg() = default;
    explicit voClientMsg(int32_t msgFlag) : fMsgFlag(msgFlag) {}

    // The command
    int32_t GetClientMsgFlag() const { return fMsgFlag; }

    // Rooms to load or unload, in the order added.
    void AddRoomLoc(const voLocation& loc) { fRoomLocs.push_back(loc); }
    size_t GetNumRoomLocs() const { return fRoomLocs.size(); }
    const voLocation& GetRoomLoc(size_t i) const { return fRoomLocs[i]; }
    const std::vector<voLocation>& GetRoomLocs() const { return fRoomLocs; }

    // The age whose keys are loaded or released.
    const ST::string& GetAgeName() const { return fAgeName; }
    void SetAgeName(const ST::string& name) { fAgeName = name; }

    // The mode for kResetGraphicsDevice, changed in place.
    GraphicsSettings& GetGraphicsSettings() { return fGraphicsSettings; }
    const GraphicsSettings& GetGraphicsSettings() const { return fGraphicsSettings; }

    // Never streamed: both do nothing at all.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

private:
    int32_t fMsgFlag = 0;
    ST::string fAgeName;
    std::vector<voLocation> fRoomLocs;
    GraphicsSettings fGraphicsSettings;
};

class voClientRefMsg : public voRefMsg {
    VO_CREATABLE(voClientRefMsg, voRefMsg)
public:
    // Why the client asked (fType).
    enum { kLoadRoom = 0, kLoadRoomHold = 1, kManualRoom = 2 };

    voClientRefMsg() = default;
    voClientRefMsg(const voKey& receiver, uint8_t context, int8_t type, int8_t which)
        : voRefMsg(receiver, context), fType(type), fWhich(which) {}

    int8_t GetType() const { return fType; }
    void SetType(int8_t type) { fType = type; }
    int8_t GetWhich() const { return fWhich; }
    void SetWhich(int8_t which) { fWhich = which; }

    // Record: the reference-message record, i8 type, i8 which.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    int8_t fType = -1;
    int8_t fWhich = -1;
};
