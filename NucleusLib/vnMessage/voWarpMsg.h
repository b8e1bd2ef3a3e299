// Messages that move a scene object outright instead of through the normal
// transform path.
//
// voWarpMsg puts an object at a new local-to-world transform: the scene
// object hands it to its coordinate interface (and its simulation interface
// moves the physical body too, optionally stopping it). kFlushTransform asks
// for the new world matrices to reach the object's parts at once rather than
// at the next transform message.
//
// voCorrectionMsg carries a transform computed by the physics step back to
// the coordinate interface; fDirtySynch (never streamed) asks the receiver to
// mark its physical state for the network.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voWarpMsg : public voMessage {
    VO_CREATABLE(voWarpMsg, voMessage)
public:
    enum WarpFlags : uint32_t {
        kFlushTransform = 0x1, // push the new matrices to the parts now
        kZeroVelocity = 0x2,   // the physical body stops moving
    };

    // No sender or receivers, time stamp 0, flags 0, identity transform.
    voWarpMsg() = default;
    explicit voWarpMsg(const crMatrix44& transform) : fTransform(transform) {}
    // Stamped with the current system seconds.
    voWarpMsg(const voKey& sender, const voKey& receiver, uint32_t flags,
              const crMatrix44& transform)
        : voMessage(sender, receiver, nullptr), fWarpFlags(flags), fTransform(transform) {}

    // Back to flags 0 and the identity.
    void Clear() {
        fWarpFlags = 0;
        fTransform.Reset();
    }

    uint32_t GetWarpFlags() const { return fWarpFlags; }
    void SetWarpFlags(uint32_t flags) { fWarpFlags = flags; }
    const crMatrix44& GetTransform() const { return fTransform; }
    void SetTransform(const crMatrix44& transform) { fTransform = transform; }

    // Record: the base record, the matrix, then u32 flags (the matrix comes
    // first although the flags are declared first).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint32_t fWarpFlags = 0; // WarpFlags bits
    crMatrix44 fTransform;   // new local-to-world
};

class voCorrectionMsg : public voMessage {
    VO_CREATABLE(voCorrectionMsg, voMessage)
public:
    // Stamped with the current system seconds; no sender or receivers.
    voCorrectionMsg() : voMessage(voKey(), voKey(), nullptr) {}
    voCorrectionMsg(const voKey& receiver, const crMatrix44& l2w, const crMatrix44& w2l,
                    bool dirtySynch)
        : voMessage(voKey(), receiver, nullptr), fLocalToWorld(l2w), fWorldToLocal(w2l),
          fDirtySynch(dirtySynch) {}

    const crMatrix44& GetLocalToWorld() const { return fLocalToWorld; }
    const crMatrix44& GetWorldToLocal() const { return fWorldToLocal; }
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
        fLocalToWorld = l2w;
        fWorldToLocal = w2l;
    }
    bool GetDirtySynch() const { return fDirtySynch; }

    // Record: the base record, local-to-world, world-to-local. fDirtySynch
    // only matters inside this process and reads back false.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crMatrix44 fLocalToWorld;
    crMatrix44 fWorldToLocal;
    bool fDirtySynch = false; // not streamed
};
