// Unpacking a cluster group into the drawable: every cluster becomes one
// icicle whose vertices are the template's, instance after instance, moved
// into world space.
#include "CoreLib/crByteOrder.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voClusterGroup.h"
#include "voDrawable/voDrawableSpans.h"
#include "voGLight/voLightInfo.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"

#include <cstring>

namespace {

int16_t ReadLE16s(const uint8_t* p) {
    return static_cast<int16_t>(crByteOrder::GetLE16(p));
}

// The offset of one vertex, before scaling.
crVector3 DecodeOffset(uint32_t code, const uint8_t* p) {
    switch (code & voSpanEncoding::kPosMask) {
    case voSpanEncoding::kPos888:
        return crVector3(static_cast<int8_t>(p[0]), static_cast<int8_t>(p[1]),
                         static_cast<int8_t>(p[2]));
    case voSpanEncoding::kPos161616:
        return crVector3(ReadLE16s(p), ReadLE16s(p + 2), ReadLE16s(p + 4));
    case voSpanEncoding::kPos008:
        return crVector3(0.f, 0.f, static_cast<int8_t>(p[0]));
    case voSpanEncoding::kPos101010: {
        // Six-bit unsigned fields ten bits apart, as the stored data has
        // them.
        const uint32_t w = crByteOrder::GetLE32(p);
        return crVector3(static_cast<float>(w & 0x3F), static_cast<float>((w >> 10) & 0x3F),
                         static_cast<float>((w >> 20) & 0x3F));
    }
    default:
        return crVector3(0.f, 0.f, 0.f);
    }
}

// The vertex colour (0xAARRGGBB) with one vertex's stored colour applied.
uint32_t DecodeColor(uint32_t code, const uint8_t* p, uint32_t color) {
    switch (code & voSpanEncoding::kColMask) {
    case voSpanEncoding::kColA8:
        return (color & 0x00FFFFFF) | p[0];
    case voSpanEncoding::kColI8:
        return (color & 0xFF000000) | uint32_t(p[0]) << 16 | uint32_t(p[0]) << 8 | p[0];
    case voSpanEncoding::kColAI88:
        return uint32_t(p[0]) << 16 | uint32_t(p[0]) << 8 | p[0];
    case voSpanEncoding::kColRGB888:
        return (color & 0xFF000000) | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    case voSpanEncoding::kColARGB8888:
        return crByteOrder::GetLE32(p);
    default:
        return color;
    }
}

// Where each channel of a template vertex and of an unpacked vertex lies.
struct VertexLayout {
    VertexLayout(const voSpanTemplate& tmpl, uint8_t bufFormat) {
        const uint16_t f = tmpl.fFormat;
        fHasPos = (f & voSpanTemplate::kPosMask) != 0;
        fHasNorm = (f & voSpanTemplate::kNormMask) != 0;
        fHasColor = (f & voSpanTemplate::kColorMask) != 0;
        fHasColor2 = (f & voSpanTemplate::kColor2Mask) != 0;
        fHasWgtIdx = (f & voSpanTemplate::kWgtIdxMask) != 0;
        fWeights = tmpl.NumWeights();
        fUVWs = tmpl.NumUVWs();
        fSrcPos = voSpanTemplate::ChannelOffset(f, voSpanTemplate::kPosition);
        fSrcWeight = voSpanTemplate::ChannelOffset(f, voSpanTemplate::kWeight);
        fSrcWgtIdx = voSpanTemplate::ChannelOffset(f, voSpanTemplate::kWgtIdx);
        fSrcNorm = voSpanTemplate::ChannelOffset(f, voSpanTemplate::kNormal);
        fSrcColor = voSpanTemplate::ChannelOffset(f, voSpanTemplate::kColor);
        fSrcColor2 = voSpanTemplate::ChannelOffset(f, voSpanTemplate::kColor2);
        fSrcUVW = voSpanTemplate::ChannelOffset(f, voSpanTemplate::kUVW);

        // The buffer group's interleaved vertex: position, weights, the
        // index word (only with weights), normal, two colours, UVWs.
        fDstWgtIdx = 12 + 4 * fWeights;
        fDstIdx = fWeights > 0 && (bufFormat & voVertexFormat::kSkinIndices);
        fDstNorm = fDstWgtIdx + (fDstIdx ? 4 : 0);
        fDstColor = fDstNorm + 12;
        fDstUVW = fDstColor + 8;
        fDstStride = voGBufferGroup::CalcStride(bufFormat);
        // A template with every channel of the buffer's vertex, in the same
        // places, is copied a whole instance at a time.
        fSame = fHasPos && fHasNorm && fHasColor && fHasColor2 && fHasWgtIdx == (fWeights > 0) &&
                tmpl.fStride == fDstStride;
    }

