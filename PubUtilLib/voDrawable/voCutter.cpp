#include "voDrawable/voCutter.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "crGMatState.h"
#include "voDrawable/voAccessSpan.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <cstring>
#include <utility>

namespace {

// The working polygon of the cut and the second vector each clipping pass
// writes into. Shared by all cutters (main thread only); they keep their
// capacity so that cutting a span allocates nothing per triangle.
std::vector<voCutoutVtx> sWorkPoly;
std::vector<voCutoutVtx> sClipPoly;
std::vector<voCutoutVtx> sHitPoly;
// The face code of each vertex of the span being cut (see FaceCode).
std::vector<uint8_t> sVertexCodes;

crPoint3 ReadPoint(const uint8_t* p) {
    float xyz[3];
    std::memcpy(xyz, p, sizeof(xyz));
    return crPoint3(xyz[0], xyz[1], xyz[2]);
}

crVector3 ReadVector(const uint8_t* p) {
    float xyz[3];
    std::memcpy(xyz, p, sizeof(xyz));
    return crVector3(xyz[0], xyz[1], xyz[2]);
}

// The diffuse channel's bytes lie blue, green, red, alpha.
crColorRGBA ReadColor(const uint8_t* p) {
    if (!p)
        return crColorRGBA(1.f, 1.f, 1.f, 1.f);
    constexpr float k = 1.f / 255.f;
    return crColorRGBA(p[2] * k, p[1] * k, p[0] * k, p[3] * k);
}

bool BaseHasAlpha(const voAccessSpan& src) {
    const voLayerInterface* lay = src.fMaterial ? src.fMaterial->GetLayer(0) : nullptr;
    return lay && (lay->GetBlendFlags() & crGMatState::kBlendAlpha);
}

// One clipping pass against the plane coord(axis) >= plane (keepAbove) or
// <= plane. A vertex on the plane is inside. Crossings take the plane value
// exactly and interpolate everything else.
void ClipPass(const std::vector<voCutoutVtx>& in, std::vector<voCutoutVtx>& out, int axis,
              float plane, bool keepAbove) {
    out.clear();
    const size_t n = in.size();
    if (!n)
        return;
    auto inside = [&](const voCutoutVtx& v) {
        return keepAbove ? v.fUVW[axis] >= plane : v.fUVW[axis] <= plane;
    };
    auto cross = [&](const voCutoutVtx& outV, const voCutoutVtx& inV) {
        const float t = (outV.fUVW[axis] - plane) / (outV.fUVW[axis] - inV.fUVW[axis]);
        voCutoutVtx v;
        v.fPos = outV.fPos + (inV.fPos - outV.fPos) * t;
        v.fNorm = outV.fNorm + (inV.fNorm - outV.fNorm) * t;
        v.fColor.r = outV.fColor.r + t * (inV.fColor.r - outV.fColor.r);
        v.fColor.g = outV.fColor.g + t * (inV.fColor.g - outV.fColor.g);
        v.fColor.b = outV.fColor.b + t * (inV.fColor.b - outV.fColor.b);
        v.fColor.a = outV.fColor.a + t * (inV.fColor.a - outV.fColor.a);
        for (int a = 0; a < 3; ++a)
            v.fUVW[a] = outV.fUVW[a] + t * (inV.fUVW[a] - outV.fUVW[a]);
        v.fUVW[axis] = plane;
        out.push_back(v);
    };
    const voCutoutVtx* prev = &in[n - 1];
    bool prevIn = inside(*prev);
    for (size_t i = 0; i < n; ++i) {
        const voCutoutVtx& cur = in[i];
        const bool curIn = inside(cur);
        if (curIn) {
            if (!prevIn)
                cross(*prev, cur);
            out.push_back(cur);
        } else if (prevIn) {
            cross(cur, *prev);
        }
        prev = &cur;
        prevIn = curIn;
    }
}

} // namespace

// ---- Placing the box ----------------------------------------------------------------------

