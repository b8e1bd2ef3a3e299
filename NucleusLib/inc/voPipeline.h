// voPipeline: the renderer through which every other part reaches the screen.
//
// The client makes exactly one pipeline after device selection and owns it
// until shutdown; the page tree manager drives each frame through it, and
// render requests, shadows, lights, plates, the camera, the GUI, the scripts
// and the console query and steer it. Everybody else holds a plain pointer to
// voPipeline and calls the operations below; nobody downcasts it. The shared
// implementation of everything above the graphics device is vo3DPipeline;
// the concrete pipelines add a device.
//
// The class is creatable only so that the factory can answer class-tree
// questions about it: its creator never makes one (the client constructs the
// pipeline directly).
//
// Conventions shared by the operations:
// - debug flags are bit numbers in a growable bit vector; the numbers have
//   no names here, callers and pipeline agree on them;
// - properties are bits of one 32-bit mask: SetProperty sets or clears the
//   given bits, GetProperty says whether any of them is set;
// - drawable type and sub-type masks are compared with a drawable's type
//   bits, and a drawable sharing no bit with the view's mask is not drawn;
// - visible-span lists are lists of 16-bit span indices into a drawable;
// - gamma ramps have 256 entries (SetGamma) or 1024 entries (SetGamma10).
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/stString.h"
#include "crGMatState.h"
#include "voCreatable.h"
#include "voDisplayMode.h"

#include <cstdint>
#include <vector>

class crBounds3Ext;
class crGDeviceRef;
class crGMaterial;
class voAccessSpan;
class voCullPoly;
class voDrawable;
class voDrawableSpans;
class voFogEnvironment;
class voGBufferGroup;
class voKey;
class voLayer;
class voLayerInterface;
class voLightInfo;
class voMipmap;
class voRenderRequest;
class voRenderTarget;
class voSceneObject;
class voShadowSlave;
class voSpaceTree;
class voTextFont;
class voVertexSpan;
class voViewTransform;
class voVisMgr;
struct crMatrix44;

// What the pipeline holds of an avatar's outfit whose body texture it
// composes: the outfit's key, which the pipeline holds a reference on while
// the outfit is queued, and the layer that shows the composed texture. The
// clothing outfit (voAvatar) is the one kind; it lives above the renderer,
// so the renderer names no more of it than this.
class voComposedOutfit {
public:
    virtual const voKey& GetComposedKey() const = 0;
    virtual voLayer* GetTargetLayer() const = 0;

protected:
    ~voComposedOutfit() = default;
};

class voPipeline : public voCreatable {
    VO_CREATABLE(voPipeline, voCreatable)

public:
    // Bits of a render target's flags.
    enum RenderTargetFlags : uint32_t {
        kRTMainScreen = 0x0,
        kRTOffscreen = 0x1,
        kRTTexture = 0x2,
        kRTPerspProjected = 0x4,
        kRTOrthoProjected = 0x8,
        kRTProjected = kRTOrthoProjected | kRTPerspProjected,
    };

    // Bits of a view's render state.
    enum RenderStateSettings : uint32_t {
        kRenderNormal = 0x0,
        kRenderProjection = 0x1,
        kRenderShadow = 0x2,
        kRenderBaseLayerOnly = 0x4,
        kRenderNoPiggyBacks = 0x8,
        kRenderClearColor = 0x10,
        kRenderClearDepth = 0x20,
        kRenderOrthogonal = 0x40,
        kRenderNoProjection = 0x80,
        kRenderNoLights = 0x100,
        kRenderShadowErase = 0x200,
    };

    // The parameters a pipeline is made with. The client writes the defaults
    // into "graphics.ini" and restores them after a failed creation.
    struct PipelineParams {
        int32_t Width = 800;
        int32_t Height = 600;
        bool Windowed = false;
        int32_t ColorDepth = 32;
        int32_t AntiAliasingAmount = 0;
        int32_t AnisotropicLevel = 0;
        int32_t TextureQuality = 2;
        int32_t VideoQuality = 2;
        int32_t Shadows = 0;
        int32_t PlanarReflections = 0;
        bool VSync = false;
    };

