#include "voPipeline/voPipelineViewSettings.h"

#include "CoreLib/crBounds.h"
#include "crGMatState.h"
#include "crResMgr.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voSpan.h"
#include "voPipeline.h"
#include "voScene/voCullPoly.h"
#include "voScene/voVisMgr.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

namespace {

constexpr uint16_t kDefaultMaxCullNodes = 250;
constexpr uint16_t kDefaultScreenWidth = 800;
constexpr uint16_t kDefaultScreenHeight = 600;
constexpr size_t kFrustumNodes = 6;
// The one debug flag the view reads: capture the occluders as a mesh.
constexpr uint32_t kCaptureOccludersFlag = 5;

// The material of the captured occluders: pink, half transparent, not
// hiding what lies behind it.
crGMaterial* MakeCullProxyMaterial() {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return nullptr;          // only a key can own it
    auto* mat = new crGMaterial; // its one reference goes to the key
    if (!mgr->NewKey("OcclusionSnapMat", mat, voLocation::kGlobalFixedLoc, voLoadMask::kAlways)) {
        mat->UnRef();
        return nullptr;
    }
    if (voLayer* layer = voLayer::ConvertNoRef(mat->MakeBaseLayer())) {
        const crColorRGBA pink(1.f, 0.5f, 0.5f, 1.f);
        layer->SetPreshadeColor(pink);
        layer->SetRuntimeColor(pink);
        layer->SetAmbientColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
        layer->SetOpacity(0.5f);
        layer->SetZFlags(layer->GetZFlags() | crGMatState::kZNoZWrite);
        layer->SetBlendFlags(layer->GetBlendFlags() | crGMatState::kBlendAlpha);
    }
    return mat;
}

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

    // A view that is reset forgets its proxy; the reference goes with it.
    ReleaseCullProxy();
    fDrawableTypeMask = voDrawable::kNormal;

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
    fCullPolysExpired = false;
    fCullTreeDirty = true;
    return true;
}

void voPipelineViewSettings::RefreshCullTree() {
    fCullTree.Reset();
    fCullTree.SetViewPos(fTransform.GetPosition());

    const bool flagSet = fPipeline && fPipeline->IsDebugFlagSet(kCaptureOccludersFlag);
    if (fCullProxy && !flagSet)
        ReleaseCullProxy();

    // Debug flag 5 captures the occluders of the main view as a mesh, once:
    // the proxy made from it stays while the flag does.
    const bool capture = flagSet && !fCullProxy && !fPipeline->GetViewStackSize();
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

    if (fMaxCullNodes && fCullPolysExpired) {
        // Listed before an earlier rebuild that kept them: their occluders
        // may be gone since.
        fCullPolys.clear();
        fCullHoles.clear();
    } else if (!fMaxCullNodes) {
        // The lists stay, but the polygons are only lent until this
        // rebuild.
        fCullPolysExpired = true;
    } else {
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

    if (fCullTree.IsCapturing()) {
        fCullTree.EndCapturePolys();
        IMakeCullProxy();
        // The tree's copy of the mesh lasts for this rebuild only.
        fCullTree.ReleaseCapture();
    }
}

void voPipelineViewSettings::IMakeCullProxy() {
    const std::vector<uint16_t>& tris = fCullTree.GetCaptureTris();
    if (tris.empty())
        return;
    crGMaterial* mat = MakeCullProxyMaterial();
    if (!mat)
        return;
    const std::vector<crPoint3>& verts = fCullTree.GetCaptureVerts();
    voDrawableSpans* proxy = voDrawableGenerator::GenerateDrawable(
        static_cast<uint32_t>(verts.size()), verts.data(), fCullTree.GetCaptureNorms().data(),
        nullptr, 0, fCullTree.GetCaptureColors().data(), true, nullptr,
        static_cast<uint32_t>(tris.size()), tris.data(), mat, crMatrix44(), true);
    if (!proxy || !proxy->GetKey()) {
        // Nothing took the material: its key lets it go.
        if (voKey key = mat->GetKey())
            key->UnRefObject();
        return;
    }
    fCullProxy = proxy;
    fCullProxy->GetKey()->RefObject();
    fCullProxy->SetType(voDrawable::kOccSnapProxy);
    fDrawableTypeMask |= voDrawable::kOccSnapProxy;
    fCullProxy->PrepForRender(fPipeline);
}

void voPipelineViewSettings::ReleaseCullProxy() {
    if (!fCullProxy)
        return;
    voDrawableSpans* proxy = fCullProxy;
    fCullProxy = nullptr;
    fDrawableTypeMask &= ~uint32_t(voDrawable::kOccSnapProxy);
    if (voKey key = proxy->GetKey())
        key->UnRefObject();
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
