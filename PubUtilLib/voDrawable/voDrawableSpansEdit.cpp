// Editing a drawable's spans at run time: appending and removing the spans
// of display-interface entries, the deferred compaction of the buffers, the
// span list and its vectors, face sort data, the material table and the
// matrix palette.
#include "voDrawable/voDrawableSpans.h"

#include "CoreLib/stFormat.h"
#include "crGDeviceRef.h"
#include "voDispatchBase.h"
#include "voDrawable/voSpaceTree.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cstring>

namespace {

// Geometry span bits and the span bits they become.
struct PropTranslation {
    uint32_t fGeo;
    uint32_t fSpan;
};
// The table holds the flags that carry over bit by bit. The preshading mode is left out because it
// is a masked field with several values, which IConvertGeoSpanToIcicle compares as a whole in a
// switch.
constexpr PropTranslation kPropTable[] = {
    {voGeometrySpan::kPropRunTimeLight, voSpan::kPropRunTimeLight},
    {voGeometrySpan::kPropNoShadowCast, voSpan::kPropNoShadowCast},
    {voGeometrySpan::kPropNoShadow, voSpan::kPropNoShadow},
    {voGeometrySpan::kPropForceShadow, voSpan::kPropForceShadow},
    {voGeometrySpan::kPropReverseSort, voSpan::kPropReverseSort},
    {voGeometrySpan::kPartialSort, voSpan::kPartialSort},
    {voGeometrySpan::kWaterHeight, voSpan::kWaterHeight},
    {voGeometrySpan::kVisLOS, voSpan::kVisLOS},
};

// The vertices of a vertex buffer in the cells before `cell`: where that
// cell's first vertex lies, which spans' first vertices and stored indices
// count from.
uint32_t CellFirstVertex(const voGBufferGroup& group, uint32_t vb, uint32_t cell) {
    uint32_t first = 0;
    // With cells of 10, 20 and 5 vertices, cell 2 starts at 30. A cell number past the end stops
    // at the cell count and yields the sum of the lengths, here 35, instead of reading beyond the
    // last cell.
    for (uint32_t c = 0; c < cell && c < group.GetNumCells(vb); ++c)
        first += group.GetCell(vb, c).fLength;
    return first;
}

} // namespace

// ---- Appending ----

voDISpanIndex& voDrawableSpans::IFindDIIndices(uint32_t& index) {
    // An entry counts as free while its fIndices is empty, whatever its flags say. A caller must
    // therefore store indices in the entry before the next search, or the same slot is handed out
    // again. Reusing a slot clears its flags, so an old matrix-only mark does not stick.
    for (size_t i = 0; i < fDIIndices.size(); ++i) {
        if (fDIIndices[i]->fIndices.empty()) {
            index = static_cast<uint32_t>(i);
            fDIIndices[i]->fFlags = voDISpanIndex::kNone;
            return *fDIIndices[i];
        }
    }
    index = static_cast<uint32_t>(fDIIndices.size());
    fDIIndices.push_back(std::make_unique<voDISpanIndex>());
    return *fDIIndices.back();
}

