// Laying one decal over one target: cutting the target's spans, finding room
// in an auxiliary span and writing the decal's vertices and triangles.
#include "CoreLib/crColor.h"
#include "crGDeviceRef.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voAuxSpan.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voDynaDecal.h"
#include "voDrawable/voDynaDecalMgr.h"
#include "voDrawable/voGBufferGroup.h"
#include "voDrawable/voSpan.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Decal buffer groups: two coordinate triples, no skin weights.
constexpr uint8_t kDecalFormat = 2;

// The polygons cut from the current span (main thread only).
std::vector<voCutoutPoly> sCutPolys;

// A colour channel as a byte: the integer part of value x 255.99, with
// values outside [0, 1] (or not numbers) held to the ends.
uint32_t PackChannel(float value) {
    // The test is negated so that a NaN, which fails every comparison, ends up as 0 instead of
    // reaching the cast below.
    if (!(value > 0.f))
        return 0;
    // Without this hold a value above 1 could give more than 8 bits (1.01 would give 258) and
    // spill into the neighbouring channel when the caller shifts and ors the bytes together.
    if (value >= 1.f)
        return 255;
    // Truncation, not rounding: 0.5 gives 127.995 and so 127.
    return static_cast<uint32_t>(value * 255.99f);
}

// Flags the device copies of one vertex and one index buffer as out of date after their contents
// or live range changed. A buffer without a device reference is skipped, as is an index past the
// group's buffers.
void MarkDirty(voGBufferGroup* group, uint32_t vb, uint32_t ib) {
    if (vb < group->GetNumVertexBuffers())
        if (crGDeviceRef* ref = group->GetVertexBufferRef(vb))
            ref->SetDirty(true);
    if (ib < group->GetNumIndexBuffers())
        if (crGDeviceRef* ref = group->GetIndexBufferRef(ib))
            ref->SetDirty(true);
}

} // namespace

// The four flags are gathered over all the polygons together, so the test is about the spread of
// the whole cut: one polygon may supply the low side and another the high side. A coordinate of
// exactly 0.5 counts as high, and an empty list gives false.
bool voDynaDecalMgr::IHitTestPolys(const std::vector<voCutoutPoly>& polys) {
    bool loU = false, hiU = false, loV = false, hiV = false;
    for (const voCutoutPoly& poly : polys) {
        for (const voCutoutVtx& v : poly.fVerts) {
            (v.fUVW.fX < 0.5f ? loU : hiU) = true;
            (v.fUVW.fY < 0.5f ? loV : hiV) = true;
        }
    }
    return loU && hiU && loV && hiV;
}

// Turns fixed distances along the cutter's depth axis, 3 units at the near end and 10 at the far
// end, into fractions of the box length, each held to at most a quarter of the box. A range is the
// reciprocal of its ramp's width, so the opacity reaches exactly 1 where the ramp meets the flat
// middle. For a length of 50 the near ramp ends at 0.06 (range 16.67) and the far one starts at
// 0.8 (range 5).
void voDynaDecalMgr::ISetDepthFalloff() {
    const float len = fCutter->GetLengthW();
    fMinDepth = 3.f / len;
    // Taken for boxes shorter than 12 units. The far ramp would then be wider than a quarter too,
    // so both ends take the quarter-box values at once.
    if (fMinDepth > 0.25f) {
        fMinDepth = 0.25f;
        fMinDepthRange = 4.f;
        fMaxDepth = 0.75f;
        fMaxDepthRange = 4.f;
        return;
    }
    fMinDepthRange = 1.f / fMinDepth;
    fMaxDepth = 1.f - 10.f / len;
    // With a length of 20 the far ramp would start at 0.5, so it is moved to 0.75, while the near
    // ramp keeps its own 0.15.
    if (fMaxDepth < 0.75f) {
        fMaxDepth = 0.75f;
        fMaxDepthRange = 4.f;
    } else {
        fMaxDepthRange = 1.f / (1.f - fMaxDepth);
    }
}

