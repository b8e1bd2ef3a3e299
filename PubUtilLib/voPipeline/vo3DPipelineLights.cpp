// The shared pipeline's lights: the chain that lights join when a render
// message names this pipeline, and the choice of the lights that take part
// in one traversal.
#include "voPipeline/vo3DPipeline.h"

#include "voGLight/voLightInfo.h"
#include "voScene/voVisMgr.h"

void vo3DPipelineBase::RegisterLight(voLightInfo* light) {
    if (!light || light->IsLinked())
        return;
    light->Link(&fActiveLights);
}

void vo3DPipelineBase::UnRegisterLight(voLightInfo* light) {
    if (!light)
        return;
    light->SetDeviceRef(nullptr);
    light->Unlink();
}

void vo3DPipelineBase::ISelectLights(voVisMgr* visMgr) {
    for (voLightInfo* light = fActiveLights; light; light = light->GetNext()) {
        // The flags below are derived: a changed light brings them up to
        // date first.
        light->RefreshIfDirty();
        if (light->GetProperty(voLightInfo::kDisable))
            continue;
        if (light->GetVolFlags() & (voLightInfo::kVolEmpty | voLightInfo::kVolZero))
            continue;
        if (visMgr) {
            if (light->GetVisNot().Overlap(visMgr->GetVisNot()))
                continue;
            if (!light->GetVisSet().Overlap(visMgr->GetVisSet()))
                continue;
        }
        if (!light->GetProperty(voLightInfo::kLPHasIncludes)) {
            fVisLights.push_back(light);
            fCharLights.push_back(light);
        } else if (light->GetProperty(voLightInfo::kLPIncludesChars)) {
            fCharLights.push_back(light);
        }
    }
}
