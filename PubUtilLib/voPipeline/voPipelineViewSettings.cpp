#include "voPipeline/voPipelineViewSettings.h"

#include "CoreLib/crBounds.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voSpan.h"
#include "voPipeline.h"
#include "voScene/voCullPoly.h"
#include "voScene/voVisMgr.h"

namespace {

constexpr uint16_t kDefaultMaxCullNodes = 250;
constexpr uint16_t kDefaultScreenWidth = 800;
constexpr uint16_t kDefaultScreenHeight = 600;
constexpr size_t kFrustumNodes = 6;
// The one debug flag the view reads: capture the occluders as a mesh.
constexpr uint32_t kCaptureOccludersFlag = 5;

} // namespace

void voPipelineViewSettings::Reset(voPipeline* pipeline) {
    fPipeline = pipeline;
    fDrawableTypeMask = voDrawable::kNormal;
    fSubDrawableTypeMask = voDrawable::kSubNormal;
    fRenderState = voPipeline::kRenderClearColor | voPipeline::kRenderClearDepth;
    fRenderRequest = nullptr;

    fClearDepth = 1.f;
    fClearColor.Set(0.f, 0.f, 0.f, 0.f);
    fDefaultFog.Clear();

    fCullTree.Reset();
    fMaxCullNodes = kDefaultMaxCullNodes;

    fLocalToWorld.Reset();
    fWorldToLocal.Reset();
    fTransform.fCameraToWorld.Reset();
    fTransform.fWorldToCamera.Reset();
    fTransform.fFlags = voViewTransform::kViewPortRelative;
    fTransform.SetScreenSize(kDefaultScreenWidth, kDefaultScreenHeight);
    // The whole screen: x and y both run from 0 to 1 (the z of each range
    // takes no part).
    fTransform.fViewPortX = crPoint3(0.f, 1.f, 1.f);
    fTransform.fViewPortY = crPoint3(0.f, 1.f, 1.f);

    fCullTreeDirty = true;
    fLocalToWorldLeftHanded = false;
    fWorldToCamLeftHanded = false;
    fViewVectorsDirty = true;
}

// ---- Culling ------------------------------------------------------------------------------

bool voPipelineViewSettings::SubmitOccluders(const std::vector<const voCullPoly*>& polyList) {
    fCullPolys.clear();
    fCullHoles.clear();
    for (const voCullPoly* poly : polyList) {
        if (!poly)
            continue;
        (poly->IsHole() ? fCullHoles : fCullPolys).push_back(poly);
    }
    fCullTreeDirty = true;
    return true;
}

void voPipelineViewSettings::RefreshCullTree() {
    fCullTree.Reset();
    fCullTree.SetViewPos(fTransform.GetPosition());

    // Debug flag 5 captures the occluders of the main view as a mesh.
    const bool capture = fPipeline && fPipeline->IsDebugFlagSet(kCaptureOccludersFlag) &&
                         !fPipeline->GetViewStackSize();
    if (capture) {
        fCullTree.SetVisualizationYon(fTransform.GetYon());
        fCullTree.BeginCapturePolys();
    } else {
        fCullTree.EndCapturePolys();
    }

    // GetWorldToNDC makes the matrix (camera-to-NDC first) when it is not
    // marked set.
    const crMatrix44& worldToNDC = fTransform.GetWorldToNDC();
    fCullTree.Reset();
    fCullTree.ReserveNodes(kFrustumNodes);
    fCullTree.InitFrustum(worldToNDC);
    fCullTreeDirty = false;

    if (fMaxCullNodes) {
        for (const voCullPoly* poly : fCullPolys) {
            fCullTree.AddPoly(*poly);
            if (fCullTree.GetNumNodes() >= fMaxCullNodes)
                break;
        }
        fCullPolys.clear();
        for (const voCullPoly* poly : fCullHoles)
            fCullTree.AddPoly(*poly);
        fCullHoles.clear();
    }

    // The captured mesh lasts for this rebuild only.
    if (fCullTree.IsCapturing()) {
        fCullTree.EndCapturePolys();
        fCullTree.ReleaseCapture();
    }
}

bool voPipelineViewSettings::TestVisibleWorld(const crBounds3Ext& worldBounds) {
    // Full, empty and uninitialised bounds say nothing about where a thing
    // is: none of them counts as seen.
    if (worldBounds.GetType() != kBoundsNormal)
        return false;
    return GetCullTree().BoundsVisible(worldBounds);
}

bool voPipelineViewSettings::TestVisibleWorld(const voSceneObject* sceneObj) {
    const voDrawInterface* di = sceneObj ? sceneObj->GetDrawInterface() : nullptr;
    if (!di)
        return false;
    const voVisMgr* visMgr = voGlobalVisMgr::Instance();
    for (size_t i = 0; i < di->GetNumDrawables(); ++i) {
        const voDrawableSpans* ds = voDrawableSpans::ConvertNoRef(di->GetDrawable(i));
        if (!ds)
            continue;
        const uint32_t index = di->GetDrawableMeshIndex(i);
        if (index == voDrawInterface::kNoSpanSet || index >= ds->GetNumDISpanIndices())
            continue;
        const voDISpanIndex& spans = ds->GetDISpans(index);
        if (spans.IsMatrixOnly())
            continue;
        for (uint32_t k = 0; k < spans.GetCount(); ++k) {
            if (spans[k] >= ds->GetNumSpans())
                continue;
            const voSpan* span = ds->GetSpan(spans[k]);
            if (!span || (span->fProps & voSpan::kPropNoDraw))
                continue;
            if (visMgr && (!span->GetVisSet().Overlap(visMgr->GetVisSet()) ||
                           span->GetVisNot().Overlap(visMgr->GetVisNot())))
                continue;
            if (TestVisibleWorld(span->fWorldBounds))
                return true;
        }
    }
    return false;
}
