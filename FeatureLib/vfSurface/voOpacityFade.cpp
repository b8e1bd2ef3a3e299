/*
 * Builds fade layers and hands them over through the resource manager's references. MakeOver keys
 * the new layer, chains it over the old one, gives it to the material and last tells the modifier;
 * DropGone later handles the report that such a layer has gone.
 */
#include "vfSurface/voOpacityFade.h"

#include "crResMgr.h"
#include "vfSurface/voFadeOpacityLay.h"
#include "vnMessage/voRefMsg.h"
#include "voMessage/voMatRefMsg.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <algorithm>

namespace voOpacityFade {

bool StartsPass(size_t index, const voLayerInterface* layer) {
    if (!layer)
        return false;
    return index == 0 || layer->GetState().StartsPass();
}

voFadeOpacityLay* MakeOver(crGMaterial* material, voLayerInterface* layer, const voKey& modKey) {
    crResMgr* mgr = crgResMgr::ResMgr();
    // Checked before the allocation, so returning null leaves nothing to free.
    if (!mgr || !material || !layer || !material->GetKey() || !layer->GetKey() || !modKey)
        return nullptr;

    auto* fade = new voFadeOpacityLay; // its one reference goes to the key
    const voKey& under = layer->GetKey();
    mgr->NewKey(under->GetName(), fade, under->GetUoid().GetLocation(), voLoadMask::kAlways);
    // Chained before the material takes it, because a fade layer without an underlay evaluates to
    // nothing.
    fade->AttachViaNotify(layer);

    // The material swaps the fade layer in for the layer it lies over.
    auto* matRef =
        new voMatRefMsg(material->GetKey(), voRefMsg::kOnReplace, -1, voMatRefMsg::kLayer);
    matRef->SetOldRef(layer);
    mgr->SendRef(fade->GetKey(), matRef, voRefFlags::kActiveRef);

    // Passive, so that the modifier hears when the layer goes but does not
    // keep it.
    mgr->SendRef(fade->GetKey(), new voGenRefMsg(modKey, voRefMsg::kOnRequest, 0, kRefFadeLay),
                 voRefFlags::kPassiveRef);
    return fade;
}

void SetOpacity(const std::vector<voFadeOpacityLay*>& lays, float opacity) {
    for (voFadeOpacityLay* lay : lays) {
        if (lay)
            lay->SetOpacity(opacity);
    }
}

bool DropGone(std::vector<voFadeOpacityLay*>& lays, const voGenRefMsg* ref) {
    if (!ref || ref->GetType() != kRefFadeLay ||
        !(ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)))
        return false;
    crKeyedObject* gone = ref->GetRef();
    auto it = std::find_if(lays.begin(), lays.end(), [gone](const voFadeOpacityLay* lay) {
        // Both sides are brought to the base type and compared by address; the layer reported gone
        // is not read.
        return static_cast<const crKeyedObject*>(lay) == gone;
    });
    if (it != lays.end())
        lays.erase(it);
    // True even if the list no longer held the layer, as after ISetup cleared it for a new target.
    return true;
}

} // namespace voOpacityFade
