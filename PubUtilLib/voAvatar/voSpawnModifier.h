// voSpawnModifier: marks each scene object it is attached to as a place
// where avatars may appear.
//
// The modifier lists itself with the avatar manager once for every target
// it gets and takes one entry away for every target it loses, so the
// manager's spawn point numbers follow the order in which targets arrived.
// The manager holds plain pointers: the modifier takes whatever entries are
// left with it when it goes. It does no per-frame work and its record is
// the plain multi-modifier record.
//
// Main thread only.
#pragma once

#include "vnModifier/voModifier.h"

class voSpawnModifier : public voMultiModifier {
    VO_CREATABLE(voSpawnModifier, voMultiModifier)
public:
    voSpawnModifier() = default;
    ~voSpawnModifier() override;
    voSpawnModifier(const voSpawnModifier&) = delete;
    voSpawnModifier& operator=(const voSpawnModifier&) = delete;

    // Targets: each one is a spawn point of its own.
    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;

    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }
};
