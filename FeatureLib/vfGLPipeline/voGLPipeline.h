// voGLPipeline: the pipeline of an OpenGL device.
//
// Shares everything above the device with the null pipeline, but its
// device ignores more: the camera set through SetWorldToCamera never reaches
// the view (the view stays where construction and SetViewTransform put it),
// there is no render-target stack, no layer depth offset, no colour depth,
// no resource check and no clothing outfit queue. The client makes it
// directly for a chosen OpenGL device; the factory knows the class but
// never makes one.
//
// The class carries the static enumerator that registers the OpenGL device
// enumeration with the device selector at start-up. Main thread only.
#pragma once

#include "CoreLib/crWindowHndl.h"
#include "vfGLPipeline/voGLDevice.h"
#include "vfGLPipeline/voGLEnumerate.h"
#include "voPipeline/voEmptyDevicePipeline.h"

class voGLPipeline : public voEmptyDevicePipeline<voGLDevice> {
    VO_CREATABLE(voGLPipeline, voPipeline)
public:
    // The handles are not used; the size and colour depth come from the
    // chosen mode (or the initial parameters in a window).
    voGLPipeline(crDisplayHndl display, crWindowHndl window, const crG3DDeviceModeRecord* devMode);

    // ---- What the OpenGL device does not do ------------------------------------------
    void Render(voDrawable*, const std::vector<int16_t>&) override {}
    void PushRenderTarget(voRenderTarget*) override {}
    voRenderTarget* PopRenderTarget() override { return nullptr; }
    uint32_t ColorDepth() const override { return 0; }
    bool CheckResources() override { return false; }
    void SetZBiasScale(float) override {}
    float GetZBiasScale() const override { return 0.f; }
    void SetWorldToCamera(const crMatrix44&, const crMatrix44&) override {}
    void RefreshScreenMatrices() override {}
    void SubmitClothingOutfit(voComposedOutfit*) override {}

    // Registers the OpenGL device enumeration at start-up.
    static inline voGLEnumerate enumerator;
};
