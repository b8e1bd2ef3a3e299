// voProxyDrawMsg: creates, destroys or toggles the debug proxy geometry drawn
// for lights, physicals, occluders, audibles, coordinate systems and cameras.
// Broadcast by exact class to the proxy generators (and handed by an audio
// interface to its audible). The client sends one with kDestroy and
// kAllTypes when it shuts down.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voProxyDrawMsg : public voMessage {
    VO_CREATABLE(voProxyDrawMsg, voMessage)
public:
    // Bits of fProxyFlags: what to do, then which proxies.
    enum : uint16_t {
        kCreate = 0x1,
        kDestroy = 0x2,
        kDetached = 0x4,
        kToggle = 0x8,
        kLight = 0x10,
        kPhysical = 0x20,
        kOccluder = 0x40,
        kAudible = 0x80,
        kCoordinate = 0x100,
        kCamera = 0x200,
        kAllTypes = kLight | kPhysical | kOccluder | kAudible | kCoordinate | kCamera,
    };

    // Stamped with the current system seconds; kLocalPropagate and
    // kBCastByExactType.
    voProxyDrawMsg() : voMessage(voKey(), voKey(), nullptr) { SetBCastFlag(kBCastByExactType); }
    explicit voProxyDrawMsg(uint16_t flags) : voProxyDrawMsg() { fProxyFlags = flags; }
    voProxyDrawMsg(const voKey& receiver, uint16_t flags) : voProxyDrawMsg(flags) {
        AddReceiver(receiver);
    }

    uint16_t GetProxyFlags() const { return fProxyFlags; }
    void SetProxyFlags(uint16_t flags) { fProxyFlags = flags; }

    // Record: the base record, u16 flags.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint16_t fProxyFlags = 0;
};
