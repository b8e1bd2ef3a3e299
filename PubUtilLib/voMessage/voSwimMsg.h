// Messages that move an avatar between movement modes and physical worlds:
// a swim region tells it that it entered or left water (voSwimMsg), a
// ride-animated-physics region that it stands on an animated physical that
// carries it (voRideAnimatedPhysMsg), and voSubWorldMsg moves it into a
// physics subworld or, with no world key, back to the main world.
#pragma once

#include "vnMessage/voMessage.h"
#include "vnMessage/voSimulationMsg.h"

class voSwimMsg : public voMessage {
    VO_CREATABLE(voSwimMsg, voMessage)
public:
    voSwimMsg() = default;
    // Stamped with the current system seconds.
    voSwimMsg(const voKey& sender, const voKey& receiver, bool entering, const voKey& regionKey)
        : voMessage(sender, receiver, nullptr), fSwimRegionKey(regionKey), fIsEntering(entering) {}

    bool GetIsEntering() const { return fIsEntering; }
    void SetIsEntering(bool entering) { fIsEntering = entering; }
    const voKey& GetSwimRegion() const { return fSwimRegionKey; }

    // Record: base record, u8 entering, region key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voKey fSwimRegionKey;
    bool fIsEntering = false;
};

class voRideAnimatedPhysMsg : public voMessage {
    VO_CREATABLE(voRideAnimatedPhysMsg, voMessage)
public:
    voRideAnimatedPhysMsg() = default;
    // Stamped with the current system seconds.
    voRideAnimatedPhysMsg(const voKey& sender, const voKey& receiver, bool entering,
                          const voKey& regionKey)
        : voMessage(sender, receiver, nullptr), fEntering(entering), fRegion(regionKey) {}

    bool Entering() const { return fEntering; }
    const voKey& GetRegion() const { return fRegion; }

    // Record: base record, u8 entering, region key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    bool fEntering = false;
    voKey fRegion;
};

// A responder that sends one addresses it to the local player's avatar
// instead of its stored receivers.
class voSubWorldMsg : public voSimulationMsg {
    VO_CREATABLE(voSubWorldMsg, voSimulationMsg)
public:
    voSubWorldMsg() = default;
    // Stamped with the current system seconds.
    voSubWorldMsg(const voKey& sender, const voKey& receiver, const voKey& worldKey)
        : voSimulationMsg(sender, receiver, nullptr), fWorldKey(worldKey) {}

    // The subworld's scene object; none is the main world.
    const voKey& GetWorldKey() const { return fWorldKey; }
    void SetWorldKey(const voKey& worldKey) { fWorldKey = worldKey; }

    // Record: base record, world key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voKey fWorldKey;
};