bool voDynaDecalMgr::ICutoutObject(voSceneObject* so, double now) {
    const voDrawInterface* di = so ? so->GetDrawInterface() : nullptr;
    voAccessGeometry* geo = voAccessGeometry::Instance();
    if (!di || !geo)
        return false;
    // IAttachAux needs to know which target an auxiliary span is attached for, and this member
    // carries it down through IGetAuxSpan. It is set only after the early return and cleared at
    // the end, so it is null outside a cut.
    fCutTarget = so;
    bool result = false;
    for (size_t j = 0; j < di->GetNumDrawables(); ++j) {
        auto* ds = voDrawableSpans::ConvertNoRef(di->GetDrawable(j));
        const uint32_t index = di->GetDrawableMeshIndex(j);
        if (!ds || index >= ds->GetNumDISpanIndices())
            continue;
        const voDISpanIndex& spans = ds->GetDISpans(index);
        if (spans.IsMatrixOnly())
            continue;
        for (uint32_t k = 0; k < spans.GetCount(); ++k) {
            const uint32_t spanIdx = spans[k];
            if (spanIdx >= ds->GetNumSpans())
                continue;
            // Spans whose world bounds miss the cutting box are dropped before their geometry is
            // opened.
            if (fCutter->GetIsect().Test(ds->GetSpan(spanIdx)->fWorldBounds) == kVolumeCulled)
                continue;

            voAccessSpan acc;
            // From here on each path must close acc before it leaves the iteration.
            geo->IOpen(ds, spanIdx, acc, true, true, true);
            if (!acc.HasAccessTri()) {
                geo->Close(acc);
                continue;
            }
            // The list is shared by all cuts and keeps its capacity between them, so it has to be
            // emptied before the cutter fills it.
            sCutPolys.clear();
            fCutter->Cutout(acc, sCutPolys);

            // Counted wide and checked against the limits before anything is
            // narrowed to the decal's 16-bit fields.
            uint64_t numVerts = 0, numIdx = 0;
            for (const voCutoutPoly& poly : sCutPolys) {
                numVerts += poly.fVerts.size();
                // A polygon of n vertices becomes a fan of n - 2 triangles, so a quad adds 6
                // indices. This count must agree with the fan loop in IConvertPolys, because it
                // sizes the range that loop writes into.
                numIdx += 3 * (poly.fVerts.size() - 2);
            }
            if (numVerts == 0) {
                geo->Close(acc);
                continue;
            }

            bool hit = false;
            voAuxSpan* aux = nullptr;
            if (numVerts <= fMaxNumVerts && numIdx <= fMaxNumIdx)
                aux = IGetAuxSpan(ds, spanIdx, static_cast<uint32_t>(numVerts),
                                  static_cast<uint32_t>(numIdx));
            if (aux) {
                voDynaDecal* decal = IInitDecal(aux, now, static_cast<uint32_t>(numVerts),
                                                static_cast<uint32_t>(numIdx));
                ISetDepthFalloff();
                hit = IConvertPolys(aux, decal, sCutPolys, now);
            } else {
                // With no room for a decal, or a cut over the limits, nothing is drawn, but the
                // hit is still worked out so that the callback and the return value do not depend
                // on buffer space.
                hit = IHitTestPolys(sCutPolys);
            }

            if (hit) {
                // The water height is read through acc, so the callback runs before the span is
                // closed.
                if (acc.fWaterHeight)
                    ICutoutCallback(sCutPolys, true, *acc.fWaterHeight);
                else
                    ICutoutCallback(sCutPolys, false, 0.f);
                result = true;
            }
            geo->Close(acc);
        }
    }
    fCutTarget = nullptr;
    return result;
}

voAuxSpan* voDynaDecalMgr::IGetAuxSpan(voDrawableSpans* drawable, uint32_t spanIdx,
                                       uint32_t numVerts, uint32_t numIdx) {
    // Room is sought in three steps: an auxiliary span of this manager already riding on the
    // target span, then a detached and empty one from the pool, and last a newly allocated one.
    // The sums are made in 64 bits so they cannot wrap.
    voSpan* span = drawable->GetSpan(spanIdx);
    const bool rtLit = (span->fProps & voSpan::kLiteVtxNonPreshaded) != 0;
    // The decal must fit between the live range's end and the reserved
    // limit. Reaching the limit exactly is allowed: an emptied span then
    // takes a decal of its own size again, instead of a new span and
    // buffer group being made for every print of the same size.
    auto hasRoom = [&](const voAuxSpan* aux) {
        return uint64_t(aux->fVLength) + aux->fVStartIdx + numVerts <= aux->fVBufferLimit &&
               uint64_t(aux->fILength) + aux->fIStartIdx + numIdx <= aux->fIBufferLimit;
    };
    for (voAuxSpan* aux : span->fAuxSpans) {
        // Other managers may list their auxiliary spans on the same target span, hence the owner
        // check.
        if (aux->fOwner == this && hasRoom(aux))
            return aux;
    }
    for (auto& aux : fAuxSpans) {
        // A span taken off its target while decals still live in it is not
        // free until they are gone.
        if (!aux->fDrawable && aux->fVLength == 0 && hasRoom(aux.get())) {
            // The material and flags are set for the new target before the span is returned,
            // because IInitDecal and IMakeAgeEntry read them to choose how the decal fades.
            ISetAuxMaterial(aux.get(), rtLit);
            IAttachAux(aux.get(), drawable, spanIdx);
            return aux.get();
        }
    }
    return IAllocAuxSpan(drawable, spanIdx, numVerts, numIdx);
}