// Turns geometry spans into icicles, inserts them as one block into the span list and records
// their positions in the display-interface entry, whose index is returned. Ownership depends on
// the flags: clearSpansAfterAdd deletes the spans and nulls the caller's pointers. Otherwise the
// drawable takes them over as source spans, though the caller's vector still points at them. With
// doNotAddToSource and no clearing they stay the caller's.
uint32_t voDrawableSpans::AppendDISpans(std::vector<voGeometrySpan*>& spans, uint32_t index,
                                        bool clearSpansAfterAdd, bool doNotAddToSource,
                                        bool addToFront, int lod) {
    // A pending compaction runs before anything is reserved, so the room left by removed spans
    // counts as free when IFindBufferGroup looks for a group.
    if (fNeedCleanup)
        IRemoveGarbage();

    // IFindDIIndices writes the chosen slot back into index, which is also the return value. An
    // index past the end is treated like kAllIndices and replaced by a free slot.
    if (index == kAllIndices || index >= fDIIndices.size())
        IFindDIIndices(index);
    voDISpanIndex& target = *fDIIndices[index];

    if (fProps & kPropCharacter)
        fVisSet.SetBit(1);

    // A span too large for one buffer would get no storage and be left with
    // undefined buffer indices: it is refused instead. It stays the caller's
    // (its fSpanRefIndex unset) unless the caller asked for the list to be
    // consumed.
    std::vector<voGeometrySpan*> added;
    // The loop takes references to the pointers so that a refused span can be nulled in the
    // caller's list right after it is deleted.
    for (voGeometrySpan*& geo : spans) {
        if (!geo)
            continue;
        if (geo->fNumVerts >= voGBufferGroup::kMaxNumVertsPerBuffer ||
            geo->fNumIndices >= voGBufferGroup::kMaxNumIndicesPerBuffer) {
            voStatusLog::AddLineS(
                "pipeline.log",
                ST::format("Geometry span of {} vertices and {} indices is too large for a "
                           "buffer; not added to {}",
                           geo->fNumVerts, geo->fNumIndices, GetKeyName()));
            if (clearSpansAfterAdd) {
                delete geo;
                geo = nullptr;
            }
            continue;
        }
        added.push_back(geo);
    }

    // The insert position keeps spans without kPartialSort in front of the partially sorted ones.
    // The first new span decides for the whole batch: a partially sorted one sends the batch to
    // the end, even with addToFront set. For example, with five spans of which 3 and 4 are
    // partially sorted, a plain batch goes in at 3, or at 0 with addToFront.
    const uint32_t count = static_cast<uint32_t>(fSpans.size());
    uint32_t at = count;
    if (!added.empty() && !(added.front()->fProps & voGeometrySpan::kPartialSort)) {
        if (addToFront) {
            at = 0;
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                if (fSpans[i]->fProps & voSpan::kPartialSort) {
                    at = i;
                    break;
                }
            }
        }
    }

    // The storage grows once, so that the span pointers stay valid while the
    // new icicles are made (a material reference may arrive meanwhile and
    // walk the spans).
    fIcicles.reserve(fIcicles.size() + added.size());
    // The reserve may have moved the icicles, which leaves the pointers in fSpans dangling, so
    // they are derived again before the loop uses the list.
    IRebuildSpanArrayPointers();

    for (uint32_t i = 0; i < added.size(); ++i) {
        voGeometrySpan* geo = added[i];
        const uint32_t pos = at + i;

        fIcicles.emplace_back();
        voIcicle* icicle = &fIcicles.back();
        icicle->fTypeMask = kVertexSpan | kIcicleSpan;
        // The conversion runs before the icicle enters fSpans, so its buffer position and bounds
        // are filled in by the time the list refers to it.
        IConvertGeoSpanToIcicle(geo, icicle, lod, nullptr);

        geo->fSpanRefIndex = pos;
        target.fIndices.push_back(pos);

        // A reference packs the span type and the index within that type's vector into one number.
        // fSpans and fSpanSourceIndices must receive their entries at the same position, because
        // IRebuildSpanArrayPointers derives the first from the second.
        const uint32_t ref = kSpanTypeIcicle | static_cast<uint32_t>(fIcicles.size() - 1);
        fSpans.insert(fSpans.begin() + pos, icicle);
        fSpanSourceIndices.insert(fSpanSourceIndices.begin() + pos, ref);

        if (fProps & kPropCharacter)
            icicle->SetVisBit(1, true);
        IAssignMatIdxToSpan(icicle, geo->fMaterial);

        // A source span goes in at its span's position, and a span without
        // one leaves an empty slot there when later source spans exist, so
        // that source span j stays paired with span j.
        std::unique_ptr<voGeometrySpan> source;
        if (clearSpansAfterAdd) {
            // The caller's pointer is cleared before the span is deleted, so the list is not left
            // with a dangling entry.
            auto it = std::find(spans.begin(), spans.end(), geo);
            if (it != spans.end())
                *it = nullptr;
            delete geo;
        } else if (!doNotAddToSource) {
            source.reset(geo);
        }
        if (source || pos < fSourceSpans.size()) {
            // Padding with empty slots comes first. For example, with three spans that have no
            // sources and a new one at position 3, the list grows from 0 to 3 empty slots and the
            // source lands in slot 3.
            if (fSourceSpans.size() < pos)
                fSourceSpans.resize(pos);
            fSourceSpans.insert(fSourceSpans.begin() + pos, std::move(source));
            // Sources behind the insertion have moved up one slot, so their stored span position
            // is refreshed to match.
            for (size_t j = pos + 1; j < fSourceSpans.size(); ++j) {
                if (fSourceSpans[j])
                    fSourceSpans[j]->fSpanRefIndex = static_cast<uint32_t>(j);
            }
        }

        // This has to follow the insertion, since IMakeSpanSortable finds the span by its position
        // in fSpans and reads the indices that the conversion has just stored.
        if (fProps & kPropSortFaces)
            IMakeSpanSortable(pos);
    }

    const uint32_t numNew = static_cast<uint32_t>(added.size());
    if (at < count && numNew > 0) {
        // Positions held by the other entries still describe the list before the insertion. With
        // two new spans at 3, an entry holding 2, 3 and 4 becomes 2, 5 and 6. Matrix-only entries
        // are passed over because their numbers are not span positions.
        for (auto& entry : fDIIndices) {
            if (entry.get() == &target || entry->IsMatrixOnly())
                continue;
            for (uint32_t& idx : entry->fIndices) {
                if (idx >= at)
                    idx += numNew;
            }
        }
    }

    // The conversion has already merged the new spans into fWorldBounds, and the local bounds are
    // derived from that result. Bounds of another type than kBoundsNormal are copied without the
    // transform.
    fLocalBounds = fWorldBounds;
    if (fLocalBounds.GetType() == kBoundsNormal)
        fLocalBounds.Transform(&fWorldToLocal);
    fMaxWorldBounds = fWorldBounds;

    // Inserting in the middle shifts span positions, so the span numbers in the sort data and the
    // bit vectors, which are keyed by position, have to be made anew.
    IRebuildSpanArray();
    fReadyToRender = false;
    return index;
}

