// The occluder's debug proxy: the mesh of its polygons (faces, holes, both
// sides of two-sided polygons, placed by the occluder's transform), the
// generator the occluder makes for itself, and the proxy shown and hidden by
// proxy-draw messages of the occluder kind, following a mobile occluder.
#include "SceneTestSupport.h"

#include "crGMatState.h"
#include "support/CullPolys.h"
#include "vnMessage/voProxyDrawMsg.h"
#include "voDrawable/voGeometrySpan.h"
#include "voScene/voOccluder.h"
#include "voScene/voOccluderProxy.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <algorithm>

namespace scenetest {
namespace {

crMatrix44 Translation(const crVector3& v) {
    crMatrix44 m;
    m.MakeTranslateMat(v);
    return m;
}

class OccluderProxyTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The generators' lists are process-wide: destroying any proxy
        // empties them, so each test starts afresh.
        voOccluderProxy().IDestroyProxy();
    }
    void TearDown() override {
        voOccluderProxy().IDestroyProxy();
        SceneTest::TearDown();
    }

    // A material of one layer that draws both sides.
    crGMaterial* TwoSidedMaterial() {
        auto* mat = Make<crGMaterial>("Mat");
        auto* layer = voLayer::ConvertNoRef(mat->MakeBaseLayer());
        layer->SetMiscFlags(crGMatState::kMiscTwoSided);
        return mat;
    }

    static void Send(uint16_t flags) {
        (new voProxyDrawMsg(flags))->Send();
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
};

// A square face, a hole, a two-sided triangle and a polygon of two vertices,
// on an occluder moved by (5, 0, 0).
TEST_F(OccluderProxyTest, TheMeshHoldsEveryPolygonAsTheOccluderDrawsIt) {
    auto* occ = Make<voMobileOccluder>("Occ");
    occ->SetPolyList({
        test::Square({0, 0, 10}, 1),                                                  // verts 0..3
        test::MakeCullPoly({{0, 0, 5}, {0, 1, 5}, {1, 0, 5}}, voCullPoly::kHole),     // 4..6
        test::MakeCullPoly({{0, 0, 7}, {0, 1, 7}, {1, 0, 7}}, voCullPoly::kTwoSided), // 7..9
        test::MakeCullPoly({{0, 0, 3}, {0, 1, 3}}),                                   // 10, 11
    });
    const crMatrix44 l2w = Translation({5, 0, 0});
    occ->SetTransform(l2w, Translation({-5, 0, 0}));
    crGMaterial* mat = TwoSidedMaterial();

    std::vector<uint32_t> idx = {7};
    voDrawableSpans* d = occ->CreateProxy(mat, idx, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->GetKey(), nullptr);
    fKeys.push_back(d->GetKey());
    EXPECT_EQ(mat->GetLayer(0)->GetMiscFlags() & crGMatState::kMiscTwoSided, 0u)
        << "one-sided polygons show their front only";
    EXPECT_TRUE(d->GetNativeProperty(voDrawable::kPropSortSpans)) << "the proxy is blended";
    ASSERT_EQ(idx.size(), 2u);
    EXPECT_EQ(idx[0], 7u) << "the entry is appended";

    ASSERT_EQ(d->GetNumSourceSpans(), 1u);
    const voGeometrySpan& span = *d->GetSourceSpan(0);
    EXPECT_EQ(span.fMaterial, mat);
    EXPECT_TRUE(span.fLocalToWorld.Compare(l2w, 1e-6f)) << "local polygons placed by the occluder";
    ASSERT_EQ(span.fNumVerts, 12u);
    EXPECT_EQ(span.Position(0), crPoint3(-1, -1, 10));
    EXPECT_EQ(span.Position(10), crPoint3(0, 0, 3));
    EXPECT_EQ(span.fIndexData, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3,   // fan of the square
                                                      4, 5, 6,            // the hole
                                                      7, 8, 9, 9, 8, 7})) // both sides
        << "the two-vertex polygon adds no triangle";
    ASSERT_EQ(span.fDiffuseRGBA.size(), 12u);
    for (uint32_t v = 4; v < 7; ++v)
        EXPECT_EQ(span.fDiffuseRGBA[v], 0xFF000000u) << "holes are black";
    for (uint32_t v : {0u, 7u})
        EXPECT_NE(span.fDiffuseRGBA[v] & 0x00FFFFFFu, 0u) << "faces are shaded white";

    // A second occluder adds to the same drawable.
    auto* other = Make<voOccluder>("Other");
    other->SetPolyList({test::Square({0, 0, 20}, 1)});
    EXPECT_EQ(other->CreateProxy(mat, idx, d), d);
    EXPECT_EQ(idx.size(), 3u);
    EXPECT_EQ(d->GetNumSourceSpans(), 2u);
}

