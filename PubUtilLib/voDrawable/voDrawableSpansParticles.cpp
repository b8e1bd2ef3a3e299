// Particle sets: one buffer reservation per particle system, shared by one
// particle span per emitter. The index buffer is written once; every frame
// only the spans' ranges and the cursors move.
#include "voDrawable/voDrawableSpans.h"

#include "CoreLib/stFormat.h"
#include "voDrawable/voGBufferGroup.h"
#include "voDrawable/voSpaceTree.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <algorithm>
#include <memory>

namespace {

// Four vertices and six indices a particle, and a reservation must stay
// below 32000 of each.
constexpr uint32_t kMaxParticlesPerSet = (voGBufferGroup::kMaxNumIndicesPerBuffer - 1) / 6;

} // namespace

// Returns the display-interface entry that the other particle methods take as index, or
// kAllIndices when the set is refused. The material may be null. The reservation is sized for the
// whole set, not per span, so the emitters compete for maxNumParticles between them.
uint32_t voDrawableSpans::CreateParticleSystem(uint32_t maxNumSpans, uint32_t maxNumParticles,
                                               crGMaterial* material) {
    // A set the buffers cannot hold would leave its spans pointing at no
    // storage; refuse it instead.
    if (maxNumParticles > kMaxParticlesPerSet) {
        voStatusLog::AddLineS("pipeline.log",
                              ST::format("Particle system of {} particles refused: a set holds "
                                         "at most {}",
                                         maxNumParticles, kMaxParticlesPerSet));
        return kAllIndices;
    }
    // Held by a unique_ptr so that the refusals below, and a request for zero spans, delete the
    // set on return.
    auto set = std::make_unique<voParticleSet>();
    voLayerInterface* first = material ? material->GetLayer(0) : nullptr;
    set->fFormat = (first && first->GetTexture()) ? 1 : 0;
    set->fMaterial = material;
    const uint32_t numVerts = 4 * maxNumParticles;
    const uint32_t numIndices = 6 * maxNumParticles;
    set->fGroupIdx =
        static_cast<uint32_t>(IFindBufferGroup(set->fFormat, numVerts, 0, true, false));
    voGBufferGroup* group = fGroups[set->fGroupIdx].get();
    // Index storage is asked for only once the vertex storage has been granted. The calls also
    // fill in where the reservation lies, which the rest of the method builds on.
    if (!group->ReserveVertStorage(numVerts, &set->fVBufferIdx, &set->fCellIdx, &set->fCellOffset,
                                   voGBufferGroup::kReserveInterleaved |
                                       voGBufferGroup::kReserveIsolate) ||
        !group->ReserveIndexStorage(numIndices, &set->fIBufferIdx, &set->fIStartIdx)) {
        voStatusLog::AddLineS("pipeline.log", "Particle system refused: no buffer room");
        return kAllIndices;
    }
    // Turns the offset inside a cell into a position in the whole vertex buffer by adding the
    // lengths of the cells before it. Cell 2 at offset 0, behind cells of 100 and 40 vertices,
    // starts at 140.
    set->fVStartIdx = set->fCellOffset;
    for (uint32_t c = 0; c < set->fCellIdx; ++c)
        set->fVStartIdx += group->GetCell(set->fVBufferIdx, c).fLength;
    set->fVLength = numVerts;
    set->fILength = numIndices;

    uint16_t* idx = group->GetIndexBufferData(set->fIBufferIdx) + set->fIStartIdx;
    // Two triangles a quad, both starting from its first vertex. With fVStartIdx 140, particle 1
    // has v = 144 and gets 144, 145, 146 and 144, 146, 147.
    for (uint32_t k = 0; k < maxNumParticles; ++k) {
        const auto v = static_cast<uint16_t>(set->fVStartIdx + 4 * k);
        const uint16_t tri[6] = {v, uint16_t(v + 1), uint16_t(v + 2),
                                 v, uint16_t(v + 2), uint16_t(v + 3)};
        std::copy(tri, tri + 6, idx + 6 * k);
    }

    uint32_t entry = 0;
    // The call sets entry, which is why the loop below can use it to reach the same index list.
    voDISpanIndex& di = IFindDIIndices(entry);
    di.fFlags = voDISpanIndex::kDontTransformSpans;
    set->fDIEntry = entry;
    set->fNumSpans = maxNumSpans;
    // The cursors mark where the next emitter's share begins: AssignEmitterToParticleSystem moves
    // them on and ResetParticleSystem brings them back to these starts.
    set->fNextIStartIdx = set->fIStartIdx;
    set->fNextVStartIdx = set->fVStartIdx;
    set->fNextCellOffset = set->fCellOffset;

    // The spans share the set; the last one destroyed deletes it.
    voParticleSet* owned = maxNumSpans ? set.release() : nullptr;
    for (uint32_t i = 0; i < maxNumSpans; ++i) {
        fParticleSpans.emplace_back();
        voParticleSpan& span = fParticleSpans.back();
        // The kParticleSpan bit is what the other methods test before they cast a voSpan to
        // voParticleSpan; without it the span would be skipped.
        span.fTypeMask = kVertexSpan | kIcicleSpan | kParticleSpan;
        IAssignMatIdxToSpan(&span, material);
        span.fLocalToWorld = crMatrix44();
        span.fWorldToLocal = crMatrix44();
        // Spans start hidden and with zero lengths, and stay so until an emitter is assigned.
        span.fProps = voSpan::kPropNoDraw | voSpan::kPropRunTimeLight | voSpan::kLiteVtxPreshaded |
                      voSpan::kPropProjAsVtx;
        if (fProps & kPropSortSpans)
            span.fProps |= voSpan::kPropFacesSortable;
        // A single point at the origin stands in for the bounds until an emitter supplies its box.
        const crPoint3 origin(0.f, 0.f, 0.f);
        span.fLocalBounds.MakeEmpty();
        span.fLocalBounds.Reset(&origin);
        span.fWorldBounds.MakeEmpty();
        span.fWorldBounds.Reset(&origin);
        span.fGroupIdx = owned->fGroupIdx;
        span.fVBufferIdx = owned->fVBufferIdx;
        span.fCellIdx = owned->fCellIdx;
        span.fCellOffset = owned->fCellOffset;
        span.fVStartIdx = owned->fVStartIdx;
        span.fVLength = 0;
        span.fIBufferIdx = owned->fIBufferIdx;
        span.fIStartIdx = owned->fIStartIdx;
        span.fILength = 0;
        span.fIPackedIdx = owned->fIStartIdx;
        // The position the span is about to take in fSpans. It doubles as its leaf number in the
        // space tree, so it must be read before the push.
        span.fSrcSpanIdx = static_cast<uint32_t>(fSpans.size());
        fDIIndices[entry]->fIndices.push_back(span.fSrcSpanIdx);
        fSpans.push_back(&span);
        // The type bits tell particle storage from icicle storage; Write uses them to leave these
        // spans out of the record.
        fSpanSourceIndices.push_back(static_cast<uint32_t>(fParticleSpans.size() - 1) |
                                     kSpanTypeParticleSpan);
        span.fParentSet = owned;
        ++owned->fRefCount;
        fNeedCleanup = true;
        fReadyToRender = false;
        // A tree built earlier has no leaves for the new spans.
        SetSpaceTree(nullptr);
    }
    IRebuildSpanArray();
    fReadyToRender = false;
    return entry;
}