// Copies the span's properties into the icicle, then places its vertices and after them its
// indices in a buffer group. The order matters because stored indices are offset by where the
// vertices landed. A false return means a reservation failed, and the fields that follow it were
// not set.
bool voDrawableSpans::IConvertGeoSpanToIcicle(voGeometrySpan* geo, voIcicle* icicle, int lod,
                                              voIcicle*) {
    icicle->fLocalToWorld = geo->fLocalToWorld;
    icicle->fWorldToLocal = geo->fWorldToLocal;
    for (const PropTranslation& t : kPropTable) {
        if (geo->fProps & t.fGeo)
            icicle->fProps |= t.fSpan;
    }
    // The mode is masked out and compared as a value. A mode other than these two leaves the
    // icicle without a preshading bit.
    switch (geo->fProps & voGeometrySpan::kLiteMask) {
    case voGeometrySpan::kLiteVtxPreshaded:
        icicle->fProps |= voSpan::kLiteVtxPreshaded;
        break;
    case voGeometrySpan::kLiteVtxNonPreshaded:
        icicle->fProps |= voSpan::kLiteVtxNonPreshaded;
        break;
    default:
        break;
    }
    if (geo->fProps & voGeometrySpan::kWaterHeight)
        icicle->fWaterHeight = geo->fWaterHeight;
    // This one is recorded on the drawable as well, so a single such span marks the whole
    // drawable.
    if (geo->fProps & voGeometrySpan::kVisLOS)
        fProps |= kPropHasVisLOS;
    icicle->fNumMatrices = geo->fNumMatrices;
    icicle->fBaseMatrix = geo->fBaseMatrix;
    icicle->fLocalUVWChans = geo->fLocalUVWChans;
    icicle->fMaxBoneIdx = geo->fMaxBoneIdx;
    icicle->fPenBoneIdx = static_cast<uint16_t>(geo->fPenBoneIdx);
    icicle->fMinDist = geo->fMinDist;
    icicle->fMaxDist = geo->fMaxDist;

    icicle->fLocalBounds = geo->fLocalBounds;
    // The world bounds start as a copy of the local ones and are then moved by the span's own
    // matrix. The drawable's bounds take them in by union, so adding spans can enlarge them but
    // not shrink them.
    icicle->fWorldBounds = geo->fLocalBounds;
    if (icicle->fWorldBounds.GetType() == kBoundsNormal)
        icicle->fWorldBounds.Transform(&icicle->fLocalToWorld);
    fWorldBounds.Union(&icicle->fWorldBounds);
    icicle->fFogEnvironment = geo->fFogEnviron;

    const bool vertVolatile = (fProps & kPropVolatile) != 0;
    // Indices count as volatile when the drawable sorts faces or this span is partially sorted.
    // The flag is part of the group choice, so such spans do not share index buffers with static
    // ones.
    const bool idxVolatile =
        (fProps & kPropSortFaces) || (geo->fProps & voGeometrySpan::kPartialSort);

    // Spans made here are never instances: their vertices go interleaved
    // into the first group with room. Instanced geometry is packed by the
    // optimiser.
    const size_t groupIdx =
        IFindBufferGroup(geo->fFormat, geo->fNumVerts, lod, vertVolatile, idxVolatile);
    voGBufferGroup* group = fGroups[groupIdx].get();
    uint32_t vb = 0, cell = 0, offset = 0;
    if (!group->ReserveVertStorage(geo->fNumVerts, &vb, &cell, &offset,
                                   voGBufferGroup::kReserveInterleaved))
        return false;
    group->StuffToVertStorage(geo, vb, cell, offset, voGBufferGroup::kReserveInterleaved);
    geo->fProps |= voGeometrySpan::kFirstInstance;
    icicle->fGroupIdx = static_cast<uint32_t>(groupIdx);
    icicle->fVBufferIdx = vb;
    icicle->fCellIdx = cell;
    icicle->fCellOffset = offset;
    // The start is counted from the beginning of the vertex buffer, not of the cell: with 100
    // vertices in earlier cells and an offset of 20 it is 120.
    icicle->fVStartIdx = CellFirstVertex(*group, vb, cell) + offset;
    icicle->fVLength = geo->fNumVerts;

    icicle->fMaterialIdx = IAddAMaterial(geo->fMaterial);

    uint32_t ib = 0, ibStart = 0;
    uint16_t* data = nullptr;
    if (!group->ReserveIndexStorage(geo->fNumIndices, &ib, &ibStart, &data))
        return false;
    // Stored indices are absolute within the vertex buffer. With a start of 120, the triangle 0,
    // 1, 2 is stored as 120, 121, 122. The loop ends at the shorter of the declared count and the
    // data present, so it does not read past fIndexData.
    for (uint32_t i = 0; i < geo->fNumIndices && i < geo->fIndexData.size(); ++i)
        data[i] = static_cast<uint16_t>(geo->fIndexData[i] + icicle->fVStartIdx);
    icicle->fIBufferIdx = ib;
    icicle->fIStartIdx = ibStart;
    icicle->fIPackedIdx = ibStart;
    icicle->fILength = geo->fNumIndices;
    icicle->fSortData.clear();
    return true;
}