TEST_F(OccluderProxyTest, PolygonsWithoutTrianglesMakeNoMesh) {
    auto* occ = Make<voOccluder>("Occ");
    crGMaterial* mat = TwoSidedMaterial();
    std::vector<uint32_t> idx;
    EXPECT_EQ(occ->CreateProxy(mat, idx, nullptr), nullptr) << "no polygons";
    occ->SetPolyList({test::MakeCullPoly({{0, 0, 3}, {0, 1, 3}})});
    EXPECT_EQ(occ->CreateProxy(mat, idx, nullptr), nullptr) << "a polygon of two vertices";
    auto* d = Make<voDrawableSpans>("Shared");
    EXPECT_EQ(occ->CreateProxy(mat, idx, d), d) << "a shared drawable comes back untouched";
    EXPECT_EQ(d->GetNumSourceSpans(), 0u);
    EXPECT_TRUE(idx.empty());
}

// The occluder makes its generator when it is made, before it has a key of
// its own.
TEST_F(OccluderProxyTest, EveryOccluderMakesItsOwnGenerator) {
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile" : "static");
        voOccluder* occ = mobile ? Make<voMobileOccluder>("Mobile") : Make<voOccluder>("Static");
        voOccluderProxy* gen = occ->GetProxyGen();
        ASSERT_NE(gen, nullptr);
        EXPECT_EQ(gen->GetOwner(), occ);
        EXPECT_EQ(gen->GetProxyMsgType(), uint32_t(voProxyDrawMsg::kOccluder));
        EXPECT_EQ(gen->GetAmbient(), crColorRGBA(0.2f, 0.2f, 0.8f, 0.5f));
        EXPECT_EQ(gen->GetColor(), crColorRGBA(1.f, 0.5f, 0.5f, 1.f));
        ASSERT_NE(gen->GetKey(), nullptr);
        EXPECT_EQ(gen->GetKey()->GetName().substr(0, 8), ST::string("ProxyGen"));
        EXPECT_EQ(gen->GetKey()->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
        EXPECT_EQ(gen->IGetNode(), voKey()) << "no scene node yet";
        voSceneNode* node = MakeNode(mobile ? "MobileNode" : "StaticNode");
        occ->ISetSceneNode(node->GetKey());
        EXPECT_EQ(gen->IGetNode(), node->GetKey());
    }
}

// Shown by a create message of the occluder kind, in the occluder's node,
// moving with a mobile occluder; other kinds leave it alone; destroyed by a
// destroy message.
TEST_F(OccluderProxyTest, MessagesOfTheOccluderKindShowAndHideTheProxy) {
    voSceneNode* node = MakeNode("Node");
    auto* occ = Make<voMobileOccluder>("Occ");
    occ->SetPolyList({test::Square({0, 0, 10}, 1)});
    occ->ISetSceneNode(node->GetKey());
    crgResMgr::Dispatch()->MsgQueueProcess();
    voOccluderProxy* gen = occ->GetProxyGen();

    Send(voProxyDrawMsg::kLight | voProxyDrawMsg::kCreate);
    EXPECT_EQ(gen->GetProxyDraw(), nullptr) << "a light message";

    Send(voProxyDrawMsg::kOccluder | voProxyDrawMsg::kCreate);
    voDrawableSpans* d = gen->GetProxyDraw();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetType(), uint32_t(voDrawable::kOccluderProxy));
    EXPECT_EQ(d->GetSceneNode(), node->GetKey());
    const auto& pool = node->GetDrawPool();
    EXPECT_EQ(std::count(pool.begin(), pool.end(), d), 1);
    ASSERT_NE(gen->GetProxyMat(), nullptr);
    const voLayerInterface* layer = gen->GetProxyMat()->GetLayer(0);
    EXPECT_EQ(layer->GetOpacity(), 0.5f);
    EXPECT_NE(layer->GetBlendFlags() & crGMatState::kBlendAlpha, 0u);
    EXPECT_EQ(layer->GetMiscFlags() & crGMatState::kMiscTwoSided, 0u);
    ASSERT_EQ(gen->GetProxyIndices().size(), 1u);

    // The occluder moves; its proxy goes with it.
    const crMatrix44 l2w = Translation({0, 3, 0});
    occ->SetTransform(l2w, Translation({0, -3, 0}));
    const voDISpanIndex& spans = d->GetDISpans(gen->GetProxyIndices()[0]);
    ASSERT_EQ(spans.GetCount(), 1u);
    EXPECT_TRUE(d->GetLocalToWorld(spans[0]).Compare(l2w, 1e-6f));

    Send(voProxyDrawMsg::kOccluder | voProxyDrawMsg::kDestroy);
    EXPECT_EQ(gen->GetProxyDraw(), nullptr);
    EXPECT_EQ(std::count(pool.begin(), pool.end(), d), 0);
}

} // namespace
} // namespace scenetest
