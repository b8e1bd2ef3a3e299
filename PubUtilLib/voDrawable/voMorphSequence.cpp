/*
 * Blends morph targets into the vertices of the target object's drawables. A weight change marks
 * the sequence dirty and registers it for the render message; IRender then restores the unmorphed
 * vertices, adds the weighted offsets, renormalises, and unregisters once a pass finds nothing to
 * do. Weights belong either to shared meshes, found by key, or to the sequence's own layers, which
 * glide towards queued targets. Weights for a mesh not yet held wait in fPendingStates until
 * AddSharedMesh collects them. One mesh may act as the source of layer 0, whose weights are copied
 * to all the others.
 */
#include "voDrawable/voMorphSequence.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voAccessSnapShot.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voInstanceDrawInterface.h"
#include "voDrawable/voMorphDelta.h"
#include "voDrawable/voSharedMesh.h"
#include "voDrawable/voSpan.h"
#include "voMessage/voRenderMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMinLayerBytes = 4; // a layer record holds at least its count
constexpr uint32_t kMinKeyBytes = 1;

// The index of the state glue's class: made through the factory, since the
// glue lives with the state code.
constexpr uint16_t kMorphSDLModIdx = 0x010E;

// A channel the destination lacks comes back null and is left out, so callers need to test only
// their source.
void CopyChannel(voAccessVtxSpan& dst, const uint8_t* src, int chan, uint32_t vtx, size_t bytes) {
    if (uint8_t* d = const_cast<uint8_t*>(dst.Channel(chan, vtx)))
        std::memcpy(d, src, bytes);
}

// Opens span idx of drawable for writing. An open span's channels are
// addressed by vertex number in the whole vertex buffer; morph deltas and
// the mesh's source spans count from the span's own first vertex, so the
// view is moved there.
void OpenSpan(voAccessGeometry* geo, voDrawable* drawable, uint32_t idx, voAccessSpan& acc) {
    geo->IOpen(drawable, idx, acc, false, false, false);
    auto* spans = voDrawableSpans::ConvertNoRef(drawable);
    // A span that could not be opened keeps the undefined type, which callers test before closing
    // it.
    if (acc.GetType() == voAccessSpan::kUndefined || !spans || idx >= spans->GetNumSpans())
        return;
    const auto* vs = dynamic_cast<const voVertexSpan*>(spans->GetSpan(idx));
    if (!vs)
        return;
    voAccessVtxSpan& v = acc.AccessVtx();
    // A span starting at vertex 100 with a stride of 32 has its offset moved by 3200 bytes, after
    // which index 0 reaches buffer vertex 100. Absent channels are left as they are.
    for (int c = 0; c < voAccessVtxSpan::kNumValidChans; ++c) {
        if (v.fChannels[c])
            v.fOffsets[c] += static_cast<int32_t>(vs->fVStartIdx) * v.fStrides[c];
    }
}

void Renormalize(std::vector<voAccessSpan>& spans) {
    for (voAccessSpan& acc : spans) {
        voAccessVtxSpan& v = acc.AccessVtx();
        if (!v.fChannels[voAccessVtxSpan::kNormal])
            continue;
        for (uint32_t i = 0; i < v.fNumVerts; ++i) {
            auto* n = reinterpret_cast<float*>(
                const_cast<uint8_t*>(v.Channel(voAccessVtxSpan::kNormal, i)));
            const float x = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
            // Written as a negated test so that a NaN length is skipped as well.
            if (!(x > 0.f))
                continue; // a zero normal stays zero rather than turning to NaN
            // A normal of length 2 has a squared length of 4, giving a factor of about 0.5.
            const float y = crFastMath::InvSqrt(x);
            n[0] *= y;
            n[1] *= y;
            n[2] *= y;
        }
    }
}

} // namespace

voMorphSequence::voMorphSequence() = default;

// The sequence holds a reference on the current and on the retired state modifier, and both have
// to be given back here.
voMorphSequence::~voMorphSequence() {
    if (fMorphSDLMod)
        fMorphSDLMod->UnRef();
    IReleaseSDLMod(fRetiredSDLMod);
}