// Returns the first group whose format, volatility and level of detail match and whose first
// vertex buffer has room, or appends a new group. The drawable's own properties can turn the
// volatile flags on but not off.
size_t voDrawableSpans::IFindBufferGroup(uint8_t vtxFormat, uint32_t numVertsNeeded, int lod,
                                         bool vertVolatile, bool idxVolatile) {
    vertVolatile |= (fProps & kPropVolatile) != 0;
    idxVolatile |= (fProps & kPropSortFaces) != 0;
    for (size_t i = 0; i < fGroups.size(); ++i) {
        const voGBufferGroup& g = *fGroups[i];
        if (g.GetVertexFormat() != vtxFormat || g.AreVertsVolatile() != vertVolatile ||
            g.AreIdxVolatile() != idxVolatile || g.GetLOD() != lod)
            continue;
        // The fill level is the sum of the cell lengths in vertex buffer 0. A group that has no
        // buffer yet counts as empty.
        uint32_t used = 0;
        if (g.GetNumVertexBuffers() > 0) {
            for (uint32_t c = 0; c < g.GetNumCells(0); ++c)
                used += g.GetCell(0, c).fLength;
        }
        // The first test guards the unsigned subtraction in the second against wrapping round. An
        // exact fit is accepted: if the limit were 1000 and 900 were used, 100 vertices would fit
        // and 101 would not.
        if (used <= voGBufferGroup::kMaxNumVertsPerBuffer &&
            voGBufferGroup::kMaxNumVertsPerBuffer - used >= numVertsNeeded)
            return i;
    }
    fGroups.push_back(std::make_unique<voGBufferGroup>(vtxFormat, vertVolatile, idxVolatile, lod));
    return fGroups.size() - 1;
}

// ---- Removing ----

