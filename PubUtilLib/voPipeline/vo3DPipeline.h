// vo3DPipeline: the renderer interface as both concrete pipelines share it.
//
// Everything above the graphics device lives here: the current view
// (voPipelineViewSettings) with its transforms, field of view, size, depth,
// type masks, fog and clear values; the debug flags and properties; the
// per-layer depth offset; the material bits forced on and off; the
// render-target stack. vo3DPipeline<DeviceType> holds the device by value and
// hands it the camera, the projection and the render target at the points
// where a drawing device would apply them; the concrete pipeline adds the
// device operations of the interface (the pure virtuals left here).
//
// The state and its algorithms are in vo3DPipelineBase so that they are
// compiled once; it reaches the device only through the I*ToDevice hooks
// that vo3DPipeline forwards to its device. The visibility harvest and the
// drawing of harvested spans are in vo3DPipelineVisibility.cpp; override
// materials, layer modifiers, piggy-back layers, the shadow queue and the
// clothing outfits in vo3DPipelineOverrides.cpp.
//
// The shadow queue and the outfit lists hold references (on the casters' and
// the outfits' keys) for one frame only: the concrete pipeline's EndRender
// empties them through IEndFrameQueues, and a shadow slave that goes away
// while queued takes itself out of the queue.
//
// One pipeline exists at a time, made and owned by the client. Main thread
// only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crRefCnt.h"
#include "crGDeviceRef.h"
#include "crGMatState.h"
#include "vnKeyedObject/voKey.h"
#include "voPipeline.h"
#include "voPipeline/voPipelineViewSettings.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class crG3DDeviceModeRecord;
class voRenderTarget;
class voShadowSlave;

// The pipeline's tuning of depth offsets and fog approximations.
struct voPipelineTweakSettings {
    float fDefaultPerspLayerScale = 0.f;
    float fPerspLayerScale = 0.f;
    float fPerspLayerTrans = 0.f;
    float fDefaultLODBias = 0.f;
    float fFogExpApproxStart = 0.f;
    float fFogExp2ApproxStart = 0.f;
    float fFogEndBias = 0.f;
    float fExp2FogKnee = 0.f;
    float fExp2FogKneeVal = 0.f;
    float fExpFogKnee = 0.f;
    float fExpFogKneeVal = 0.f;
};

class vo3DPipelineBase : public voPipeline {
public:
    // Takes the size and colour depth from the chosen mode, or the size from
    // the initial parameters when they ask for a window.
    explicit vo3DPipelineBase(const crG3DDeviceModeRecord* devMode);
    ~vo3DPipelineBase() override;

    // ---- Fog and clearing ---------------------------------------------------------
    void SetDefaultFogEnviron(voFogEnvironment* fog) override;
    const voFogEnvironment& GetDefaultFogEnviron() const override;
    void SetClear(const crColorRGBA* col = nullptr, const float* depth = nullptr) override;
    crColorRGBA GetClearColor() const override { return fView.GetClearColor(); }
    float GetClearDepth() const override { return fView.GetClearDepth(); }

    // ---- Render targets -------------------------------------------------------------
    void PushRenderTarget(voRenderTarget* target) override;
    // Popping an empty stack gives null and changes nothing.
    voRenderTarget* PopRenderTarget() override;
    voRenderTarget* GetRenderTarget() const { return fCurrRenderTarget; }
    voRenderTarget* GetBaseRenderTarget() const { return fCurrBaseRenderTarget; }
    crGDeviceRef* GetRenderTargetRef() const { return fCurrRenderTargetRef.Get(); }
    size_t GetRenderTargetStackSize() const { return fRenderTargets.size(); }

    // ---- Viewport and display -------------------------------------------------------
    uint32_t Width() const override;
    uint32_t Height() const override;
    uint32_t ColorDepth() const override { return fColorDepth; }

    // ---- Debug flags, limits and properties ----------------------------------------
    void SetDebugFlag(uint32_t flag, bool on) override;
    bool IsDebugFlagSet(uint32_t flag) const override;
    void SetMaxCullNodes(uint16_t max) override { fView.SetMaxCullNodes(max); }
    uint16_t GetMaxCullNodes() const override { return fView.GetMaxCullNodes(); }
    void SetProperty(uint32_t prop, bool on) override;
    bool GetProperty(uint32_t prop) const override { return (fProperties & prop) != 0; }
    uint32_t GetMaxLayersAtOnce() const override { return fMaxLayersAtOnce; }

    // ---- Drawable type masks ----------------------------------------------------------
    void SetDrawableTypeMask(uint32_t mask) override { fView.SetDrawableTypeMask(mask); }
    uint32_t GetDrawableTypeMask() const override { return fView.GetDrawableTypeMask(); }
    void SetSubDrawableTypeMask(uint32_t mask) override { fView.SetSubDrawableTypeMask(mask); }
    uint32_t GetSubDrawableTypeMask() const override { return fView.GetSubDrawableTypeMask(); }