voAuxSpan* voDynaDecalMgr::IAllocAuxSpan(voDrawableSpans* drawable, uint32_t spanIdx,
                                         uint32_t numVerts, uint32_t numIdx) {
    auto group = std::make_unique<voGBufferGroup>(kDecalFormat, true, false, 0);
    uint32_t vb = 0, cell = 0, offset = 0, ib = 0, iStart = 0;
    // Limits of 32000 or more cannot be reserved: no decal is made.
    if (!group->ReserveVertStorage(numVerts, &vb, &cell, &offset,
                                   voGBufferGroup::kReserveInterleaved) ||
        !group->ReserveIndexStorage(numIdx, &ib, &iStart))
        return nullptr;

    auto aux = std::make_unique<voAuxSpan>();
    aux->fOwner = this;
    aux->fGroup = group.get();
    aux->fVBufferIdx = vb;
    aux->fCellIdx = cell;
    aux->fCellOffset = offset;
    // fVStartIdx counts vertices from the start of the whole buffer, so the lengths of the cells
    // before this one are added to the offset within the cell.
    aux->fVStartIdx = offset;
    for (uint32_t c = 0; c < cell; ++c)
        aux->fVStartIdx += group->GetCell(vb, c).fLength;
    aux->fVLength = 0;
    aux->fIBufferIdx = ib;
    aux->fIStartIdx = iStart;
    aux->fILength = 0;
    // Init and Limit bound the reserved range, while StartIdx and Length describe the live part of
    // it, which starts out empty.
    aux->fVBufferInit = aux->fVStartIdx;
    aux->fVBufferLimit = aux->fVStartIdx + numVerts;
    aux->fIBufferInit = aux->fIStartIdx;
    aux->fIBufferLimit = aux->fIStartIdx + numIdx;
    // One original per reserved vertex, indexed from fVBufferInit. Ageing entries keep pointers
    // into fOrigUVW, so it must not be resized while decals live in the span.
    aux->fOrigPos.resize(numVerts);
    aux->fOrigUVW.resize(numVerts);
    group->SetVertBufferStart(vb, aux->fVStartIdx);
    group->SetVertBufferEnd(vb, static_cast<int>(aux->fVStartIdx));
    group->SetIndexBufferStart(ib, aux->fIStartIdx);
    group->SetIndexBufferEnd(ib, static_cast<int>(aux->fIStartIdx));
    ISetAuxMaterial(aux.get(),
                    (drawable->GetSpan(spanIdx)->fProps & voSpan::kLiteVtxNonPreshaded) != 0);
    IAttachAux(aux.get(), drawable, spanIdx);

    // The group and span become the manager's only now, after both reservations succeeded. The raw
    // pointers already handed out stay valid, since moving a unique_ptr does not move its object.
    fGroups.push_back(std::move(group));
    fAuxSpans.push_back(std::move(aux));
    return fAuxSpans.back().get();
}

