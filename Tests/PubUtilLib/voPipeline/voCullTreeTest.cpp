// The occluder cull tree: the frustum nodes, which occluders and holes add
// planes, what they cull, space-tree harvests against the same answers box
// by box, and the limits that keep the tree within its 16-bit indices.
#include "voPipeline/voCullTree.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "support/CullPolys.h"
#include "voDrawable/voSpaceTree.h"
#include "voDrawable/voSpaceTreeMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kNear = 1.f;
constexpr float kFar = 1000.f;

// A 90 degree view from the origin along +z, depth kNear..kFar, as the
// view transform makes it (x and y in -w..w, depth 0..w).
crMatrix44 WorldToNDC() {
    crMatrix44 m;
    for (auto& row : m.fMap)
        for (float& e : row)
            e = 0.f;
    m.NotIdentity();
    m.fMap[0][0] = 1.f;
    m.fMap[1][1] = 1.f;
    m.fMap[2][2] = kFar / (kFar - kNear);
    m.fMap[2][3] = -kFar * kNear / (kFar - kNear);
    m.fMap[3][2] = 1.f;
    return m;
}

crBounds3Ext Box(const crPoint3& lo, const crPoint3& hi) {
    crBounds3Ext b;
    const crPoint3 corners[2] = {lo, hi};
    b.Reset(2, corners);
    return b;
}

// A box of half size h about c.
crBounds3Ext BoxAt(const crPoint3& c, float h) {
    return Box(c - crVector3(h, h, h), c + crVector3(h, h, h));
}

class CullTreeTest : public testing::Test {
protected:
    void SetUp() override {
        fTree.Reset();
        fTree.SetViewPos(crPoint3(0, 0, 0));
        fTree.InitFrustum(WorldToNDC());
    }

    // Every link names a node of the tree, and no path is longer than the
    // tree allows. Returns the longest path.
    int ExpectWellFormed() const {
        const auto count = static_cast<int>(fTree.GetNumNodes());
        EXPECT_LE(fTree.GetNumNodes(), voCullTree::kMaxNodes);
        std::vector<std::pair<int16_t, int>> pending = {{fTree.GetRoot(), 1}};
        int deepest = 0;
        while (!pending.empty()) {
            auto [n, depth] = pending.back();
            pending.pop_back();
            if (n < 0 || n >= count) {
                ADD_FAILURE() << "link to node " << n << " of " << count;
                return deepest;
            }
            deepest = std::max(deepest, depth);
            const voCullNode& node = fTree.GetNode(n);
            for (int16_t child : {node.fInnerChild, node.fOuterChild}) {
                if (child >= 0)
                    pending.push_back({child, depth + 1});
            }
        }
        EXPECT_LE(deepest, voCullTree::kMaxDepth);
        return deepest;
    }

    voCullTree fTree;
};

TEST_F(CullTreeTest, FrustumNodesChainFromTheNearPlaneOutwards) {
    ASSERT_EQ(fTree.GetNumNodes(), 6u);
    EXPECT_EQ(fTree.GetRoot(), 5);
    const float r = std::sqrt(0.5f);
    // R3 - R0, R3 + R0, R3 - R1, R3 + R1, R3 - R2, R2, each normalised.
    const struct {
        crVector3 norm;
        float dist;
    } want[6] = {
        {{-r, 0, r}, 0}, {{r, 0, r}, 0},     {{0, -r, r}, 0},
        {{0, r, r}, 0},  {{0, 0, -1}, kFar}, {{0, 0, 1}, -kNear},
    };
    for (int16_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const voCullNode& node = fTree.GetNode(i);
        // The approximate inverse square root is within about 0.33 %.
        EXPECT_NEAR(node.fNorm.fX, want[i].norm.fX, 0.005f);
        EXPECT_NEAR(node.fNorm.fY, want[i].norm.fY, 0.005f);
        EXPECT_NEAR(node.fNorm.fZ, want[i].norm.fZ, 0.005f);
        EXPECT_NEAR(node.fDist, want[i].dist, std::abs(want[i].dist) * 0.005f + 1e-4f);
        EXPECT_EQ(node.fOuterChild, i - 1);
        EXPECT_EQ(node.fInnerChild, -1);
        EXPECT_FALSE(node.fIsFace);
    }
}