void voDrawableSpans::RemoveDISpans(uint32_t index) {
    if (index >= fDIIndices.size())
        return;
    voDISpanIndex& entry = *fDIIndices[index];
    if (entry.IsMatrixOnly()) {
        RemoveDIMatrixSpans(index);
    } else {
        // Each removal lowers the later indices of every entry, this one
        // included, so the indices still read here name the same spans.
        for (size_t k = 0; k < entry.fIndices.size(); ++k) {
            // Take an entry with 4, 5 and 6. Removing span 4 lowers the others to 4 and 5, so the
            // next pass reads 4, which is the span that used to be 5.
            const uint32_t s = entry.fIndices[k];
            if (s >= fSpans.size())
                continue;
            // The material index and the reference are read now because the span object and its
            // slot in fSpanSourceIndices are gone a few steps later.
            const intptr_t matIdx = fSpans[s]->fMaterialIdx;
            const uint32_t ref = fSpanSourceIndices[s];
            const uint32_t type = ref & kSpanTypeMask;
            const uint32_t id = ref & kSpanIDMask;

            if (type == kSpanTypeIcicle && s < fSourceSpans.size()) {
                fSourceSpans.erase(fSourceSpans.begin() + s);
                for (size_t j = s; j < fSourceSpans.size(); ++j) {
                    if (fSourceSpans[j])
                        fSourceSpans[j]->fSpanRefIndex = static_cast<uint32_t>(j);
                }
            }
            fSpans[s]->Destroy();
            fSpans.erase(fSpans.begin() + s);
            fSpanSourceIndices.erase(fSpanSourceIndices.begin() + s);
            if (type == kSpanTypeIcicle)
                fIcicles.erase(fIcicles.begin() + id);
            else
                fParticleSpans.erase(fParticleSpans.begin() + id);
            // Erasing from a type's vector closes the gap, so references of the same type with a
            // higher index drop by one. The index sits in the low bits, so the decrement leaves
            // the type alone. References of the other type point into a different vector and stay
            // as they are.
            for (uint32_t& other : fSpanSourceIndices) {
                if ((other & kSpanTypeMask) == type && (other & kSpanIDMask) > id)
                    --other;
            }
            // The storage moved: re-point before anything reads a span.
            IRebuildSpanArrayPointers();
            // A negative index stands for no material, and there is nothing to check then.
            if (matIdx >= 0)
                ICheckToRemoveMaterial(static_cast<size_t>(matIdx));
            for (auto& e : fDIIndices) {
                if (e->IsMatrixOnly())
                    continue;
                for (uint32_t& idx : e->fIndices) {
                    if (idx > s)
                        --idx;
                }
            }
        }
    }
    IRebuildSpanArray();
    fReadyToRender = false;
    // The vertices and indices of the removed spans are still in the buffers at this point. The
    // flag makes the next append run IRemoveGarbage, so several removals in a row share one
    // compaction.
    fNeedCleanup = true;
    entry.fFlags = voDISpanIndex::kNone;
    entry.fIndices.clear();
}

// ---- Garbage pass ----