    // ---- Camera and view ----------------------------------------------------------------
    crPoint3 GetViewPositionWorld() const override;
    crVector3 GetViewAcrossWorld() const override;
    crVector3 GetViewUpWorld() const override;
    crVector3 GetViewDirWorld() const override;
    void GetViewAxesWorld(crVector3 axes[3]) const override;
    void GetFOV(float& fovX, float& fovY) const override;
    void SetFOV(float fovX, float fovY) override;
    void GetSize(float& width, float& height) const override;
    void SetSize(float width, float height) override;
    void GetDepth(float& hither, float& yon) const override;
    void SetDepth(float hither, float yon) override;
    void SetZBiasScale(float scale) override;
    float GetZBiasScale() const override;
    const crMatrix44& GetWorldToCamera() const override;
    const crMatrix44& GetCameraToWorld() const override;
    void SetWorldToCamera(const crMatrix44& w2c, const crMatrix44& c2w) override;
    const crMatrix44& GetWorldToLocal() const override { return fView.GetWorldToLocal(); }
    const crMatrix44& GetLocalToWorld() const override { return fView.GetLocalToWorld(); }
    const voViewTransform& GetViewTransform() const override;
    // Appended to the interface: the whole view transform at once. A screen
    // size of 0 keeps the pipeline's own size.
    virtual void SetViewTransform(const voViewTransform& trans);
    void ScreenToWorldPoint(int n, uint32_t stride, const int32_t* scrX, const int32_t* scrY,
                            float dist, uint32_t strideOut, crPoint3* worldOut) override;
    void RefreshMatrices() override { RefreshScreenMatrices(); }
    void RefreshScreenMatrices() override;
    // The projection handed to the device for the current render layer: the
    // view's camera-to-NDC matrix pulled towards the camera layer by layer.
    crMatrix44 IGetProjection() const;
    // Brings what the view's reset bits name up to date (start of Render).
    void ITransformsToDevice();
    size_t GetViewStackSize() const override { return fViewStack.size(); }

    // ---- Material state overrides -----------------------------------------------------
    uint32_t GetMaterialOverrideOn(crGMatState::StateIdx category) const override;
    uint32_t GetMaterialOverrideOff(crGMatState::StateIdx category) const override;
    crGMatState PushMaterialOverride(const crGMatState& state, bool on) override;
    crGMatState PushMaterialOverride(crGMatState::StateIdx category, uint32_t bits,
                                     bool on) override;
    void PopMaterialOverride(const crGMatState& restore, bool on) override;
    const crGMatState& GetMaterialOverride(bool on) const override;

    // ---- Visibility, drawing and lights -----------------------------------------------------
    void Render(voDrawable* drawable, const std::vector<int16_t>& visList) override;
    void Draw(voDrawable* drawable) override;
    void BeginVisMgr(voVisMgr* visMgr) override;
    void EndVisMgr(voVisMgr* visMgr) override;
    bool TestVisibleWorld(const crBounds3Ext& worldBounds) override;
    bool TestVisibleWorld(const voSceneObject* sceneObj) override;
    bool HarvestVisible(voSpaceTree* space, std::vector<int16_t>& visList) override;
    bool SubmitOccluders(const std::vector<const voCullPoly*>& polyList) override;

    // ---- Override materials, layer modifiers and piggy-back layers -------------------------
    // The stack holds one reference on every material pushed. Popping an
    // empty stack does nothing.
    crGMaterial* PushOverrideMaterial(crGMaterial* mat) override;
    void PopOverrideMaterial(crGMaterial* restore) override;
    crGMaterial* GetOverrideMaterial() const override;
    size_t GetOverrideMaterialDepth() const { return fOverrideMat.size(); }
    voLayerInterface* AppendLayerInterface(voLayerInterface* layer,
                                           bool onAllLayers = false) override;
    voLayerInterface* RemoveLayerInterface(voLayerInterface* layer,
                                           bool onAllLayers = false) override;
    voLayerInterface* GetOverBaseLayer() const { return fOverBaseLayer; }
    voLayerInterface* GetOverAllLayer() const { return fOverAllLayer; }
    virtual voLayerInterface* PushPiggyBackLayer(voLayerInterface* layer);
    virtual voLayerInterface* PopPiggyBackLayer(voLayerInterface* layer);
    const std::vector<voLayerInterface*>& GetPiggyBackStack() const { return fPiggyBackStack; }
    int32_t GetActivePiggyBacks() const { return fActivePiggyBacks; }
    // Set by every override change so that a drawing device applies the
    // current material again.
    bool GetForceMatHandle() const { return fForceMatHandle; }
    void ClearForceMatHandle() { fForceMatHandle = false; }