void voCutter::Set(const crPoint3& pos, const crVector3& dir, const crVector3& out, bool flip) {
    crVector3 W = out;
    W.Normalize();
    fBackDir = W;

    const crVector3 A = dir % out;
    crVector3 U = A;
    U.Normalize();
    if (flip)
        U = -U;

    crVector3 B = out % A;
    B.Normalize();
    const crVector3 V = -B;

    fDirU = U / fLengthU;
    fDirV = V / fLengthV;
    fDirW = W / fLengthW;

    const crPoint3 corner =
        pos - U * (fLengthU * 0.5f) - V * (fLengthV * 0.5f) - W * (fLengthW * 0.5f);
    fDistU = fDirU.InnerProduct(corner);
    fDistV = fDirV.InnerProduct(corner);
    fDistW = fDirW.InnerProduct(corner);

    // The world box of the eight corners of the cutting box.
    const crVector3 hu = U * (fLengthU * 0.5f);
    const crVector3 hv = V * (fLengthV * -0.5f);
    const crVector3 hw = W * (fLengthW * 0.5f);
    crPoint3 corners[8];
    for (int i = 0; i < 8; ++i) {
        corners[i] = pos + hu * ((i & 1) ? 1.f : -1.f) + hv * ((i & 2) ? 1.f : -1.f) +
                     hw * ((i & 4) ? 1.f : -1.f);
    }
    fWorldBounds.Reset(8, corners);
    fIsect.SetBounds(fWorldBounds);
}

crPoint3 voCutter::UVW(const crPoint3& p) const {
    return crPoint3(fDirU.InnerProduct(p) - fDistU, fDirV.InnerProduct(p) - fDistV,
                    fDirW.InnerProduct(p) - fDistW);
}

// ---- Cutting ------------------------------------------------------------------------------

bool voCutter::IPolyClip(std::vector<voCutoutVtx>& poly, const crPoint3 clipPos[3]) const {
    for (int i = 0; i < 3; ++i)
        poly[i].fUVW = UVW(clipPos[i]);

    // A triangle wholly beyond one face (touching it counts) is dropped
    // before any clipping.
    for (int a = 0; a < 3; ++a) {
        if (poly[0].fUVW[a] <= 0.f && poly[1].fUVW[a] <= 0.f && poly[2].fUVW[a] <= 0.f) {
            poly.clear();
            return false;
        }
        if (poly[0].fUVW[a] >= 1.f && poly[1].fUVW[a] >= 1.f && poly[2].fUVW[a] >= 1.f) {
            poly.clear();
            return false;
        }
    }

    // u >= 0, v >= 0, w >= 0, then u <= 1, v <= 1, w <= 1.
    for (int pass = 0; pass < 6; ++pass) {
        ClipPass(poly, sClipPoly, pass % 3, pass < 3 ? 0.f : 1.f, pass < 3);
        poly.swap(sClipPoly);
    }
    return poly.size() >= 3;
}

