// voEmptyDevicePipeline: the device operations as a device that draws
// nothing answers them, shared by both concrete pipelines.
//
// No drawable is accepted (PreRender and PrepForRender say no), no span,
// buffer, texture or target reaches a device, nothing is captured, no gamma
// or display mode is set. BeginRender never asks the caller to skip a frame;
// EndRender empties the frame's shadow queue and outfit lists, which only a
// drawing device would consume. A concrete pipeline may give itself a plate
// manager, which is the process-wide one while the pipeline lives; the
// concrete pipeline adds whatever it answers differently.
#pragma once

#include "voPipeline/vo3DPipeline.h"
#include "voPlate.h"

#include <memory>

template <class DeviceType>
class voEmptyDevicePipeline : public vo3DPipeline<DeviceType> {
public:
    using vo3DPipeline<DeviceType>::vo3DPipeline;
    using vo3DPipelineBase::SetGamma;

    // ---- Per-drawable work: nothing is accepted ------------------------------------
    bool PreRender(voDrawable*, std::vector<int16_t>&, voVisMgr*) override { return false; }
    bool PrepForRender(voDrawable*, std::vector<int16_t>&, voVisMgr*) override { return false; }
    void RenderSpans(voDrawableSpans*, const std::vector<int16_t>&) override {}

    // ---- Device resources ---------------------------------------------------------------
    voTextFont* MakeTextFont(const ST::string&, uint16_t) override { return nullptr; }
    void CheckVertexBufferRef(voGBufferGroup*, uint32_t) override {}
    void CheckIndexBufferRef(voGBufferGroup*, uint32_t) override {}
    bool OpenAccess(voAccessSpan&, voDrawableSpans*, const voVertexSpan*, bool) override {
        return false;
    }
    bool CloseAccess(voAccessSpan&) override { return false; }
    void CheckTextureRef(voLayerInterface*) override {}
    void LoadResources() override {}

    // ---- Render requests and targets ------------------------------------------------------
    void PushRenderRequest(voRenderRequest*) override {}
    void PopRenderRequest(voRenderRequest*) override {}
    void ClearRenderTarget(voDrawable*) override {}
    void ClearRenderTarget(const crColorRGBA*, const float*) override {}
    crGDeviceRef* MakeRenderTargetRef(voRenderTarget*) override { return nullptr; }

    // ---- Frame ----------------------------------------------------------------------------
    bool BeginRender() override { return false; }
    bool EndRender() override {
        this->IEndFrameQueues();
        return false;
    }
    void RenderScreenElements() override {}

    // ---- Display --------------------------------------------------------------------------
    bool IsFullScreen() const override { return false; }
    void Resize(uint32_t, uint32_t) override {}
    bool SetGamma(float, float, float) override { return false; }
    bool SetGamma(const uint16_t*, const uint16_t*, const uint16_t*) override { return false; }
    bool CaptureScreen(voMipmap*, bool, uint16_t, uint16_t) override { return false; }
    voMipmap* ExtractMipMap(voRenderTarget*) override { return nullptr; }
    void GetSupportedDisplayModes(std::vector<voDisplayMode>*, int) override {}
    int GetMaxAnisotropicSamples() override { return 0; }
    int GetMaxAntiAlias(int, int, int) override { return 0; }
    void ResetDisplayDevice(int, int, int, bool, int, int, bool) override {}

protected:
    // The concrete pipeline's constructor hands over the manager it made
    // for itself, which becomes the process-wide one.
    void IInstallPlateManager(std::unique_ptr<voPlateManager> mgr) {
        fPlateMgr = std::move(mgr);
        if (fPlateMgr)
            voPlateManager::SetInstance(fPlateMgr.get());
    }

private:
    // Goes with the pipeline (its plates with it) and uninstalls itself, so
    // plate users never reach a manager of a pipeline that is gone.
    std::unique_ptr<voPlateManager> fPlateMgr;
};
