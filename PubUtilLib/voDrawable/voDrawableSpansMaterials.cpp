// The material table of a drawable: slots filled by reference messages,
// shared by every span that names them, released when the last span that
// used one goes.
#include "voDrawable/voDrawableSpans.h"

#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voGLight/voLightInfo.h"

#include "crGMatState.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

crKeyedObject* voDrawableSpans::IMaterialObject(crGMaterial* material) {
    return material;
}

crGMaterial* voDrawableSpans::IAsMaterial(crKeyedObject* ref) {
    return crGMaterial::ConvertNoRef(ref);
}

crKeyedObject* voDrawableSpans::ILightObject(voLightInfo* light) {
    return light;
}

void voDrawableSpans::ISetSpecularFromMaterial(voSpan* span) {
    const intptr_t idx = span->fMaterialIdx;
    if (idx < 0 || static_cast<size_t>(idx) >= fMaterials.size() || !fMaterials[idx])
        return;
    bool specular = false;
    const crGMaterial* mat = fMaterials[static_cast<size_t>(idx)];
    for (size_t i = 0; i < mat->GetNumLayers() && !specular; ++i) {
        const voLayerInterface* layer = mat->GetLayer(i);
        specular = layer && (layer->GetShadeFlags() & crGMatState::kShadeSpecular);
    }
    if (specular)
        span->fProps |= voSpan::kPropMatHasSpecular;
    else
        span->fProps &= ~uint32_t(voSpan::kPropMatHasSpecular);
}

void voDrawableSpans::IAssignMatIdxToSpan(voSpan* span, crGMaterial* material) {
    // A material reference that arrives meanwhile only fills its slot; the
    // specular bit is set here once the index is known.
    fSettingMatIdxLock = true;
    if (material)
        span->fMaterialIdx = IAddAMaterial(material);
    ISetSpecularFromMaterial(span);
    fSettingMatIdxLock = false;
}

intptr_t voDrawableSpans::IAddAMaterial(crGMaterial* material) {
    if (!material)
        return -1;
    for (size_t i = 0; i < fMaterials.size(); ++i) {
        if (fMaterials[i] == material)
            return static_cast<intptr_t>(i);
    }
    size_t slot = fMaterials.size();
    for (size_t i = 0; i < fMaterials.size(); ++i) {
        if (!fMaterials[i]) {
            slot = i;
            break;
        }
    }
    if (slot == fMaterials.size())
        fMaterials.push_back(material);
    else
        fMaterials[slot] = material;
    return static_cast<intptr_t>(IRefMaterial(slot));
}

size_t voDrawableSpans::IRefMaterial(size_t index) {
    crKeyedObject* ko = index < fMaterials.size() ? IMaterialObject(fMaterials[index]) : nullptr;
    if (GetKey() && ko && ko->GetKey()) {
        auto* msg = new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, static_cast<int32_t>(index),
                                    kMsgMaterial);
        crgResMgr::ResMgr()->AddViaNotify(ko->GetKey(), msg, voRefFlags::kActiveRef);
    }
    return index;
}

void voDrawableSpans::ICheckToRemoveMaterial(size_t index) {
    if (index >= fMaterials.size())
        return;
    for (const voSpan* s : fSpans) {
        if (s->fMaterialIdx == static_cast<intptr_t>(index))
            return;
    }
    crKeyedObject* ko = IMaterialObject(fMaterials[index]);
    // Nulled first: the release may deliver the leaving notice at once.
    fMaterials[index] = nullptr;
    if (GetKey() && ko && ko->GetKey())
        GetKey()->Release(ko->GetKey());
}
