// The decal cutter: box coordinates after placing the box, the clipping of
// triangles against its six faces (rejection, pass-through, corner cuts),
// the four vertex forms (plain, transformed, water height), the centre-line
// hits and the record.
#include "voDrawable/voCutter.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "voDrawable/voAccessSpan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Vertices laid out as a drawable's interleaved buffer: position, normal,
// colour bytes blue, green, red, alpha.
struct Vtx {
    float fPos[3];
    float fNorm[3];
    uint8_t fBGRA[4];
};

struct RawSpan {
    std::vector<Vtx> fVerts;
    std::vector<uint16_t> fTris;
    crMatrix44 fL2W, fW2L;
    float fWater = 0.f;

    void Add(crPoint3 a, crPoint3 b, crPoint3 c, crVector3 n = {0.f, 0.f, 1.f}) {
        for (const crPoint3& p : {a, b, c}) {
            fTris.push_back(static_cast<uint16_t>(fVerts.size()));
            fVerts.push_back({{p.fX, p.fY, p.fZ}, {n.fX, n.fY, n.fZ}, {10, 20, 30, 255}});
        }
    }
    voAccessSpan Access(bool water = false) {
        voAccessSpan acc;
        acc.fType = voAccessSpan::kTri;
        auto* base = reinterpret_cast<uint8_t*>(fVerts.data());
        auto& tri = acc.fAccess;
        tri.fChannels[voAccessVtxSpan::kPosition] = base;
        tri.fChannels[voAccessVtxSpan::kNormal] = base + 12;
        tri.fChannels[voAccessVtxSpan::kDiffuse] = base + 24;
        for (int c :
             {voAccessVtxSpan::kPosition, voAccessVtxSpan::kNormal, voAccessVtxSpan::kDiffuse})
            tri.fStrides[c] = sizeof(Vtx);
        tri.fNumVerts = static_cast<uint16_t>(fVerts.size());
        tri.fTris = fTris.data();
        tri.fNumTris = static_cast<uint32_t>(fTris.size() / 3);
        acc.fLocalToWorld = &fL2W;
        acc.fWorldToLocal = &fW2L;
        acc.fWaterHeight = water ? &fWater : nullptr;
        return acc;
    }
};

// A box 2 wide (x), 4 long (y), 2 deep (z) centred on the origin, its depth
// along +z: u = (x + 1) / 2, v = (2 - y) / 4, w = (z + 1) / 2.
voCutter MakeBox(bool flip = false, crPoint3 centre = {0.f, 0.f, 0.f}) {
    voCutter c;
    c.SetLength(crVector3(2.f, 4.f, 2.f));
    c.Set(centre, crVector3(0.f, 1.f, 0.f), crVector3(0.f, 0.f, 1.f), flip);
    return c;
}

void ExpectNear(const crScalarTriple& a, const crScalarTriple& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.fX, b.fX, tol);
    EXPECT_NEAR(a.fY, b.fY, tol);
    EXPECT_NEAR(a.fZ, b.fZ, tol);
}

TEST(Cutter, BoxCoordinatesAndBounds) {
    voCutter c = MakeBox();
    ExpectNear(c.UVW(crPoint3(0.f, 0.f, 0.f)), crPoint3(0.5f, 0.5f, 0.5f));
    ExpectNear(c.UVW(crPoint3(-1.f, 2.f, -1.f)), crPoint3(0.f, 0.f, 0.f));
    ExpectNear(c.UVW(crPoint3(1.f, -2.f, 1.f)), crPoint3(1.f, 1.f, 1.f));
    ExpectNear(c.GetBackDir(), crVector3(0.f, 0.f, 1.f));
    ExpectNear(c.GetWorldBounds().GetMins(), crPoint3(-1.f, -2.f, -1.f));
    ExpectNear(c.GetWorldBounds().GetMaxs(), crPoint3(1.f, 2.f, 1.f));

    // The bounds reject what lies wholly outside and keep what crosses.
    crBounds3Ext far, across;
    crPoint3 farPts[2] = {{5.f, 5.f, 5.f}, {6.f, 6.f, 6.f}};
    crPoint3 acrossPts[2] = {{0.5f, 0.f, 0.f}, {3.f, 1.f, 0.5f}};
    far.Reset(2, farPts);
    across.Reset(2, acrossPts);
    EXPECT_EQ(c.GetIsect().Test(far), kVolumeCulled);
    EXPECT_NE(c.GetIsect().Test(across), kVolumeCulled);

    // Flip mirrors u: a point at u 0.2 comes out at 0.8.
    const crPoint3 p(-0.6f, 1.f, 0.f);
    EXPECT_NEAR(c.UVW(p).fX, 0.2f, 1e-5f);
    EXPECT_NEAR(MakeBox(true).UVW(p).fX, 0.8f, 1e-5f);
    EXPECT_NEAR(MakeBox(true).UVW(p).fY, c.UVW(p).fY, 1e-6f);
}