    voPipeline() = default;

    // ---- Per-drawable work of a frame ----------------------------------------
    // Fills visList with the drawable's visible spans for this view; false
    // leaves the drawable out of the frame.
    virtual bool PreRender(voDrawable* drawable, std::vector<int16_t>& visList,
                           voVisMgr* visMgr = nullptr) = 0;
    virtual bool PrepForRender(voDrawable* drawable, std::vector<int16_t>& visList,
                               voVisMgr* visMgr = nullptr) = 0;
    virtual void Render(voDrawable* drawable, const std::vector<int16_t>& visList) = 0;
    // A whole drawable, outside the page traversal.
    virtual void Draw(voDrawable* drawable) = 0;

    // ---- Device resources -------------------------------------------------------
    virtual voTextFont* MakeTextFont(const ST::string& face, uint16_t size) = 0;
    virtual void CheckVertexBufferRef(voGBufferGroup* owner, uint32_t idx) = 0;
    virtual void CheckIndexBufferRef(voGBufferGroup* owner, uint32_t idx) = 0;
    virtual bool OpenAccess(voAccessSpan& dst, voDrawableSpans* drawable, const voVertexSpan* span,
                            bool readOnly) = 0;
    virtual bool CloseAccess(voAccessSpan& acc) = 0;
    virtual void CheckTextureRef(voLayerInterface* layer) = 0;

    // ---- Fog of the current view ------------------------------------------------
    // Copies type, start, end, density and colour (not the key).
    virtual void SetDefaultFogEnviron(voFogEnvironment* fog) = 0;
    virtual const voFogEnvironment& GetDefaultFogEnviron() const = 0;

    // ---- Lights -------------------------------------------------------------------
    virtual void RegisterLight(voLightInfo* light) = 0;
    virtual void UnRegisterLight(voLightInfo* light) = 0;

    // ---- Render requests, clearing and render targets ----------------------------
    virtual void PushRenderRequest(voRenderRequest* req) = 0;
    virtual void PopRenderRequest(voRenderRequest* req) = 0;
    virtual void ClearRenderTarget(voDrawable* clearDrawable) = 0;
    // A missing colour or depth is not cleared.
    virtual void ClearRenderTarget(const crColorRGBA* col = nullptr,
                                   const float* depth = nullptr) = 0;
    // A missing colour or depth keeps the view's value.
    virtual void SetClear(const crColorRGBA* col = nullptr, const float* depth = nullptr) = 0;
    virtual crColorRGBA GetClearColor() const = 0;
    virtual float GetClearDepth() const = 0;
    virtual crGDeviceRef* MakeRenderTargetRef(voRenderTarget* owner) = 0;
    // Null means the main screen. Every push is paired with one pop.
    virtual void PushRenderTarget(voRenderTarget* target) = 0;
    virtual voRenderTarget* PopRenderTarget() = 0;

    // ---- Frame ------------------------------------------------------------------------
    // True: the device cannot render now and the caller skips this frame.
    virtual bool BeginRender() = 0;
    virtual bool EndRender() = 0;
    virtual void RenderScreenElements() = 0;
    // A traversal's visible light lists are built and emptied here.
    virtual void BeginVisMgr(voVisMgr* visMgr) = 0;
    virtual void EndVisMgr(voVisMgr* visMgr) = 0;

    // ---- Display ----------------------------------------------------------------------
    virtual bool IsFullScreen() const = 0;
    // Viewport of the current view, in pixels.
    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;
    virtual uint32_t ColorDepth() const = 0;
    virtual void Resize(uint32_t width, uint32_t height) = 0;