void voDrawableSpans::IRemoveGarbage() {
    // The vertex and index spans of every span, icicles and particle spans
    // alike.
    std::vector<voIcicle*> all;
    // The list holds raw pointers into the two vectors. That works here because the pass edits
    // spans in place and neither adds nor erases one.
    all.reserve(fIcicles.size() + fParticleSpans.size());
    for (voIcicle& ic : fIcicles)
        all.push_back(&ic);
    for (voParticleSpan& ps : fParticleSpans)
        all.push_back(&ps);

    for (size_t g = 0; g < fGroups.size(); ++g) {
        voGBufferGroup& group = *fGroups[g];
        const uint32_t groupIdx = static_cast<uint32_t>(g);

        // Vertices: only the first vertex buffer is compacted. Its spans are
        // the only ones renumbered; spans of the group's other vertex
        // buffers hold indices into their own buffers and stay as they are.
        if (group.GetNumVertexBuffers() > 0) {
            uint32_t total = 0;
            for (uint32_t c = 0; c < group.GetNumCells(0); ++c)
                total += group.GetCell(0, c).fLength;
            // One mark per vertex of buffer 0. Spans that share vertices mark the same places, so
            // a vertex survives as long as one span still covers it.
            std::vector<uint8_t> used(total, 0);
            std::vector<voIcicle*> inVB0;
            for (voIcicle* s : all) {
                if (s->fGroupIdx != groupIdx || s->fVBufferIdx != 0 ||
                    s->fCellIdx >= group.GetNumCells(0))
                    continue;
                inVB0.push_back(s);
                // The sum is made in 64 bits so that it cannot wrap, and the end is clamped to the
                // buffer so that marking stays inside the array.
                const uint64_t first =
                    uint64_t(CellFirstVertex(group, 0, s->fCellIdx)) + s->fCellOffset;
                const uint64_t last = std::min<uint64_t>(first + s->fVLength, total);
                for (uint64_t v = first; v < last; ++v)
                    used[v] = 1;
            }
            // removedBefore[v]: unused vertices before position v.
            std::vector<uint32_t> removedBefore(total + 1, 0);
            // With vertices used, unused, unused, used, used, the counts are 0, 0, 1, 2, 2, 2. Old
            // vertex 3 therefore becomes 1 and old vertex 4 becomes 2.
            for (uint32_t v = 0; v < total; ++v)
                removedBefore[v + 1] = removedBefore[v] + (used[v] ? 0 : 1);
            if (removedBefore[total] > 0) {
                // Where each span's cell started, before the cut.
                std::vector<uint32_t> oldFirst;
                // This is the span's first vertex, cell start plus offset. It has to be saved now
                // because CellFirstVertex gives different answers once the cells have shrunk.
                for (voIcicle* s : inVB0)
                    oldFirst.push_back(CellFirstVertex(group, 0, s->fCellIdx) + s->fCellOffset);
                bool cut = true;
                for (uint32_t v = total; v > 0 && cut;) {
                    // Runs from the back: each cut leaves the positions in
                    // front of it alone.
                    if (used[v - 1]) {
                        --v;
                        continue;
                    }
                    uint32_t runStart = v - 1;
                    while (runStart > 0 && !used[runStart - 1])
                        --runStart;
                    cut = group.CutVertices(0, runStart, v - runStart);
                    v = runStart;
                }
                if (cut) {
                    // Maps an old vertex number to its new one. Numbers at or beyond the old total
                    // have no entry in the table and pass through unchanged.
                    auto lower = [&](uint32_t value) {
                        return value < total ? value - removedBefore[value] : value;
                    };
                    for (size_t k = 0; k < inVB0.size(); ++k) {
                        voIcicle* s = inVB0[k];
                        const uint32_t newFirst = lower(oldFirst[k]);
                        // The new offset is relative to the cell's start after the cut, so
                        // CellFirstVertex is deliberately asked again here instead of using a
                        // saved value.
                        s->fCellOffset = newFirst - CellFirstVertex(group, 0, s->fCellIdx);
                        if (s->fIBufferIdx < group.GetNumIndexBuffers()) {
                            uint16_t* idx = group.GetIndexBufferData(s->fIBufferIdx);
                            const uint32_t n = group.GetIndexBufferCount(s->fIBufferIdx);
                            for (uint32_t i = s->fIStartIdx;
                                 i < n && i - s->fIStartIdx < s->fILength; ++i)
                                idx[i] = static_cast<uint16_t>(lower(idx[i]));
                            // The indices were changed in the group's own copy, so the device
                            // buffer made from it is marked dirty.
                            if (crGDeviceRef* ref = group.GetIndexBufferRef(s->fIBufferIdx))
                                ref->SetDirty(true);
                        }
                        // The sort data carries its own copies of the vertex indices, which need
                        // the same renumbering as the index buffer.
                        for (voGBufferTriangle& t : s->fSortData) {
                            t.fIndex1 = static_cast<uint16_t>(lower(t.fIndex1));
                            t.fIndex2 = static_cast<uint16_t>(lower(t.fIndex2));
                            t.fIndex3 = static_cast<uint16_t>(lower(t.fIndex3));
                        }
                    }
                }
            }
        }

        // Indices: every unused run of every index buffer is deleted and the
        // spans behind it move down. With face sorting this leaves each
        // buffer exactly as long as its spans need.
        for (uint32_t ib = 0; ib < group.GetNumIndexBuffers(); ++ib) {
            const uint32_t n = group.GetIndexBufferCount(ib);
            std::vector<uint8_t> used(n, 0);
            for (voIcicle* s : all) {
                if (s->fGroupIdx != groupIdx || s->fIBufferIdx != ib)
                    continue;
                for (uint64_t i = s->fIStartIdx; i < n && i < uint64_t(s->fIStartIdx) + s->fILength;
                     ++i)
                    used[i] = 1;
            }
            // Runs are taken from the back, so the marks in front of a deleted run still match the
            // buffer.
            for (uint32_t i = n; i > 0;) {
                if (used[i - 1]) {
                    --i;
                    continue;
                }
                uint32_t runStart = i - 1;
                while (runStart > 0 && !used[runStart - 1])
                    --runStart;
                const uint32_t len = i - runStart;
                group.DeleteIndicesFromStorage(ib, runStart, len);
                // With spans at indices 0 to 5 and 9 to 11, the run 6 to 8 is deleted and the
                // second span now starts at 6. Spans in front of the run keep their start. The
                // packed index moves by the same length but stops at 0 instead of wrapping.
                for (voIcicle* s : all) {
                    if (s->fGroupIdx != groupIdx || s->fIBufferIdx != ib ||
                        s->fIStartIdx < runStart)
                        continue;
                    s->fIStartIdx -= len;
                    s->fIPackedIdx = s->fIPackedIdx >= len ? s->fIPackedIdx - len : 0;
                }
                i = runStart;
            }
        }
    }

    // fVStartIdx is derived from cell and offset, so it is recomputed once the cuts in the groups
    // are done. A span whose group or vertex buffer number is out of range is passed over.
    for (voIcicle* s : all) {
        if (s->fGroupIdx < fGroups.size() &&
            s->fVBufferIdx < fGroups[s->fGroupIdx]->GetNumVertexBuffers())
            s->fVStartIdx = CellFirstVertex(*fGroups[s->fGroupIdx], s->fVBufferIdx, s->fCellIdx) +
                            s->fCellOffset;
    }
    fReadyToRender = false;
    fNeedCleanup = false;
}

