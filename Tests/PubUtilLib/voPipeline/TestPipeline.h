// The shared pipeline over a small device of the tests' own, which records
// what the shared operations hand to it. Every device operation of the
// renderer interface answers as the empty device does.
#pragma once

#include "voPipeline/voEmptyDevicePipeline.h"

#include <vector>

namespace test {

struct RecordingDevice {
    void SetWorldToCameraMatrix(const crMatrix44& w2c, const crMatrix44&) {
        fCameras.push_back(w2c);
    }
    void SetProjectionMatrix(const crMatrix44& proj) { fProjections.push_back(proj); }
    void SetRenderTarget(voRenderTarget* target) { fTargets.push_back(target); }
    ST::string GetErrorString() const { return fError; }

    std::vector<crMatrix44> fCameras;
    std::vector<crMatrix44> fProjections;
    std::vector<voRenderTarget*> fTargets;
    ST::string fError;
};

class TestPipeline : public voEmptyDevicePipeline<RecordingDevice> {
public:
    explicit TestPipeline(const crG3DDeviceModeRecord* devMode) : voEmptyDevicePipeline(devMode) {}

    RecordingDevice& Device() { return fDevice; }
    const crBitVector& DebugFlags() const { return fDebugFlags; }
};

} // namespace test
