// voMaintainersMarkerModifier: a reference point of the game culture's
// coordinate system.
//
// The modifier lists itself with the avatar manager once for every target
// it gets; losing a target takes all of its entries away. The manager
// measures culture coordinates from the nearest listed marker's target,
// according to the marker's calibration level. The manager holds plain
// pointers: the modifier takes its entries with it when it goes. No
// per-frame work.
//
// Record: the multi-modifier record, then fCalibrated as an int32.
//
// Main thread only.
#pragma once

#include "vnModifier/voModifier.h"

#include <cstdint>

class voMaintainersMarkerModifier : public voMultiModifier {
    VO_CREATABLE(voMaintainersMarkerModifier, voMultiModifier)
public:
    // Calibration levels.
    enum { kBroken = 0, kRepaired = 1, kCalibrated = 2 };

    voMaintainersMarkerModifier() = default;
    ~voMaintainersMarkerModifier() override;
    voMaintainersMarkerModifier(const voMaintainersMarkerModifier&) = delete;
    voMaintainersMarkerModifier& operator=(const voMaintainersMarkerModifier&) = delete;

    // Targets
    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;

    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }

    // Record
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Calibration
    void SetCalibrated(int32_t level) { fCalibrated = level; }
    int32_t GetCalibrated() const { return fCalibrated; }

private:
    int32_t fCalibrated = kBroken;
};