    // ---- Visibility -------------------------------------------------------------------
    virtual bool TestVisibleWorld(const crBounds3Ext& worldBounds) = 0;
    virtual bool TestVisibleWorld(const voSceneObject* sceneObj) = 0;
    virtual bool HarvestVisible(voSpaceTree* space, std::vector<int16_t>& visList) = 0;
    // The polygons are not copied: they must live until the next cull.
    virtual bool SubmitOccluders(const std::vector<const voCullPoly*>& polyList) = 0;

    // ---- Debug flags, limits and properties ------------------------------------------
    virtual void SetDebugFlag(uint32_t flag, bool on) = 0;
    // A flag beyond the bit vector reads as clear.
    virtual bool IsDebugFlagSet(uint32_t flag) const = 0;
    // 0 means no occluder culling.
    virtual void SetMaxCullNodes(uint16_t max) = 0;
    virtual uint16_t GetMaxCullNodes() const = 0;
    // True when resources should be (re)loaded with LoadResources.
    virtual bool CheckResources() = 0;
    virtual void LoadResources() = 0;
    virtual void SetProperty(uint32_t prop, bool on) = 0;
    virtual bool GetProperty(uint32_t prop) const = 0;
    virtual uint32_t GetMaxLayersAtOnce() const = 0;

    // ---- Drawable type masks of the current view --------------------------------------
    virtual void SetDrawableTypeMask(uint32_t mask) = 0;
    virtual uint32_t GetDrawableTypeMask() const = 0;
    virtual void SetSubDrawableTypeMask(uint32_t mask) = 0;
    virtual uint32_t GetSubDrawableTypeMask() const = 0;

    // ---- Camera and view of the current view ------------------------------------------
    virtual crPoint3 GetViewPositionWorld() const = 0;
    virtual crVector3 GetViewAcrossWorld() const = 0;
    virtual crVector3 GetViewUpWorld() const = 0;
    virtual crVector3 GetViewDirWorld() const = 0;
    // Across, up and direction, in that order.
    virtual void GetViewAxesWorld(crVector3 axes[3]) const = 0;
    // Degrees.
    virtual void GetFOV(float& fovX, float& fovY) const = 0;
    virtual void SetFOV(float fovX, float fovY) = 0;
    // GetSize gives the screen size in pixels; SetSize makes the view
    // orthogonal with that extent in view units.
    virtual void GetSize(float& width, float& height) const = 0;
    virtual void SetSize(float width, float height) = 0;
    virtual void GetDepth(float& hither, float& yon) const = 0;
    virtual void SetDepth(float hither, float yon) = 0;
    // Scales the per-layer depth offsets.
    virtual void SetZBiasScale(float scale) = 0;
    virtual float GetZBiasScale() const = 0;
    virtual const crMatrix44& GetWorldToCamera() const = 0;
    virtual const crMatrix44& GetCameraToWorld() const = 0;
    virtual void SetWorldToCamera(const crMatrix44& w2c, const crMatrix44& c2w) = 0;
    // The current object transform.
    virtual const crMatrix44& GetWorldToLocal() const = 0;
    virtual const crMatrix44& GetLocalToWorld() const = 0;
    virtual const voViewTransform& GetViewTransform() const = 0;
    // For each of n screen positions, the world point `dist` along its view
    // ray. The arrays are consecutive elements: both strides are ignored.
    virtual void ScreenToWorldPoint(int n, uint32_t stride, const int32_t* scrX,
                                    const int32_t* scrY, float dist, uint32_t strideOut,
                                    crPoint3* worldOut) = 0;
    virtual void RefreshMatrices() = 0;
    virtual void RefreshScreenMatrices() = 0;