TEST(Cutter, TrianglesTouchingAFaceOrOutsideAreRejected) {
    const voCutter c = MakeBox();
    RawSpan s;
    s.Add({-1.f, 0.f, 0.f}, {-1.f, 1.f, 0.f}, {-1.f, 0.f, 0.5f}); // on the u = 0 face
    s.Add({1.f, 0.f, 0.f}, {1.f, 1.f, 0.f}, {1.f, 0.f, 0.5f});    // on the u = 1 face
    s.Add({0.f, 0.f, 3.f}, {1.f, 0.f, 3.f}, {0.f, 1.f, 3.f});     // above the box
    s.Add({-5.f, 0.f, 0.f}, {-4.f, 0.f, 0.f}, {-4.f, 1.f, 0.f});  // beside it
    std::vector<voCutoutPoly> dst;
    c.Cutout(s.Access(), dst);
    EXPECT_TRUE(dst.empty());
}

TEST(Cutter, ATriangleInsideComesBackUnchanged) {
    const voCutter c = MakeBox();
    RawSpan s;
    const crPoint3 pts[3] = {{-0.5f, 0.f, 0.f}, {0.5f, 0.f, 0.f}, {0.f, 1.f, 0.2f}};
    s.Add(pts[0], pts[1], pts[2]);
    std::vector<voCutoutPoly> dst;
    c.Cutout(s.Access(), dst);
    ASSERT_EQ(dst.size(), 1u);
    ASSERT_EQ(dst[0].fVerts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const voCutoutVtx& v = dst[0].fVerts[i];
        EXPECT_EQ(crPoint3(v.fPos), pts[i]);
        ExpectNear(v.fUVW, c.UVW(pts[i]));
        ExpectNear(v.fNorm, crVector3(0.f, 0.f, 1.f));
        // Colour bytes blue 10, green 20, red 30, alpha 255.
        EXPECT_NEAR(v.fColor.r, 30.f / 255.f, 1e-6f);
        EXPECT_NEAR(v.fColor.g, 20.f / 255.f, 1e-6f);
        EXPECT_NEAR(v.fColor.b, 10.f / 255.f, 1e-6f);
        EXPECT_NEAR(v.fColor.a, 1.f, 1e-6f);
    }
    EXPECT_FALSE(dst[0].fBaseHasAlpha);
}

