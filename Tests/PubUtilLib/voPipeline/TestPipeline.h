// The shared pipeline over a small device of the tests' own, which records
// what the shared operations hand to it. Every device operation of the
// renderer interface answers as an empty device would.
#pragma once

#include "voPipeline/vo3DPipeline.h"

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

class TestPipeline : public vo3DPipeline<RecordingDevice> {
public:
    explicit TestPipeline(const crG3DDeviceModeRecord* devMode) : vo3DPipeline(devMode) {}

    RecordingDevice& Device() { return fDevice; }
    const crBitVector& DebugFlags() const { return fDebugFlags; }

    bool PreRender(voDrawable*, std::vector<int16_t>&, voVisMgr*) override { return false; }
    bool PrepForRender(voDrawable*, std::vector<int16_t>&, voVisMgr*) override { return false; }
    voTextFont* MakeTextFont(const ST::string&, uint16_t) override { return nullptr; }
    void CheckVertexBufferRef(voGBufferGroup*, uint32_t) override {}
    void CheckIndexBufferRef(voGBufferGroup*, uint32_t) override {}
    bool OpenAccess(voAccessSpan&, voDrawableSpans*, const voVertexSpan*, bool) override {
        return false;
    }
    bool CloseAccess(voAccessSpan&) override { return false; }
    void CheckTextureRef(voLayerInterface*) override {}
    void PushRenderRequest(voRenderRequest*) override {}
    void PopRenderRequest(voRenderRequest*) override {}
    void ClearRenderTarget(voDrawable*) override {}
    void ClearRenderTarget(const crColorRGBA*, const float*) override {}
    crGDeviceRef* MakeRenderTargetRef(voRenderTarget*) override { return nullptr; }
    bool BeginRender() override { return false; }
    bool EndRender() override { return false; }
    void RenderScreenElements() override {}
    bool IsFullScreen() const override { return false; }
    void Resize(uint32_t, uint32_t) override {}
    void LoadResources() override {}
    bool SetGamma(float, float, float) override { return false; }
    bool SetGamma(const uint16_t*, const uint16_t*, const uint16_t*) override { return false; }
    using vo3DPipelineBase::SetGamma;
    bool CaptureScreen(voMipmap*, bool, uint16_t, uint16_t) override { return false; }
    voMipmap* ExtractMipMap(voRenderTarget*) override { return nullptr; }
    void GetSupportedDisplayModes(std::vector<voDisplayMode>*, int) override {}
    int GetMaxAnisotropicSamples() override { return 0; }
    int GetMaxAntiAlias(int, int, int) override { return 0; }
    void ResetDisplayDevice(int, int, int, bool, int, int, bool) override {}
    void RenderSpans(voDrawableSpans*, const std::vector<int16_t>&) override {}
};

} // namespace test