// Takes the pointer by reference and nulls it, so a second call does nothing. The target is cut
// before UnRef, since the modifier may be gone afterwards.
void voMorphSequence::IReleaseSDLMod(voSingleModifier*& mod) {
    if (!mod)
        return;
    mod->SetTarget(nullptr);
    mod->UnRef();
    mod = nullptr;
}

int32_t voMorphSequence::IFindShared(const voKey& meshKey) const {
    // A null key means the sequence's own layers, so it must not match a mesh that has no key. The
    // result is signed because 0 is a valid index.
    if (!meshKey)
        return -1;
    for (size_t i = 0; i < fSharedMeshes.size(); ++i) {
        if (fSharedMeshes[i].fMeshKey == meshKey)
            return static_cast<int32_t>(i);
    }
    return -1;
}

uint32_t voMorphSequence::GetNumLayers(const voKey& meshKey) const {
    const int32_t i = IFindShared(meshKey);
    if (i >= 0) {
        const voMorphDataSet* set = fSharedMeshes[i].fMesh->fMorphSet;
        return set ? static_cast<uint32_t>(set->fMorphs.size()) : 0;
    }
    // Reached for a null key and also for a key that no held mesh has; both get the count of the
    // sequence's own layers.
    return static_cast<uint32_t>(fMorphs.size());
}

uint32_t voMorphSequence::GetNumDeltas(uint32_t layer, const voKey& meshKey) const {
    const int32_t i = IFindShared(meshKey);
    if (i >= 0) {
        const voMorphDataSet* set = fSharedMeshes[i].fMesh->fMorphSet;
        return set && layer < set->fMorphs.size() ? set->fMorphs[layer].GetNumDeltas() : 0;
    }
    return layer < fMorphs.size() ? fMorphs[layer].GetNumDeltas() : 0;
}

float voMorphSequence::GetWeight(uint32_t layer, uint32_t delta, const voKey& meshKey) const {
    const int32_t i = IFindShared(meshKey);
    if (i >= 0) {
        const auto& w = fSharedMeshes[i].fArrayWeights;
        // Weights are read from the per-mesh list rather than the morph set, because several
        // objects may use the same mesh with different weights. Layers or deltas out of range read
        // as 0.
        if (layer < w.size() && delta < w[layer].fDeltaWeights.size())
            return w[layer].fDeltaWeights[delta];
        return 0.f;
    }
    if (layer < fMorphs.size() && delta < fMorphs[layer].GetNumDeltas())
        return fMorphs[layer].GetWeight(delta);
    return 0.f;
}

// Takes one of three paths: a held mesh gets the weight at once, a null key queues a target that
// IRender approaches over time, and an unknown key stores the weight until its mesh arrives.
void voMorphSequence::SetWeight(uint32_t layer, uint32_t delta, float weight,
                                const voKey& meshKey) {
    const int32_t i = IFindShared(meshKey);
    if (i >= 0) {
        IMarkDirty();
        auto& w = fSharedMeshes[i].fArrayWeights;
        // An out-of-range weight is ignored, never written.
        if (layer < w.size() && delta < w[layer].fDeltaWeights.size())
            w[layer].fDeltaWeights[delta] = weight;
        // A change to the source's layer 0 is passed on to every other mesh. The copy calls
        // SetWeight again, and leaving out mesh i is what keeps that from recursing without end.
        if (i == fGlobalLayerRef && layer == 0) {
            for (size_t m = 0; m < fSharedMeshes.size(); ++m) {
                if (static_cast<int32_t>(m) != i)
                    ICopyGlobalLayer(m);
            }
        }
        return;
    }
    if (!meshKey) {
        IMarkDirty();
        // The weight itself is untouched here; the entry records where it should end up. The delta
        // number is checked later, in IRender.
        if (layer < fMorphs.size())
            fTargets.push_back(
                {static_cast<uint16_t>(layer), static_cast<uint16_t>(delta), weight});
        return;
    }
    // Indices from a state record are bounded by what a record can name:
    // a layer's byte and a pair of deltas.
    if (layer > 0xFFFF || delta > 0xFFFF)
        return;
    auto it = std::find_if(fPendingStates.begin(), fPendingStates.end(),
                           [&](const voMorphState& s) { return s.fSharedMeshKey == meshKey; });
    if (it == fPendingStates.end()) {
        fPendingStates.push_back({meshKey, {}});
        // The push may have moved the storage, so the iterator is taken afresh.
        it = fPendingStates.end() - 1;
    }
    // Layers and deltas may arrive in any order. Setting layer 2, delta 1 first creates three
    // layers, the first two without weights, and gives layer 2 the weights 0 and the new value.
    if (it->fArrayWeights.size() < layer + 1)
        it->fArrayWeights.resize(layer + 1);
    auto& deltas = it->fArrayWeights[layer].fDeltaWeights;
    if (deltas.size() < delta + 1)
        deltas.resize(delta + 1, 0.f);
    deltas[delta] = weight;
}