    // The template's vertex in the buffer's layout; channels the template
    // lacks are zero.
    void Copy(const uint8_t* src, uint8_t* dst) const {
        std::memset(dst, 0, fDstStride);
        if (fHasPos)
            std::memcpy(dst, src + fSrcPos, 12);
        if (fWeights)
            std::memcpy(dst + 12, src + fSrcWeight, 4 * fWeights);
        if (fDstIdx && fHasWgtIdx)
            std::memcpy(dst + fDstWgtIdx, src + fSrcWgtIdx, 4);
        if (fHasNorm)
            std::memcpy(dst + fDstNorm, src + fSrcNorm, 12);
        if (fHasColor)
            std::memcpy(dst + fDstColor, src + fSrcColor, 4);
        if (fHasColor2)
            std::memcpy(dst + fDstColor + 4, src + fSrcColor2, 4);
        if (fUVWs)
            std::memcpy(dst + fDstUVW, src + fSrcUVW, 12 * fUVWs);
    }

    bool fHasPos, fHasNorm, fHasColor, fHasColor2, fHasWgtIdx, fDstIdx, fSame;
    uint32_t fWeights, fUVWs;
    uint32_t fSrcPos, fSrcWeight, fSrcWgtIdx, fSrcNorm, fSrcColor, fSrcColor2, fSrcUVW;
    uint32_t fDstWgtIdx, fDstNorm, fDstColor, fDstUVW, fDstStride;
};

crPoint3 LoadPoint(const uint8_t* p) {
    float v[3];
    std::memcpy(v, p, sizeof(v));
    return crPoint3(v[0], v[1], v[2]);
}

void StorePoint(uint8_t* p, const crScalarTriple& t) {
    const float v[3] = {t.fX, t.fY, t.fZ};
    std::memcpy(p, v, sizeof(v));
}

// A cluster's share of a batch; one too large for a buffer on its own
// takes no share and unpacks to nothing.
bool ClusterShare(const voClusterGroup& cluster, uint32_t c, uint32_t tmplVerts, uint32_t tmplIdx,
                  uint64_t& verts, uint64_t& idx) {
    const uint64_t n = cluster.GetCluster(c)->fInsts.size();
    verts = n * tmplVerts;
    idx = n * tmplIdx;
    if (verts < voGBufferGroup::kMaxNumVertsPerBuffer &&
        idx < voGBufferGroup::kMaxNumIndicesPerBuffer)
        return true;
    voStatusLog::RefuseRecord(
        "voClusterGroup",
        ST::format("cluster {} of {} vertices and {} indices does not fit one buffer and "
                   "is left empty",
                   c, verts, idx));
    verts = idx = 0;
    return false;
}

// The clusters first .. fNext - 1 that go into one buffer: clusters in
// order while both totals stay below what one buffer takes.
struct ClusterBatch {
    uint32_t fNext = 0;
    uint32_t fVerts = 0, fIdx = 0;
    std::vector<bool> fFits; // per cluster of the batch: it has a share
};

ClusterBatch NextBatch(const voClusterGroup& cluster, uint32_t first, uint32_t tmplVerts,
                       uint32_t tmplIdx) {
    const uint32_t numClusters = cluster.GetNumClusters();
    ClusterBatch batch;
    batch.fNext = first;
    while (batch.fNext < numClusters) {
        uint64_t v = 0, x = 0;
        const bool ok = ClusterShare(cluster, batch.fNext, tmplVerts, tmplIdx, v, x);
        if (batch.fNext > first && (batch.fVerts + v >= voGBufferGroup::kMaxNumVertsPerBuffer ||
                                    batch.fIdx + x >= voGBufferGroup::kMaxNumIndicesPerBuffer))
            break;
        batch.fVerts += static_cast<uint32_t>(v);
        batch.fIdx += static_cast<uint32_t>(x);
        batch.fFits.push_back(ok);
        ++batch.fNext;
    }
    return batch;
}

// Writes the clusters of one batch into the storage reserved for it, one
// after another: for each instance the template's indices, and its
// vertices moved into world space.
struct BatchWriter {
    // Appends every instance of src and gives the box of the vertices
    // written (empty for none).
    crBounds3Ext WriteCluster(const voCluster& src, bool fits) {
        crBounds3Ext box;
        box.MakeEmpty();
        bool boxSet = false;
        for (size_t n = 0; fits && n < src.fInsts.size(); ++n)
            WriteInstance(src.fEncoding, *src.fInsts[n], box, boxSet);
        return box;
    }