// The spans of a set share one parent, so the first particle span found in the entry answers for
// the whole entry. Null means an index out of range or an entry without particle spans, and the
// callers then do nothing.
voParticleSet* voDrawableSpans::IGetParticleSet(uint32_t index) const {
    if (index >= fDIIndices.size())
        return nullptr;
    for (uint32_t s : fDIIndices[index]->fIndices) {
        if (s >= fSpans.size() || !(fSpans[s]->fTypeMask & kParticleSpan))
            continue;
        return static_cast<voParticleSpan*>(fSpans[s])->fParentSet;
    }
    return nullptr;
}

// Takes the set's spans back from their emitters and empties the reservation, so that emitters can
// be assigned again from its start. The storage itself stays reserved.
void voDrawableSpans::ResetParticleSystem(uint32_t index) {
    voParticleSet* set = IGetParticleSet(index);
    if (!set)
        return;
    voSpaceTree* tree = GetSpaceTree();
    for (uint32_t s : fDIIndices[index]->fIndices) {
        if (s >= fSpans.size() || !(fSpans[s]->fTypeMask & kParticleSpan))
            continue;
        auto* span = static_cast<voParticleSpan*>(fSpans[s]);
        span->fSource = nullptr;
        span->fNumParticles = 0;
        span->fProps |= voSpan::kPropNoDraw;
        span->fCellIdx = span->fCellOffset = span->fVStartIdx = span->fVLength = 0;
        span->fIStartIdx = span->fILength = span->fIPackedIdx = 0;
        // The leaf count is clamped at zero before the cast, as a negative one would become a huge
        // unsigned number and let a bad leaf through.
        if (tree && span->fSrcSpanIdx < uint32_t(std::max(0, tree->GetNumLeaves())))
            tree->SetLeafFlag(static_cast<int32_t>(span->fSrcSpanIdx), voSpaceTreeNode::kDisabled);
    }
    set->fNextIStartIdx = set->fIStartIdx;
    set->fNextVStartIdx = set->fVStartIdx;
    set->fNextCellOffset = set->fCellOffset;
    voGBufferGroup* group = fGroups[set->fGroupIdx].get();
    // Ending the vertex buffer at the start of the set leaves none of its vertices in use.
    group->SetVertBufferEnd(set->fVBufferIdx, static_cast<int>(set->fVStartIdx));
    // Without face sorting the indices stay as CreateParticleSystem wrote them, so their end need
    // not move.
    if (fProps & kPropSortFaces)
        group->SetIndexBufferEnd(set->fIBufferIdx, static_cast<int>(set->fNextIStartIdx));
}

