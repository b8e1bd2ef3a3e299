// The shared pipeline's lists and overrides that a drawing device consumes:
// override materials, layer modifiers, piggy-back layers, the frame's
// shadow queue and clothing outfits, and the avatar render-target pool rule.
#include "voPipeline/vo3DPipeline.h"

#include "vnKeyedObject/voKey.h"
#include "vnTimer/crTimer.h"
#include "voPipeline/voRenderTarget.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowSlave.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// How long a pool that is too large must stay so before it may shrink.
constexpr double kAvRTShrinkDelay = 30.0;

} // namespace

// ---- Override materials ---------------------------------------------------------------------

crGMaterial* vo3DPipelineBase::PushOverrideMaterial(crGMaterial* mat) {
    crGMaterial* previous = GetOverrideMaterial();
    if (mat)
        mat->Ref();
    fOverrideMat.push_back(mat);
    fForceMatHandle = true;
    return previous;
}

void vo3DPipelineBase::PopOverrideMaterial(crGMaterial* restore) {
    (void)restore;
    // An unpaired pop leaves the stack as it is.
    if (fOverrideMat.empty())
        return;
    crGMaterial* popped = fOverrideMat.back();
    fOverrideMat.pop_back();
    if (popped == fCurrMaterial)
        fForceMatHandle = true;
    if (popped)
        popped->UnRef();
}

crGMaterial* vo3DPipelineBase::GetOverrideMaterial() const {
    return fOverrideMat.empty() ? nullptr : fOverrideMat.back();
}

// ---- Layer modifiers ----------------------------------------------------------------------------

voLayerInterface* vo3DPipelineBase::AppendLayerInterface(voLayerInterface* layer,
                                                         bool onAllLayers) {
    fForceMatHandle = true;
    voLayerInterface*& head = onAllLayers ? fOverAllLayer : fOverBaseLayer;
    if (!layer)
        return head;
    head = layer->Attach(head);
    return head;
}

voLayerInterface* vo3DPipelineBase::RemoveLayerInterface(voLayerInterface* layer,
                                                         bool onAllLayers) {
    fForceMatHandle = true;
    voLayerInterface*& head = onAllLayers ? fOverAllLayer : fOverBaseLayer;
    if (!head)
        return nullptr;
    head = head->Remove(layer);
    return head;
}

// ---- Piggy-back layers -------------------------------------------------------------------------

voLayerInterface* vo3DPipelineBase::PushPiggyBackLayer(voLayerInterface* layer) {
    fPiggyBackStack.push_back(layer);
    fForceMatHandle = true;
    fActivePiggyBacks =
        static_cast<int32_t>(std::min<size_t>(fMaxPiggyBacks, fPiggyBackStack.size()));
    return layer;
}

voLayerInterface* vo3DPipelineBase::PopPiggyBackLayer(voLayerInterface* layer) {
    auto it = std::find(fPiggyBackStack.begin(), fPiggyBackStack.end(), layer);
    if (it == fPiggyBackStack.end())
        return nullptr;
    fPiggyBackStack.erase(it);
    fForceMatHandle = true;
    fActivePiggyBacks =
        static_cast<int32_t>(std::min<size_t>(fMaxPiggyBacks, fPiggyBackStack.size()));
    return layer;
}

// ---- Shadow queue -----------------------------------------------------------------------------

void vo3DPipelineBase::SubmitShadowSlave(voShadowSlave* slave) {
    if (!slave || !slave->fCaster || !slave->fCaster->GetKey())
        return;
    // A slave can be in one queue once: a second submission in the same
    // frame takes it out first, so its caster is referenced once.
    if (slave->fQueuedIn)
        slave->fQueuedIn->IRemoveShadowSlave(slave);

    slave->fCaster->GetKey()->RefObject(voRefFlags::kActiveRef);
    // Numbered by submission, not by queue length: a slave submitted again
    // would otherwise share its number with the one now at that length,
    // and the two would tie in the sort.
    slave->fIndex = fShadowSerial++;
    slave->fQueuedIn = this;
    slave->fQueueSlot = uint32_t(fShadows.size());
    fShadows.push_back(slave);
    fShadowsSorted = false;
}