// ---- The span list and its vectors ----

void voDrawableSpans::IRebuildSpanArrayPointers() {
    // fSpanSourceIndices is the authority on order and type, while fSpans is merely a view of it.
    // The pointers go stale whenever fIcicles or fParticleSpans reallocates or erases, and this
    // must run before they are next followed.
    fSpans.resize(fSpanSourceIndices.size());
    for (size_t j = 0; j < fSpanSourceIndices.size(); ++j) {
        const uint32_t ref = fSpanSourceIndices[j];
        const uint32_t id = ref & kSpanIDMask;
        if ((ref & kSpanTypeMask) == kSpanTypeParticleSpan)
            fSpans[j] = &fParticleSpans[id];
        else
            fSpans[j] = &fIcicles[id];
    }
}

// Brings everything keyed by span position back in line after the list changes: pointers, the span
// numbers in the sort data, the space tree, which is dropped, and the bit vectors. The cast relies
// on each span being an icicle or derived from one, as both storage vectors guarantee.
void voDrawableSpans::IRebuildSpanArray() {
    IRebuildSpanArrayPointers();
    for (size_t j = 0; j < fSpans.size(); ++j) {
        auto* icicle = static_cast<voIcicle*>(fSpans[j]);
        for (voGBufferTriangle& t : icicle->fSortData)
            t.fSpanIndex = static_cast<uint16_t>(j);
    }
    SetSpaceTree(nullptr);
    IBuildVectors();
}

void voDrawableSpans::IBuildVectors() {
    fParticleSpanVector.Clear();
    fBlendingSpanVector.Clear();
    for (uint32_t i = 0; i < fSpans.size(); ++i) {
        const voSpan* s = fSpans[i];
        if (s->fTypeMask & kParticleSpan)
            fParticleSpanVector.SetBit(i);
        // Two matrices are not enough to count as blending here, three are. The result also
        // decides whether the drawable registers for rendering.
        if ((s->fTypeMask & kVertexSpan) && s->fNumMatrices > 2)
            fBlendingSpanVector.SetBit(i);
    }
    fFakeBlendingSpanVector = fBlendingSpanVector;
    IRegisterForRender(!fBlendingSpanVector.Empty());
}

// Builds one sort record per triangle, with its vertex indices, span number and centre. A span
// already marked sortable is left alone, and so is one whose group, buffer or cell number is out
// of range, which would otherwise be used to index the buffers below.
void voDrawableSpans::IMakeSpanSortable(size_t index) {
    if (index >= fSpans.size())
        return;
    auto* span = static_cast<voIcicle*>(fSpans[index]);
    if (span->fProps & voSpan::kPropFacesSortable)
        return;
    if (span->fGroupIdx >= fGroups.size())
        return;
    const voGBufferGroup& group = *fGroups[span->fGroupIdx];
    if (span->fVBufferIdx >= group.GetNumVertexBuffers() ||
        span->fCellIdx >= group.GetNumCells(span->fVBufferIdx) ||
        span->fIBufferIdx >= group.GetNumIndexBuffers())
        return;
    const voGBufferCell& cell = group.GetCell(span->fVBufferIdx, span->fCellIdx);
    // Interleaved cells keep whole vertices together, while other cells step by the shorter
    // per-vertex stride, so the distance between positions depends on the cell.
    const uint32_t stride =
        cell.IsInterleaved() ? group.GetVertexSize() : group.GetVertexLiteStride();
    const uint32_t cellFirst = CellFirstVertex(group, span->fVBufferIdx, span->fCellIdx);
    const uint8_t* verts = group.GetVertBufferData(span->fVBufferIdx);
    const uint64_t vertBytes = group.GetVertBufferSize(span->fVBufferIdx);
    const uint16_t* idx = group.GetIndexBufferData(span->fIBufferIdx);
    const uint32_t numIdx = group.GetIndexBufferCount(span->fIBufferIdx);

    // The stored indices may come from a page: a vertex outside the cell's
    // storage adds nothing to the centre.
    auto position = [&](uint16_t v) {
        crPoint3 p(0, 0, 0);
        if (v < cellFirst)
            return p;
        // Vertex numbers count from the start of the buffer, so the cell's first vertex is
        // subtracted. If the cell starts at 100 and the stride is 32, vertex 103 lies 96 bytes
        // after fVtxStart.
        const uint64_t at = cell.fVtxStart + uint64_t(v - cellFirst) * stride;
        if (at + 12 > vertBytes)
            return p;
        float xyz[3];
        // The position is the first three floats of a vertex. Copying the bytes avoids any demand
        // on the alignment of the buffer.
        std::memcpy(xyz, verts + at, sizeof(xyz));
        return crPoint3(xyz[0], xyz[1], xyz[2]);
    };

    // Leftover indices that do not form a full triangle are ignored, so 8 indices give 2 records.
    const uint32_t numTris = span->fILength / 3;
    span->fSortData.assign(numTris, voGBufferTriangle());
    for (uint32_t t = 0; t < numTris; ++t) {
        const uint64_t at = uint64_t(span->fIStartIdx) + t * 3;
        // Triangles that would reach past the index buffer keep their default records, so the
        // record count still matches the span's length.
        if (at + 3 > numIdx)
            break;
        voGBufferTriangle& tri = span->fSortData[t];
        tri.fIndex1 = idx[at];
        tri.fIndex2 = idx[at + 1];
        tri.fIndex3 = idx[at + 2];
        tri.fSpanIndex = static_cast<uint16_t>(index);
        const crPoint3 a = position(tri.fIndex1);
        const crPoint3 b = position(tri.fIndex2);
        const crPoint3 c = position(tri.fIndex3);
        tri.fCenter = crPoint3((a.fX + b.fX + c.fX) / 3.f, (a.fY + b.fY + c.fY) / 3.f,
                               (a.fZ + b.fZ + c.fZ) / 3.f);
    }
    span->fProps |= voSpan::kPropFacesSortable;
}