TEST(Cutter, CornerCutsStayInsideTheBox) {
    const voCutter c = MakeBox();
    // Large triangles on tilted planes through points of the box: each
    // plane's section of the box is a polygon of three to six corners.
    struct Plane {
        crPoint3 fAt;
        crVector3 fNorm;
        float fSize;
    };
    std::vector<std::vector<crPoint3>> tris;
    for (const Plane& pl : {Plane{{0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, 10.f},
                            Plane{{0.7f, -1.6f, 0.7f}, {1.f, -1.f, 1.f}, 10.f},
                            Plane{{0.2f, 0.3f, -0.1f}, {0.2f, 1.f, 0.6f}, 1.5f}}) {
        crVector3 n = pl.fNorm;
        n.Normalize();
        crVector3 e1 = n % crVector3(0.f, 0.f, 1.f);
        e1.Normalize();
        const crVector3 e2 = n % e1;
        const float r = pl.fSize;
        tris.push_back({pl.fAt + e1 * r, pl.fAt + e1 * (-0.5f * r) + e2 * (0.866f * r),
                        pl.fAt + e1 * (-0.5f * r) - e2 * (0.866f * r)});
    }
    size_t most = 0;
    for (const auto& t : tris) {
        RawSpan s;
        s.Add(t[0], t[1], t[2], crVector3(0.3f, 0.4f, 0.8f));
        std::vector<voCutoutPoly> dst;
        c.Cutout(s.Access(), dst);
        ASSERT_EQ(dst.size(), 1u);
        const auto& verts = dst[0].fVerts;
        EXPECT_GE(verts.size(), 3u);
        EXPECT_LE(verts.size(), 9u);
        most = std::max(most, verts.size());
        for (const voCutoutVtx& v : verts) {
            for (int a = 0; a < 3; ++a) {
                EXPECT_GE(v.fUVW[a], 0.f);
                EXPECT_LE(v.fUVW[a], 1.f);
            }
            // Positions and box coordinates were interpolated together.
            ExpectNear(c.UVW(v.fPos), v.fUVW, 1e-4f);
            ExpectNear(v.fNorm, crVector3(0.3f, 0.4f, 0.8f), 1e-5f);
        }
    }
    EXPECT_GE(most, 6u); // the section through the centre is a hexagon
}

// A mesh whose triangles share their vertices, as a drawable's do, is cut
// into the same polygons as the same triangles each with vertices of its
// own: a vertex's place against the box is the same whichever triangle
// names it. Also when the span counts fewer vertices than its triangles
// name, and in the transformed form.
TEST(Cutter, SharedVerticesCutAsTheirOwn) {
    const voCutter c = MakeBox();
    constexpr int kSide = 13; // 13 x 13 vertices from -3 to 3, 288 triangles
    RawSpan shared, own;
    auto at = [](int i, int j) {
        return crPoint3(-3.f + 0.5f * float(i), -3.f + 0.5f * float(j),
                        0.3f * float((i * 7 + j * 3) % 5) - 0.6f);
    };
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
            const crPoint3 p = at(i, j);
            shared.fVerts.push_back({{p.fX, p.fY, p.fZ}, {0.f, 0.f, 1.f}, {10, 20, 30, 255}});
        }
    }
    for (int j = 0; j + 1 < kSide; ++j) {
        for (int i = 0; i + 1 < kSide; ++i) {
            const int corner[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (const auto& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                for (int k : t)
                    shared.fTris.push_back(uint16_t(corner[k][1] * kSide + corner[k][0]));
                own.Add(at(corner[t[0]][0], corner[t[0]][1]), at(corner[t[1]][0], corner[t[1]][1]),
                        at(corner[t[2]][0], corner[t[2]][1]));
            }
        }
    }
    struct Case {
        const char* fName;
        bool fCountShort; // the span counts only the first half of its vertices
        bool fMoved;
    };
    for (const Case& k : {Case{"plain", false, false}, Case{"counted short", true, false},
                          Case{"transformed", false, true}}) {
        SCOPED_TRACE(k.fName);
        for (RawSpan* s : {&shared, &own}) {
            s->fL2W.Reset();
            s->fW2L.Reset();
            if (k.fMoved) {
                s->fL2W.MakeTranslateMat(crVector3(0.3f, -0.2f, 0.1f));
                s->fW2L.MakeTranslateMat(crVector3(-0.3f, 0.2f, -0.1f));
            }
        }
        voAccessSpan sharedAcc = shared.Access();
        if (k.fCountShort)
            sharedAcc.fAccess.fNumVerts = uint16_t(shared.fVerts.size() / 2);
        std::vector<voCutoutPoly> fromShared, fromOwn;
        c.Cutout(sharedAcc, fromShared);
        c.Cutout(own.Access(), fromOwn);
        ASSERT_FALSE(fromOwn.empty());
        ASSERT_LT(fromOwn.size(), own.fTris.size() / 3); // the mesh reaches beyond the box
        ASSERT_EQ(fromShared.size(), fromOwn.size());
        for (size_t p = 0; p < fromOwn.size(); ++p) {
            ASSERT_EQ(fromShared[p].fVerts.size(), fromOwn[p].fVerts.size());
            for (size_t v = 0; v < fromOwn[p].fVerts.size(); ++v) {
                EXPECT_EQ(crPoint3(fromShared[p].fVerts[v].fPos),
                          crPoint3(fromOwn[p].fVerts[v].fPos));
                EXPECT_EQ(crPoint3(fromShared[p].fVerts[v].fUVW),
                          crPoint3(fromOwn[p].fVerts[v].fUVW));
            }
        }
    }
}

