/*
 * Builds uniform views of span geometry by pointing channel pointers, strides and offsets straight
 * at existing storage, without copying vertices. OpenRO walks a draw interface and calls IOpen for
 * each span index; IOpen picks the source-span layout or the packed buffer-group layout, then lays
 * saved snapshot channels over the latter if asked. Opening for writing marks the device buffers
 * dirty at once, before the caller has changed anything. Close passes the view to the pipeline
 * that Init stored.
 */
#include "voDrawable/voAccessGeometry.h"

#include "crGDeviceRef.h"
#include "vnSceneObject/voDrawInterface.h"
#include "voDrawable/voAccessSnapShot.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGBufferGroup.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voSpan.h"
#include "voPipeline.h"

#include <cstring>

voAccessGeometry* voAccessGeometry::fInstance = nullptr;

crPoint3 voAccessVtxSpan::Position(uint32_t vtx) const {
    const uint8_t* p = Channel(kPosition, vtx);
    if (!p)
        return crPoint3(0.f, 0.f, 0.f);
    // Copied bytewise, so the channel needs no float alignment; an absent channel gives the
    // origin.
    float xyz[3];
    std::memcpy(xyz, p, sizeof(xyz));
    return crPoint3(xyz[0], xyz[1], xyz[2]);
}

// ---- The process-wide instance ----------------------------------------------------------

void voAccessGeometry::Init(voPipeline* pipe) {
    // A second Init keeps the instance and only exchanges its pipeline.
    if (!fInstance)
        fInstance = new voAccessGeometry;
    fInstance->fPipe = pipe;
}

void voAccessGeometry::DeInit() {
    delete fInstance;
    fInstance = nullptr;
}

// ---- Layouts ------------------------------------------------------------------------------

void voAccessGeometry::IAccessSpanFromSourceSpan(voAccessSpan& acc, voGeometrySpan* src) {
    acc.fType = voAccessSpan::kTri;
    voAccessTriSpan& tri = acc.fAccess;
    // Starting from a fresh view clears channels left from an earlier use of acc.
    tri = voAccessTriSpan();
    tri.fNumTris = src->fNumIndices / 3;
    tri.fTris = src->fIndexData.empty() ? nullptr : src->fIndexData.data();
    // The triangle count is held to the indices really stored: with fNumIndices 12 but 9 entries
    // in fIndexData, 4 triangles become 3.
    if (src->fIndexData.size() < size_t(tri.fNumTris) * 3)
        tri.fNumTris = static_cast<uint32_t>(src->fIndexData.size() / 3);

    acc.fLocalToWorld = &src->fLocalToWorld;
    acc.fWorldToLocal = &src->fWorldToLocal;
    acc.fLocalBounds = &src->fLocalBounds;
    acc.fWorldBounds = &src->fWorldBounds;
    acc.fWaterHeight = (src->fProps & voGeometrySpan::kWaterHeight) ? &src->fWaterHeight : nullptr;
    acc.fMaterial = src->fMaterial;

    tri.fNumVerts = static_cast<uint16_t>(src->fNumVerts);
    const uint16_t stride = static_cast<uint16_t>(voGeometrySpan::GetVertexSize(src->fFormat));
    uint8_t* base = src->fVertexData.get();
    if (base) {
        tri.fChannels[voAccessVtxSpan::kPosition] = base;
        tri.fStrides[voAccessVtxSpan::kPosition] = stride;
        // The position takes three floats, so the normal starts at byte 12 and the texture
        // coordinates at byte 24. No weight channel is set on this path.
        tri.fChannels[voAccessVtxSpan::kNormal] = base + 12;
        tri.fStrides[voAccessVtxSpan::kNormal] = stride;
    }
    // Source spans keep their colours in arrays of their own, one word each.
    if (!src->fDiffuseRGBA.empty()) {
        tri.fChannels[voAccessVtxSpan::kDiffuse] =
            reinterpret_cast<uint8_t*>(src->fDiffuseRGBA.data());
        tri.fStrides[voAccessVtxSpan::kDiffuse] = 4;
    }
    if (!src->fSpecularRGBA.empty()) {
        tri.fChannels[voAccessVtxSpan::kSpecular] =
            reinterpret_cast<uint8_t*>(src->fSpecularRGBA.data());
        tri.fStrides[voAccessVtxSpan::kSpecular] = 4;
    }
    tri.fNumUVWsPerVert = src->fFormat & voVertexFormat::kUVCountMask;
    if (base && tri.fNumUVWsPerVert) {
        tri.fChannels[voAccessVtxSpan::kUVW] = base + 24;
        tri.fStrides[voAccessVtxSpan::kUVW] = stride;
    }
}