voDynaDecal* voDynaDecalMgr::IInitDecal(voAuxSpan* aux, double now, uint32_t numVerts,
                                        uint32_t numIdx) {
    // INewDecal appends the decal, and the rest of this method ties it to its place in the span.
    voDynaDecal* decal = fDecals[INewDecal()].get();
    decal->fAuxSpan = aux;
    decal->fFlags = voDynaDecal::kFresh;
    decal->fBirth = now;
    decal->fInitAtten = fInitAtten;
    // The decal starts at the end of the live range, so its start positions must be taken before
    // the lengths grow below. With a start of 100 and 12 live vertices it begins at vertex 112.
    decal->fStartVtx = static_cast<uint16_t>(aux->fVStartIdx + aux->fVLength);
    decal->fNumVerts = static_cast<uint16_t>(numVerts);
    decal->fStartIdx = static_cast<uint16_t>(aux->fIStartIdx + aux->fILength);
    decal->fNumIdx = static_cast<uint16_t>(numIdx);

    voGBufferGroup* group = aux->fGroup;
    aux->fVLength += numVerts;
    group->SetVertBufferEnd(aux->fVBufferIdx, static_cast<int>(aux->fVStartIdx + aux->fVLength));
    aux->fILength += numIdx;
    group->SetIndexBufferEnd(aux->fIBufferIdx, static_cast<int>(aux->fIStartIdx + aux->fILength));
    MarkDirty(group, aux->fVBufferIdx, aux->fIBufferIdx);

    if (aux->fFlags & voAuxSpan::kVertexShader)
        decal->fFlags |= voDynaDecal::kVertexShader;
    else if (aux->fFlags & voAuxSpan::kAttenColor)
        decal->fFlags |= voDynaDecal::kAttenColor;

    // Vertex number v of the buffer lies in the span's cell, whose first
    // vertex is fCellOffset before the reserved range.
    const voGBufferCell& cell = group->GetCell(aux->fVBufferIdx, aux->fCellIdx);
    const uint32_t cellFirst = aux->fVBufferInit - aux->fCellOffset;
    // fVtxStart is added in bytes, while the vertex number is scaled by the size of
    // voDecalVtxFormat.
    uint8_t* data = group->GetVertBufferData(aux->fVBufferIdx) + cell.fVtxStart +
                    size_t(decal->fStartVtx - cellFirst) * sizeof(voDecalVtxFormat);
    decal->fVtxBase = reinterpret_cast<voDecalVtxFormat*>(data);
    // A kind that added its decal without going through here has none.
    if (fAgeing.size() + 1 == fDecals.size())
        fAgeing.push_back(IMakeAgeEntry(decal, aux));
    return decal;
}

voDynaDecalMgr::AgeEntry voDynaDecalMgr::IMakeAgeEntry(const voDynaDecal* decal,
                                                       const voAuxSpan* aux) {
    // The entry leaves here with a null fVtx, which means ageing through the decal's own Age until
    // ITableOpacities fills it in.
    AgeEntry e;
    e.fBirth = decal->fBirth;
    e.fInitAtten = decal->fInitAtten;
    e.fNumVerts = decal->fNumVerts;
    e.fFresh = (decal->fFlags & voDynaDecal::kFresh) != 0;
    e.fGroup = aux->fGroup;
    e.fVBufferIdx = aux->fVBufferIdx;
    // Only a plain print (not a kind derived from it, which may age its own
    // way) whose vertices all have their original coordinates is aged from
    // the table.
    const uint32_t first = decal->fStartVtx;
    const bool inRange =
        first >= aux->fVBufferInit &&
        uint64_t(first - aux->fVBufferInit) + decal->fNumVerts <= aux->fOrigUVW.size();
    // The exact type is compared, because a cast would also accept classes derived from
    // voDynaSplot.
    if (typeid(*decal) != typeid(voDynaSplot) || !decal->fVtxBase || decal->fNumVerts == 0 ||
        !inRange)
        return e;
    // fVtx waits for the cut's opacities (ITableOpacities).
    e.fOrig = aux->fOrigUVW.data() + (first - aux->fVBufferInit);
    e.fMode = (decal->fFlags & voDynaDecal::kAttenColor) ? voDynaDecal::kAttenGrey
              : (aux->fFlags & voAuxSpan::kRTLit)        ? voDynaDecal::kAttenAlpha
                                                         : voDynaDecal::kAttenSecondChannel;
    return e;
}

