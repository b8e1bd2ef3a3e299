// Line-of-sight picking over scene nodes of generated drawables: the
// nearest triangle wins whatever order it is stored in, one-sided back
// faces are passed over and two-sided ones are not, blended drawables only
// count when they ask to, and the cursor check casts through the mouse.
#include "SceneTestSupport.h"

#include "crGMatState.h"
#include "support/RecordingPipeline.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voDrawable/voVisLOSMgr.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voInputEventMsg.h"
#include "voScene/voPageTreeMgr.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

namespace scenetest {
namespace {

// A triangle in the plane z = z, around (cx, cy), facing +z (or -z when
// flipped).
struct Tri {
    float z;
    bool flipped = false;
    float cx = 0, cy = 0;
};

class LOSTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        voVisLOSMgr::Instance()->Init(&fPipe, &fPages);
    }
    void TearDown() override {
        voVisLOSMgr::Instance()->DeInit();
        fPages.Reset();
        SceneTest::TearDown();
    }

    // One span holding the triangles in the order given, in a new drawable
    // of a new node (a page of its own) at the render level given.
    voDrawableSpans* Drawable(const std::vector<Tri>& tris, uint32_t majorLevel = 0,
                              crGMaterial* mat = nullptr, const crMatrix44& l2w = crMatrix44()) {
        std::vector<crPoint3> pos;
        std::vector<uint16_t> idx;
        for (const Tri& t : tris) {
            const uint16_t base = static_cast<uint16_t>(pos.size());
            pos.emplace_back(t.cx - 5, t.cy - 5, t.z);
            pos.emplace_back(t.cx + 5, t.cy - 5, t.z);
            pos.emplace_back(t.cx, t.cy + 5, t.z);
            idx.insert(idx.end(), {base, static_cast<uint16_t>(base + (t.flipped ? 2 : 1)),
                                   static_cast<uint16_t>(base + (t.flipped ? 1 : 2))});
        }
        voDrawableSpans* d = voDrawableGenerator::GenerateDrawable(
            static_cast<uint32_t>(pos.size()), pos.data(), nullptr, nullptr, 0, nullptr, true,
            nullptr, static_cast<uint32_t>(idx.size()), idx.data(), mat, l2w);
        EXPECT_NE(d, nullptr);
        fKeys.push_back(d->GetKey());
        d->SetRenderLevel(voRenderLevel(majorLevel, 0));
        voSceneNode* node = MakeNode(ST::format("Node{}", fKeys.size()).c_str());
        d->SetSceneNode(node->GetKey());
        fPages.AddNode(node);
        return d;
    }
    crGMaterial* TwoSidedMaterial() {
        auto* mat = Make<crGMaterial>("TwoSided");
        voLayer* layer = voLayer::ConvertNoRef(mat->MakeBaseLayer());
        EXPECT_NE(layer, nullptr);
        if (layer)
            layer->SetMiscFlags(crGMatState::kMiscTwoSided);
        return mat;
    }
    // The z of the hit along the z axis from z0 to z1, or NaN for none.
    float HitZ(float z0, float z1, float x = 0, float y = 0) {
        voVisHit hit;
        hit.fPos = crPoint3(-7, -7, -7);
        if (!voVisLOSMgr::Instance()->Check(crPoint3(x, y, z0), crPoint3(x, y, z1), hit))
            return std::nanf("");
        EXPECT_NEAR(hit.fPos.fX, x, 1e-4);
        EXPECT_NEAR(hit.fPos.fY, y, 1e-4);
        return hit.fPos.fZ;
    }

    test::RecordingPipeline fPipe;
    voPageTreeMgr fPages;
};

#define EXPECT_HIT(expr, z) EXPECT_NEAR((expr), (z), 1e-4)
#define EXPECT_MISS(expr) EXPECT_TRUE(std::isnan(expr))

TEST_F(LOSTest, TheNearerTriangleWinsInEitherOrder) {
    // Two triangles in one span, stored far first and near first, and two
    // pages whose nodes are added far first.
    const float x[] = {0, 40, 80};
    Drawable({{-2, false, x[0]}, {2, false, x[0]}});
    Drawable({{2, false, x[1]}, {-2, false, x[1]}});
    Drawable({{-2, false, x[2]}});
    Drawable({{2, false, x[2]}});
    for (float cx : x) {
        SCOPED_TRACE(cx);
        EXPECT_HIT(HitZ(10, -10, cx), 2);
        EXPECT_HIT(HitZ(0, -10, cx), -2) << "starting between them, inside the boxes";
        EXPECT_MISS(HitZ(10, 3, cx)) << "the segment ends before the first";
        EXPECT_HIT(HitZ(10, 1.9f, cx), 2) << "the segment ends just past it";
        EXPECT_MISS(HitZ(-10, 10, cx)) << "from below both are back faces";
    }
    EXPECT_MISS(HitZ(10, -10, 20)) << "between the triangles";
}

TEST_F(LOSTest, BackFacesAndTwoSidedMaterials) {
    Drawable({{0, false, 0}});
    Drawable({{0, true, 40}}); // faces -z
    Drawable({{0, false, 80}}, 0, TwoSidedMaterial());
    const struct {
        float x, z0, z1;
        bool hit;
    } cases[] = {
        {0, 5, -5, true},   {0, -5, 5, false},   // one-sided: front only
        {40, 5, -5, false}, {40, -5, 5, true},   // flipped winding
        {80, 5, -5, true},  {80, -5, 5, true},   // two-sided: both
        {80, 5, 1, false},  {80, -1, -5, false}, // short of it, or past it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.z0 << " -> " << c.z1);
        const float z = HitZ(c.z0, c.z1, c.x);
        if (c.hit) {
            EXPECT_HIT(z, 0);
        } else {
            EXPECT_MISS(z);
        }
    }
}

