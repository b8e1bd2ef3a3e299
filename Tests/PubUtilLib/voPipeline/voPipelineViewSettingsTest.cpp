// The view settings' culling: the defaults of a view, which submitted
// polygons reach the cull tree under the node limit, and the lazy rebuild.
#include "voPipeline/voPipelineViewSettings.h"
#include "CoreLib/crBounds.h"
#include "TestPipeline.h"
#include "crGMatState.h"
#include "support/CullPolys.h"
#include "support/TestResMgr.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voPipeline.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

crBounds3Ext BoxAt(const crPoint3& c, float h) {
    crBounds3Ext b;
    const crPoint3 corners[2] = {c - crVector3(h, h, h), c + crVector3(h, h, h)};
    b.Reset(2, corners);
    return b;
}

class ViewSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        fView.Reset(nullptr);
        // A 90 degree view from the origin along +z.
        voViewTransform& v = fView.GetViewTransform();
        v.fMin = crPoint3(-1, -1, 1);
        v.fMax = crPoint3(1, 1, 1000);
        v.fFlags &= ~uint32_t(voViewTransform::kOrthogonal | voViewTransform::kSetMask);
    }

    // Two triangles facing the eye that add four nodes each, side by side,
    // and a hole a little behind the first.
    const voCullPoly fFirst = test::MakeCullPoly({{-4, -2, 10}, {-4, 2, 10}, {-1, 0, 10}});
    const voCullPoly fSecond = test::MakeCullPoly({{-2, 5, 10}, {-2, 9, 10}, {2, 7, 10}});
    const voCullPoly fHole = test::MakeCullPoly(
        {{-3, 0, 10.5f}, {-2, -0.5f, 10.5f}, {-2, 0.5f, 10.5f}}, voCullPoly::kHole);
    voPipelineViewSettings fView;
};

TEST_F(ViewSettingsTest, ResetGivesTheDefaultsOfAView) {
    fView.SetRenderState(0);
    fView.SetMaxCullNodes(3);
    fView.SetDrawableTypeMask(voDrawable::kAllTypes);
    fView.GetViewTransform().fViewPortX = crPoint3(0.25f, 0.5f, 0);
    fView.GetCullTree();
    fView.Reset(nullptr);

    EXPECT_EQ(fView.GetRenderState(), 0x30u);
    EXPECT_EQ(fView.GetMaxCullNodes(), 250);
    EXPECT_EQ(fView.GetDrawableTypeMask(), voDrawable::kNormal);
    EXPECT_EQ(fView.GetSubDrawableTypeMask(), voDrawable::kSubNormal);
    EXPECT_EQ(fView.GetClearDepth(), 1.f);
    const voViewTransform& v = fView.GetConstViewTransform();
    EXPECT_EQ(v.fViewPortX, crPoint3(0, 1, 1));
    EXPECT_EQ(v.fViewPortY, crPoint3(0, 1, 1));
    EXPECT_EQ(v.GetScreenWidth(), 800);
    EXPECT_EQ(v.GetScreenHeight(), 600);
    EXPECT_TRUE(fView.IsCullTreeDirty());
}

TEST_F(ViewSettingsTest, SubmittedPolygonsReachTheTreeUnderTheNodeLimit) {
    const struct {
        const char* name;
        uint16_t maxNodes;
        uint32_t nodes;
        bool listsKept;
    } cases[] = {
        {"no limit worth the name: both occluders and the hole", 250, 6 + 4 + 4 + 4, false},
        {"a limit of 7: the first occluder passes it, the hole still goes in", 7, 6 + 4 + 4, false},
        {"a limit of 0: only the frustum, the lists wait", 0, 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fView.SetMaxCullNodes(c.maxNodes);
        EXPECT_TRUE(fView.SubmitOccluders({&fFirst, nullptr, &fHole, &fSecond}));
        EXPECT_TRUE(fView.IsCullTreeDirty());
        ASSERT_EQ(fView.GetCullPolys().size(), 2u);
        ASSERT_EQ(fView.GetCullHoles().size(), 1u);

        EXPECT_EQ(fView.GetCullTree().GetNumNodes(), c.nodes);
        EXPECT_FALSE(fView.IsCullTreeDirty());
        EXPECT_EQ(fView.GetCullPolys().size(), c.listsKept ? 2u : 0u);
        EXPECT_EQ(fView.GetCullHoles().size(), c.listsKept ? 1u : 0u);
    }
}

// Polygons are lent only until the next rebuild. With a limit of 0 that
// rebuild keeps them listed, but their occluder may go afterwards: a later
// rebuild under a raised limit must not read them.
TEST_F(ViewSettingsTest, KeptPolygonsAreNotReadAfterTheRebuildTheyWereLentFor) {
    auto lent = std::make_unique<voCullPoly>(fFirst);
    fView.SetMaxCullNodes(0);
    fView.SubmitOccluders({lent.get()});
    EXPECT_EQ(fView.GetCullTree().GetNumNodes(), 6u);
    EXPECT_EQ(fView.GetCullPolys().size(), 1u);

    lent.reset(); // its occluder is unloaded
    fView.SetMaxCullNodes(250);
    fView.MakeCullTreeDirty(); // the camera moved
    EXPECT_EQ(fView.GetCullTree().GetNumNodes(), 6u);
    EXPECT_TRUE(fView.GetCullPolys().empty());

    // A new submission is read as usual.
    fView.SubmitOccluders({&fFirst});
    EXPECT_EQ(fView.GetCullTree().GetNumNodes(), 10u);
}

TEST_F(ViewSettingsTest, TheTreeIsRebuiltOnlyWhenDirty) {
    fView.SubmitOccluders({&fFirst});
    const crBounds3Ext behind = BoxAt({-9, 0, 30}, 0.5f);
    EXPECT_FALSE(fView.TestVisibleWorld(behind));
    EXPECT_TRUE(fView.TestVisibleWorld(BoxAt({-3, 0, 5}, 0.5f)));

    // Nothing marked it dirty: the same tree answers.
    EXPECT_EQ(fView.GetCullTree().GetNumNodes(), 10u);
    EXPECT_FALSE(fView.TestVisibleWorld(behind));

    // The next submission replaces this frame's polygons.
    fView.SubmitOccluders({});
    EXPECT_TRUE(fView.TestVisibleWorld(behind));
    EXPECT_EQ(fView.GetCullTree().GetNumNodes(), 6u);

    crBounds3Ext empty;
    empty.MakeEmpty();
    EXPECT_FALSE(fView.TestVisibleWorld(empty));
    EXPECT_FALSE(fView.TestVisibleWorld(crBounds3Ext()));
}

} // namespace