void voMorphSequence::ICopyGlobalLayer(size_t mesh) {
    if (fGlobalLayerRef < 0 || mesh >= fSharedMeshes.size())
        return;
    const auto& global = fSharedMeshes[static_cast<size_t>(fGlobalLayerRef)].fArrayWeights;
    if (global.empty())
        return;
    // Weights and key are copied because SetWeight writes into the list they come from and takes
    // the key by reference. Going through SetWeight also handles unequal sizes: of five source
    // weights, a mesh with three deltas ignores the last two.
    const std::vector<float> weights = global[0].fDeltaWeights;
    const voKey key = fSharedMeshes[mesh].fMeshKey;
    for (size_t d = 0; d < weights.size(); ++d)
        SetWeight(0, static_cast<uint32_t>(d), weights[d], key);
}

void voMorphSequence::IMarkDirty() {
    // The flag keeps further changes before the next render from registering again. It is set even
    // without a dispatcher or key, so the change is still remembered.
    if (fMorphFlags & kDirty)
        return;
    if (voDispatchBase* d = vogDispatch::Dispatch(); d && GetKey())
        d->RegisterForExactType(voRenderMsg::Index(), GetKey());
    fMorphFlags |= kDirty;
}

void voMorphSequence::IStopRendering() {
    if (voDispatchBase* d = vogDispatch::Dispatch(); d && GetKey())
        d->UnRegisterForExactType(voRenderMsg::Index(), GetKey());
}