TEST_F(LOSTest, BlendedDrawablesCountOnlyWhenTheyAsk) {
    const uint32_t blend = voRenderLevel::kBlendRendMajorLevel;
    Drawable({{0, false, 0}}, blend);
    voDrawableSpans* asks = Drawable({{0, false, 40}}, blend);
    asks->SetNativeProperty(voDrawable::kPropHasVisLOS, true);
    voDrawableSpans* spanToo = Drawable({{0, false, 80}}, blend);
    spanToo->SetNativeProperty(voDrawable::kPropHasVisLOS, true);
    spanToo->GetSpan(0)->fProps |= voSpan::kVisLOS;
    voDrawableSpans* opaque = Drawable({{0, false, 120}}, 0);

    EXPECT_MISS(HitZ(5, -5, 0)) << "blended: the eye passes";
    EXPECT_MISS(HitZ(5, -5, 40)) << "asks, but its span does not";
    EXPECT_HIT(HitZ(5, -5, 80), 0);
    EXPECT_HIT(HitZ(5, -5, 120), 0);
    opaque->SetRenderLevel(voRenderLevel(voRenderLevel::kDefRendMajorLevel, 0));
    EXPECT_MISS(HitZ(5, -5, 120)) << "any major level above 0 blends";
}

TEST_F(LOSTest, SegmentsThatFindNothing) {
    voVisHit hit;
    voVisLOSMgr* los = voVisLOSMgr::Instance();
    EXPECT_FALSE(los->Check(crPoint3(0, 0, 5), crPoint3(0, 0, -5), hit)) << "no pages";
    Drawable({{0}});
    EXPECT_FALSE(los->Check(crPoint3(0, 0, 0), crPoint3(0, 0, 0), hit)) << "no length";
    const float nan = std::nanf("");
    EXPECT_FALSE(los->Check(crPoint3(0, 0, nan), crPoint3(0, 0, -5), hit));
    los->Init(&fPipe, nullptr);
    EXPECT_FALSE(los->Check(crPoint3(0, 0, 5), crPoint3(0, 0, -5), hit)) << "no page manager";
    los->Init(&fPipe, &fPages);
    EXPECT_TRUE(los->Check(crPoint3(0, 0, 5), crPoint3(0, 0, -5), hit));
}

// The span's transform takes the hit back to the world.
TEST_F(LOSTest, HitsComeBackInWorldSpace) {
    crMatrix44 l2w;
    l2w.Reset();
    l2w.SetTranslate(crVector3(100, 50, 3));
    Drawable({{0}}, 0, nullptr, l2w);
    EXPECT_MISS(HitZ(5, -5, 0, 0));
    EXPECT_HIT(HitZ(10, -10, 100, 50), 3);
}

TEST_F(LOSTest, CursorCheckCastsThroughTheMouse) {
    // A windowed 800 x 600 pipeline, looking along its view from z = 20.
    const voPipeline::PipelineParams saved = voPipeline::fInitialPipeParams;
    voPipeline::fInitialPipeParams.Windowed = true;
    voPipeline::fInitialPipeParams.Width = 800;
    voPipeline::fInitialPipeParams.Height = 600;
    test::RecordingPipeline pipe;
    voPipeline::fInitialPipeParams = saved;
    ASSERT_EQ(pipe.Width(), 800u);
    voVisLOSMgr::Instance()->Init(&pipe, &fPages);
    pipe.SetFOV(90, 73.74f);
    pipe.SetDepth(0.3f, 500.f);
    crMatrix44 c2w, w2c;
    c2w.Reset();
    c2w.SetTranslate(crVector3(0, 0, 20));
    c2w.GetInverse(&w2c);
    pipe.SetWorldToCamera(w2c, c2w);
    // Where the ray through the centre of the screen lies, to put a
    // two-sided triangle across it 5 units from the eye.
    const int32_t cx = static_cast<int32_t>(pipe.Width() * 0.5f);
    const int32_t cy = static_cast<int32_t>(pipe.Height() * 0.5f);
    crPoint3 ahead;
    pipe.ScreenToWorldPoint(1, 4, &cx, &cy, 5.f, 12, &ahead);
    ASSERT_NEAR(ahead.fX, 0, 1e-3);
    ASSERT_NEAR(ahead.fY, 0, 1e-3);
    Drawable({{ahead.fZ}}, 0, TwoSidedMaterial());

    voVisHit hit;
    EXPECT_FALSE(voVisLOSMgr::Instance()->CursorCheck(hit)) << "no mouse";
    voMouseDevice mouse;
    for (const auto& [x, y, hits] : {std::tuple{0.5f, 0.5f, true}, std::tuple{0.f, 0.f, false}}) {
        crRef<voIMouseXEventMsg> mx(new voIMouseXEventMsg, crStealRef);
        mx->SetX(x);
        mouse.MsgReceive(mx.Get());
        crRef<voIMouseYEventMsg> my(new voIMouseYEventMsg, crStealRef);
        my->SetY(y);
        mouse.MsgReceive(my.Get());
        ASSERT_EQ(mouse.GetCursorX(), x);
        EXPECT_EQ(voVisLOSMgr::Instance()->CursorCheck(hit), hits) << x;
        if (hits) {
            EXPECT_NEAR((hit.fPos - ahead).Magnitude(), 0, 1e-3);
        }
    }
}

} // namespace
} // namespace scenetest
