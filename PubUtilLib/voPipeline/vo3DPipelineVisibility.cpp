// The shared pipeline's part of the frame traversal: the light lists that
// bracket a traversal, the visibility harvest of space trees, single
// visibility tests, and the drawing of the harvested spans.
#include "voPipeline/vo3DPipeline.h"

#include "CoreLib/crBounds.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voSpaceTree.h"

namespace {

// Span list of Draw, shared by every call (Draw is not re-entrant).
std::vector<int16_t> sDrawScratch;

} // namespace

// ---- Light lists of a traversal ---------------------------------------------------------

void vo3DPipelineBase::BeginVisMgr(voVisMgr* visMgr) {
    fVisLights.clear();
    fCharLights.clear();
    ISelectLights(visMgr);
}

void vo3DPipelineBase::EndVisMgr(voVisMgr* visMgr) {
    (void)visMgr;
    fCharLights.clear();
    fVisLights.clear();
}

// ---- Visibility -----------------------------------------------------------------------------

bool vo3DPipelineBase::HarvestVisible(voSpaceTree* space, std::vector<int16_t>& visList) {
    if (!space)
        return false;
    space->SetViewPos(GetViewPositionWorld());
    if (!space->IsEmpty())
        space->Refresh();
    IHarvestVisible(space, visList);
    return !visList.empty();
}

bool vo3DPipelineBase::TestVisibleWorld(const crBounds3Ext& worldBounds) {
    return IBoundsVisible(worldBounds);
}

bool vo3DPipelineBase::TestVisibleWorld(const voSceneObject* sceneObj) {
    return fView.TestVisibleWorld(sceneObj);
}

bool vo3DPipelineBase::SubmitOccluders(const std::vector<const voCullPoly*>& polyList) {
    return fView.SubmitOccluders(polyList);
}

// ---- Drawing --------------------------------------------------------------------------------

void vo3DPipelineBase::Render(voDrawable* drawable, const std::vector<int16_t>& visList) {
    ITransformsToDevice();
    voDrawableSpans* spans = voDrawableSpans::ConvertNoRef(drawable);
    if (!spans)
        return;
    RenderSpans(spans, visList);
}

void vo3DPipelineBase::Draw(voDrawable* drawable) {
    if (!voDrawableSpans::ConvertNoRef(drawable))
        return;
    if (!(drawable->GetType() & fView.GetDrawableTypeMask()))
        return;
    PreRender(drawable, sDrawScratch, nullptr);
    PrepForRender(drawable, sDrawScratch, nullptr);
    Render(drawable, sDrawScratch);
}

// ---- Culling through the view's cull tree ------------------------------------------------------

void vo3DPipelineBase::IHarvestVisible(voSpaceTree* space, std::vector<int16_t>& visList) {
    // GetCullTree rebuilds a dirty tree first.
    fView.GetCullTree().Harvest(space, visList);
}

bool vo3DPipelineBase::IBoundsVisible(const crBounds3Ext& worldBounds) {
    return fView.TestVisibleWorld(worldBounds);
}