void voMorphSequence::AddSharedMesh(voSharedMesh* mesh) {
    if (!mesh || !mesh->fMorphSet)
        return;
    voDispatchBase* dispatch = vogDispatch::Dispatch();
    // The first mesh starts the subscription to slot changes. An empty list cannot hold a
    // duplicate, so the early return below never follows a fresh registration.
    if (fSharedMeshes.empty() && dispatch && GetKey())
        dispatch->RegisterForExactType(voSharedMeshBCMsg::Index(), GetKey());
    // The pointer is compared too, because IFindShared answers -1 for any mesh without a key.
    if (IFindShared(mesh->GetKey()) >= 0 ||
        std::any_of(fSharedMeshes.begin(), fSharedMeshes.end(),
                    [mesh](const voSharedMeshInfo& m) { return m.fMesh == mesh; }))
        return;
    // From here on IRender works on the shared meshes instead of the sequence's own layers.
    fMorphFlags |= kHaveShared;

    voSharedMeshInfo info;
    info.fMesh = mesh;
    info.fMeshKey = mesh->GetKey();
    info.fGlobalLayer0 = (mesh->fFlags & voSharedMesh::kLayer0GlobalToMod) != 0;
    // Gives each layer one zero per delta. SetWeight never grows these lists, so the shape made
    // here is the range it accepts.
    for (const voMorphArray& layer : mesh->fMorphSet->fMorphs)
        info.fArrayWeights.push_back({std::vector<float>(layer.GetNumDeltas(), 0.f)});

    auto pending =
        std::find_if(fPendingStates.begin(), fPendingStates.end(), [&](const voMorphState& s) {
            return mesh->GetKey() && s.fSharedMeshKey == mesh->GetKey();
        });
    if (pending != fPendingStates.end()) {
        // Stored weights were sized by whatever was set, not by the mesh. Of four stored weights a
        // layer with three deltas takes three; with five deltas the last two stay 0.
        for (size_t k = 0; k < std::min(info.fArrayWeights.size(), pending->fArrayWeights.size());
             ++k) {
            auto& dst = info.fArrayWeights[k].fDeltaWeights;
            const auto& src = pending->fArrayWeights[k].fDeltaWeights;
            std::copy_n(src.begin(), std::min(dst.size(), src.size()), dst.begin());
        }
        // Stored weights are used once; if the mesh is removed and added again, it starts from
        // zeros.
        fPendingStates.erase(pending);
        IMarkDirty();
    }

    fSharedMeshes.push_back(std::move(info));
    const size_t idx = fSharedMeshes.size() - 1;
    // Needs the entry in the list, as it works by index. If the mesh has no slot yet, the entry
    // simply has no drawable.
    IFindIndices(idx);

    // A mesh flagged as source replaces any earlier source and imposes its layer 0 on the others;
    // any other mesh takes over the weights of the present source. The index is kept in a signed
    // byte, which can name entries 0 to 127.
    if (mesh->fFlags & voSharedMesh::kLayer0GlobalToMod) {
        fGlobalLayerRef = static_cast<int8_t>(idx);
        for (size_t m = 0; m < fSharedMeshes.size(); ++m) {
            if (m != idx)
                ICopyGlobalLayer(m);
        }
    } else {
        ICopyGlobalLayer(idx);
    }
}

void voMorphSequence::RemoveSharedMesh(voSharedMesh* mesh) {
    if (!mesh)
        return;
    auto it = std::find_if(fSharedMeshes.begin(), fSharedMeshes.end(),
                           [mesh](const voSharedMeshInfo& m) { return m.fMesh == mesh; });
    if (it == fSharedMeshes.end())
        return;
    fSharedMeshes.erase(it);
    // Erasing shifts the later entries, so the source is searched for again: a source at index 2
    // sits at 1 once entry 0 is gone. If the source itself was removed, the first remaining
    // flagged mesh takes over, or none.
    fGlobalLayerRef = -1;
    for (size_t m = 0; m < fSharedMeshes.size(); ++m) {
        if (fSharedMeshes[m].fGlobalLayer0) {
            fGlobalLayerRef = static_cast<int8_t>(m);
            break;
        }
    }
    voDispatchBase* dispatch = vogDispatch::Dispatch();
    if (fSharedMeshes.empty() && dispatch && GetKey())
        dispatch->UnRegisterForExactType(voSharedMeshBCMsg::Index(), GetKey());
}

// Looks in the draw interface's slots, not in fSharedMeshes, so it also finds meshes that this
// sequence does not hold.
bool voMorphSequence::HoldsInstancedMesh(const voKey& meshKey) const {
    const voDrawInterface* di = fTarget ? fTarget->GetDrawInterface() : nullptr;
    const auto* idi = voInstanceDrawInterface::ConvertNoRef(const_cast<voDrawInterface*>(di));
    if (!idi || !meshKey)
        return false;
    for (size_t s = 0; s < idi->GetNumSharedMeshSlots(); ++s) {
        const voSharedMesh* mesh = idi->GetSharedMesh(s);
        if (mesh && mesh->GetKey() == meshKey)
            return true;
    }
    return false;
}