    // ---- Shadows and outfits of this frame ----------------------------------------------------
    // Queues a slave; each queued slave holds one active reference on its
    // caster's key until the queue is emptied.
    void SubmitShadowSlave(voShadowSlave* slave) override;
    // The queue, lowest priority first; among equal priorities the later
    // submission comes first.
    const std::vector<voShadowSlave*>& GetShadowQueue() const;
    // Each listed outfit holds one reference on its key.
    void SubmitClothingOutfit(voComposedOutfit* co) override;
    const std::vector<voComposedOutfit*>& GetClothingOutfits() const { return fClothingOutfits; }
    const std::vector<voComposedOutfit*>& GetPrevClothingOutfits() const {
        return fPrevClothingOutfits;
    }
    // Whether the avatar render-target pool should be refilled or shrunk.
    bool CheckResources() override;
    std::vector<voRenderTarget*>& GetAvRTPool() { return fAvRTPool; }
    uint32_t GetAvNextFreeRT() const { return fAvNextFreeRT; }
    void SetAvNextFreeRT(uint32_t n) { fAvNextFreeRT = n; }
    uint16_t GetAvRTWidth() const { return fAvRTWidth; }
    // A slave that is being destroyed leaves the queue (voShadowSlave calls
    // this from its destructor).
    void IRemoveShadowSlave(voShadowSlave* slave);
    void ICloseShadowHoles();

    // ---- Lights --------------------------------------------------------------------------
    // The chain of registered lights lives in the lights themselves; the
    // pipeline keeps its head. Registering a linked light does nothing;
    // unregistering drops the light's device handle and unlinks it.
    void RegisterLight(voLightInfo* light) override;
    void UnRegisterLight(voLightInfo* light) override;
    voLightInfo* GetActiveLights() const { return fActiveLights; }
    // Lights of the running traversal, from BeginVisMgr to EndVisMgr: those
    // that may light any span, and those that may light characters.
    const std::vector<voLightInfo*>& GetVisLights() const { return fVisLights; }
    const std::vector<voLightInfo*>& GetCharLights() const { return fCharLights; }

    // ---- Device ----------------------------------------------------------------------------
    // The span drawing that Render ends in.
    virtual void RenderSpans(voDrawableSpans* ice, const std::vector<int16_t>& visList) = 0;

    // Counters
    uint32_t GetFrame() const { return fFrame; }
    uint32_t GetOrigWidth() const { return fOrigWidth; }
    uint32_t GetOrigHeight() const { return fOrigHeight; }
    bool GetWorldToCamLeftHanded() const { return fView.GetWorldToCamLeftHanded(); }
    const voPipelineViewSettings& GetViewSettings() const { return fView; }
    const voPipelineTweakSettings& GetTweaks() const { return fTweaks; }
    void SetCurrRenderLayer(uint32_t layer) { fCurrRenderLayer = layer; }

protected:
    // Where a drawing device takes what the shared operations computed.
    virtual void ICameraToDevice(const crMatrix44& w2c, const crMatrix44& c2w) = 0;
    virtual void IProjectionToDevice(const crMatrix44& proj) = 0;
    virtual void IRenderTargetToDevice(voRenderTarget* target) = 0;

    // Makes target (or the main screen) current without touching the stack.
    void IMakeCurrentRenderTarget(voRenderTarget* target);
    void ICameraChanged(bool leftHanded);
    // The visibility questions as the current view's culling answers them:
    // the visible leaves of a refreshed tree (the list emptied first), and
    // whether normal bounds are not wholly culled.
    void IHarvestVisible(voSpaceTree* space, std::vector<int16_t>& visList);
    bool IBoundsVisible(const crBounds3Ext& worldBounds);
    // Fills the light lists from the registered lights (BeginVisMgr).
    void ISelectLights(voVisMgr* visMgr);
    // End of a frame: releases the queued shadows with their caster
    // references, and the outfits not submitted again since the last frame;
    // this frame's outfits become the previous ones.
    void IEndFrameQueues();
    // Empties the shadow queue, releasing each slave's caster reference.
    void IClearShadowSlaves();
    // Empties an outfit list from the back: frees the avatar render target
    // of each outfit's layer, clears the layer's texture and releases the
    // reference on the outfit's key.
    void IClearClothingOutfits(std::vector<voComposedOutfit*>& outfits);