namespace {

// The faces of the box a point lies on or beyond, as bits: bit a for
// coordinate a at or below 0, bit a + 3 for it at or above 1. A triangle
// whose three codes share a bit lies wholly beyond (or on) that face.
uint8_t FaceCode(const crPoint3& uvw) {
    uint8_t code = 0;
    for (int a = 0; a < 3; ++a)
        code |= uint8_t((uvw[a] <= 0.f ? 1 : 0) << a | (uvw[a] >= 1.f ? 8 : 0) << a);
    return code;
}

// The forms share the walk over the triangles; they differ in where a
// clip position (clipOf) and a vertex with its normal (fill) come from.
// Most triangles of a span lie wholly beyond one face of the box, so only
// the face codes are looked at first and only the triangles that may be
// kept are read in full. A vertex is shared by several triangles (about six
// in a mesh), so its code is worked out once for the span, where the span
// has no more vertices than its triangles name; an index past the span's
// vertices is coded on its own, as it was read before.
template <class ClipOf, class Fill>
void CutTriangles(const voCutter& cutter, const voAccessSpan& src, std::vector<voCutoutPoly>& dst,
                  ClipOf&& clipOf, Fill&& fill) {
    const voAccessTriSpan& tri = src.AccessTri();
    if (!tri.fTris || !tri.fChannels[voAccessVtxSpan::kPosition])
        return;
    const bool alpha = BaseHasAlpha(src);
    const uint32_t coded =
        uint64_t(tri.fNumVerts) <= uint64_t(tri.fNumTris) * 3 ? tri.fNumVerts : 0;
    sVertexCodes.resize(coded);
    for (uint32_t v = 0; v < coded; ++v)
        sVertexCodes[v] = FaceCode(cutter.UVW(clipOf(tri, uint16_t(v))));
    const auto codeOf = [&](uint16_t idx) {
        return idx < coded ? sVertexCodes[idx] : FaceCode(cutter.UVW(clipOf(tri, idx)));
    };
    crPoint3 clip[3];
    for (uint32_t t = 0; t < tri.fNumTris; ++t) {
        const uint16_t* idx = tri.fTris + size_t(t) * 3;
        if (codeOf(idx[0]) & codeOf(idx[1]) & codeOf(idx[2]))
            continue;
        sWorkPoly.resize(3);
        for (int k = 0; k < 3; ++k) {
            clip[k] = clipOf(tri, idx[k]);
            fill(tri, idx[k], sWorkPoly[k]);
        }
        if (cutter.IPolyClip(sWorkPoly, clip)) {
            dst.emplace_back();
            dst.back().fVerts.assign(sWorkPoly.begin(), sWorkPoly.end());
            dst.back().fBaseHasAlpha = alpha;
        }
        sWorkPoly.clear();
    }
}

crPoint3 PositionOf(const voAccessTriSpan& tri, uint16_t idx) {
    return ReadPoint(tri.Channel(voAccessVtxSpan::kPosition, idx));
}

void FillPlain(const voAccessTriSpan& tri, uint16_t idx, voCutoutVtx& v) {
    v.fPos = ReadPoint(tri.Channel(voAccessVtxSpan::kPosition, idx));
    const uint8_t* n = tri.Channel(voAccessVtxSpan::kNormal, idx);
    v.fNorm = n ? ReadVector(n) : crVector3(0.f, 0.f, 0.f);
    v.fColor = ReadColor(tri.Channel(voAccessVtxSpan::kDiffuse, idx));
    v.fUVW.Set(0.f, 0.f, 0.f);
}

// Normals go to world space by the transpose of the world-to-local matrix.
crVector3 NormalToWorld(const crMatrix44& w2l, const crVector3& n) {
    return crVector3(w2l.fMap[0][0] * n.fX + w2l.fMap[1][0] * n.fY + w2l.fMap[2][0] * n.fZ,
                     w2l.fMap[0][1] * n.fX + w2l.fMap[1][1] * n.fY + w2l.fMap[2][1] * n.fZ,
                     w2l.fMap[0][2] * n.fX + w2l.fMap[1][2] * n.fY + w2l.fMap[2][2] * n.fZ);
}

bool IsIdentity(const crMatrix44* m) {
    if (!m)
        return true;
    crMatrix44 copy = *m;
    return copy.IsIdentity();
}

} // namespace

void voCutter::Cutout(const voAccessSpan& src, std::vector<voCutoutPoly>& dst) const {
    if (src.GetType() != voAccessSpan::kTri)
        return;
    const bool ident = IsIdentity(src.fLocalToWorld) && IsIdentity(src.fWorldToLocal);
    if (src.fWaterHeight) {
        if (ident)
            ICutoutConstHeight(src, dst);
        else
            ICutoutTransformedConstHeight(src, dst);
        return;
    }
    if (!ident) {
        ICutoutTransformed(src, dst);
        return;
    }
    CutTriangles(*this, src, dst, PositionOf, FillPlain);
}