void voMorphSequence::IFindIndices(size_t mesh) {
    voSharedMeshInfo& info = fSharedMeshes[mesh];
    // Cleared first, so that whichever test fails below, IApplyShared sees no drawable and leaves
    // the old indices unused.
    info.fCurrDraw = nullptr;
    const voDrawInterface* di = fTarget ? fTarget->GetDrawInterface() : nullptr;
    const auto* idi = voInstanceDrawInterface::ConvertNoRef(const_cast<voDrawInterface*>(di));
    if (!idi)
        return;
    const int32_t slot = idi->GetSharedMeshIndex(info.fMesh);
    if (slot < 0)
        return;
    auto* spans = voDrawableSpans::ConvertNoRef(idi->GetDrawable(static_cast<size_t>(slot)));
    if (!spans)
        return;
    const uint32_t entry = idi->GetDrawableMeshIndex(static_cast<size_t>(slot));
    info.fCurrDraw = spans;
    info.fCurrIdx.clear();
    // Position in this list pairs a drawable span with a mesh span: an entry listing spans 7 and 9
    // links them to mesh spans 0 and 1. An entry out of range leaves the list empty, and nothing
    // is morphed.
    if (entry < spans->GetNumDISpanIndices()) {
        for (uint32_t s : spans->GetDISpans(entry).fIndices)
            info.fCurrIdx.push_back(static_cast<int32_t>(s));
    }
}

// Works in two passes, each opening and closing its spans: the first copies the mesh's vertices
// back, the second adds the offsets.
void voMorphSequence::IApplyShared(size_t mesh) {
    voSharedMeshInfo& info = fSharedMeshes[mesh];
    voAccessGeometry* geo = voAccessGeometry::Instance();
    if (!info.fCurrDraw || !geo)
        return;
    // Reset: the mesh's own spans are the pristine source.
    const size_t n = std::min(info.fCurrIdx.size(), info.fMesh->fSpans.size());
    // Without this reset the offsets would add up: a weight of 0.5 applied in two renders would
    // move the vertices the full distance.
    for (size_t j = 0; j < n; ++j) {
        voAccessSpan dst;
        OpenSpan(geo, info.fCurrDraw, static_cast<uint32_t>(info.fCurrIdx[j]), dst);
        voAccessSpan src;
        voAccessGeometry::IAccessSpanFromSourceSpan(src, info.fMesh->fSpans[j].get());
        voAccessVtxSpan& d = dst.AccessVtx();
        const voAccessVtxSpan& s = src.AccessVtx();
        // Source and drawable span may differ in size, so only vertices and texture channels
        // present in both are copied.
        const uint32_t verts = std::min(d.fNumVerts, s.fNumVerts);
        const uint16_t uvws = std::min(d.fNumUVWsPerVert, s.fNumUVWsPerVert);
        // The texture channels of a vertex lie side by side, so one copy moves them all: 24 bytes
        // for two channels.
        for (uint32_t v = 0; v < verts; ++v) {
            if (const uint8_t* p = s.Channel(voAccessVtxSpan::kPosition, v))
                CopyChannel(d, p, voAccessVtxSpan::kPosition, v, sizeof(crPoint3));
            if (const uint8_t* p = s.Channel(voAccessVtxSpan::kNormal, v))
                CopyChannel(d, p, voAccessVtxSpan::kNormal, v, sizeof(crVector3));
            if (const uint8_t* p = s.Channel(voAccessVtxSpan::kUVW, v))
                CopyChannel(d, p, voAccessVtxSpan::kUVW, v, sizeof(crPoint3) * uvws);
        }
        if (dst.GetType() != voAccessSpan::kUndefined)
            geo->Close(dst);
    }
    // Apply.
    std::vector<voAccessSpan> accs(info.fCurrIdx.size());
    // All spans are open together because a target addresses them by position. One that fails to
    // open keeps its place, so those after it still get their own offsets.
    for (size_t j = 0; j < info.fCurrIdx.size(); ++j)
        OpenSpan(geo, info.fCurrDraw, static_cast<uint32_t>(info.fCurrIdx[j]), accs[j]);
    if (const voMorphDataSet* set = info.fMesh->fMorphSet) {
        for (size_t k = 0; k < set->fMorphs.size() && k < info.fArrayWeights.size(); ++k)
            set->fMorphs[k].Apply(accs, &info.fArrayWeights[k].fDeltaWeights);
    }
    // Has to come after the last layer and before closing, while the normal channels can still be
    // reached.
    Renormalize(accs);
    for (voAccessSpan& acc : accs) {
        if (acc.GetType() != voAccessSpan::kUndefined)
            geo->Close(acc);
    }
}

