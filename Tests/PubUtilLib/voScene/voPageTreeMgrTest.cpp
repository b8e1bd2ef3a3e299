// The frame's draw traversal: one Render of the page tree manager against
// the recording pipeline, over nodes read from pages and nodes made in
// memory; the render-level sort and the back-to-front span merge; the
// pipeline's own visibility questions and Draw.
#include "SceneTestSupport.h"

#include "support/RecordingPipeline.h"
#include "voScene/voPageTreeMgr.h"

namespace scenetest {
namespace {

using Call = test::RecordingPipeline::Call;

// A drawable and the spans of one Render call.
struct Drawn {
    voDrawable* fDrawable;
    std::vector<int16_t> fSpans;
    bool operator==(const Drawn&) const = default;
};

std::vector<Drawn> RendersOf(const test::RecordingPipeline& pipe) {
    std::vector<Drawn> out;
    for (const Call& c : pipe.Renders())
        out.push_back({c.fDrawable, c.fSpans});
    return out;
}

class TraversalTest : public SceneTest {
protected:
    // Attaches drawables to a node as their draw interfaces do.
    static void Join(voSceneNode* node, std::initializer_list<voDrawableSpans*> drawables) {
        for (voDrawableSpans* d : drawables)
            d->SetSceneNode(node->GetKey());
    }

    test::RecordingPipeline fPipe;
};

TEST_F(TraversalTest, WithoutNodesThePipelineIsNotTouched) {
    voPageTreeMgr mgr;
    EXPECT_TRUE(mgr.Empty());
    EXPECT_EQ(mgr.Render(&fPipe), 0);
    EXPECT_TRUE(fPipe.fCalls.empty());
    EXPECT_EQ(mgr.GetSpaceTree(), nullptr);
}

// Two rooms written with the page writer and read back: one Render runs
// the whole traversal and draws by render level, lowest first.
TEST_F(TraversalTest, OneRenderOverPagesRunsTheWholeTraversal) {
    const voLocation locs[] = {voLocation(0x160), voLocation(0x161)};
    const uint32_t blend = voRenderLevel(voRenderLevel::kBlendRendMajorLevel, 0).Level();
    for (int p = 0; p < 2; ++p) {
        fMgr->CreatePage(locs[p], "SceneAge", ST::format("Room{}", p).c_str());
        voSceneNode* node = MakeNode("Node", locs[p]);
        // Room 0 holds a blended drawable, room 1 an opaque one: the
        // opaque one is drawn first although its room comes second.
        voDrawableSpans* d =
            MakeDrawable("Drawable", {float(p + 1), float(p + 2)}, 0, p == 0 ? blend : 0, locs[p]);
        Attach(node, d, voNodeRefMsg::kGeneric); // read with the node
        ASSERT_TRUE(
            WritePage({node->GetKey(), d->GetKey()}, locs[p], ST::format("Room{}", p).c_str()));
    }
    voPageTreeMgr mgr;
    voDrawableSpans* drawables[2] = {};
    for (int p = 0; p < 2; ++p) {
        auto* node = Load<voSceneNode>(locs[p], "Node");
        ASSERT_NE(node, nullptr);
        drawables[p] = Load<voDrawableSpans>(locs[p], "Drawable");
        ASSERT_NE(drawables[p], nullptr);
        Join(node, {drawables[p]});
        ASSERT_EQ(node->GetDrawPool().size(), 1u);
        mgr.AddNode(node);
    }

    EXPECT_EQ(mgr.Render(&fPipe), 4);
    const std::vector<std::string> want = {"BeginVisMgr",   "PreRender", "PreRender",
                                           "PrepForRender", "Render",    "PrepForRender",
                                           "Render",        "EndVisMgr"};
    EXPECT_EQ(fPipe.Sequence(), want);
    EXPECT_EQ(RendersOf(fPipe),
              (std::vector<Drawn>{{drawables[1], {0, 1}}, {drawables[0], {0, 1}}}));
    EXPECT_EQ(fPipe.fSpansDrawn, 4u) << "every span reached the device";
    ASSERT_NE(mgr.GetSpaceTree(), nullptr);
    EXPECT_EQ(mgr.GetSpaceTree()->GetNumLeaves(), 2);

    // A drawable that PreRender refuses is left out of the frame.
    fPipe.fCalls.clear();
    fPipe.Refuse(drawables[1]);
    EXPECT_EQ(mgr.Render(&fPipe), 2);
    EXPECT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{drawables[0], {0, 1}}}));
}