    // ---- Material overrides --------------------------------------------------------------
    // Returns the previous override material.
    virtual crGMaterial* PushOverrideMaterial(crGMaterial* mat) = 0;
    virtual void PopOverrideMaterial(crGMaterial* restore) = 0;
    virtual crGMaterial* GetOverrideMaterial() const = 0;
    virtual voLayerInterface* AppendLayerInterface(voLayerInterface* layer,
                                                   bool onAllLayers = false) = 0;
    virtual voLayerInterface* RemoveLayerInterface(voLayerInterface* layer,
                                                   bool onAllLayers = false) = 0;
    virtual uint32_t GetMaterialOverrideOn(crGMatState::StateIdx category) const = 0;
    virtual uint32_t GetMaterialOverrideOff(crGMatState::StateIdx category) const = 0;
    // Each push returns the state to hand back to the matching pop.
    virtual crGMatState PushMaterialOverride(const crGMatState& state, bool on) = 0;
    virtual crGMatState PushMaterialOverride(crGMatState::StateIdx category, uint32_t bits,
                                             bool on) = 0;
    virtual void PopMaterialOverride(const crGMatState& restore, bool on) = 0;
    virtual const crGMatState& GetMaterialOverride(bool on) const = 0;

    // ---- Shadows and avatar outfits of this frame ---------------------------------------
    virtual void SubmitShadowSlave(voShadowSlave* slave) = 0;
    virtual void SubmitClothingOutfit(voComposedOutfit* co) = 0;

    // ---- Gamma ----------------------------------------------------------------------------
    virtual bool SetGamma(float eR, float eG, float eB) = 0;
    virtual bool SetGamma(const uint16_t* tabR, const uint16_t* tabG, const uint16_t* tabB) = 0;
    virtual bool SetGamma(float e) { return SetGamma(e, e, e); }
    virtual bool SetGamma(const uint16_t* table) { return SetGamma(table, table, table); }
    virtual bool SetGamma10(const uint16_t* table) { return SetGamma10(table, table, table); }
    virtual bool SetGamma10(const uint16_t* tabR, const uint16_t* tabG, const uint16_t* tabB) {
        (void)tabR;
        (void)tabG;
        (void)tabB;
        return false;
    }
    // Callers build 1024-entry ramps for SetGamma10 when this is true.
    virtual bool Supports10BitGamma() const { return false; }

    // ---- Screen capture, errors and display modes ----------------------------------------
    virtual bool CaptureScreen(voMipmap* dest, bool flipVertical = false, uint16_t width = 0,
                               uint16_t height = 0) = 0;
    virtual voMipmap* ExtractMipMap(voRenderTarget* targ) = 0;
    // Non-empty right after construction means the pipeline failed.
    virtual ST::string GetErrorString() = 0;
    virtual void GetSupportedDisplayModes(std::vector<voDisplayMode>* res, int colorDepth = 32) = 0;
    virtual int GetMaxAnisotropicSamples() = 0;
    virtual int GetMaxAntiAlias(int width, int height, int colorDepth) = 0;
    virtual void ResetDisplayDevice(int width, int height, int colorDepth, bool windowed,
                                    int numAASamples, int maxAnisotropicSamples,
                                    bool vSync = false) = 0;
    virtual size_t GetViewStackSize() const = 0;

    // ---- Desktop and process-wide parameters ------------------------------------------------
    int32_t GetDesktopWidth() const { return fDesktopParams.Width; }
    int32_t GetDesktopHeight() const { return fDesktopParams.Height; }
    int32_t GetDesktopColorDepth() const { return fDesktopParams.ColorDepth; }
    static PipelineParams& GetDefaultParams() { return fDefaultPipeParams; }
    void SetBackingScale(float scale) { fBackingScale = scale; }
    float GetBackingScale() const { return fBackingScale; }

    // The defaults written to "graphics.ini", and the parameters the next
    // pipeline is made with. Main thread only.
    static PipelineParams fDefaultPipeParams;
    static PipelineParams fInitialPipeParams;

protected:
    voDisplayMode fDesktopParams; // nothing fills it: stays zero
    float fBackingScale = 1.0f;   // the progress display scales by it
};

// Defined after the class: the records' initial values must be known first.
inline voPipeline::PipelineParams voPipeline::fDefaultPipeParams;
inline voPipeline::PipelineParams voPipeline::fInitialPipeParams;