// ---- Matrix palette ----

size_t voDrawableSpans::NewDIMatrixIndex() {
    uint32_t index = 0;
    voDISpanIndex& entry = IFindDIIndices(index);
    // The entry is marked matrix-only but still has no indices. The caller has to fill them in
    // before another entry is requested, since an empty entry counts as free.
    entry.fIndices.clear();
    entry.fFlags = voDISpanIndex::kMatrixOnly;
    return index;
}

uint32_t voDrawableSpans::AppendDIMatrixSpans(size_t count) {
    if (fNeedCleanup)
        IRemoveGarbage();
    // With 10 matrices present and a count of 4, this returns 10 and the palette grows to 14. The
    // four vectors are resized together because one index addresses the same slot in each.
    const uint32_t first = static_cast<uint32_t>(fLocalToWorlds.size());
    const size_t size = fLocalToWorlds.size() + count;
    fLocalToWorlds.resize(size);
    fWorldToLocals.resize(size);
    fLocalToBones.resize(size);
    fBoneToLocals.resize(size);
    return first;
}

void voDrawableSpans::RemoveDIMatrixSpans(uint32_t index) {
    if (index >= fDIIndices.size() || !fDIIndices[index]->IsMatrixOnly())
        return;
    // Just the entry is released. The matrices keep their slots, so base indices held by other
    // spans remain valid.
    fNeedCleanup = true;
    fReadyToRender = false;
    fDIIndices[index]->fFlags = voDISpanIndex::kNone;
    fDIIndices[index]->fIndices.clear();
}

// Looks for a run of palette slots whose local-to-bone transforms match the given list in order,
// and returns its first slot or 0xFFFFFFFF. With searchAll it slides along the palette; otherwise
// it tries the runs that existing spans use, which must have the same matrix count.
uint32_t voDrawableSpans::FindBoneBaseMatrix(const std::vector<crMatrix44>& initL2B,
                                             bool searchAll) {
    const size_t n = initL2B.size();
    const size_t size = fLocalToBones.size();
    if (searchAll) {
        // A run that would end at the last slot is not tried.
        for (size_t i = 0; i + n < size; ++i) {
            size_t k = 0;
            while (k < n && voSameTransform(initL2B[k], fLocalToBones[i + k]))
                ++k;
            if (k == n)
                return static_cast<uint32_t>(i);
        }
        return 0xFFFFFFFF;
    }
    for (const voSpan* s : fSpans) {
        // The base is compared with the size first, so that the subtraction in the last test
        // cannot wrap and the run is known to lie inside the palette.
        if (s->fNumMatrices != n || s->fBaseMatrix > size || n > size - s->fBaseMatrix)
            continue;
        size_t k = 0;
        while (k < n && voSameTransform(initL2B[k], fLocalToBones[s->fBaseMatrix + k]))
            ++k;
        if (k == n)
            return s->fBaseMatrix;
    }
    return 0xFFFFFFFF;
}