const std::vector<voShadowSlave*>& vo3DPipelineBase::GetShadowQueue() const {
    if (!fShadowsSorted) {
        // Inserting each slave before the first queued one of greater or
        // equal priority orders by priority, and among equals the later
        // submission (the larger index) first. A priority that is not a
        // number sorts last, so the order stays strict. Each slave's place
        // is packed into one integer - the priority's bits made to order as
        // the number does, then the index reversed - so the sort compares
        // integers instead of reading every slave again on each comparison.
        auto key = [](const voShadowSlave* s) -> uint64_t {
            float p = s->fPriority;
            if (std::isnan(p))
                p = std::numeric_limits<float>::infinity();
            if (p == 0.f)
                p = 0.f; // -0 and +0 are equal priorities
            uint32_t bits;
            std::memcpy(&bits, &p, sizeof bits);
            bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
            return (uint64_t(bits) << 32) | uint32_t(~s->fIndex);
        };
        fShadowSortScratch.clear();
        fShadowSortScratch.reserve(fShadows.size());
        for (voShadowSlave* s : fShadows)
            if (s)
                fShadowSortScratch.emplace_back(key(s), s);
        std::sort(fShadowSortScratch.begin(), fShadowSortScratch.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        fShadowQueue.clear();
        for (const auto& [key, slave] : fShadowSortScratch)
            fShadowQueue.push_back(slave);
        fShadowsSorted = true;
    }
    return fShadowQueue;
}

// A slave knows its slot in fShadows, so taking it out leaves a hole there
// rather than searching and shifting the list: a frame that submits every
// slave again would otherwise cost the square of the queue. The holes are
// closed once they are half the list, which keeps the order of submission.
void vo3DPipelineBase::IRemoveShadowSlave(voShadowSlave* slave) {
    const uint32_t slot = slave->fQueueSlot;
    if (slot >= fShadows.size() || fShadows[slot] != slave)
        return;
    fShadows[slot] = nullptr;
    ++fShadowHoles;
    fShadowsSorted = false;
    slave->fQueuedIn = nullptr;
    if (slave->fCaster && slave->fCaster->GetKey())
        slave->fCaster->GetKey()->UnRefObject(voRefFlags::kActiveRef);
    if (fShadowHoles * 2 > fShadows.size())
        ICloseShadowHoles();
}

void vo3DPipelineBase::ICloseShadowHoles() {
    size_t kept = 0;
    for (voShadowSlave* s : fShadows) {
        if (!s)
            continue;
        s->fQueueSlot = uint32_t(kept);
        fShadows[kept++] = s;
    }
    fShadows.resize(kept);
    fShadowHoles = 0;
}

void vo3DPipelineBase::IClearShadowSlaves() {
    // Every slave leaves the queue before any caster reference goes:
    // releasing one may destroy a caster and, with its master, slaves that
    // are still listed. The handles keep the key records (a clone's record
    // goes with its last handle) until every reference is released. In
    // submission order the slaves of one caster come together (every master
    // answers the same cast), so each run of them takes one handle and a
    // count rather than a handle a slave.
    fReleaseScratch.clear();
    for (voShadowSlave* slave : fShadows) {
        if (!slave)
            continue;
        slave->fQueuedIn = nullptr;
        const voKeyData* key = slave->fCaster ? slave->fCaster->GetKey().GetKeyData() : nullptr;
        if (!fReleaseScratch.empty() && fReleaseScratch.back().first == key)
            ++fReleaseScratch.back().second;
        else
            fReleaseScratch.emplace_back(slave->fCaster ? slave->fCaster->GetKey() : voKey(), 1);
    }
    fShadows.clear();
    fShadowHoles = 0;
    fShadowQueue.clear();
    fShadowsSorted = true;
    fShadowSerial = 0;
    for (const auto& [key, count] : fReleaseScratch) {
        for (uint32_t i = 0; key && i < count; ++i)
            key->UnRefObject(voRefFlags::kActiveRef);
    }
    fReleaseScratch.clear();
}

// ---- Clothing outfits ---------------------------------------------------------------------------

void vo3DPipelineBase::SubmitClothingOutfit(voComposedOutfit* co) {
    if (!co || !co->GetComposedKey())
        return;
    if (std::find(fClothingOutfits.begin(), fClothingOutfits.end(), co) != fClothingOutfits.end())
        return;
    fClothingOutfits.push_back(co);
    auto prev = std::find(fPrevClothingOutfits.begin(), fPrevClothingOutfits.end(), co);
    if (prev != fPrevClothingOutfits.end())
        fPrevClothingOutfits.erase(prev); // its reference moves with it
    else
        co->GetComposedKey()->RefObject(voRefFlags::kActiveRef);
}

void vo3DPipelineBase::IClearClothingOutfits(std::vector<voComposedOutfit*>& outfits) {
    while (!outfits.empty()) {
        voComposedOutfit* co = outfits.back();
        outfits.pop_back();
        if (voLayer* layer = co->GetTargetLayer()) {
            voRenderTarget* target = voRenderTarget::ConvertNoRef(layer->GetTexture());
            auto used = fAvRTPool.begin() + std::min<size_t>(fAvNextFreeRT, fAvRTPool.size());
            auto it = target ? std::find(fAvRTPool.begin(), used, target) : used;
            if (it != used) {
                // Freed: trades places with the last target in use.
                std::iter_swap(it, used - 1);
                --fAvNextFreeRT;
            }
            layer->SetTexture(nullptr);
        }
        const voKey key = co->GetComposedKey();
        if (key)
            key->UnRefObject(voRefFlags::kActiveRef);
    }
}

void vo3DPipelineBase::IEndFrameQueues() {
    IClearShadowSlaves();
    // Outfits not submitted again this frame go; this frame's wait one frame
    // in the previous list so that a resubmission keeps its render target.
    IClearClothingOutfits(fPrevClothingOutfits);
    fPrevClothingOutfits.swap(fClothingOutfits);
}

bool vo3DPipelineBase::CheckResources() {
    const size_t outfits = fClothingOutfits.size();
    const size_t pool = fAvRTPool.size();
    const double now = crTimer::GetSysSeconds();
    const bool tooLarge = (outfits <= 1 && pool > 1) || (pool >= 16 && pool / 2 >= outfits);
    if (tooLarge)
        return now - fAvRTShrinkValidSince > kAvRTShrinkDelay;
    fAvRTShrinkValidSince = now;
    return pool < outfits;
}
