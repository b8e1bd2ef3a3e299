// voPipelineViewSettings: everything that belongs to one view of the scene.
//
// Which drawable types the view shows, its default fog, clear colour and
// depth, its view transform and the current object transform, its render
// state and the bits of the transforms that still have to reach the device.
// The shared pipeline keeps its current view in one of these (fView) and
// edits it through the operations of the renderer interface; the pipeline
// owns it and the view only points back at its pipeline.
//
// Culling: the occluder polygons submitted for the frame (borrowed, they
// must live until the next rebuild) and the cull tree made from the frustum
// and those polygons. The tree is rebuilt lazily: whatever changes the view
// or the polygons marks it dirty, and the first question afterwards
// rebuilds it.
//
// While pipeline debug flag 5 is set, the main view's next rebuild captures
// the occluders it places as a mesh and keeps it as a debug drawable (the
// cull proxy, type kOccSnapProxy), which the view then shows; the view
// holds an active reference to it through its key, released when the flag
// is cleared (at the next rebuild), on Reset and by ReleaseCullProxy, which
// the pipeline calls when it goes. Copies of a view share the proxy: only
// the pipeline's own view releases it. Main thread only.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crMatrix44.h"
#include "voDrawable.h"
#include "voPipeline/voCullTree.h"
#include "voPipeline/voFogEnvironment.h"
#include "voTransform/voViewTransform.h"

#include <cstdint>
#include <vector>

class crBounds3Ext;
class voCullPoly;
class voDrawableSpans;
class voPipeline;
class voSceneObject;
class voRenderRequest;

class voPipelineViewSettings {
public:
    // Transforms changed since the device last saw them.
    enum XformResets : uint8_t {
        kResetProjection = 0x1,
        kResetCamera = 0x2,
        kResetL2W = 0x4,
        kResetAll = 0x7,
    };

    voPipelineViewSettings() = default;

    // The defaults of a new view: only normal drawables, clearing colour and
    // depth to transparent black and 1, no fog, identity transforms, an
    // 800 x 600 screen with the whole of it as viewport, culling dirty.
    void Reset(voPipeline* pipeline);

    // Owner
    voPipeline* GetPipeline() const { return fPipeline; }

    // Drawable types
    uint32_t GetDrawableTypeMask() const { return fDrawableTypeMask; }
    void SetDrawableTypeMask(uint32_t mask) { fDrawableTypeMask = mask; }
    uint32_t GetSubDrawableTypeMask() const { return fSubDrawableTypeMask; }
    void SetSubDrawableTypeMask(uint32_t mask) { fSubDrawableTypeMask = mask; }

    // Fog and clearing
    const voFogEnvironment& GetDefaultFog() const { return fDefaultFog; }
    voFogEnvironment& GetDefaultFog() { return fDefaultFog; }
    void SetDefaultFog(const voFogEnvironment& fog) { fDefaultFog.CopyValues(fog); }
    const crColorRGBA& GetClearColor() const { return fClearColor; }
    void SetClearColor(const crColorRGBA& color) { fClearColor = color; }
    float GetClearDepth() const { return fClearDepth; }
    void SetClearDepth(float depth) { fClearDepth = depth; }

    // Transforms
    const voViewTransform& GetConstViewTransform() const { return fTransform; }
    voViewTransform& GetViewTransform() { return fTransform; }
    const crMatrix44& GetLocalToWorld() const { return fLocalToWorld; }
    const crMatrix44& GetWorldToLocal() const { return fWorldToLocal; }
    uint8_t GetXformResetFlags() const { return fXformResetFlags; }
    void ClearXformResetFlags(uint8_t flags) { fXformResetFlags &= uint8_t(~flags); }
    bool GetWorldToCamLeftHanded() const { return fWorldToCamLeftHanded; }
    void SetWorldToCamLeftHanded(bool left) { fWorldToCamLeftHanded = left; }

    // Culling
    uint16_t GetMaxCullNodes() const { return fMaxCullNodes; }
    void SetMaxCullNodes(uint16_t max) { fMaxCullNodes = max; }
    bool IsCullTreeDirty() const { return fCullTreeDirty; }
    void MakeCullTreeDirty() { fCullTreeDirty = true; }
    // Holes go to their own list, everything else is an occluder; the
    // polygons are not copied. Always true.
    bool SubmitOccluders(const std::vector<const voCullPoly*>& polyList);
    // The frustum, then the occluders in submission order until the tree
    // holds fMaxCullNodes nodes, then every hole. With fMaxCullNodes 0 only
    // the frustum is built and the lists are kept, but no later rebuild
    // reads them: the polygons were lent only until this one.
    void RefreshCullTree();
    // The tree, rebuilt first when dirty.
    voCullTree& GetCullTree() {
        if (fCullTreeDirty)
            RefreshCullTree();
        return fCullTree;
    }
    const std::vector<const voCullPoly*>& GetCullPolys() const { return fCullPolys; }
    // The debug drawable of the captured occluders, or null.
    voDrawableSpans* GetCullProxy() const { return fCullProxy; }
    // Gives back the reference to the cull proxy and stops showing it.
    void ReleaseCullProxy();
    const std::vector<const voCullPoly*>& GetCullHoles() const { return fCullHoles; }
    // Normal bounds not wholly culled (empty, full and unset bounds: false).
    bool TestVisibleWorld(const crBounds3Ext& worldBounds);
    // True when at least one drawn span of the object is in the current
    // visibility sets and not wholly culled.
    bool TestVisibleWorld(const voSceneObject* sceneObj);

    // Render state and request
    uint32_t GetRenderState() const { return fRenderState; }
    void SetRenderState(uint32_t state) { fRenderState = state; }
    voRenderRequest* GetRenderRequest() const { return fRenderRequest; }

private:
    // The cull proxy from the capture of this rebuild, when it has triangles.
    void IMakeCullProxy();

    voPipeline* fPipeline = nullptr;                        // the owner
    uint32_t fDrawableTypeMask = voDrawable::kNormal;       // voDrawable::voDrawableType bits
    uint32_t fSubDrawableTypeMask = voDrawable::kSubNormal; // voSubDrawableType bits
    voFogEnvironment fDefaultFog;                           // unkeyed
    crColorRGBA fClearColor;
    float fClearDepth = 1.f;
    voViewTransform fTransform;
    crMatrix44 fLocalToWorld; // the current object transform
    crMatrix44 fWorldToLocal;
    std::vector<const voCullPoly*> fCullPolys; // occluders of the frame; not owned
    std::vector<const voCullPoly*> fCullHoles; // holes of the frame; not owned
    bool fCullPolysExpired = false;            // the lists outlived the rebuild they were lent for
    voCullTree fCullTree;
    voDrawableSpans* fCullProxy = nullptr; // held through an active key reference, or null
    uint16_t fMaxCullNodes = 250;
    uint32_t fRenderState = 0;                 // voPipeline::RenderStateSettings bits
    voRenderRequest* fRenderRequest = nullptr; // not owned
    bool fCullTreeDirty = true;
    uint8_t fXformResetFlags = 0;
    bool fLocalToWorldLeftHanded = false;
    bool fWorldToCamLeftHanded = false;
    bool fViewVectorsDirty = true;
};