TEST(Cutter, TransformedAndWaterHeightForms) {
    const voCutter c = MakeBox();
    RawSpan s;
    s.Add({-0.5f, 0.f, 5.f}, {0.5f, 0.f, 5.f}, {0.f, 1.f, 5.f}, crVector3(1.f, 0.f, 0.f));
    // Local z 5 lies above the box; moved down by 5 it lies inside.
    s.fL2W.MakeTranslateMat(crVector3(0.f, 0.f, -5.f));
    s.fW2L.MakeTranslateMat(crVector3(0.f, 0.f, 5.f));
    std::vector<voCutoutPoly> dst;
    c.Cutout(s.Access(), dst);
    ASSERT_EQ(dst.size(), 1u);
    ExpectNear(dst[0].fVerts[0].fPos, crPoint3(-0.5f, 0.f, 0.f));
    ExpectNear(dst[0].fVerts[0].fNorm, crVector3(1.f, 0.f, 0.f));

    // With a water height the clip positions sit at that height and the
    // normals point up; the positions stay where they are.
    RawSpan w;
    w.Add({-0.5f, 0.f, 7.f}, {0.5f, 0.f, 7.f}, {0.f, 1.f, 7.f}, crVector3(1.f, 0.f, 0.f));
    w.fWater = 0.4f;
    dst.clear();
    c.Cutout(w.Access(true), dst);
    ASSERT_EQ(dst.size(), 1u);
    ExpectNear(dst[0].fVerts[0].fPos, crPoint3(-0.5f, 0.f, 7.f));
    ExpectNear(dst[0].fVerts[0].fNorm, crVector3(0.f, 0.f, 1.f));
    EXPECT_NEAR(dst[0].fVerts[0].fUVW.fZ, 0.7f, 1e-5f);

    // Both together: the water height is local, moved by the transform.
    w.fL2W.MakeTranslateMat(crVector3(0.f, 0.f, -0.4f));
    w.fW2L.MakeTranslateMat(crVector3(0.f, 0.f, 0.4f));
    dst.clear();
    c.Cutout(w.Access(true), dst);
    ASSERT_EQ(dst.size(), 1u);
    EXPECT_NEAR(dst[0].fVerts[0].fUVW.fZ, 0.5f, 1e-5f);
    ExpectNear(dst[0].fVerts[0].fPos, crPoint3(-0.5f, 0.f, 6.6f));
}

TEST(Cutter, HitPoints) {
    const voCutter c = MakeBox();
    auto cut = [&](RawSpan& s) {
        std::vector<voCutoutPoly> dst;
        c.Cutout(s.Access(), dst);
        return dst;
    };
    std::vector<voCutoutHit> hits;

    // All on one side of v = 0.5 (y > 0): no hit.
    RawSpan oneSide;
    oneSide.Add({-0.5f, 0.2f, 0.f}, {0.5f, 0.2f, 0.f}, {0.f, 1.5f, 0.f});
    EXPECT_FALSE(c.FindHitPoints(cut(oneSide), hits));
    EXPECT_TRUE(hits.empty());

    // Under the centre, facing the box's out direction: one hit where the
    // centre line meets it.
    RawSpan facing;
    facing.Add({-0.8f, -1.f, 0.2f}, {0.8f, -1.f, 0.2f}, {0.f, 1.5f, 0.2f});
    EXPECT_TRUE(c.FindHitPoints(cut(facing), hits));
    ASSERT_EQ(hits.size(), 1u);
    ExpectNear(hits[0].fPos, crPoint3(0.f, 0.f, 0.2f));
    ExpectNear(hits[0].fNorm, crVector3(0.f, 0.f, 1.f));

    // Facing away: no new hit.
    RawSpan back;
    back.Add({-0.8f, -1.f, 0.2f}, {0.8f, -1.f, 0.2f}, {0.f, 1.5f, 0.2f}, crVector3(0.f, 0.f, -1.f));
    EXPECT_TRUE(c.FindHitPoints(cut(back), hits));
    EXPECT_EQ(hits.size(), 1u);
}

TEST(Cutter, RecordHoldsTheLengths) {
    voCutter c;
    c.SetLength(crVector3(1.5f, 2.5f, 3.5f));
    crRAMStream s;
    c.Write(&s, nullptr);
    EXPECT_EQ(s.GetEOF(), 12u);
    s.Rewind();
    voCutter back;
    back.Read(&s, nullptr);
    EXPECT_EQ(back.GetLengthU(), 1.5f);
    EXPECT_EQ(back.GetLengthV(), 2.5f);
    EXPECT_EQ(back.GetLengthW(), 3.5f);

    // A record cut short changes nothing.
    crRAMStream shortRec;
    shortRec.WriteLEFloat(9.f);
    shortRec.Rewind();
    back.Read(&shortRec, nullptr);
    EXPECT_EQ(back.GetLengthU(), 1.5f);
}

} // namespace