TEST_F(TraversalTest, NodesWithNothingVisibleStillBracketTheTraversal) {
    voSceneNode* node = MakeNode("Node");
    voPageTreeMgr mgr;
    mgr.AddNode(node);
    EXPECT_EQ(mgr.Render(&fPipe), 0);
    EXPECT_EQ(fPipe.Sequence(), (std::vector<std::string>{"BeginVisMgr", "EndVisMgr"}));
    // The empty node's leaf is off ...
    ASSERT_NE(mgr.GetSpaceTree(), nullptr);
    EXPECT_TRUE(mgr.GetSpaceTree()->GetNode(0).IsDisabled());

    // ... until the node gets a drawable: the next Render moves and enables
    // it without rebuilding the page tree.
    voSpaceTree* pageTree = mgr.GetSpaceTree();
    voDrawableSpans* d = MakeDrawable("D", {1});
    Join(node, {d});
    fPipe.fCalls.clear();
    EXPECT_EQ(mgr.Render(&fPipe), 1);
    EXPECT_EQ(mgr.GetSpaceTree(), pageTree);
    EXPECT_FALSE(mgr.GetSpaceTree()->GetNode(0).IsDisabled());
    EXPECT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{d, {0}}}));

    // Removing the node drops the page tree.
    mgr.RemoveNode(node);
    EXPECT_EQ(mgr.GetSpaceTree(), nullptr);
    EXPECT_TRUE(mgr.Empty());
}

// A node that is destroyed while managers still hold it leaves every one of
// them: the next Render draws what remains and never reaches the node.
TEST_F(TraversalTest, ADestroyedNodeLeavesEveryManager) {
    voSceneNode* gone = MakeNode("Gone");
    voSceneNode* kept = MakeNode("Kept");
    voDrawableSpans* goneDrawable = MakeDrawable("GoneD", {1});
    voDrawableSpans* keptDrawable = MakeDrawable("KeptD", {2});
    Join(gone, {goneDrawable});
    Join(kept, {keptDrawable});
    voPageTreeMgr main, other;
    for (voPageTreeMgr* mgr : {&main, &other}) {
        mgr->AddNode(gone);
        mgr->AddNode(kept);
    }
    EXPECT_EQ(main.Render(&fPipe), 2);
    ASSERT_NE(main.GetSpaceTree(), nullptr);

    const voKey goneKey = gone->GetKey();
    fMgr->Unload(goneKey);
    ASSERT_EQ(goneKey->ObjectIsLoaded(), nullptr) << "the node must really be gone";
    for (voPageTreeMgr* mgr : {&main, &other}) {
        EXPECT_EQ(mgr->GetNodes(), std::vector<voSceneNode*>{kept});
        EXPECT_EQ(mgr->GetSpaceTree(), nullptr) << "its leaves followed the old node list";
        fPipe.fCalls.clear();
        EXPECT_EQ(mgr->Render(&fPipe), 1);
        EXPECT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{keptDrawable, {0}}}));
    }
}

