// voNullPipeline: the pipeline of a device that is not OpenGL.
//
// Everything above the device runs as the shared pipeline has it (views,
// culling and harvest, light lists, overrides, the render-target stack, the
// shadow and outfit queues); the device draws nothing. The client makes it
// directly for a chosen device of any type but OpenGL; the factory knows the
// class but never makes one. Main thread only.
#pragma once

#include "CoreLib/crWindowHndl.h"
#include "voPipeline/voEmptyDevicePipeline.h"

// The device of the null pipeline: no state, takes every matrix and target.
class voNullPipelineDevice {
public:
    bool InitDevice() { return true; }
    void SetRenderTarget(voRenderTarget*) {}
    void SetViewport() {}
    void SetProjectionMatrix(const crMatrix44&) {}
    void SetWorldToCameraMatrix(const crMatrix44&, const crMatrix44&) {}
    void SetLocalToWorldMatrix(const crMatrix44&) {}
    ST::string GetErrorString() const { return {}; }
};

class voNullPipeline : public voEmptyDevicePipeline<voNullPipelineDevice> {
    VO_CREATABLE(voNullPipeline, voPipeline)
public:
    // The handles are not used; the size and colour depth come from the
    // chosen mode (or the initial parameters in a window).
    voNullPipeline(crDisplayHndl display, crWindowHndl window,
                   const crG3DDeviceModeRecord* devMode);

    ST::string GetErrorString() override { return {}; }
};