void voCutter::ICutoutTransformed(const voAccessSpan& src, std::vector<voCutoutPoly>& dst) const {
    const crMatrix44& l2w = *src.fLocalToWorld;
    const crMatrix44& w2l = *src.fWorldToLocal;
    CutTriangles(
        *this, src, dst,
        [&](const voAccessTriSpan& tri, uint16_t idx) { return l2w * PositionOf(tri, idx); },
        [&](const voAccessTriSpan& tri, uint16_t idx, voCutoutVtx& v) {
            FillPlain(tri, idx, v);
            v.fPos = l2w * v.fPos;
            v.fNorm = NormalToWorld(w2l, v.fNorm);
        });
}

void voCutter::ICutoutConstHeight(const voAccessSpan& src, std::vector<voCutoutPoly>& dst) const {
    const float height = *src.fWaterHeight;
    CutTriangles(
        *this, src, dst,
        [&](const voAccessTriSpan& tri, uint16_t idx) {
            const crPoint3 p = PositionOf(tri, idx);
            return crPoint3(p.fX, p.fY, height);
        },
        [](const voAccessTriSpan& tri, uint16_t idx, voCutoutVtx& v) {
            FillPlain(tri, idx, v);
            v.fNorm.Set(0.f, 0.f, 1.f);
        });
}

void voCutter::ICutoutTransformedConstHeight(const voAccessSpan& src,
                                             std::vector<voCutoutPoly>& dst) const {
    const crMatrix44& l2w = *src.fLocalToWorld;
    const crMatrix44& w2l = *src.fWorldToLocal;
    const float height = *src.fWaterHeight;
    const crVector3 up = NormalToWorld(w2l, crVector3(0.f, 0.f, 1.f));
    CutTriangles(
        *this, src, dst,
        [&](const voAccessTriSpan& tri, uint16_t idx) {
            const crPoint3 p = PositionOf(tri, idx);
            return l2w * crPoint3(p.fX, p.fY, height);
        },
        [&](const voAccessTriSpan& tri, uint16_t idx, voCutoutVtx& v) {
            FillPlain(tri, idx, v);
            v.fPos = l2w * v.fPos;
            v.fNorm = up;
        });
}

bool voCutter::FindHitPoints(const std::vector<voCutoutPoly>& src,
                             std::vector<voCutoutHit>& hits) const {
    for (const voCutoutPoly& poly : src) {
        bool loU = false, hiU = false, loV = false, hiV = false, straddles = false;
        for (const voCutoutVtx& v : poly.fVerts) {
            (v.fUVW.fX < 0.5f ? loU : hiU) = true;
            (v.fUVW.fY < 0.5f ? loV : hiV) = true;
            if (loU && hiU && loV && hiV) {
                straddles = true;
                break;
            }
        }
        if (!straddles)
            continue;

        // Shrink a copy onto the centre line: what is left lies at u = v = 0.5.
        sHitPoly.assign(poly.fVerts.begin(), poly.fVerts.end());
        ClipPass(sHitPoly, sClipPoly, 0, 0.5f, true);
        ClipPass(sClipPoly, sHitPoly, 1, 0.5f, true);
        ClipPass(sHitPoly, sClipPoly, 0, 0.5f, false);
        ClipPass(sClipPoly, sHitPoly, 1, 0.5f, false);
        if (sHitPoly.empty())
            continue;
        const voCutoutVtx& first = sHitPoly.front();
        if (first.fNorm.InnerProduct(fDirW) >= 0.f)
            hits.push_back({first.fPos, first.fNorm});
    }
    return !hits.empty();
}

// ---- Record -------------------------------------------------------------------------------

void voCutter::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    crCheckedReader in(stream);
    float u, v, w;
    if (!in.Float(&u) || !in.Float(&v) || !in.Float(&w)) {
        voStatusLog::RefuseRecord("voCutter", "the box size is cut short");
        return;
    }
    fLengthU = u;
    fLengthV = v;
    fLengthW = w;
}

void voCutter::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    stream->WriteLEFloat(fLengthU);
    stream->WriteLEFloat(fLengthV);
    stream->WriteLEFloat(fLengthW);
}