void voAccessGeometry::IAccessSpanFromIcicle(voAccessSpan& acc, voDrawableSpans* drawable,
                                             voIcicle* span) {
    // The type is set before the range checks, so a view without data is still kTri and may have a
    // nonzero fNumVerts. Callers must test the channel pointers for null.
    acc.fType = voAccessSpan::kTri;
    voAccessTriSpan& tri = acc.fAccess;
    tri = voAccessTriSpan();

    const std::vector<crGMaterial*>& mats = drawable->GetMaterials();
    acc.fMaterial = (span->fMaterialIdx >= 0 && size_t(span->fMaterialIdx) < mats.size())
                        ? mats[size_t(span->fMaterialIdx)]
                        : nullptr;
    tri.fNumVerts = static_cast<uint16_t>(span->fVLength);

    // A span whose buffer, cell or index range lies outside its group (a
    // drawable being rebuilt) gives a view without data rather than one
    // that points past the storage.
    if (span->fGroupIdx >= drawable->GetNumBufferGroups())
        return;
    voGBufferGroup* group = drawable->GetBufferGroup(span->fGroupIdx);
    if (span->fVBufferIdx >= group->GetNumVertexBuffers() ||
        span->fCellIdx >= group->GetNumCells(span->fVBufferIdx))
        return;
    const voGBufferCell& cell = group->GetCell(span->fVBufferIdx, span->fCellIdx);
    const uint8_t format = group->GetVertexFormat();
    const bool interleaved = cell.IsInterleaved();
    // Vertices that keep their colours in a separate buffer have a shorter stride.
    const uint32_t s = interleaved ? group->GetVertexSize() : group->GetVertexLiteStride();

    // fVtxStart is added as bytes, while fCellOffset counts vertices and is scaled by the stride.
    uint8_t* first = group->GetVertBufferData(span->fVBufferIdx) + cell.fVtxStart +
                     size_t(span->fCellOffset) * s;
    // Triangles hold buffer-wide vertex numbers, but the channel pointers start at the span's
    // first vertex; the negative offset makes up the difference. With stride 32 and fVStartIdx 100
    // it is -3200, so vertex 100 lands exactly on first.
    const int32_t offset = -static_cast<int32_t>(s * span->fVStartIdx);
    auto setChan = [&](int chan, uint32_t at) {
        tri.fChannels[chan] = first + at;
        tri.fStrides[chan] = static_cast<uint16_t>(s);
        tri.fOffsets[chan] = offset;
    };

    // Running byte position within one vertex; the steps must follow the storage order. With two
    // weights, skin indices and interleaved colours, the weights lie at 12, the weight indices at
    // 20, the normal at 24, diffuse at 36, specular at 40 and texture coordinates at 44.
    uint32_t at = 0;
    setChan(voAccessVtxSpan::kPosition, at);
    at += 12;
    // Bits 4 and 5 of the format hold the weight count, 0 to 3. Skin indices are looked for only
    // when there are weights.
    tri.fNumWeights = (format >> 4) & 3;
    if (tri.fNumWeights) {
        setChan(voAccessVtxSpan::kWeight, at);
        at += 4 * tri.fNumWeights;
        if (format & voVertexFormat::kSkinIndices) {
            setChan(voAccessVtxSpan::kWgtIndex, at);
            at += 4;
        }
    }
    setChan(voAccessVtxSpan::kNormal, at);
    at += 12;
    if (interleaved) {
        setChan(voAccessVtxSpan::kDiffuse, at);
        setChan(voAccessVtxSpan::kSpecular, at + 4);
        at += 8;
    } else if (voGBufferColor* colors = group->GetColorBufferData(span->fVBufferIdx)) {
        // The colour records run parallel to the cell's vertices, so the
        // span's first one is fCellOffset records past the cell's start, as
        // for the vertices themselves.
        uint8_t* c = reinterpret_cast<uint8_t*>(colors + cell.fColorStart + span->fCellOffset);
        // Same correction as for the vertices, with the 8-byte colour record as stride: fVStartIdx
        // 100 gives -800.
        const int32_t colorOffset = -8 * static_cast<int32_t>(span->fVStartIdx);
        tri.fChannels[voAccessVtxSpan::kDiffuse] = c;
        tri.fStrides[voAccessVtxSpan::kDiffuse] = 8;
        tri.fOffsets[voAccessVtxSpan::kDiffuse] = colorOffset;
        tri.fChannels[voAccessVtxSpan::kSpecular] = c + 4;
        tri.fStrides[voAccessVtxSpan::kSpecular] = 8;
        tri.fOffsets[voAccessVtxSpan::kSpecular] = colorOffset;
    }
    tri.fNumUVWsPerVert = format & voVertexFormat::kUVCountMask;
    if (tri.fNumUVWsPerVert)
        setChan(voAccessVtxSpan::kUVW, at);

    // The sum is taken in 64 bits, since in 32 bits a start of 0xFFFFFFFF and a length of 3 would
    // wrap to 2 and pass. When the range is refused, the vertices stay readable and the view has
    // no triangles.
    if (span->fIBufferIdx < group->GetNumIndexBuffers() &&
        uint64_t(span->fIStartIdx) + span->fILength <=
            group->GetIndexBufferCount(span->fIBufferIdx)) {
        tri.fNumTris = span->fILength / 3;
        tri.fTris = group->GetIndexBufferData(span->fIBufferIdx) + span->fIStartIdx;
    }
}