// Gives one emitter the next free share of the set. Shares are handed out in call order, so
// ResetParticleSystem has to come before a new round or the set runs full.
void voDrawableSpans::AssignEmitterToParticleSystem(uint32_t index, voParticleEmitter* emitter) {
    voParticleSet* set = IGetParticleSet(index);
    if (!set || !emitter)
        return;
    const voDISpanIndex& di = *fDIIndices[index];
    if (emitter->GetSpanIndex() >= di.fIndices.size())
        return;
    // The emitter's span index counts within the entry, not within fSpans: with indices 7, 8, 9,
    // an emitter with span index 1 gets span 8.
    const uint32_t s = di.fIndices[emitter->GetSpanIndex()];
    if (s >= fSpans.size() || !(fSpans[s]->fTypeMask & kParticleSpan))
        return;
    auto* span = static_cast<voParticleSpan*>(fSpans[s]);

    // An emitter gets at most the room the set has left, so that the quads
    // written for it stay inside the reservation.
    const uint32_t used = (set->fNextVStartIdx - set->fVStartIdx) / 4;
    // Counted in particles. A set of 100 has fVLength 400; with the cursor 240 vertices on, 60 are
    // used and 40 left, so an emitter with 50 gets 40. The comparison keeps the unsigned
    // subtraction from wrapping.
    const uint32_t room = set->fVLength / 4 > used ? set->fVLength / 4 - used : 0;
    const uint32_t n = std::min(emitter->GetNumValidParticles(), room);

    span->fCellIdx = set->fCellIdx;
    span->fCellOffset = set->fNextCellOffset;
    span->fVStartIdx = set->fNextVStartIdx;
    span->fVLength = 4 * n;
    span->fIStartIdx = span->fIPackedIdx = set->fNextIStartIdx;
    span->fILength = 6 * n;
    span->fSource = emitter;
    span->fProps &= ~voSpan::kPropNoDraw;
    span->fNumParticles = n;

    voSpaceTree* tree = GetSpaceTree();
    if (tree && span->fSrcSpanIdx < uint32_t(std::max(0, tree->GetNumLeaves())))
        tree->SetLeafFlag(static_cast<int32_t>(span->fSrcSpanIdx), voSpaceTreeNode::kDisabled,
                          false);

    // The cursors must advance in step, six indices for four vertices, because the index buffer is
    // fixed. After 60 particles the next index is 360 places on, and the quad written there begins
    // 240 vertices on, just where the next share starts.
    set->fNextIStartIdx += 6 * n;
    set->fNextVStartIdx += 4 * n;
    set->fNextCellOffset += 4 * n;
    voGBufferGroup* group = fGroups[set->fGroupIdx].get();
    group->SetVertBufferEnd(set->fVBufferIdx, static_cast<int>(set->fNextVStartIdx));

    if (fProps & kPropSortFaces) {
        group->SetIndexBufferEnd(set->fIBufferIdx, static_cast<int>(set->fNextIStartIdx));
        // The array grows when needed and is not shrunk, so later frames can reuse it.
        if (span->fSortData.size() < 2 * size_t(n))
            span->fSortData.resize(2 * size_t(n), voGBufferTriangle{});
        span->fSortCount = std::max<uint32_t>(span->fSortCount, 2 * n);
        const voParticleCore* parts = emitter->GetParticleArray();
        for (uint32_t k = 0; k < n; ++k) {
            // Repeats the corner order of the fixed index buffer, so the sorted triangles describe
            // the same quads.
            const auto v = static_cast<uint16_t>(span->fVStartIdx + 4 * k);
            voGBufferTriangle& a = span->fSortData[2 * k];
            voGBufferTriangle& b = span->fSortData[2 * k + 1];
            a.fIndex1 = v;
            a.fIndex2 = uint16_t(v + 1);
            a.fIndex3 = uint16_t(v + 2);
            b.fIndex1 = v;
            b.fIndex2 = uint16_t(v + 2);
            b.fIndex3 = uint16_t(v + 3);
            a.fSpanIndex = b.fSpanIndex = static_cast<uint16_t>(span->fSrcSpanIdx);
            // Both halves of a quad take the particle's position as their centre, so a sort by
            // centre sees them at the same depth.
            a.fCenter = b.fCenter = parts[k].fPos;
        }
    }

    span->fLocalBounds = emitter->GetBoundingBox();
    // The span's transforms were set to identity on creation, so local and world bounds are the
    // same box.
    span->fWorldBounds = span->fLocalBounds;
    // Comes after the bounds are set, since the leaf takes the new world box.
    if (tree && span->fSrcSpanIdx < uint32_t(std::max(0, tree->GetNumLeaves())))
        tree->MoveLeaf(static_cast<int32_t>(span->fSrcSpanIdx), span->fWorldBounds);
}