// Drawables that sort their spans, seen from the origin: a span with a
// larger tag is farther away and is drawn earlier.
TEST_F(TraversalTest, SortingGroupsMergeSpansBackToFront) {
    const uint32_t sort = voDrawable::kPropSortSpans;
    const uint32_t asOne = voDrawable::kPropSortSpans | voDrawable::kPropSortAsOne;
    struct Side {
        std::vector<float> tags;
        uint32_t props;
        uint32_t level;
    };
    struct Case {
        const char* name;
        Side a, b;
        // Render calls as (0 for A, 1 for B, spans).
        std::vector<std::pair<int, std::vector<int16_t>>> want;
    };
    const Case cases[] = {
        {"spans that alternate give alternating calls",
         {{1, 3, 5}, sort, 0},
         {{2, 4, 6}, sort, 0},
         {{1, {2}}, {0, {2}}, {1, {1}}, {0, {1}}, {1, {0}}, {0, {0}}}},
        {"consecutive spans of one drawable go in one call",
         {{1, 2}, sort, 0},
         {{5, 6}, sort, 0},
         {{1, {1, 0}}, {0, {1, 0}}}},
        {"a drawable sorted as one keeps its spans together in index order",
         {{1, 3, 5}, asOne, 0},
         {{2, 4, 6}, sort, 0},
         {{1, {2, 1}}, {0, {0, 1, 2}}, {1, {0}}}},
        {"another render level ends the group",
         {{1, 3}, sort, 0},
         {{2, 4}, sort, 1},
         {{0, {1, 0}}, {1, {1, 0}}}},
        {"a drawable that does not sort is drawn as listed",
         {{1, 3}, 0, 0},
         {{2, 4}, sort, 0},
         {{0, {0, 1}}, {1, {1, 0}}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        voSceneNode* node = MakeNode(ST::format("Node{}", n).c_str());
        voDrawableSpans* a =
            MakeDrawable(ST::format("A{}", n).c_str(), c.a.tags, c.a.props, c.a.level);
        voDrawableSpans* b =
            MakeDrawable(ST::format("B{}", n).c_str(), c.b.tags, c.b.props, c.b.level);
        Join(node, {a, b});
        voPageTreeMgr mgr;
        mgr.AddNode(node);
        fPipe.fCalls.clear();

        const int32_t drawn = mgr.Render(&fPipe);
        EXPECT_EQ(drawn, int32_t(c.a.tags.size() + c.b.tags.size()));
        std::vector<Drawn> want;
        for (const auto& [which, spans] : c.want)
            want.push_back({which ? static_cast<voDrawable*>(b) : a, spans});
        EXPECT_EQ(RendersOf(fPipe), want);
        mgr.Reset();
    }
}

TEST_F(TraversalTest, VisibilityQuestionsOfThePipeline) {
    crBounds3Ext empty;
    empty.MakeEmpty();
    crBounds3Ext uninitialised;
    crBounds3Ext box;
    const crPoint3 corners[2] = {crPoint3(1, 1, 1), crPoint3(2, 2, 2)};
    box.Reset(2, corners);
    EXPECT_FALSE(fPipe.TestVisibleWorld(empty));
    EXPECT_FALSE(fPipe.TestVisibleWorld(uninitialised));
    EXPECT_TRUE(fPipe.TestVisibleWorld(box));

    // An empty space tree harvests nothing.
    voSceneNode* node = MakeNode("Node");
    std::vector<int16_t> list = {7};
    EXPECT_FALSE(fPipe.HarvestVisible(node->GetSpaceTree(), list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(fPipe.HarvestVisible(nullptr, list));
}

TEST_F(TraversalTest, DrawFollowsTheViewsTypeMask) {
    voDrawableSpans* d = MakeDrawable("D", {1, 2});
    d->SetType(voDrawable::kLightProxy);
    fPipe.Draw(d);
    EXPECT_TRUE(fPipe.fCalls.empty()) << "outside the mask: not even PreRender";

    fPipe.SetDrawableTypeMask(voDrawable::kNormal | voDrawable::kLightProxy);
    fPipe.Draw(d);
    EXPECT_EQ(fPipe.Sequence(), (std::vector<std::string>{"PreRender", "PrepForRender", "Render"}));
    EXPECT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{d, {0, 1}}}));

    // Something that is not a drawable of spans is not drawn.
    fPipe.fCalls.clear();
    fPipe.Draw(nullptr);
    EXPECT_TRUE(fPipe.fCalls.empty());
}

} // namespace
} // namespace scenetest