// ---- Opening and closing ----------------------------------------------------------------

void voAccessGeometry::IOpen(voDrawable* drawable, uint32_t spanIdx, voAccessSpan& acc,
                             bool useSnap, bool readOnly, bool idxToo) {
    // Set first, so that each early return below leaves a view the caller can recognise as
    // unusable.
    acc.fType = voAccessSpan::kUndefined;
    voDrawableSpans* ds = voDrawableSpans::ConvertNoRef(drawable);
    if (!ds)
        return;

    // Source spans serve only while no packed spans exist; spanIdx then counts source spans. This
    // path returns before the dirty marking, which concerns buffer groups only.
    if (ds->GetNumSourceSpans() && !ds->GetNumSpans()) {
        if (spanIdx < ds->GetNumSourceSpans() && ds->GetSourceSpan(spanIdx))
            IAccessSpanFromSourceSpan(acc, ds->GetSourceSpan(spanIdx));
        return;
    }
    if (spanIdx >= ds->GetNumSpans())
        return;

    voSpan* span = ds->GetSpan(spanIdx);
    acc.fLocalToWorld = &span->fLocalToWorld;
    acc.fWorldToLocal = &span->fWorldToLocal;
    acc.fLocalBounds = &span->fLocalBounds;
    acc.fWorldBounds = &span->fWorldBounds;
    acc.fWaterHeight = (span->fProps & voSpan::kWaterHeight) ? &span->fWaterHeight : nullptr;
    if (!(span->fTypeMask & kIcicleSpan))
        return;
    // The type mask test above is what makes this downcast valid.
    voIcicle* icicle = static_cast<voIcicle*>(span);
    IAccessSpanFromIcicle(acc, ds, icicle);

    // Must follow the icicle layout, which resets all channels. Only channels with a saved size
    // are replaced; the others still read from the buffer group.
    if (useSnap && span->fSnapShot) {
        const voAccessSnapShot& snap = *span->fSnapShot;
        for (int c = 0; c < voAccessVtxSpan::kNumValidChans; ++c) {
            if (snap.fChanSize[c]) {
                acc.fAccess.fChannels[c] = snap.fChannels[c];
                acc.fAccess.fStrides[c] = snap.fStrides[c];
                acc.fAccess.fOffsets[c] = 0;
            }
        }
    }

    // The index buffer is marked only when idxToo is set, so a caller that changes vertices alone
    // does not mark it.
    if (!readOnly) {
        if (icicle->fGroupIdx < ds->GetNumBufferGroups()) {
            voGBufferGroup* group = ds->GetBufferGroup(icicle->fGroupIdx);
            if (icicle->fVBufferIdx < group->GetNumVertexBuffers())
                if (crGDeviceRef* ref = group->GetVertexBufferRef(icicle->fVBufferIdx))
                    ref->SetDirty(true);
            if (idxToo && icicle->fIBufferIdx < group->GetNumIndexBuffers())
                if (crGDeviceRef* ref = group->GetIndexBufferRef(icicle->fIBufferIdx))
                    ref->SetDirty(true);
        }
        ds->fReadyToRender = false;
    }
}

void voAccessGeometry::OpenRO(voDrawInterface* di, std::vector<voAccessSpan>& accs, bool useSnap) {
    if (!di)
        return;
    // New views are appended to what accs already holds. The reservation is only a first estimate,
    // as one drawable may give several spans.
    accs.reserve(accs.size() + di->GetNumDrawables());
    for (size_t j = 0; j < di->GetNumDrawables(); ++j) {
        voDrawableSpans* ds = voDrawableSpans::ConvertNoRef(di->GetDrawable(j));
        if (!ds)
            continue;
        // An interface without an entry in this drawable has no spans in it.
        const uint32_t index = di->GetDrawableMeshIndex(j);
        if (index >= ds->GetNumDISpanIndices())
            continue;
        const voDISpanIndex& spans = ds->GetDISpans(index);
        if (spans.IsMatrixOnly())
            continue;
        for (uint32_t k = 0; k < spans.GetCount(); ++k) {
            // The entry is added before the span is opened, so one that cannot be opened stays in
            // the list as kUndefined.
            accs.emplace_back();
            IOpen(ds, spans[k], accs.back(), useSnap, true, true);
        }
    }
}

void voAccessGeometry::Close(voAccessSpan& acc) {
    // Without a pipeline this does nothing.
    if (fPipe)
        fPipe->CloseAccess(acc);
}