void voMorphSequence::IApplyOwn() {
    voAccessGeometry* geo = voAccessGeometry::Instance();
    const voDrawInterface* di = fTarget ? fTarget->GetDrawInterface() : nullptr;
    if (!di || !geo)
        return;
    // Gathers the spans of all drawables into one list, since own layers number them straight
    // through: if the first drawable gives two spans, a target's span 2 is the first span of the
    // next. Changing the order or the skips below would send offsets to other spans.
    std::vector<std::pair<voDrawableSpans*, uint32_t>> spans;
    for (size_t i = 0; i < di->GetNumDrawables(); ++i) {
        auto* drawable = voDrawableSpans::ConvertNoRef(di->GetDrawable(i));
        const uint32_t entry = di->GetDrawableMeshIndex(i);
        if (!drawable || entry >= drawable->GetNumDISpanIndices())
            continue;
        const voDISpanIndex& set = drawable->GetDISpans(entry);
        if (set.IsMatrixOnly())
            continue;
        for (uint32_t s : set.fIndices)
            spans.emplace_back(drawable, s);
    }
    // Back to the saved vertex data first, where the span keeps a copy.
    for (auto [drawable, s] : spans) {
        if (s >= drawable->GetNumSpans())
            continue;
        // Spans without a saved copy are passed over here but still take their place in the list.
        const voAccessSnapShot* snap = drawable->GetSpan(s)->fSnapShot.get();
        if (!snap)
            continue;
        voAccessSpan acc;
        OpenSpan(geo, drawable, s, acc);
        voAccessVtxSpan& d = acc.AccessVtx();
        const uint32_t verts = std::min(d.fNumVerts, snap->fNumVerts);
        // The same channel number indexes the saved copy and the open span, so the two
        // enumerations must agree on these three.
        for (int chan :
             {voAccessSnapShot::kPosition, voAccessSnapShot::kNormal, voAccessSnapShot::kUVW}) {
            if (!snap->fChannels[chan] || !d.fChannels[chan])
                continue;
            // Limited by what was saved and by what the span can hold: 36 saved bytes of texture
            // coordinates against two channels copy 24.
            size_t bytes = snap->fChanSize[chan];
            if (chan == voAccessSnapShot::kUVW)
                bytes = std::min<size_t>(bytes, sizeof(crPoint3) * d.fNumUVWsPerVert);
            else
                bytes = std::min<size_t>(bytes, sizeof(crPoint3));
            // The copy holds the span's own vertices only, from its first.
            for (uint32_t v = 0; v < verts; ++v)
                CopyChannel(d,
                            snap->fChannels[chan] + snap->fOffsets[chan] +
                                static_cast<ptrdiff_t>(v) * snap->fStrides[chan],
                            chan, v, bytes);
        }
        if (acc.GetType() != voAccessSpan::kUndefined)
            geo->Close(acc);
    }
    std::vector<voAccessSpan> accs(spans.size());
    for (size_t i = 0; i < spans.size(); ++i)
        OpenSpan(geo, spans[i].first, spans[i].second, accs[i]);
    // No weight list is passed, so each delta uses its own weight, which IRender has just moved
    // towards its target.
    for (const voMorphArray& layer : fMorphs)
        layer.Apply(accs);
    Renormalize(accs);
    for (voAccessSpan& acc : accs) {
        if (acc.GetType() != voAccessSpan::kUndefined)
            geo->Close(acc);
    }
}

