// The export side of a drawable: geometry spans are collected with
// AddDISpans, then Optimize sorts them by material, settles their instance
// groups and packs them into the buffer groups.
#include "voDrawable/voDrawableSpans.h"

#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voSpaceTree.h"
#include "voDrawable/voSpaceTreeMaker.h"
#include "voGImage/voBitmap.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace {

constexpr uint32_t kBlendingFlags = 0x0F5E;

// Case-folded comparison; a shorter name that is a prefix comes first.
int CompareFolded(const ST::string& a, const ST::string& b) {
    // The shared length is compared character by character, then the sizes decide. "Ab" against
    // "abc" is equal over two characters, then 2 < 3 gives -1; "AB" against "ab" gives 0.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values other than EOF, so a char that may be signed
        // has to be cast first.
        const int ca = std::tolower(static_cast<unsigned char>(a.c_str()[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b.c_str()[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// A missing layer and a layer without a texture both give an empty name.
ST::string TextureName(const voLayerInterface* layer) {
    const voBitmap* tex = layer ? layer->GetTexture() : nullptr;
    return tex ? tex->GetKeyName() : ST::string();
}

// The first layer alone decides, and one matching bit is enough. A null material or null first
// layer counts as not blending.
bool Blends(const crGMaterial* mat) {
    const voLayerInterface* first = mat ? mat->GetLayer(0) : nullptr;
    return first && (first->GetBlendFlags() & kBlendingFlags);
}

// True when a must come before b.
bool SortsBefore(const voGeometrySpan* a, const voGeometrySpan* b) {
    const crGMaterial* ma = a->fMaterial;
    const crGMaterial* mb = b->fMaterial;
    if (ma == mb)
        return false;
    // The decal level outranks blending and names: a blending span at level 0 goes before an
    // opaque one at level 1.
    if (a->fDecalLevel != b->fDecalLevel)
        return a->fDecalLevel < b->fDecalLevel;
    // When just one of the two blends, the answer is whether b is that one, which puts opaque
    // spans first.
    const bool ba = Blends(ma), bb = Blends(mb);
    if (ba != bb)
        return bb;
    // A null material makes the count zero, so the loop is not entered and neither pointer is
    // dereferenced.
    const size_t layers = std::min(ma ? ma->GetNumLayers() : 0, mb ? mb->GetNumLayers() : 0);
    for (size_t i = 0; i < layers; ++i) {
        const voLayerInterface* la = ma->GetLayer(i);
        const voLayerInterface* lb = mb->GetLayer(i);
        const bool ta = la && la->GetTexture();
        const bool tb = lb && lb->GetTexture();
        // At the first layer where just one side has a texture, the untextured side goes first.
        // When neither has one, the comparison of layers ends and the material names decide.
        if (ta != tb)
            return tb;
        if (!ta)
            break;
        const int c = CompareFolded(TextureName(la), TextureName(lb));
        if (c != 0)
            return c < 0;
    }
    const ST::string na = ma ? ma->GetKeyName() : ST::string();
    const ST::string nb = mb ? mb->GetKeyName() : ST::string();
    if (!na.empty() && !nb.empty()) {
        const int c = CompareFolded(na, nb);
        if (c != 0)
            return c < 0;
    }
    // Last tie-break: a span with an identity transform goes before one with a real transform; two
    // of the same kind tie.
    crMatrix44 l2wa = a->fLocalToWorld, l2wb = b->fLocalToWorld;
    return l2wa.IsIdentity() && !l2wb.IsIdentity();
}

} // namespace

// The raw pointers become owned by fSourceSpans, so the caller must not delete them, and they die
// when Optimize clears that list. An unknown index appends a new entry: with three entries, index
// 7 creates entry 3 and returns 3. A known index adds the spans to that entry.
uint32_t voDrawableSpans::AddDISpans(std::vector<voGeometrySpan*>& spans, uint32_t index) {
    if (fNeedCleanup)
        IRemoveGarbage();
    if (index == kAllIndices || index >= fDIIndices.size()) {
        fDIIndices.push_back(std::make_unique<voDISpanIndex>());
        index = static_cast<uint32_t>(fDIIndices.size() - 1);
    }
    for (voGeometrySpan* g : spans) {
        if (!g)
            continue;
        // Taken before the push, so this is the slot g is about to fill. The entry and the span
        // both keep the number, which is why ISortSpansByMaterial renumbers both.
        const auto ref = static_cast<uint32_t>(fSourceSpans.size());
        fDIIndices[index]->fIndices.push_back(ref);
        g->fSpanRefIndex = ref;
        fSourceSpans.emplace_back(g);
        fIcicles.emplace_back();
        voIcicle& icicle = fIcicles.back();
        IAssignMatIdxToSpan(&icicle, g->fMaterial);
        icicle.fLocalToWorld = g->fLocalToWorld;
        icicle.fWorldToLocal = g->fWorldToLocal;
        // Geometry spans and drawable spans have separate flag sets, so bits are carried over pair
        // by pair; a flag without a row here is not copied by the loop.
        static constexpr struct {
            uint32_t fGeo, fSpan;
        } kProps[] = {
            {voGeometrySpan::kPropRunTimeLight, voSpan::kPropRunTimeLight},
            {voGeometrySpan::kPropNoShadowCast, voSpan::kPropNoShadowCast},
            {voGeometrySpan::kPropNoShadow, voSpan::kPropNoShadow},
            {voGeometrySpan::kPropForceShadow, voSpan::kPropForceShadow},
            {voGeometrySpan::kPropReverseSort, voSpan::kPropReverseSort},
            {voGeometrySpan::kPartialSort, voSpan::kPartialSort},
            {voGeometrySpan::kVisLOS, voSpan::kVisLOS},
        };
        for (const auto& p : kProps) {
            if (g->fProps & p.fGeo)
                icicle.fProps |= p.fSpan;
        }
        // One such span is enough to mark the whole drawable.
        if (g->fProps & voGeometrySpan::kVisLOS)
            fProps |= kPropHasVisLOS;
        icicle.fNumMatrices = g->fNumMatrices;
        icicle.fBaseMatrix = g->fBaseMatrix;
        icicle.fLocalUVWChans = g->fLocalUVWChans;
        icicle.fMaxBoneIdx = g->fMaxBoneIdx;
        icicle.fPenBoneIdx = static_cast<uint16_t>(g->fPenBoneIdx);
        icicle.fLocalBounds = g->fLocalBounds;
        // World bounds start as a copy of the local ones and are transformed only when they are a
        // normal box, so empty bounds stay empty.
        icicle.fWorldBounds = g->fLocalBounds;
        if (icicle.fWorldBounds.GetType() == kBoundsNormal)
            icicle.fWorldBounds.Transform(&icicle.fLocalToWorld);
        icicle.fFogEnvironment = g->fFogEnviron;
        fSpans.push_back(&icicle);
        fSpanSourceIndices.push_back(static_cast<uint32_t>(fIcicles.size() - 1));
    }
    // fIcicles may move its elements as it grows, which leaves pointers pushed into fSpans earlier
    // in the loop stale. They have to be renewed before fSpans is used.
    IRebuildSpanArrayPointers();
    // The old tree has no leaves for the new spans, and clearing fOptimized lets the next Optimize
    // run again.
    SetSpaceTree(nullptr);
    fOptimized = false;
    return index;
}

void voDrawableSpans::Optimize() {
    if (fOptimized)
        return;
    // The export path keeps source span i and span i side by side; a drawable
    // that also holds spans from elsewhere cannot be reordered by them.
    const bool paired = fSourceSpans.size() == fSpans.size() &&
                        std::all_of(fSourceSpans.begin(), fSourceSpans.end(),
                                    [](const auto& g) { return g != nullptr; });
    // fOptimized stays false here, so a later call tests the pairing again.
    if (!paired)
        return;

    // Sorting comes first because the later steps find spans by position. The instance groups must
    // be settled before packing, which walks them.
    if (!(fProps & kPropNoReSort) && fSourceSpans.size() > 1)
        ISortSpansByMaterial();
    IBoundsFromSourceSpans();
    ISplitOutsideInstances();
    IPackSourceSpans();
    // The source spans are spent.
    fSourceSpans.clear();

    if ((fCriteria & kCritSortSpans) && !(fProps & kPropNoReSort))
        fProps |= kPropSortSpans;
    if (fCriteria & kCritSortFaces)
        fProps |= kPropSortFaces;
    // An unused slot is nulled, not erased, so the material indices held by the spans stay valid.
    for (size_t i = 0; i < fMaterials.size(); ++i)
        ICheckToRemoveMaterial(i);

    fReadyToRender = false;
    voSpaceTreeMaker maker;
    // Leaves are added in the final order of fSpans, so leaf i stands for span i; building the
    // tree before the sort would break that.
    for (const voSpan* span : fSpans)
        maker.AddLeaf(span->fWorldBounds, (span->fProps & voSpan::kPropNoDraw) != 0);
    SetSpaceTree(maker.MakeTree());
    fOptimized = true;
}

void voDrawableSpans::ISortSpansByMaterial() {
    const size_t n = fSourceSpans.size();
    std::vector<uint32_t> order(n); // new position -> old position
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<uint32_t>(i);
    // A selection sort: the first of the remaining spans is swapped into place i, in both lists at
    // once so that source span and span stay paired. It takes about n * n / 2 comparisons.
    for (size_t i = 0; i + 1 < n; ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < n; ++j) {
            if (SortsBefore(fSourceSpans[j].get(), fSourceSpans[best].get()))
                best = j;
        }
        if (best != i) {
            std::swap(fSourceSpans[i], fSourceSpans[best]);
            std::swap(fSpans[i], fSpans[best]);
            std::swap(order[i], order[best]);
            fSourceSpans[i]->fSpanRefIndex = static_cast<uint32_t>(i);
            fSourceSpans[best]->fSpanRefIndex = static_cast<uint32_t>(best);
        }
    }
    // Inverts order. Spans C, A, B sorted to A, B, C leave order = 1, 2, 0, so newPos = 2, 0, 1
    // and an entry that named span 0 now names span 2.
    std::vector<uint32_t> newPos(n);
    for (size_t i = 0; i < n; ++i)
        newPos[order[i]] = static_cast<uint32_t>(i);
    for (auto& entry : fDIIndices) {
        // Matrix-only entries hold palette indices, which the sort does not touch.
        if (entry->IsMatrixOnly())
            continue;
        for (uint32_t& idx : entry->fIndices) {
            if (idx < n)
                idx = newPos[idx];
        }
    }
    // fSpans still points into the old fIcicles, so the icicles are copied out in the new order
    // before that storage is replaced, and the pointers are set again afterwards.
    std::vector<voIcicle> sorted;
    sorted.reserve(n);
    for (size_t i = 0; i < n; ++i)
        sorted.push_back(*static_cast<voIcicle*>(fSpans[i]));
    fIcicles = std::move(sorted);
    for (size_t i = 0; i < n; ++i) {
        fSpans[i] = &fIcicles[i];
        fSpanSourceIndices[i] = static_cast<uint32_t>(i);
    }
}

void voDrawableSpans::IBoundsFromSourceSpans() {
    fWorldBounds.MakeEmpty();
    // Spans without normal bounds add nothing; if none has them, the drawable's bounds stay empty.
    for (const auto& g : fSourceSpans) {
        crBounds3Ext b = g->fLocalBounds;
        if (b.GetType() == kBoundsNormal) {
            b.Transform(&g->fLocalToWorld);
            fWorldBounds.Union(&b);
        }
    }
    fLocalBounds = fWorldBounds;
    if (fLocalBounds.GetType() == kBoundsNormal)
        fLocalBounds.Transform(&fWorldToLocal);
    fMaxWorldBounds = fWorldBounds;
}

void voDrawableSpans::ISplitOutsideInstances() {
    // Members outside this drawable cannot share its buffers, so the ones
    // inside form a group of their own.
    const size_t n = fSourceSpans.size();
    std::unordered_set<const voGeometrySpan*> inside;
    for (const auto& s : fSourceSpans)
        inside.insert(s.get());
    std::vector<bool> handled(n, false);
    for (size_t j = 0; j < n; ++j) {
        voGeometrySpan* s = fSourceSpans[j].get();
        if (handled[j] || !s->fInstanceRefs)
            continue;
        std::vector<voGeometrySpan*> in, out;
        for (voGeometrySpan* m : *s->fInstanceRefs) {
            if (m != s)
                (inside.count(m) ? in : out).push_back(m);
        }
        // The whole group lies in this drawable and can stay as it is.
        if (out.empty())
            continue;
        // With no other member inside, s has nobody to share with here and leaves instancing
        // altogether.
        if (in.empty()) {
            s->UnInstance();
            continue;
        }
        // This reference keeps the old list alive while the members are moved to the fresh one.
        // From {A, B, X} with X outside, fresh becomes {A, B} and old is left with {X}.
        std::shared_ptr<voGeometrySpan::InstanceList> old = s->fInstanceRefs;
        old->erase(std::find(old->begin(), old->end(), s));
        auto fresh = std::make_shared<voGeometrySpan::InstanceList>();
        fresh->push_back(s);
        s->fInstanceRefs = fresh;
        // Must precede the loop below, which hands the data s holds after this call to the other
        // inside members.
        s->IUnShareData();
        s->fProps |= voGeometrySpan::kInstanced;
        s->fInstanceGroupID = voGeometrySpan::ITakeFreeInstanceGroupID();
        for (voGeometrySpan* m : in) {
            old->erase(std::find(old->begin(), old->end(), m));
            fresh->push_back(m);
            m->fInstanceRefs = fresh;
            m->fInstanceGroupID = s->fInstanceGroupID;
            m->fVertexData = s->fVertexData;
            m->fMultColor = s->fMultColor;
            m->fAddColor = s->fAddColor;
            m->fProps |= voGeometrySpan::kInstanced;
            if (m->fSpanRefIndex < n)
                handled[m->fSpanRefIndex] = true;
        }
        // A group of one is no group, so the last member left outside is taken out of instancing
        // too.
        if (old->size() == 1)
            old->front()->UnInstance();
    }
}

void voDrawableSpans::IPackSourceSpans() {
    // The members of an instance group are packed one after another, from
    // the first one met.
    const size_t n = fSourceSpans.size();
    std::vector<bool> converted(n, false);
    for (size_t j = 0; j < n; ++j) {
        if (converted[j])
            continue;
        voGeometrySpan* s = fSourceSpans[j].get();
        auto* icicle = static_cast<voIcicle*>(fSpans[j]);
        if ((s->fProps & voGeometrySpan::kInstanced) && s->fInstanceRefs) {
            IConvertGeoSpanToIcicle(s, icicle, 0, icicle);
            for (voGeometrySpan* m : *s->fInstanceRefs) {
                // Skips the leader, members outside this drawable and members already packed. The
                // position test relies on fSpanRefIndex being kept current by the sort.
                if (m == s || m->fSpanRefIndex >= n || converted[m->fSpanRefIndex])
                    continue;
                // The leader is converted before this loop, since its icicle is passed along with
                // the other members; a span without a group passes null instead.
                IConvertGeoSpanToIcicle(m, static_cast<voIcicle*>(fSpans[m->fSpanRefIndex]), 0,
                                        icicle);
                converted[m->fSpanRefIndex] = true;
            }
        } else {
            IConvertGeoSpanToIcicle(s, icicle, 0, nullptr);
        }
        converted[j] = true;
    }
}