TEST_F(CullTreeTest, FrustumAloneCullsWhatLiesOutsideIt) {
    const struct {
        const char* name;
        crBounds3Ext bounds;
        bool visible;
    } cases[] = {
        {"ahead", BoxAt({0, 0, 50}, 1), true},
        {"past the right plane", Box({60, -1, 49}, {70, 1, 51}), false},
        {"past the left plane", Box({-70, -1, 49}, {-60, 1, 51}), false},
        {"past the top plane", Box({-1, 60, 49}, {1, 70, 51}), false},
        {"past the bottom plane", Box({-1, -70, 49}, {1, -60, 51}), false},
        {"straddling the right plane", Box({45, -1, 49}, {55, 1, 51}), true},
        {"beyond the far plane", BoxAt({0, 0, 1200}, 10), false},
        {"behind the eye", BoxAt({0, 0, -20}, 5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fTree.BoundsVisible(c.bounds), c.visible);
        const crPoint3 centre = c.bounds.GetCenter();
        // The sphere about the box says the same here.
        EXPECT_EQ(fTree.SphereVisible(centre, c.bounds.GetRadius()), c.visible);
    }
}

TEST_F(CullTreeTest, WhichPolygonsAddPlanes) {
    using test::Square;
    const crPoint3 ahead(0, 0, 10);
    const struct {
        const char* name;
        voCullPoly poly;
        uint32_t added;
    } cases[] = {
        {"an occluder facing the eye adds four edges and its face", Square(ahead, 5), 5},
        {"a one-sided occluder facing away adds nothing", Square(ahead, 5, voCullPoly::kNone, true),
         0},
        {"a two-sided one facing away adds its mirror image",
         Square(ahead, 5, voCullPoly::kTwoSided, true), 5},
        {"a hole facing the eye is not used", Square(ahead, 5, voCullPoly::kHole), 0},
        {"an edge-on polygon adds nothing",
         test::MakeCullPoly({{0, -5, 5}, {0, 5, 5}, {0, 5, 15}, {0, -5, 15}}), 0},
        {"an occluder outside the view adds nothing", Square({200, 0, 10}, 5), 0},
        {"a polygon of two vertices adds nothing", test::MakeCullPoly({{0, 0, 10}, {1, 0, 10}}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fTree.AddPoly(c.poly);
        EXPECT_EQ(fTree.GetNumNodes(), 6u + c.added);
        ExpectWellFormed();
    }
}

TEST_F(CullTreeTest, AnOccluderCullsWhatLiesWhollyBehindIt) {
    for (const uint32_t flags : {uint32_t(voCullPoly::kNone), uint32_t(voCullPoly::kTwoSided)}) {
        SCOPED_TRACE(flags);
        SetUp();
        // Facing the eye, or seen from behind when two-sided.
        fTree.AddPoly(test::Square({0, 0, 10}, 5, flags, flags != 0));
        ASSERT_EQ(fTree.GetNumNodes(), 11u);
        EXPECT_TRUE(fTree.GetNode(10).fIsFace);
        const struct {
            const char* name;
            crBounds3Ext bounds;
            bool visible;
        } cases[] = {
            {"behind, inside the shadow", BoxAt({0, 0, 20}, 1), false},
            {"behind, reaching past a shadow edge", Box({8, -1, 19}, {12, 1, 21}), true},
            {"behind, beside the shadow", BoxAt({30, 0, 50}, 2), true},
            {"in front of it", BoxAt({0, 0, 5}, 0.5f), true},
            {"through its plane", Box({-1, -1, 8}, {1, 1, 12}), true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(fTree.BoundsVisible(c.bounds), c.visible);
        }
        EXPECT_FALSE(fTree.SphereVisible({0, 0, 30}, 1.f));
        EXPECT_TRUE(fTree.SphereVisible({0, 0, 30}, 20.f));
    }
}

// Only the part inside the frustum is placed; the edge that the right
// plane cut lies on that plane and gets no node of its own.
TEST_F(CullTreeTest, AnOccluderPartlyOutsideAddsOnlyItsInsidePart) {
    fTree.AddPoly(test::MakeCullPoly({{0, -2, 10}, {0, 2, 10}, {20, 0, 10}}));
    ASSERT_EQ(fTree.GetNumNodes(), 10u) << "three edges of the inside part and its face";
    const crVector3 right = fTree.GetNode(0).fNorm;
    for (int16_t i = 6; i < 9; ++i)
        EXPECT_LT(std::abs(fTree.GetNode(i).fNorm.InnerProduct(right)), 0.95f) << i;
    EXPECT_FALSE(fTree.BoundsVisible(BoxAt({3, 0, 20}, 0.5f)));
    ExpectWellFormed();
}

// A hole a little behind an occluder's face hangs below that face and lets
// the view through again.
TEST_F(CullTreeTest, AHoleLetsTheViewThroughItsOccluder) {
    fTree.AddPoly(test::Square({0, 0, 10}, 5));
    const crBounds3Ext behindHole = BoxAt({0, 0, 30}, 0.5f);
    const crBounds3Ext behindWall = BoxAt({6, 6, 30}, 0.5f);
    EXPECT_FALSE(fTree.BoundsVisible(behindHole));

    fTree.AddPoly(test::Square({0, 0, 10.5f}, 1, voCullPoly::kHole, true));
    EXPECT_EQ(fTree.GetNumNodes(), 16u);
    EXPECT_TRUE(fTree.BoundsVisible(behindHole));
    EXPECT_FALSE(fTree.BoundsVisible(behindWall));
    ExpectWellFormed();
}

// While capturing, each placed polygon leaves its face and, per edge with
// a plane of its own, a quad reaching the visualisation distance.
TEST_F(CullTreeTest, CaptureMeshesThePlacedPolygons) {
    voCullTree quiet; // never asked to capture
    quiet.AddPoly(test::Square({0, 0, 10}, 5));
    EXPECT_EQ(quiet.GetNumNodes(), 5u);
    EXPECT_TRUE(quiet.GetCaptureVerts().empty());

    fTree.SetVisualizationYon(500.f);
    fTree.BeginCapturePolys();
    fTree.AddPoly(test::Square({0, 0, 10}, 5));
    fTree.AddPoly(test::Square({0, 0, 10.5f}, 1, voCullPoly::kHole, true));
    fTree.EndCapturePolys();
    fTree.AddPoly(test::Square({20, 0, 40}, 2)); // placed, not captured

    // Two squares: 4 face vertices and 4 quads of 4 each; 2 + 8 triangles.
    const std::vector<crPoint3>& verts = fTree.GetCaptureVerts();
    const std::vector<uint16_t>& tris = fTree.GetCaptureTris();
    ASSERT_EQ(verts.size(), 40u);
    ASSERT_EQ(fTree.GetCaptureNorms().size(), 40u);
    ASSERT_EQ(fTree.GetCaptureColors().size(), 40u);
    ASSERT_EQ(tris.size(), 60u);
    EXPECT_EQ(fTree.GetCaptureColors()[0], crColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(fTree.GetCaptureColors()[20], crColorRGBA(0.2f, 0.2f, 0.2f, 1));
    for (uint16_t i : tris)
        EXPECT_LT(i, verts.size());
    // The far corners of the first quad lie the visualisation distance from
    // the eye, in the directions of the edge's vertices.
    for (int k : {6, 7}) {
        EXPECT_NEAR(crVector3(verts[size_t(k)]).Magnitude(), 500.f, 500.f * 0.005f);
        const crVector3 dir = crVector3(verts[size_t(k == 6 ? 1 : 0)]);
        const crVector3 far = crVector3(verts[size_t(k)]);
        EXPECT_NEAR(dir.InnerProduct(far) / (dir.Magnitude() * far.Magnitude()), 1.f, 1e-3f);
    }
    // The hole's face winds the other way round about its normal.
    const auto faceNormal = [&](size_t t) {
        return (verts[tris[t + 1]] - verts[tris[t]]) % (verts[tris[t + 2]] - verts[tris[t]]);
    };
    EXPECT_LT(faceNormal(0).fZ, 0.f) << "towards the eye";
    EXPECT_LT(faceNormal(30).fZ, 0.f) << "the hole faces away, wound back";

    fTree.ReleaseCapture();
    EXPECT_TRUE(fTree.GetCaptureVerts().empty());
    EXPECT_TRUE(fTree.GetCaptureTris().empty());
}

TEST(CullTreeInterp, CrossingPointsAreClampedToTheSegment) {
    voCullNode plane;
    plane.fNorm = crVector3(1, 0, 0);
    plane.fDist = -5.f; // x = 5
    const struct {
        crPoint3 p0, p1, want;
    } cases[] = {
        {{0, 0, 0}, {10, 2, 0}, {5, 1, 0}},
        {{10, 0, 0}, {0, 0, 4}, {5, 0, 2}},
        {{6, 0, 0}, {8, 0, 0}, {6, 0, 0}}, // past p0: p0
        {{2, 0, 0}, {4, 0, 0}, {4, 0, 0}}, // before p1: p1
    };
    for (const auto& c : cases) {
        crPoint3 out;
        voCullTree::IInterpVert(plane, c.p0, c.p1, out);
        EXPECT_NEAR(out.fX, c.want.fX, 1e-5f);
        EXPECT_NEAR(out.fY, c.want.fY, 1e-5f);
        EXPECT_NEAR(out.fZ, c.want.fZ, 1e-5f);
    }
}

// A grid of boxes behind and around occluders: the harvest gives exactly
// the leaves whose own boxes the tree does not cull, in order. Boxes of the
// grid straddle occluder edges, so space-tree nodes go down both sides of
// planes; a hole and an occluder laid over another make leaves that are
// culled on one side of a plane and seen on the other.
TEST_F(CullTreeTest, HarvestAgreesWithTheTreeBoxByBox) {
    struct Case {
        const char* name;
        std::vector<voCullPoly> polys;
    };
    const Case cases[] = {
        {"two occluders", {test::Square({0, 0, 10}, 5), test::Square({12, 12, 14}, 4)}},
        {"an occluder with a hole",
         {test::Square({0, 0, 10}, 5), test::Square({0, 0, 10.5f}, 2, voCullPoly::kHole, true)}},
        {"overlapping occluders",
         {test::Square({0, 0, 10}, 5), test::Square({4, 3, 12}, 5), test::Square({-6, 2, 8}, 3)}},
    };

    voSpaceTreeMaker maker;
    std::vector<crBounds3Ext> boxes;
    for (float z : {15.f, 30.f, 60.f}) {
        for (float x = -80; x <= 80; x += 5) {
            for (float y = -80; y <= 80; y += 5) {
                boxes.push_back(BoxAt({x, y, z}, 1.f));
                maker.AddLeaf(boxes.back());
            }
        }
    }
    std::unique_ptr<voSpaceTree, void (*)(voSpaceTree*)> space(maker.MakeTree(),
                                                               [](voSpaceTree* t) { t->UnRef(); });
    space->SetLeafFlag(0, voSpaceTreeNode::kDisabled);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const voCullPoly& poly : c.polys)
            fTree.AddPoly(poly);

        std::vector<int16_t> want;
        size_t culledByOccluder = 0;
        for (size_t i = 1; i < boxes.size(); ++i) {
            if (fTree.BoundsVisible(boxes[i]))
                want.push_back(static_cast<int16_t>(i));
            else if (std::abs(boxes[i].GetCenter().fX) < boxes[i].GetCenter().fZ)
                ++culledByOccluder;
        }
        ASSERT_GT(want.size(), 100u);
        ASSERT_LT(want.size(), boxes.size() - 100);
        ASSERT_GT(culledByOccluder, 10u) << "the occluders hide part of the grid";

        std::vector<int16_t> got = {42};
        fTree.Harvest(space.get(), got);
        EXPECT_EQ(got, want);
        // The scratch lists start clean for the next harvest.
        fTree.Harvest(space.get(), got);
        EXPECT_EQ(got, want);
    }
}

// The frustum alone: the harvest goes down the six planes one after the
// other. Boxes straddle every side plane and the far plane; disabled leaves
// and nodes left out of the tree's cache are never harvested, and leaves are
// named by node index through the cache as without it by leaf index.
TEST_F(CullTreeTest, FrustumHarvestAgreesBoxByBoxWithAndWithoutCache) {
    voSpaceTreeMaker maker;
    std::vector<crBounds3Ext> boxes;
    for (float z : {-5.f, 20.f, 200.f, 999.f}) {
        for (float x = -260; x <= 260; x += 20) {
            for (float y = -260; y <= 260; y += 20)
                boxes.push_back(BoxAt({x, y, z}, 3.f));
        }
    }
    for (const crBounds3Ext& b : boxes)
        maker.AddLeaf(b);
    std::unique_ptr<voSpaceTree, void (*)(voSpaceTree*)> space(maker.MakeTree(),
                                                               [](voSpaceTree* t) { t->UnRef(); });
    for (int32_t leaf = 0; leaf < static_cast<int32_t>(boxes.size()); leaf += 7)
        space->SetLeafFlag(leaf, voSpaceTreeNode::kDisabled);

    // Every node but those below one interior node on the root's first side.
    crBitVector cache;
    for (int32_t n = 0; n < space->GetNumNodes(); ++n)
        cache.SetBit(static_cast<uint32_t>(n));
    int32_t dropped = space->GetNode(space->GetRoot()).fChildren[0];
    dropped = space->GetNode(dropped).fChildren[1];
    cache.ClearBit(static_cast<uint32_t>(dropped));
    auto cached = [&](int32_t n) {
        for (; n >= 0; n = space->GetNode(n).fParent) {
            if (!cache.IsBitSet(static_cast<uint32_t>(n)))
                return false;
        }
        return true;
    };

    for (const bool withCache : {false, true}) {
        SCOPED_TRACE(withCache ? "with a cache" : "without a cache");
        std::vector<int16_t> want;
        size_t culled = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (i % 7 == 0 || (withCache && !cached(static_cast<int32_t>(i))))
                continue;
            if (fTree.BoundsVisible(boxes[i]))
                want.push_back(static_cast<int16_t>(i));
            else
                ++culled;
        }
        ASSERT_GT(want.size(), 100u);
        ASSERT_GT(culled, 100u);
        space->SetCache(withCache ? &cache : nullptr);
        std::vector<int16_t> got = {7};
        fTree.Harvest(space.get(), got);
        EXPECT_EQ(got, want);
        fTree.Harvest(space.get(), got);
        EXPECT_EQ(got, want);
    }
    space->SetCache(nullptr);
}

TEST(CullTreeUnbuilt, HarvestsNothingAndCullsNothing) {
    voCullTree tree;
    voSpaceTreeMaker maker;
    maker.AddLeaf(BoxAt({0, 0, 10}, 1));
    std::unique_ptr<voSpaceTree, void (*)(voSpaceTree*)> space(maker.MakeTree(),
                                                               [](voSpaceTree* t) { t->UnRef(); });
    std::vector<int16_t> got = {1, 2};
    tree.Harvest(space.get(), got);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(tree.BoundsVisible(BoxAt({0, 0, 10}, 1)));
    tree.AddPoly(test::Square({0, 0, 10}, 5)); // onto no frustum: a tree of its own
    EXPECT_EQ(tree.GetNumNodes(), 5u);
}

// Thousands of small occluders, each cutting into the planes of the ones
// before: the tree stops short of what 16-bit indices name and of its depth
// bound, and a polygon that does not fit leaves no trace.
TEST_F(CullTreeTest, TheTreeStaysWithinItsLimits) {
    for (int i = 0; i < 6000; ++i) {
        const float x = static_cast<float>(i % 80) - 40.f + 0.37f * static_cast<float>(i % 7);
        const float y = static_cast<float>(i / 80) - 40.f + 0.21f * static_cast<float>(i % 5);
        fTree.AddPoly(test::Square({x, y, 60.f + static_cast<float>(i % 3)}, 0.6f));
    }
    const int deepest = ExpectWellFormed();
    EXPECT_TRUE(fTree.GetNumNodes() + 64 > voCullTree::kMaxNodes ||
                deepest + 64 > voCullTree::kMaxDepth)
        << "a limit was reached: " << fTree.GetNumNodes() << " nodes, depth " << deepest;
    // The walks still answer on the full tree.
    EXPECT_FALSE(fTree.BoundsVisible(BoxAt({0, 0, 1200}, 1)));
    voSpaceTreeMaker maker;
    maker.AddLeaf(BoxAt({0, 0, 500}, 1));
    maker.AddLeaf(BoxAt({0, 0, 2000}, 1));
    std::unique_ptr<voSpaceTree, void (*)(voSpaceTree*)> space(maker.MakeTree(),
                                                               [](voSpaceTree* t) { t->UnRef(); });
    std::vector<int16_t> got;
    fTree.Harvest(space.get(), got);
    EXPECT_TRUE(got.empty() || got == std::vector<int16_t>{0});
}

} // namespace
