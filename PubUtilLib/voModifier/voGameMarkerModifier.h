// voGameMarkerModifier: a marker of the marker game.
//
// When an avatar enters the marker's region the modifier tells the in-world
// marker manager (and, through it, the game server); leaving is not told.
// It holds the keys of the marker's four animations and the indices of its
// two sounds among the marker object's sounds, which the marker manager
// uses to show the marker; when a marker clone loads, the manager redirects
// the animation keys to the clone's own copies (IFindCloneKey). No per-frame
// work.
//
// Record, little-endian: the single-modifier record, the green, red, open
// and bounce animation keys, then the place and hit sound indices (u16).
//
// Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <cstdint>

class voGameMarkerModifier : public voSingleModifier {
    VO_CREATABLE(voGameMarkerModifier, voSingleModifier)
public:
    voGameMarkerModifier() = default;

    // An entering collision notifies the marker manager; every message then
    // goes on to the modifier base.
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }

    // Record
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // The key whose identity is that of key with this modifier's clone ids,
    // or the null key when there is none.
    voKey IFindCloneKey(const voKey& key) const;

    // Fields, which the marker manager reads and redirects.
    voKey fGreenAnimKey;
    voKey fRedAnimKey;
    voKey fOpenAnimKey;
    voKey fBounceAnimKey;
    uint16_t fPlaceSndIdx = 0; // sound played when the marker is placed
    uint16_t fHitSndIdx = 0;   // sound played when the marker is hit
};