    void WriteInstance(const voSpanEncoding& enc, const voSpanInstance& inst, crBounds3Ext& box,
                       bool& boxSet) {
        const uint32_t tmplVerts = fTmpl.fNumVerts;
        const uint32_t tmplIdx = uint32_t(fTmpl.fNumTris) * 3;
        for (uint32_t i = 0; i < tmplIdx; ++i)
            *fIndices++ = static_cast<uint16_t>(fTmpl.fIndices[i] + fVtxNum);

        const crMatrix44 l2w = inst.LocalToWorld();
        crMatrix44 inv, normMat;
        l2w.GetInverse(&inv);
        inv.GetTranspose(&normMat);
        normMat.NotIdentity();

        const uint32_t code = enc.fCode;
        const uint32_t posStride = enc.PosStride();
        const uint32_t colStride = enc.ColStride();
        const float scale = enc.fPosScale;
        // Arrays of another size than the encoding gives are not read (the
        // record reader never makes them).
        const bool hasPos = posStride && inst.fPosDelta.size() == size_t(posStride) * tmplVerts;
        const bool hasCol = colStride && inst.fCol.size() == size_t(colStride) * tmplVerts;
        const bool decode = !inst.fPosDelta.empty() || !inst.fCol.empty();
        uint8_t* instVerts = fVerts + size_t(fVtxNum - fOffset) * fStride;
        if (fLayout.fSame)
            std::memcpy(instVerts, fTmpl.fData.data(), size_t(tmplVerts) * fStride);
        for (uint32_t v = 0; v < tmplVerts; ++v) {
            uint8_t* dst = instVerts + size_t(v) * fStride;
            if (!fLayout.fSame)
                fLayout.Copy(fTmpl.fData.data() + size_t(v) * fTmpl.fStride, dst);
            crPoint3 pos = LoadPoint(dst);
            crVector3 norm(LoadPoint(dst + fLayout.fDstNorm));
            if (decode) {
                if (hasPos)
                    pos = pos + DecodeOffset(code, inst.fPosDelta.data() + v * posStride) * scale;
                norm = normMat * norm;
                crFastMath::NormalizeAppr(norm);
                if (hasCol) {
                    uint32_t color;
                    std::memcpy(&color, dst + fLayout.fDstColor, 4);
                    color = DecodeColor(code, inst.fCol.data() + v * colStride, color);
                    std::memcpy(dst + fLayout.fDstColor, &color, 4);
                }
            } else {
                norm = normMat * norm;
            }
            pos = l2w * pos;
            StorePoint(dst, pos);
            StorePoint(dst + fLayout.fDstNorm, norm);
            if (boxSet) {
                box.Union(&pos);
            } else {
                box.Reset(&pos);
                boxSet = true;
            }
        }
        fVtxNum += tmplVerts;
        fIdxPos += tmplIdx;
    }

    const voSpanTemplate& fTmpl;
    const VertexLayout& fLayout;
    uint8_t* fVerts;    // the batch's first vertex, vertex fOffset of its cell
    uint32_t fStride;   // of a buffer vertex
    uint32_t fOffset;   // the batch's first vertex number
    uint16_t* fIndices; // the next index to write
    uint32_t fVtxNum;   // the next vertex number
    uint32_t fIdxPos;   // the next index position in the index buffer
};

// What an unpacked cluster's icicle takes from the group, apart from where
// its vertices and indices lie.
void SetClusterIcicle(voIcicle& icicle, const voClusterGroup& cluster, bool noDraw,
                      const crBounds3Ext& box) {
    icicle.fTypeMask = kVertexSpan | kIcicleSpan;
    icicle.fProps = voSpan::kPropRunTimeLight | voSpan::kLiteVtxNonPreshaded;
    if (noDraw)
        icicle.fProps |= voSpan::kPropNoDraw;
    icicle.fMaterialIdx = 0;
    icicle.fLocalToWorld.Reset();
    icicle.fWorldToLocal.Reset();
    icicle.fBaseMatrix = 0;
    icicle.fNumMatrices = 0;
    icicle.fLocalUVWChans = 0;
    icicle.fMaxBoneIdx = 0;
    icicle.fPenBoneIdx = 0;
    icicle.fFogEnvironment = nullptr;
    icicle.fWaterHeight = 0.f;
    icicle.fMinDist = cluster.GetLOD().fMinDist;
    icicle.fMaxDist = cluster.GetLOD().fMaxDist;
    icicle.fVisSet = cluster.GetVisSet();
    icicle.fVisNot = cluster.GetVisNot();
    for (voLightInfo* light : cluster.GetLights())
        icicle.AddPermaLight(light, light->GetProjection() != nullptr);
    icicle.fLocalBounds = box;
    icicle.fWorldBounds = box;
}

} // namespace

