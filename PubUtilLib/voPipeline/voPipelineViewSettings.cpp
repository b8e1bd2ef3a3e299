#include "voPipeline/voPipelineViewSettings.h"

#include "voPipeline.h"

namespace {

constexpr uint16_t kDefaultMaxCullNodes = 250;
constexpr uint16_t kDefaultScreenWidth = 800;
constexpr uint16_t kDefaultScreenHeight = 600;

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