// ---- The cull proxy of debug flag 5 --------------------------------------------------------

namespace {

// A pipeline looking from the origin along +z, 90 degrees, depth 1 to 1000.
class CullProxyTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        fPipe = std::make_unique<test::TestPipeline>(&fMode);
        fPipe->SetFOV(90.f, 90.f);
        fPipe->SetDepth(1.f, 1000.f);
        fPipe->SetWorldToCamera(crMatrix44(), crMatrix44());
        fPipe->RefreshMatrices();
    }
    void TearDown() override {
        fPipe.reset();
        TestResMgrFixture::TearDown();
    }

    // Submits the polygons and asks a question, which rebuilds the tree.
    void Rebuild(const std::vector<const voCullPoly*>& polys) {
        fPipe->SubmitOccluders(polys);
        fPipe->TestVisibleWorld(BoxAt({0, 0, 50}, 1));
    }
    voDrawableSpans* Proxy() const { return fPipe->GetViewSettings().GetCullProxy(); }
    static void Deliver() { crgResMgr::Dispatch()->MsgQueueProcess(); }

    crG3DDeviceModeRecord fMode;
    std::unique_ptr<test::TestPipeline> fPipe;
    // Facing the eye, it adds five nodes; turned away, none.
    const voCullPoly fFacing = test::Square({0, 0, 10}, 1);
    const voCullPoly fAway = test::Square({0, 0, 10}, 1, voCullPoly::kNone, true);
};

TEST_F(CullProxyTest, TheFlagMakesAProxyOfThePlacedOccludersOnce) {
    Rebuild({&fFacing});
    EXPECT_EQ(Proxy(), nullptr) << "the flag is not set";

    fPipe->SetDebugFlag(5, true);
    Rebuild({&fAway});
    EXPECT_EQ(Proxy(), nullptr) << "nothing placed, nothing captured";
    EXPECT_EQ(fPipe->GetDrawableTypeMask(), voDrawable::kNormal);

    Rebuild({&fFacing});
    voDrawableSpans* proxy = Proxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(fPipe->GetDrawableTypeMask(), voDrawable::kNormal | voDrawable::kOccSnapProxy);
    EXPECT_EQ(proxy->GetType(), uint32_t(voDrawable::kOccSnapProxy));
    ASSERT_NE(proxy->GetKey(), nullptr);
    EXPECT_EQ(proxy->GetKey()->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
    EXPECT_EQ(proxy->GetKey()->GetActiveRefs(), 1u) << "the view's reference";

    // The square's face and a quad for each of its four edges.
    ASSERT_EQ(proxy->GetNumSourceSpans(), 1u);
    const voGeometrySpan& span = *proxy->GetSourceSpan(0);
    EXPECT_EQ(span.fNumVerts, 4u + 4u * 4u);
    EXPECT_EQ(span.fNumIndices, 3u * (2u + 4u * 2u));

    ASSERT_NE(span.fMaterial, nullptr);
    EXPECT_EQ(span.fMaterial->GetKey()->GetName(), ST::string("OcclusionSnapMat"));
    EXPECT_EQ(span.fMaterial->GetKey()->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
    const voLayerInterface* layer = span.fMaterial->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetPreshadeColor(), crColorRGBA(1, 0.5f, 0.5f, 1));
    EXPECT_EQ(layer->GetRuntimeColor(), crColorRGBA(1, 0.5f, 0.5f, 1));
    EXPECT_EQ(layer->GetAmbientColor(), crColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(layer->GetOpacity(), 0.5f);
    EXPECT_NE(layer->GetZFlags() & crGMatState::kZNoZWrite, 0u);
    EXPECT_NE(layer->GetBlendFlags() & crGMatState::kBlendAlpha, 0u);

    // While the flag stays set the proxy stays as it was made.
    const voCullPoly second = test::Square({5, 0, 20}, 1);
    Rebuild({&fFacing, &second});
    EXPECT_EQ(Proxy(), proxy);
    EXPECT_EQ(proxy->GetNumSourceSpans(), 1u);

    // Cleared, the next rebuild lets it go.
    const voKey key = proxy->GetKey();
    fPipe->SetDebugFlag(5, false);
    Rebuild({&fFacing});
    EXPECT_EQ(Proxy(), nullptr);
    EXPECT_EQ(fPipe->GetDrawableTypeMask(), voDrawable::kNormal);
    Deliver();
    EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
}

TEST_F(CullProxyTest, TheProxyGoesWithThePipeline) {
    fPipe->SetDebugFlag(5, true);
    Rebuild({&fFacing});
    ASSERT_NE(Proxy(), nullptr);
    const voKey key = Proxy()->GetKey();
    fPipe.reset();
    EXPECT_EQ(key->GetActiveRefs(), 0u);
    Deliver();
    EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
}

} // namespace