void voMorphSequence::IRender() {
    if (!fTargets.empty()) {
        // Weights move by 2 per second: a frame of 0.05 s gives a step of 0.1, and going from 0 to
        // 1 takes half a second.
        const float rate = 2.f * crTimer::GetDelSysSeconds();
        // The index advances only when the entry stays, because erasing brings the next one to the
        // same position.
        for (size_t i = 0; i < fTargets.size();) {
            const voMorphTarget t = fTargets[i];
            // SetWeight checks only the layer when queueing, and the layers may have been read
            // anew since, so an entry naming nothing is dropped here.
            if (t.fLayer >= fMorphs.size() || t.fDelta >= fMorphs[t.fLayer].GetNumDeltas()) {
                fTargets.erase(fTargets.begin() + static_cast<ptrdiff_t>(i));
                continue;
            }
            // The step is clamped to land exactly on the target, from 0.95 to 1 rather than 1.05.
            // That makes the equality test below dependable and prevents swinging around the
            // target.
            float cur = GetWeight(t.fLayer, t.fDelta);
            if (cur > t.fWeight)
                cur = std::max(t.fWeight, cur - rate);
            else if (cur < t.fWeight)
                cur = std::min(t.fWeight, cur + rate);
            fMorphs[t.fLayer].SetWeight(t.fDelta, cur);
            if (cur == t.fWeight)
                fTargets.erase(fTargets.begin() + static_cast<ptrdiff_t>(i));
            else
                ++i;
        }
        // Also marks the frame in which the last target was reached, so its final weight is still
        // applied.
        IMarkDirty();
    }
    // Reached one render after the last change; the next IMarkDirty registers again.
    if (!(fMorphFlags & kDirty)) {
        IStopRendering();
        return;
    }
    // Slots or spans have moved since the last lookup, so the indices are renewed before anything
    // is written through them.
    if (fMorphFlags & kDirtyIndices) {
        fMorphFlags &= ~static_cast<uint32_t>(kDirty | kDirtyIndices);
        for (size_t m = 0; m < fSharedMeshes.size(); ++m)
            IFindIndices(m);
    } else {
        fMorphFlags &= ~static_cast<uint32_t>(kDirty);
    }
    if (fMorphFlags & kHaveShared) {
        for (size_t m = 0; m < fSharedMeshes.size(); ++m)
            IApplyShared(m);
    } else {
        IApplyOwn();
    }
}

bool voMorphSequence::MsgReceive(voMessage* msg) {
    if (voRenderMsg::ConvertNoRef(msg)) {
        IRender();
        return true;
    }
    if (auto* bc = voSharedMeshBCMsg::ConvertNoRef(msg)) {
        const voDrawInterface* di = fTarget ? fTarget->GetDrawInterface() : nullptr;
        // The broadcast reaches every registered sequence. It concerns this one if its own draw
        // interface sent it, or if it touches a drawable that one of its meshes lives in, where
        // entries may have changed.
        bool mine = di && di->GetKey() && bc->GetSender() == di->GetKey();
        // The null test keeps a broadcast without a drawable from matching meshes whose own
        // drawable is still unknown.
        for (const voSharedMeshInfo& m : fSharedMeshes)
            mine = mine || (bc->fDraw && m.fCurrDraw == bc->fDraw);
        if (mine)
            fMorphFlags |= kDirtyIndices;
        return voSingleModifier::MsgReceive(msg);
    }
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (auto* mesh = voSharedMesh::ConvertNoRef(ref->GetRef())) {
            const uint8_t ctx = ref->GetContext();
            if (ctx & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
                AddSharedMesh(mesh);
            } else if (ctx & voRefMsg::kOnReplace) {
                // The old mesh leaves first, so that its role as layer 0 source is settled before
                // the new one is added. A null old reference is ignored.
                RemoveSharedMesh(voSharedMesh::ConvertNoRef(ref->GetOldRef()));
                AddSharedMesh(mesh);
            } else if (ctx & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
                RemoveSharedMesh(mesh);
            }
            return true;
        }
    }
    return voSingleModifier::MsgReceive(msg);
}

bool voMorphSequence::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    // Nothing is done per evaluation; the work hangs on the render message.
    return false;
}

