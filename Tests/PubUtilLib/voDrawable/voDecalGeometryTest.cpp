// Laying decals over real drawable spans: the depth fall-off, the decal
// vertices (positions, box coordinates, facing and depth opacity, colour)
// and fan indices, the vertex and index limits, several drawables, spans
// outside the box, and the strict room test of auxiliary spans.
#include "DecalTestSupport.h"

#include "voDrawable/voGBufferGroup.h"

namespace decaltest {
namespace {

class DecalGeometryTest : public DecalFixture {
protected:
    SplotMgr* NewMgr(const std::string& name, voSceneObject* target) {
        auto* mgr = fMgr->AddLoaded<SplotMgr>(ST::string(name));
        mgr->AddTarget(target);
        return mgr;
    }
    // A box 1 x 1 x 1 centred off the ground grid's diagonals.
    static bool CutAt(SplotMgr* mgr, voSceneObject* target, const crPoint3& at = {0.3f, 0.1f, 0.f},
                      float size = 1.f) {
        PlaceBox(mgr, at, size, size, 1.f);
        return mgr->ICutoutObject(target, 0.0);
    }
};

TEST_F(DecalGeometryTest, DepthFalloff) {
    auto* mgr = NewMgr("Mgr", nullptr);
    struct Case {
        float fDepth, fMin, fMinRange, fMax, fMaxRange;
    };
    for (const Case& c :
         {Case{12.f, 0.25f, 4.f, 0.75f, 4.f}, Case{100.f, 0.03f, 33.3333f, 0.9f, 10.f},
          Case{1.f, 0.25f, 4.f, 0.75f, 4.f}}) {
        SCOPED_TRACE(c.fDepth);
        mgr->GetCutter()->SetLengthW(c.fDepth);
        mgr->ISetDepthFalloff();
        EXPECT_NEAR(mgr->GetMinDepth(), c.fMin, 1e-5f);
        EXPECT_NEAR(mgr->GetMinDepthRange(), c.fMinRange, 1e-3f);
        EXPECT_NEAR(mgr->GetMaxDepth(), c.fMax, 1e-5f);
        EXPECT_NEAR(mgr->GetMaxDepthRange(), c.fMaxRange, 1e-3f);
    }
}

TEST_F(DecalGeometryTest, DecalVerticesAndIndices) {
    // The decal buffers hold exactly the 56-byte decal vertex.
    EXPECT_EQ(voGBufferGroup::CalcStride(2), sizeof(voDecalVtxFormat));

    voSceneObject* ground = MakeGround("Ground");
    auto* mgr = NewMgr("Mgr", ground);
    ASSERT_TRUE(CutAt(mgr, ground));
    ASSERT_EQ(mgr->GetDecals().size(), 1u);
    const voDynaDecal& d = *mgr->GetDecals()[0];
    const voAuxSpan& aux = *mgr->GetAuxSpans()[0];
    EXPECT_EQ(d.fFlags, voDynaDecal::kFresh);
    EXPECT_EQ(d.fInitAtten, 1.f);
    EXPECT_EQ(d.fStartVtx, aux.fVBufferInit);
    EXPECT_EQ(aux.fVLength, d.fNumVerts);
    EXPECT_EQ(aux.fILength, d.fNumIdx);
    EXPECT_EQ(aux.fMaterial, nullptr); // no pre-shaded material was given
    ASSERT_GT(d.fNumVerts, 3u);

    for (uint32_t i = 0; i < d.fNumVerts; ++i) {
        SCOPED_TRACE(i);
        const voDecalVtxFormat& v = d.fVtxBase[i];
        // On the ground, inside the box, facing the cutter head-on at mid
        // depth: full opacity.
        EXPECT_EQ(v.fPos.fZ, 0.f);
        EXPECT_GE(v.fUVW[0].fX, 0.f);
        EXPECT_LE(v.fUVW[0].fX, 1.f);
        EXPECT_NEAR(v.fUVW[0].fZ, 0.5f, 1e-6f);
        EXPECT_NEAR(mgr->GetCutter()->UVW(v.fPos).fX, v.fUVW[0].fX, 1e-4f);
        EXPECT_EQ(v.fUVW[1], crPoint3(0.f, 0.f, 0.f));
        EXPECT_EQ(v.fDiffuse, 0x00FFFFFFu); // white, alpha left to the fade
        EXPECT_EQ(v.fSpecular, 0u);
        const crPoint3& o = aux.fOrigUVW[d.fStartVtx - aux.fVBufferInit + i];
        EXPECT_EQ(o.fX, v.fUVW[0].fX);
        EXPECT_FLOAT_EQ(o.fZ, 1.f);
        EXPECT_EQ(aux.fOrigPos[d.fStartVtx - aux.fVBufferInit + i], v.fPos);
    }
    // Fans over the decal's own vertices.
    const uint16_t* idx = aux.fGroup->GetIndexBufferData(aux.fIBufferIdx) + d.fStartIdx;
    for (uint32_t k = 0; k < d.fNumIdx; ++k) {
        EXPECT_GE(idx[k], d.fStartVtx);
        EXPECT_LT(idx[k], d.fStartVtx + d.fNumVerts);
    }
    EXPECT_EQ(idx[0], d.fStartVtx);
    EXPECT_EQ(idx[1], d.fStartVtx + 1);
    EXPECT_EQ(idx[2], d.fStartVtx + 2);
}

TEST_F(DecalGeometryTest, AWallAtRightAnglesGetsNoOpacity) {
    // A wall in the x-z plane at y 0.1, facing +y; the box looks down +z.
    voSceneObject* wall = MakeTarget(
        "Wall", {{MakeGrid(4, 4.f, crPoint3(-1.9f, 0.1f, -1.9f), 0, 2, crVector3(0.f, 1.f, 0.f))}});
    auto* mgr = NewMgr("Mgr", wall);
    CutAt(mgr, wall, crPoint3(0.3f, 0.f, 0.f));
    ASSERT_EQ(mgr->GetDecals().size(), 1u);
    const voDynaDecal& d = *mgr->GetDecals()[0];
    const voAuxSpan& aux = *mgr->GetAuxSpans()[0];
    for (uint32_t i = 0; i < d.fNumVerts; ++i)
        EXPECT_EQ(aux.fOrigUVW[d.fStartVtx - aux.fVBufferInit + i].fZ, 0.f);
}

TEST_F(DecalGeometryTest, TheLimitsAreInclusive) {
    voSceneObject* ground = MakeGround("Ground");
    auto* probe = NewMgr("Probe", ground);
    ASSERT_TRUE(CutAt(probe, ground));
    const uint32_t verts = probe->GetDecals()[0]->fNumVerts;
    const uint32_t idx = probe->GetDecals()[0]->fNumIdx;

    struct Case {
        const char* fWhat;
        uint32_t fMaxVerts, fMaxIdx;
        size_t fDecals;
    };
    for (const Case& c :
         {Case{"exact", verts, idx, 1}, Case{"one vertex over", verts - 1, idx, 0},
          Case{"one index over", verts, idx - 1, 0}, Case{"beyond a buffer", 40000, 40000, 1}}) {
        SCOPED_TRACE(c.fWhat);
        auto* mgr = NewMgr(c.fWhat, ground);
        mgr->SetMaxNumVerts(c.fMaxVerts);
        mgr->SetMaxNumIdx(c.fMaxIdx);
        EXPECT_TRUE(CutAt(mgr, ground)) << "the box centre was covered all the same";
        EXPECT_EQ(mgr->GetDecals().size(), c.fDecals);
    }
}

TEST_F(DecalGeometryTest, OneDecalPerCutSpan) {
    // Two drawables, one a little above the other; both inside the box.
    voSceneObject* target = MakeTarget("Layers", {{MakeGrid(4, 4.f, crPoint3(-2.f, -2.f, 0.f))},
                                                  {MakeGrid(4, 4.f, crPoint3(-2.f, -2.f, 0.2f))}});
    auto* mgr = NewMgr("Mgr", target);
    EXPECT_TRUE(CutAt(mgr, target));
    ASSERT_EQ(mgr->GetDecals().size(), 2u);
    EXPECT_EQ(fDrawables[0]->GetSpan(0)->fAuxSpans.size(), 1u);
    EXPECT_EQ(fDrawables[1]->GetSpan(0)->fAuxSpans.size(), 1u);

    // Spans the box does not reach are never opened.
    EXPECT_FALSE(CutAt(mgr, target, crPoint3(30.f, 30.f, 0.f)));
    EXPECT_EQ(mgr->GetDecals().size(), 2u);
    // A box whose centre misses the ground still lays the part it covers,
    // but reports no hit.
    EXPECT_FALSE(CutAt(mgr, target, crPoint3(2.3f, 0.1f, 0.f)));
    EXPECT_EQ(mgr->GetDecals().size(), 4u);
}

TEST_F(DecalGeometryTest, ANewAuxiliarySpanHoldsOnlyTheDecalThatMadeIt) {
    voSceneObject* ground = MakeGround("Ground");
    auto* mgr = NewMgr("Mgr", ground);
    ASSERT_TRUE(CutAt(mgr, ground));
    ASSERT_TRUE(CutAt(mgr, ground));
    ASSERT_EQ(mgr->GetDecals().size(), 2u);
    ASSERT_EQ(mgr->GetAuxSpans().size(), 2u);
    EXPECT_NE(mgr->GetDecals()[0]->fAuxSpan, mgr->GetDecals()[1]->fAuxSpan);
    EXPECT_EQ(fDrawables[0]->GetSpan(0)->fAuxSpans.size(), 2u);

    // Once its decal has died, a span takes a decal of its own size again.
    mgr->IAgeDecals(100.0);
    EXPECT_TRUE(fDrawables[0]->GetSpan(0)->fAuxSpans.empty());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(CutAt(mgr, ground));
        mgr->IAgeDecals(100.0);
    }
    EXPECT_EQ(mgr->GetAuxSpans().size(), 2u) << "no span is made for a print that fits";
}

} // namespace
} // namespace decaltest