void voDrawableSpans::UnPackCluster(voClusterGroup* cluster) {
    const voSpanTemplate* tmpl = cluster ? cluster->GetTemplate() : nullptr;
    if (!tmpl)
        return;

    fVisSet |= cluster->GetVisSet();
    fVisNot |= cluster->GetVisNot();

    const uint32_t numClusters = cluster->GetNumClusters();
    for (size_t i = numClusters; i < fIcicles.size(); ++i)
        fIcicles[i].Destroy();
    fIcicles.resize(numClusters);
    fSpans.resize(numClusters);
    // The drawable's spans and their storage references stay in step; an
    // unpacked drawable's spans are all icicles.
    fSpanSourceIndices.resize(numClusters);
    for (uint32_t i = 0; i < numClusters; ++i) {
        fSpans[i] = &fIcicles[i];
        fSpanSourceIndices[i] = kSpanTypeIcicle | i;
    }

    uint8_t bufFormat = static_cast<uint8_t>(tmpl->NumUVWs() | (tmpl->NumWeights() << 4));
    if (tmpl->fFormat & voSpanTemplate::kWgtIdxMask)
        bufFormat |= voVertexFormat::kSkinIndices;
    const VertexLayout layout(*tmpl, bufFormat);
    const uint32_t tmplVerts = tmpl->fNumVerts;
    const uint32_t tmplIdx = uint32_t(tmpl->fNumTris) * 3;

    uint32_t next = 0;
    while (next < numClusters) {
        const uint32_t first = next;
        const ClusterBatch batch = NextBatch(*cluster, first, tmplVerts, tmplIdx);
        next = batch.fNext;

        const size_t groupIdx = IFindBufferGroup(bufFormat, batch.fVerts, 0, false, false);
        voGBufferGroup* group = fGroups[groupIdx].get();
        uint32_t vb = 0, cell = 0, offset = 0, ib = 0, ibStart = 0;
        uint16_t* indices = nullptr;
        if (!group->ReserveVertStorage(batch.fVerts, &vb, &cell, &offset,
                                       voGBufferGroup::kReserveIsolate |
                                           voGBufferGroup::kReserveInterleaved) ||
            !group->ReserveIndexStorage(batch.fIdx, &ib, &ibStart, &indices))
            return; // cannot happen below the buffer limits
        // The batch has a vertex buffer of its own, so its vertices count
        // from the reserved offset.
        const uint32_t stride = group->GetVertexSize();
        uint8_t* verts =
            group->GetVertBufferData(vb) + group->GetCell(vb, cell).fVtxStart + offset * stride;
        BatchWriter writer{*tmpl, layout, verts, stride, offset, indices, offset, ibStart};

        for (uint32_t c = first; c < next; ++c) {
            const uint32_t clusterFirstVtx = writer.fVtxNum;
            const uint32_t clusterFirstIdx = writer.fIdxPos;
            const crBounds3Ext box =
                writer.WriteCluster(*cluster->GetCluster(c), batch.fFits[c - first]);
            voIcicle& icicle = fIcicles[c];
            SetClusterIcicle(icicle, *cluster, (fProps & kPropNoDraw) != 0, box);
            icicle.fGroupIdx = static_cast<uint32_t>(groupIdx);
            icicle.fVBufferIdx = vb;
            icicle.fCellIdx = cell;
            icicle.fCellOffset = clusterFirstVtx;
            icicle.fVStartIdx = clusterFirstVtx;
            icicle.fVLength = writer.fVtxNum - clusterFirstVtx;
            icicle.fIBufferIdx = ib;
            icicle.fIStartIdx = clusterFirstIdx;
            icicle.fIPackedIdx = clusterFirstIdx;
            icicle.fILength = writer.fIdxPos - clusterFirstIdx;
        }
    }

    // One slot, filled when the group's material arrives.
    fMaterials.assign(1, nullptr);
    crGMaterial* material = cluster->GetMaterial();
    if (material && material->GetKey() && GetKey()) {
        crgResMgr::SendRef(material->GetKey(),
                           new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kMsgMaterial),
                           voRefFlags::kActiveRef);
    }
    fRenderLevel = cluster->GetRenderLevel();
    SetSpaceTree(nullptr);
    GetSpaceTree();
}