void voMorphSequence::AddTarget(voSceneObject* so) {
    SetTarget(so);
    // Released only once a real target arrives, as the former object may still be walking its
    // modifier list until then.
    if (so)
        IReleaseSDLMod(fRetiredSDLMod);
    // Made once per attachment. If the factory yields no fitting object the pointer stays null,
    // and morphing works without the state modifier.
    if (!fMorphSDLMod && so) {
        fMorphSDLMod = voSingleModifier::ConvertNoRef(voFactory::Create(kMorphSDLModIdx));
        if (fMorphSDLMod)
            so->AddModifier(fMorphSDLMod);
    }
}

void voMorphSequence::RemoveTarget(voSceneObject* so) {
    SetTarget(nullptr);
    if (fMorphSDLMod) {
        if (so)
            so->RemoveModifier(fMorphSDLMod);
        // Kept until the next target or the sequence's end: a scene object
        // being destroyed still holds it in the list it is walking.
        IReleaseSDLMod(fRetiredSDLMod);
        // The reference moves along with the pointer, so no count changes. The place holds one
        // modifier, which is why the previous one is released just before.
        fRetiredSDLMod = fMorphSDLMod;
        fRetiredSDLMod->SetTarget(nullptr);
        fMorphSDLMod = nullptr;
    }
}

// Returns the first sequence in modifier order; further ones on the same object are not looked at.
voMorphSequence* voMorphSequence::FindOn(const voSceneObject* so) {
    if (!so)
        return nullptr;
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        if (auto* seq = voMorphSequence::ConvertNoRef(so->GetModifier(i)))
            return seq;
    }
    return nullptr;
}

// Walks the object tree depth first, a parent before its children, adding at most one sequence per
// object. Results are appended, so the caller supplies an empty list if it wants only these.
void voMorphSequence::FindMorphMods(const voSceneObject* so, std::vector<voMorphSequence*>& out) {
    if (voMorphSequence* seq = FindOn(so))
        out.push_back(seq);
    const voCoordinateInterface* ci = so ? so->GetCoordinateInterface() : nullptr;
    if (!ci)
        return;
    for (size_t i = 0; i < ci->GetNumChildren(); ++i) {
        if (const voSceneObject* child = ci->GetChildObject(i))
            FindMorphMods(child, out);
    }
}

void voMorphSequence::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    fMorphFlags = 0;
    crCheckedReader in(stream);
    uint32_t layers = 0;
    if (!in.LE32(&layers) || !in.Fits(layers, kMinLayerBytes)) {
        voStatusLog::RefuseRecord("voMorphSequence", "layer count larger than the record");
        fMorphs.clear();
        return;
    }
    fMorphs.assign(layers, voMorphArray());
    for (voMorphArray& layer : fMorphs) {
        // After a damaged layer the position of the mesh keys is unknown, so reading ends there
        // and no mesh is requested.
        if (!layer.ReadChecked(in)) {
            fMorphs.clear();
            voStatusLog::RefuseRecord("voMorphSequence", "a layer is damaged");
            return;
        }
    }
    uint32_t meshes = 0;
    // A bad mesh count leaves the layers in place, since they were read completely.
    if (!in.LE32(&meshes) || !in.Fits(meshes, kMinKeyBytes)) {
        voStatusLog::RefuseRecord("voMorphSequence", "mesh count larger than the record");
        return;
    }
    // The meshes are not available yet at this point; each arrives later as a reference message,
    // and MsgReceive hands it to AddSharedMesh.
    for (uint32_t i = 0; i < meshes; ++i)
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                             voRefFlags::kActiveRef);
}

void voMorphSequence::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fMorphs.size()));
    for (voMorphArray& layer : fMorphs)
        layer.Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fSharedMeshes.size()));
    // Only the keys of shared meshes are stored. Their weights are not part of this record, so
    // after reading they start at zero unless stored states are waiting.
    for (const voSharedMeshInfo& m : fSharedMeshes)
        mgr->WriteKey(stream, m.fMesh);
}