bool voDynaDecalMgr::IConvertPolys(voAuxSpan* aux, voDynaDecal* decal,
                                   const std::vector<voCutoutPoly>& polys, double now) {
    const crVector3& back = fCutter->GetBackDir();
    const bool vs = (decal->fFlags & voDynaDecal::kVertexShader) != 0;
    const bool attenColor = (decal->fFlags & voDynaDecal::kAttenColor) != 0;

    voDecalVtxFormat* vtx = decal->fVtxBase;
    // Counts from the start of the reserved range, not of the buffer: start vertex 40 with
    // fVBufferInit 10 gives 30. It advances in step with vtx.
    uint32_t orig = decal->fStartVtx - aux->fVBufferInit;
    for (const voCutoutPoly& poly : polys) {
        for (const voCutoutVtx& cut : poly.fVerts) {
            vtx->fPos = cut.fPos;
            vtx->fNorm = cut.fNorm;
            vtx->fSpecular = 0;
            vtx->fUVW[0].Set(cut.fUVW.fX, cut.fUVW.fY, 0.f);
            vtx->fUVW[1].Set(0.f, 0.f, 0.f);
            aux->fOrigPos[orig] = cut.fPos;
            crPoint3& o = aux->fOrigUVW[orig];
            o.Set(cut.fUVW.fX, cut.fUVW.fY, 0.f);

            const float w = cut.fUVW.fZ;
            float depth = 1.f;
            if (w < fMinDepth)
                depth = w * fMinDepthRange;
            else if (w > fMaxDepth)
                depth = (1.f - w) * fMaxDepthRange;
            // This is 1 - (1 - d)², with d the cosine between the normal and the cutter's back
            // direction. It stays high for tilted faces (d = 0.5 gives 0.75), is 0 edge-on and
            // goes negative for faces turned away, which the max below holds at 0.
            const float facing =
                1.f - (1.f - cut.fNorm.InnerProduct(back)) * (1.f - cut.fNorm.InnerProduct(back));
            const float opacity = std::max(0.f, facing * depth);

            const uint32_t r = PackChannel(cut.fColor.r);
            const uint32_t g = PackChannel(cut.fColor.g);
            const uint32_t b = PackChannel(cut.fColor.b);
            if (vs) {
                // Decals with the vertex shader flag carry the time of the cut in z, in the vertex
                // and in its original, instead of a depth and an opacity.
                vtx->fUVW[0].fZ = static_cast<float>(now);
                o.fZ = static_cast<float>(now);
                vtx->fDiffuse = (PackChannel(cut.fColor.a) << 24) | (r << 16) | (g << 8) | b;
            } else if (attenColor) {
                vtx->fUVW[0].fZ = w;
                o.fZ = opacity;
                // The vertex starts as opaque black, and the opacity is kept only in the
                // original's z.
                vtx->fDiffuse = 0xFF000000u;
            } else {
                vtx->fUVW[0].fZ = w;
                // Where the base has alpha, the cut colour's alpha is folded into the stored
                // opacity: 0.75 with an alpha of 0.5 is kept as 0.375. The diffuse alpha itself
                // starts at 0.
                o.fZ = poly.fBaseHasAlpha ? opacity * cut.fColor.a : opacity;
                vtx->fDiffuse = (r << 16) | (g << 8) | b;
            }
            ++vtx;
            ++orig;
        }
    }

    // One fan per polygon.
    voGBufferGroup* group = aux->fGroup;
    uint16_t* idx = group->GetIndexBufferData(aux->fIBufferIdx) + decal->fStartIdx;
    // Indices are vertex numbers in the whole buffer. A quad at base 40 gives 40, 41, 42 and 40,
    // 42, 43.
    uint32_t base = decal->fStartVtx;
    for (const voCutoutPoly& poly : polys) {
        const uint32_t n = static_cast<uint32_t>(poly.fVerts.size());
        for (uint32_t k = 1; k + 1 < n; ++k) {
            *idx++ = static_cast<uint16_t>(base);
            *idx++ = static_cast<uint16_t>(base + k);
            *idx++ = static_cast<uint16_t>(base + k + 1);
        }
        base += n;
    }
    MarkDirty(group, aux->fVBufferIdx, aux->fIBufferIdx);
    // Must follow the vertex loop, since it copies the opacities written there.
    ITableOpacities(decal);
    return IHitTestPolys(polys);
}

void voDynaDecalMgr::ITableOpacities(const voDynaDecal* decal) {
    // Only the newest decal can be entered, and only while the table runs parallel to fDecals.
    // Otherwise its fVtx stays null and it ages through its own Age.
    if (fAgeing.empty() || fAgeing.size() != fDecals.size() || fDecals.back().get() != decal)
        return;
    AgeEntry& e = fAgeing.back();
    // No fOrig means the print does not qualify for the table, and a set fVtx means its run has
    // already been copied.
    if (!e.fOrig || e.fVtx)
        return;
    // Kept as an index, because a pointer would go stale when fOpacities grows. With 24 values
    // stored, a print of 8 vertices takes 24 to 31.
    e.fOpacityAt = static_cast<uint32_t>(fOpacities.size());
    for (uint32_t i = 0; i < e.fNumVerts; ++i)
        fOpacities.push_back(e.fOrig[i].fZ);
    // Set last, as a non-null fVtx is what switches the print over to ageing from the table.
    e.fVtx = decal->fVtxBase;
}