    voPipelineViewSettings fView;                  // the current view
    std::deque<voPipelineViewSettings> fViewStack; // views saved below it
    voPipelineTweakSettings fTweaks;
    crBitVector fDebugFlags;
    uint32_t fProperties = 0;
    uint32_t fMaxLayersAtOnce = 0;
    uint32_t fMaxPiggyBacks = 0;
    uint32_t fMaxNumLights = 0;
    uint32_t fMaxNumProjectors = 0;
    crGMatState fMatOverOn;       // bits forced on in every drawn layer
    crGMatState fMatOverOff;      // bits forced off
    bool fForceMatHandle = false; // the device must apply the material again
    uint32_t fCurrRenderLayer = 0;
    std::vector<voRenderTarget*> fRenderTargets; // stacked targets, null for the screen
    voRenderTarget* fCurrRenderTarget = nullptr;
    voRenderTarget* fCurrBaseRenderTarget = nullptr; // root of the current's parent chain
    crRef<crGDeviceRef> fCurrRenderTargetRef;
    uint32_t fOrigWidth = 0;
    uint32_t fOrigHeight = 0;
    uint32_t fColorDepth = 0;
    uint32_t fInSceneDepth = 0;
    double fTime = 0.0;
    uint32_t fFrame = 0; // counts camera changes
    uint32_t fRenderCnt = 0;
    uint32_t fVtxRefTime = 0;
    bool fVSync = false;
    uint16_t fAvRTWidth = 1024;
    uint32_t fAvNextFreeRT = 0;
    voLightInfo* fActiveLights = nullptr;  // head of the registered lights, newest first
    std::vector<voLightInfo*> fVisLights;  // this traversal's lights; not owned
    std::vector<voLightInfo*> fCharLights; // this traversal's character lights

    // Overrides. The override stack holds one reference per non-null entry;
    // the layer chains and piggy-back layers are borrowed.
    std::vector<crGMaterial*> fOverrideMat;
    crGMaterial* fHoldMat = nullptr;                // device use
    std::vector<voLayerInterface*> fOverLayerStack; // device use
    voLayerInterface* fOverBaseLayer = nullptr;     // modifiers of the base layer
    voLayerInterface* fOverAllLayer = nullptr;      // modifiers of every layer
    std::vector<voLayerInterface*> fPiggyBackStack;
    int32_t fMatPiggyBacks = 0;
    int32_t fActivePiggyBacks = 0;
    crGMaterial* fCurrMaterial = nullptr; // the material being drawn
    voLayerInterface* fCurrLay = nullptr; // the layer being drawn
    uint32_t fCurrLayerIdx = 0;
    uint32_t fCurrNumLayers = 0;
    uint32_t fCurrLightingMethod = 0;

    // This frame's shadows; the slaves belong to their masters' pools.
    // Submission appends to fShadows, which keeps submission order (the
    // slaves of one caster side by side); the queue that is read is put in
    // order once, when it is read: the same order as inserting each slave
    // at its place, for the cost of one sort a frame.
    std::vector<voShadowSlave*> fShadows;             // null where a slave was taken out
    size_t fShadowHoles = 0;                          // the nulls in fShadows
    mutable std::vector<voShadowSlave*> fShadowQueue; // fShadows in queue order
    mutable bool fShadowsSorted = true;               // fShadowQueue is up to date
    uint32_t fShadowSerial = 0; // the next submission's number, from 0 each frame
    // Sort keys of the queue, kept between frames so sorting allocates
    // nothing once the queue has reached its usual length.
    mutable std::vector<std::pair<uint64_t, voShadowSlave*>> fShadowSortScratch;
    // Casters whose references go at frame end, each with how many it holds.
    std::vector<std::pair<voKey, uint32_t>> fReleaseScratch;
    // This frame's outfits and last frame's; each entry holds a key reference.
    std::vector<voComposedOutfit*> fClothingOutfits;
    std::vector<voComposedOutfit*> fPrevClothingOutfits;
    double fAvRTShrinkValidSince = 0.0;
    // Avatar render targets: the first fAvNextFreeRT are in use. Device work
    // fills and shrinks the pool; the pipeline only hands targets back.
    std::vector<voRenderTarget*> fAvRTPool;
};

// The shared pipeline over one device. DeviceType supplies
// SetWorldToCameraMatrix, SetProjectionMatrix, SetRenderTarget and
// GetErrorString.
template <class DeviceType>
class vo3DPipeline : public vo3DPipelineBase {
public:
    explicit vo3DPipeline(const crG3DDeviceModeRecord* devMode) : vo3DPipelineBase(devMode) {}

    ST::string GetErrorString() override { return fDevice.GetErrorString(); }

protected:
    void ICameraToDevice(const crMatrix44& w2c, const crMatrix44& c2w) override {
        fDevice.SetWorldToCameraMatrix(w2c, c2w);
    }
    void IProjectionToDevice(const crMatrix44& proj) override { fDevice.SetProjectionMatrix(proj); }
    void IRenderTargetToDevice(voRenderTarget* target) override { fDevice.SetRenderTarget(target); }

    DeviceType fDevice;
};
