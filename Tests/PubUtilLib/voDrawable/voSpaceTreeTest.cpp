#include "voDrawable/voSpaceTree.h"
#include "voDrawable/voSpaceTreeMaker.h"

#include "CoreLib/crStream.h"
#include "CoreLib/voRandom.h"
#include "voIntersect/voVolumeIsect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

crBounds3Ext Box(crPoint3 lo, crPoint3 hi) {
    crBounds3Ext b;
    crPoint3 pts[2] = {lo, hi};
    b.Reset(2, pts);
    return b;
}

// A small box around a point.
crBounds3Ext Cube(float x, float y, float z, float half = 0.1f) {
    return Box(crPoint3(x - half, y - half, z - half), crPoint3(x + half, y + half, z + half));
}

std::unique_ptr<voSpaceTree> Make(voSpaceTreeMaker& maker) {
    return std::unique_ptr<voSpaceTree>(maker.MakeTree());
}

std::vector<int16_t> Leaves(const crBitVector& bits) {
    std::vector<int16_t> list;
    bits.Enumerate(list);
    return list;
}

std::vector<int16_t> Harvest(voSpaceTree& tree, voVolumeIsect* volume) {
    crBitVector list;
    tree.HarvestLeaves(volume, list);
    return Leaves(list);
}

// A sphere of the given radius placed at a point.
std::unique_ptr<voSphereIsect> Sphere(const crPoint3& at, float radius) {
    auto sphere = std::make_unique<voSphereIsect>();
    sphere->SetRadius(radius);
    crMatrix44 l2w, w2l;
    l2w.MakeTranslateMat(crVector3(at));
    w2l.MakeTranslateMat(crVector3(-at.fX, -at.fY, -at.fZ));
    sphere->SetTransform(l2w, w2l);
    return sphere;
}

std::string RecordOf(voSpaceTree& tree) {
    crRAMStream s;
    tree.Write(&s, nullptr);
    std::string bytes(s.GetEOF(), '\0');
    s.Rewind();
    s.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    return bytes;
}

std::unique_ptr<voSpaceTree> FromRecord(const std::string& bytes) {
    crRAMStream s;
    s.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    s.Rewind();
    auto tree = std::make_unique<voSpaceTree>();
    tree->Read(&s, nullptr);
    return tree;
}

// Checks what every made tree keeps: leaves first at their own index, each
// interior node after both of its children and their parent, root last.
void ExpectWellFormed(const voSpaceTree& tree) {
    const int32_t n = tree.GetNumNodes();
    ASSERT_EQ(tree.GetRoot(), n - 1);
    EXPECT_EQ(tree.GetNode(tree.GetRoot()).fParent, -1);
    for (int32_t i = 0; i < n; i++) {
        const voSpaceTreeNode& node = tree.GetNode(i);
        if (i < tree.GetNumLeaves()) {
            EXPECT_TRUE(node.IsLeaf()) << i;
            EXPECT_EQ(node.fLeafIndex, i);
            continue;
        }
        EXPECT_FALSE(node.IsLeaf()) << i;
        for (int32_t child : node.fChildren) {
            EXPECT_LT(child, i);
            EXPECT_EQ(tree.GetNode(child).fParent, i);
        }
    }
}

TEST(voSpaceTreeMakerTest, NoLeavesGiveAnEmptyRoot) {
    voSpaceTreeMaker maker;
    auto tree = Make(maker);
    ASSERT_EQ(tree->GetNumNodes(), 1);
    EXPECT_EQ(tree->GetNode(0).fFlags, voSpaceTreeNode::kEmpty);
    EXPECT_EQ(tree->GetNumLeaves(), 0);
    EXPECT_TRUE(tree->IsEmpty());
    EXPECT_EQ(tree->GetWorldBounds().GetType(), kBoundsNormal);
    EXPECT_EQ(tree->GetWorldBounds().GetMins(), crPoint3(0, 0, 0));

    EXPECT_TRUE(Harvest(*tree, nullptr).empty());
    EXPECT_TRUE(Harvest(*tree, Sphere(crPoint3(), 100.f).get()).empty());
    crBitVector tot, list;
    tree->HarvestLeaves(0, tot, list);
    EXPECT_TRUE(Leaves(list).empty());
    // Nothing to switch or move.
    tree->SetLeafFlag(0, voSpaceTreeNode::kDisabled, true);
    tree->MoveLeaf(0, Cube(5, 5, 5));
    tree->Refresh();
    EXPECT_EQ(tree->GetNode(0).fFlags, voSpaceTreeNode::kEmpty);
}

TEST(voSpaceTreeMakerTest, OneDisabledLeaf) {
    voSpaceTreeMaker maker;
    EXPECT_EQ(maker.AddLeaf(Cube(1, 2, 3), true), 0);
    auto tree = Make(maker);
    ASSERT_EQ(tree->GetNumNodes(), 1);
    const voSpaceTreeNode& node = tree->GetNode(0);
    EXPECT_EQ(node.fFlags, voSpaceTreeNode::kIsLeaf | voSpaceTreeNode::kDisabled);
    EXPECT_EQ(node.fParent, -1);
    EXPECT_EQ(node.fLeafIndex, 0);
    EXPECT_EQ(tree->GetNumLeaves(), 1);
    EXPECT_TRUE(Harvest(*tree, nullptr).empty());
    tree->SetLeafFlag(0, voSpaceTreeNode::kDisabled, false);
    EXPECT_EQ(Harvest(*tree, nullptr), std::vector<int16_t>{0});
}

TEST(voSpaceTreeMakerTest, BoundsWithoutExtentBecomePointsAtTheOrigin) {
    voSpaceTreeMaker maker;
    crBounds3Ext empty, uninitialised;
    empty.MakeEmpty();
    maker.AddLeaf(empty);
    maker.AddLeaf(uninitialised);
    maker.AddLeaf(Cube(5, 0, 0));
    auto tree = Make(maker);
    for (int32_t leaf : {0, 1}) {
        const crBounds3Ext& b = tree->GetNode(leaf).fWorldBounds;
        EXPECT_EQ(b.GetType(), kBoundsNormal);
        EXPECT_EQ(b.GetMins(), crPoint3(0, 0, 0));
        EXPECT_EQ(b.GetMaxs(), crPoint3(0, 0, 0));
        EXPECT_EQ(b.GetRadius(), 0.f);
    }
    EXPECT_EQ(Harvest(*tree, Sphere(crPoint3(), 0.5f).get()), (std::vector<int16_t>{0, 1}));
}

// floor(3 / 2) = 1: the lowest leaf alone, the other two under one node.
TEST(voSpaceTreeMakerTest, ThreeNarrowLeavesSplitOneAndTwo) {
    voSpaceTreeMaker maker;
    maker.AddLeaf(Cube(4, 0, 0));
    maker.AddLeaf(Cube(0, 0, 0));
    maker.AddLeaf(Cube(2, 0, 0));
    auto tree = Make(maker);
    ASSERT_EQ(tree->GetNumNodes(), 5);
    ExpectWellFormed(*tree);
    const voSpaceTreeNode& root = tree->GetNode(4);
    EXPECT_EQ(root.fChildren[0], 1); // the leaf at x = 0
    EXPECT_EQ(root.fChildren[1], 3);
    EXPECT_EQ(tree->GetNode(3).fChildren[0], 2);
    EXPECT_EQ(tree->GetNode(3).fChildren[1], 0);
    EXPECT_EQ(root.fWorldBounds.GetMins().fX, -0.1f);
    EXPECT_EQ(root.fWorldBounds.GetMaxs().fX, 4.1f);
    EXPECT_EQ(maker.GetTreeSize(), 2);
}

// A leaf wider than half of everything along the split axis gets a subtree
// of its own at the first split.
TEST(voSpaceTreeMakerTest, FatLeafIsSeparatedFirst) {
    voSpaceTreeMaker maker;
    maker.AddLeaf(Cube(1, 0, 0));
    maker.AddLeaf(Box(crPoint3(0, -1, -1), crPoint3(8, 1, 1))); // fat
    maker.AddLeaf(Cube(4, 0, 0));
    maker.AddLeaf(Cube(9, 0, 0));
    auto tree = Make(maker);
    ExpectWellFormed(*tree);
    const voSpaceTreeNode& root = tree->GetNode(tree->GetRoot());
    EXPECT_EQ(root.fChildren[0], 1);
    const voSpaceTreeNode& thin = tree->GetNode(root.fChildren[1]);
    crBitVector tot, list;
    tree->HarvestLeaves(root.fChildren[1], tot, list);
    EXPECT_EQ(Leaves(list), (std::vector<int16_t>{0, 2, 3}));
    EXPECT_FALSE(thin.IsLeaf());
}

TEST(voSpaceTreeMakerTest, MakerIsReusable) {
    voSpaceTreeMaker maker;
    for (int i = 0; i < 5; i++)
        maker.AddLeaf(Cube(float(i), 0, 0), i == 2);
    auto first = Make(maker);
    EXPECT_EQ(maker.GetNumLeaves(), 0);
    maker.AddLeaf(Cube(0, 0, 0));
    maker.AddLeaf(Cube(1, 0, 0));
    auto second = Make(maker);
    EXPECT_EQ(second->GetNumLeaves(), 2);
    EXPECT_EQ(Harvest(*second, nullptr), (std::vector<int16_t>{0, 1}));
    EXPECT_EQ(Harvest(*first, nullptr), (std::vector<int16_t>{0, 1, 3, 4}));
}

// Four leaves in two pairs: (0, 1) under one node, (2, 3) under another.
class FourLeaves : public testing::Test {
protected:
    void SetUp() override {
        voSpaceTreeMaker maker;
        maker.AddLeaf(Cube(0, 0, 0));
        maker.AddLeaf(Cube(1, 0, 0));
        maker.AddLeaf(Cube(10, 0, 0));
        maker.AddLeaf(Cube(11, 0, 0));
        fTree = Make(maker);
        ExpectWellFormed(*fTree);
        fLeft = fTree->GetNode(0).fParent;
        fRight = fTree->GetNode(2).fParent;
        ASSERT_EQ(fTree->GetNode(1).fParent, fLeft);
        ASSERT_EQ(fTree->GetNode(3).fParent, fRight);
        fRoot = fTree->GetRoot();
    }
    bool Disabled(int32_t node) const { return fTree->GetNode(node).IsDisabled(); }
    bool Dirty(int32_t node) const { return fTree->GetNode(node).IsDirty(); }

    std::unique_ptr<voSpaceTree> fTree;
    int32_t fLeft = 0, fRight = 0, fRoot = 0;
};

TEST_F(FourLeaves, DisablingBothChildrenDisablesTheParent) {
    fTree->SetLeafFlag(0, voSpaceTreeNode::kDisabled, true);
    EXPECT_TRUE(Disabled(0));
    EXPECT_FALSE(Disabled(fLeft));
    fTree->SetLeafFlag(1, voSpaceTreeNode::kDisabled, true);
    EXPECT_TRUE(Disabled(fLeft));
    EXPECT_FALSE(Disabled(fRoot));
    fTree->SetLeafFlag(2, voSpaceTreeNode::kDisabled, true);
    fTree->SetLeafFlag(3, voSpaceTreeNode::kDisabled, true);
    EXPECT_TRUE(Disabled(fRoot));
    EXPECT_TRUE(Harvest(*fTree, nullptr).empty());

    // Enabling one leaf clears the flag on the way up to the first node
    // that did not have it.
    fTree->SetLeafFlag(1, voSpaceTreeNode::kDisabled, false);
    EXPECT_FALSE(Disabled(1));
    EXPECT_FALSE(Disabled(fLeft));
    EXPECT_FALSE(Disabled(fRoot));
    EXPECT_TRUE(Disabled(0));
    EXPECT_TRUE(Disabled(fRight));
    EXPECT_EQ(Harvest(*fTree, nullptr), std::vector<int16_t>{1});
    // No dirt from switching.
    for (int32_t i = 0; i < fTree->GetNumNodes(); i++)
        EXPECT_FALSE(Dirty(i));
}

TEST_F(FourLeaves, MoveLeafMarksThePathUntilDirt) {
    fTree->MoveLeaf(0, Cube(-5, 0, 0));
    EXPECT_TRUE(Dirty(0));
    EXPECT_TRUE(Dirty(fLeft));
    EXPECT_TRUE(Dirty(fRoot));
    EXPECT_FALSE(Dirty(fRight));
    EXPECT_FALSE(Dirty(2));
    EXPECT_TRUE(fTree->IsRootDirty());
    fTree->Refresh();
    EXPECT_FALSE(fTree->IsRootDirty());

    // Leaf 3's parent is dirty already (and the root with it, while the
    // other subtree is clean): moving leaf 2 marks only leaf 2.
    fTree->MoveLeaf(3, Cube(20, 0, 0));
    const uint16_t rightBefore = fTree->GetNode(fRight).fFlags;
    fTree->MoveLeaf(2, Cube(21, 0, 0));
    EXPECT_TRUE(Dirty(2));
    EXPECT_EQ(fTree->GetNode(fRight).fFlags, rightBefore);
    EXPECT_FALSE(Dirty(fLeft));
}

TEST_F(FourLeaves, RefreshRebuildsBoundsFromEnabledChildren) {
    fTree->MoveLeaf(0, Cube(-5, 0, 0));
    EXPECT_EQ(fTree->GetWorldBounds().GetMins().fX, -0.1f); // not yet
    fTree->Refresh();
    EXPECT_FLOAT_EQ(fTree->GetWorldBounds().GetMins().fX, -5.1f);
    EXPECT_FLOAT_EQ(fTree->GetNode(fLeft).fWorldBounds.GetMaxs().fX, 1.1f);

    // A disabled child no longer counts once its parent is refreshed; a
    // node with both children off keeps an empty box.
    fTree->SetLeafFlag(3, voSpaceTreeNode::kDisabled, true);
    fTree->MoveLeaf(2, Cube(10, 0, 0));
    fTree->Refresh();
    EXPECT_FLOAT_EQ(fTree->GetWorldBounds().GetMaxs().fX, 10.1f);
    fTree->SetLeafFlag(2, voSpaceTreeNode::kDisabled, true);
    fTree->MoveLeaf(2, Cube(10, 0, 0));
    fTree->Refresh();
    EXPECT_EQ(fTree->GetNode(fRight).fWorldBounds.GetType(), kBoundsEmpty);
    EXPECT_FLOAT_EQ(fTree->GetWorldBounds().GetMaxs().fX, 1.1f);
}

TEST_F(FourLeaves, VolumeHarvestSkipsDisabledNodes) {
    auto all = Sphere(crPoint3(5, 0, 0), 100.f);
    EXPECT_EQ(Harvest(*fTree, all.get()), (std::vector<int16_t>{0, 1, 2, 3}));
    EXPECT_EQ(fTree->GetCullFunc(), all.get());
    fTree->SetLeafFlag(2, voSpaceTreeNode::kDisabled, true);
    fTree->SetLeafFlag(3, voSpaceTreeNode::kDisabled, true);
    EXPECT_EQ(Harvest(*fTree, all.get()), (std::vector<int16_t>{0, 1}));
    EXPECT_EQ(Harvest(*fTree, nullptr), (std::vector<int16_t>{0, 1}));
    auto right = Sphere(crPoint3(10.5f, 0, 0), 2.f);
    EXPECT_TRUE(Harvest(*fTree, right.get()).empty());
    auto one = Sphere(crPoint3(1, 0, 0), 0.3f);
    EXPECT_EQ(Harvest(*fTree, one.get()), std::vector<int16_t>{1});
}

// The cache names the nodes to visit; the harvest collects node indices of
// the leaves it reaches, which are the leaf indices of a made tree.
TEST_F(FourLeaves, BitCacheHarvest) {
    crBitVector cache;
    for (int32_t node : {3, fRight, fRoot, 0}) // 0 without its parent: unreachable
        cache.SetBit(static_cast<uint32_t>(node));
    fTree->SetCache(&cache);
    crBitVector tot, list;
    fTree->HarvestLeaves(fRoot, tot, list);
    EXPECT_EQ(Leaves(list), std::vector<int16_t>{3});
    EXPECT_TRUE(tot.IsBitSet(static_cast<uint32_t>(fRoot)));

    // What totList already holds is not visited again.
    crBitVector list2;
    fTree->HarvestLeaves(fRight, tot, list2);
    EXPECT_TRUE(Leaves(list2).empty());

    fTree->SetCache(nullptr);
    crBitVector tot3, list3;
    fTree->HarvestLeaves(fLeft, tot3, list3);
    EXPECT_EQ(Leaves(list3), (std::vector<int16_t>{0, 1}));
}

// Over many random leaves, a sphere harvest takes exactly the leaves whose
// boxes the sphere does not cull, also after leaves moved and were switched.
TEST(voSpaceTreeTest, HarvestMatchesTestingEveryLeaf) {
    voRandom rand;
    rand.SetSeed(7);
    auto randomBox = [&rand]() {
        const float x = rand.RandMinusOneToOne() * 50.f, y = rand.RandMinusOneToOne() * 50.f,
                    z = rand.RandMinusOneToOne() * 50.f;
        // Mostly small, now and then a large one (fat leaves).
        const float half = rand.RandZeroToOne() < 0.05f ? 20.f : rand.RandZeroToOne() * 2.f;
        return Cube(x, y, z, half);
    };
    voSpaceTreeMaker maker;
    std::vector<crBounds3Ext> boxes;
    for (int i = 0; i < 2000; i++) {
        boxes.push_back(randomBox());
        maker.AddLeaf(boxes.back());
    }
    auto tree = Make(maker);
    ExpectWellFormed(*tree);
    std::vector<bool> off(boxes.size(), false);
    for (int round = 0; round < 3; round++) {
        for (int q = 0; q < 20; q++) {
            auto sphere =
                Sphere(crPoint3(rand.RandMinusOneToOne() * 50.f, rand.RandMinusOneToOne() * 50.f,
                                rand.RandMinusOneToOne() * 50.f),
                       1.f + rand.RandZeroToOne() * 30.f);
            std::vector<int16_t> expected;
            for (size_t i = 0; i < boxes.size(); i++) {
                if (!off[i] && sphere->Test(boxes[i]) != kVolumeCulled)
                    expected.push_back(static_cast<int16_t>(i));
            }
            ASSERT_EQ(Harvest(*tree, sphere.get()), expected) << round << " " << q;
        }
        for (int m = 0; m < 200; m++) {
            const size_t i = static_cast<size_t>(rand.RandZeroToOne() * float(boxes.size()));
            boxes[i] = randomBox();
            tree->MoveLeaf(static_cast<int32_t>(i), boxes[i]);
            off[i] = rand.RandZeroToOne() < 0.3f;
            tree->SetLeafFlag(static_cast<int32_t>(i), voSpaceTreeNode::kDisabled, off[i]);
        }
        tree->Refresh();
    }
}

// A fingerprint of everything a made tree holds, node by node: box bits,
// flags, parent and both child fields (FNV-1a over the values).
uint64_t Fingerprint(const voSpaceTree& tree) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; i++) {
            h ^= (v >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    auto mixFloat = [&mix](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        mix(bits);
    };
    mix(static_cast<uint32_t>(tree.GetRoot()));
    mix(static_cast<uint32_t>(tree.GetNumLeaves()));
    mix(static_cast<uint32_t>(tree.GetNumNodes()));
    for (int32_t i = 0; i < tree.GetNumNodes(); i++) {
        const voSpaceTreeNode& node = tree.GetNode(i);
        mix(static_cast<uint32_t>(node.fWorldBounds.GetType()));
        mix(node.fWorldBounds.fExtFlags);
        for (int k = 0; k < 3; k++) {
            mixFloat(node.fWorldBounds.GetMins()[k]);
            mixFloat(node.fWorldBounds.GetMaxs()[k]);
        }
        mix(node.fFlags);
        mix(static_cast<uint32_t>(node.fParent));
        mix(static_cast<uint32_t>(node.fChildren[0]));
        mix(static_cast<uint32_t>(node.fChildren[1]));
    }
    return h;
}

// The shape of a made tree is part of what pages store, so the maker must
// keep building exactly the same tree for the same leaves: ties in the sort
// (equal centres, negative and positive, -0 and +0), fat leaves, leaves
// without bounds and disabled leaves all take the same path as always.
TEST(voSpaceTreeMakerTest, MadeTreesKeepTheirExactShape) {
    // Leaf i is added disabled when i % disableEvery == disableAt.
    struct Case {
        const char* name;
        std::vector<crBounds3Ext> leaves;
        size_t disableEvery = 13;
        size_t disableAt = 5;
    };
    std::vector<Case> cases;

    // Centres on a coarse grid around the origin: many equal keys on
    // either side of zero, now and then a fat leaf or one without bounds.
    voRandom rand;
    rand.SetSeed(11);
    Case grid{"grid", {}};
    for (int i = 0; i < 3000; i++) {
        const float x = std::round(rand.RandMinusOneToOne() * 8.f) * 4.f;
        const float y = std::round(rand.RandMinusOneToOne() * 8.f) * 2.f;
        const float z = std::round(rand.RandMinusOneToOne() * 3.f);
        const float pick = rand.RandZeroToOne();
        if (pick < 0.01f) {
            grid.leaves.emplace_back(); // uninitialised: a point at the origin
        } else if (pick < 0.04f) {
            grid.leaves.push_back(Cube(x, y, z, 12.f + 10.f * rand.RandZeroToOne()));
        } else {
            grid.leaves.push_back(Cube(x, y, z, 0.25f + 0.5f * rand.RandZeroToOne()));
        }
    }
    cases.push_back(std::move(grid));

    // Every leaf the same box: no axis to split along but the widest.
    cases.push_back({"same", std::vector<crBounds3Ext>(37, Cube(-1, 2, -3, 0.5f))});

    // A row through zero with -0 and +0 centres, and boxes of every size.
    Case row{"row", {}};
    for (int i = -20; i <= 20; i++)
        row.leaves.push_back(Box(crPoint3(-0.f - float(i & 3), -1, -1),
                                 crPoint3(0.f + float(i & 3), 1 + float(i), 1)));
    for (int i = 0; i < 40; i++)
        row.leaves.push_back(Cube(float(i % 7) - 3.f, 0, 0, 0.1f * float(i % 5)));
    cases.push_back(std::move(row));

    // Continuous positions like a big page's spans, some of them turned so
    // that their boxes are oriented.
    Case scatter{"scatter", {}};
    crMatrix44 turn;
    turn.SetRotate(2, 0.5f);
    for (int i = 0; i < 8000; i++) {
        const float half = rand.RandZeroToOne() < 0.01f ? 50.f : 0.5f + rand.RandZeroToOne() * 2.f;
        crBounds3Ext box = Cube(rand.RandMinusOneToOne() * 500.f, rand.RandMinusOneToOne() * 500.f,
                                rand.RandMinusOneToOne() * 500.f, half);
        if (i % 50 == 7)
            box.Transform(&turn);
        scatter.leaves.push_back(box);
    }
    cases.push_back(std::move(scatter));

    // Boxes whose centre was cached before they moved: the kept centre
    // differs from the midpoint of the moved corners by rounding, and it is
    // the kept one that orders them.
    Case moved{"moved", {}, 11, 3};
    voRandom moves;
    moves.SetSeed(5);
    for (int i = 0; i < 3000; i++) {
        crBounds3Ext box = Cube(moves.RandMinusOneToOne() * 30.f, moves.RandMinusOneToOne() * 30.f,
                                moves.RandMinusOneToOne() * 30.f, 0.3f + moves.RandZeroToOne());
        box.GetCenter();
        box.Translate(crVector3(0.1f * float(i % 7), 1e-3f * float(i), -0.37f));
        moved.leaves.push_back(box);
    }
    cases.push_back(std::move(moved));

    const uint64_t expected[] = {0x8f51f01d42b56481ull, 0x519d3908c03750f2ull,
                                 0x4b673e27c08fb59full, 0x1eb595b6e9788eb5ull,
                                 0x125e975747038bcdull};
    const int32_t interiors[] = {2999, 36, 80, 7999, 2999};
    for (size_t c = 0; c < cases.size(); c++) {
        voSpaceTreeMaker maker;
        for (size_t i = 0; i < cases[c].leaves.size(); i++)
            maker.AddLeaf(cases[c].leaves[i], i % cases[c].disableEvery == cases[c].disableAt);
        auto tree = Make(maker);
        ExpectWellFormed(*tree);
        EXPECT_EQ(Fingerprint(*tree), expected[c]) << cases[c].name;
        EXPECT_EQ(maker.GetTreeSize(), interiors[c]) << cases[c].name;
    }
}

// The harvests written as plainly as the tree defines them: recursion from
// a node, a volume test per node until a node is wholly inside, totList
// marking the nodes passed.
void ReferenceCull(const voSpaceTree& tree, int32_t which, const voVolumeIsect* volume,
                   crBitVector& list) {
    const voSpaceTreeNode& node = tree.GetNode(which);
    if (node.IsDisabled())
        return;
    const voVolumeCullResult r = volume ? volume->Test(node.fWorldBounds) : kVolumeClear;
    if (r == kVolumeCulled)
        return;
    if (node.IsLeaf()) {
        list.SetBit(static_cast<uint32_t>(node.fLeafIndex));
        return;
    }
    const voVolumeIsect* below = r == kVolumeClear ? nullptr : volume;
    ReferenceCull(tree, node.fChildren[0], below, list);
    ReferenceCull(tree, node.fChildren[1], below, list);
}

void ReferenceSubtree(const voSpaceTree& tree, int32_t which, const crBitVector* cache,
                      crBitVector& totList, crBitVector& list) {
    const voSpaceTreeNode& node = tree.GetNode(which);
    const uint32_t bit = static_cast<uint32_t>(which);
    if (node.IsDisabled() || (cache && !cache->IsBitSet(bit)) || totList.IsBitSet(bit))
        return;
    totList.SetBit(bit);
    if (node.IsLeaf()) {
        list.SetBit(cache ? bit : static_cast<uint32_t>(node.fLeafIndex));
        return;
    }
    ReferenceSubtree(tree, node.fChildren[0], cache, totList, list);
    ReferenceSubtree(tree, node.fChildren[1], cache, totList, list);
}

// Same bits and the same size: a harvest grows the caller's vectors only as
// far as the bits it sets.
void ExpectSameBits(const crBitVector& got, const crBitVector& want, const char* what) {
    EXPECT_EQ(got.GetNumBitVectors(), want.GetNumBitVectors()) << what;
    EXPECT_EQ(Leaves(got), Leaves(want)) << what;
}

// Every harvest gives what the plain recursion gives, for spheres and cones,
// through moves, switched leaves, stale (unrefreshed) boxes, switched
// interior nodes, a cache and a visited set the caller filled before.
TEST(voSpaceTreeTest, HarvestsMatchThePlainRecursion) {
    voRandom rand;
    rand.SetSeed(3);
    auto randomBox = [&rand]() {
        const float half = rand.RandZeroToOne() < 0.05f ? 15.f : 0.2f + rand.RandZeroToOne();
        return Cube(rand.RandMinusOneToOne() * 40.f, rand.RandMinusOneToOne() * 40.f,
                    rand.RandMinusOneToOne() * 40.f, half);
    };
    voSpaceTreeMaker maker;
    const int kLeaves = 1500;
    for (int i = 0; i < kLeaves; i++)
        maker.AddLeaf(randomBox(), rand.RandZeroToOne() < 0.05f);
    auto tree = Make(maker);
    auto anyNode = [&]() {
        return static_cast<int32_t>(rand.RandZeroToOne() * float(tree->GetNumNodes() - 1));
    };

    for (int round = 0; round < 4; round++) {
        for (int q = 0; q < 12; q++) {
            const crPoint3 at(rand.RandMinusOneToOne() * 40.f, rand.RandMinusOneToOne() * 40.f,
                              rand.RandMinusOneToOne() * 40.f);
            std::unique_ptr<voVolumeIsect> volume;
            if (q % 2 == 0) {
                volume = Sphere(at, 2.f + rand.RandZeroToOne() * 60.f);
            } else {
                auto cone = std::make_unique<voConeIsect>();
                cone->SetAngle(0.2f + rand.RandZeroToOne());
                cone->SetLength(q % 4 == 1 ? 80.f : 0.f);
                crMatrix44 l2w, w2l;
                l2w.MakeTranslateMat(crVector3(at));
                w2l.MakeTranslateMat(crVector3(-at.fX, -at.fY, -at.fZ));
                cone->SetTransform(l2w, w2l);
                volume = std::move(cone);
            }
            crBitVector got, want;
            got.SetBit(kLeaves + 100); // what the list held before stays
            want.SetBit(kLeaves + 100);
            tree->HarvestLeaves(volume.get(), got);
            ReferenceCull(*tree, tree->GetRoot(), volume.get(), want);
            ExpectSameBits(got, want, "volume");
        }
        crBitVector gotAll, wantAll;
        tree->HarvestLeaves(static_cast<voVolumeIsect*>(nullptr), gotAll);
        ReferenceCull(*tree, tree->GetRoot(), nullptr, wantAll);
        ExpectSameBits(gotAll, wantAll, "no volume");

        // Under sub-roots, with and without a cache, into a visited set
        // that already names some nodes.
        crBitVector cache;
        for (int32_t i = 0; i < tree->GetNumNodes(); i++) {
            if (rand.RandZeroToOne() < 0.9f)
                cache.SetBit(static_cast<uint32_t>(i));
        }
        for (const crBitVector* useCache :
             {static_cast<const crBitVector*>(nullptr), static_cast<const crBitVector*>(&cache)}) {
            tree->SetCache(const_cast<crBitVector*>(useCache));
            crBitVector gotTot, gotList, wantTot, wantList;
            for (int k = 0; k < 20; k++) {
                const uint32_t pre = static_cast<uint32_t>(anyNode());
                gotTot.SetBit(pre);
                wantTot.SetBit(pre);
            }
            for (int k = 0; k < 6; k++) {
                const int32_t sub = k == 0 ? tree->GetRoot() : anyNode();
                tree->HarvestLeaves(sub, gotTot, gotList);
                ReferenceSubtree(*tree, sub, useCache, wantTot, wantList);
            }
            ExpectSameBits(gotTot, wantTot, useCache ? "cache visited" : "visited");
            ExpectSameBits(gotList, wantList, useCache ? "cache leaves" : "leaves");
        }
        tree->SetCache(nullptr);

        // Change the tree: move and switch leaves, switch an interior node
        // off directly, refresh only every other round.
        for (int m = 0; m < 150; m++) {
            const int32_t leaf = static_cast<int32_t>(rand.RandZeroToOne() * float(kLeaves - 1));
            tree->MoveLeaf(leaf, randomBox());
            tree->SetLeafFlag(leaf, voSpaceTreeNode::kDisabled, rand.RandZeroToOne() < 0.3f);
        }
        const int32_t interior = kLeaves + anyNode() % (tree->GetNumNodes() - kLeaves);
        tree->SetLeafFlag(interior, voSpaceTreeNode::kDisabled, round % 2 == 0);
        if (round % 2 == 1)
            tree->Refresh();
    }

    // A tree read back from its record harvests the same way.
    auto back = FromRecord(RecordOf(*tree));
    auto big = Sphere(crPoint3(5, -5, 0), 30.f);
    crBitVector got, want;
    back->HarvestLeaves(big.get(), got);
    ReferenceCull(*back, back->GetRoot(), big.get(), want);
    ExpectSameBits(got, want, "read back");
    crBitVector orig;
    tree->HarvestLeaves(big.get(), orig);
    ExpectSameBits(got, orig, "read back against made");
}

TEST(voSpaceTreeTest, RecordRoundTrip) {
    voSpaceTreeMaker maker;
    for (int i = 0; i < 9; i++)
        maker.AddLeaf(Cube(float(i % 3), float(i / 3), 0), i == 4);
    auto tree = Make(maker);
    tree->MoveLeaf(7, Cube(5, 5, 5)); // leaves dirt in the flags
    const std::string bytes = RecordOf(*tree);
    auto back = FromRecord(bytes);
    ASSERT_EQ(back->GetNumNodes(), tree->GetNumNodes());
    EXPECT_EQ(back->GetRoot(), tree->GetRoot());
    EXPECT_EQ(back->GetNumLeaves(), 9);
    for (int32_t i = 0; i < tree->GetNumNodes(); i++) {
        const voSpaceTreeNode& a = tree->GetNode(i);
        const voSpaceTreeNode& b = back->GetNode(i);
        EXPECT_EQ(a.fFlags, b.fFlags) << i;
        EXPECT_EQ(a.fParent, b.fParent) << i;
        EXPECT_EQ(a.fChildren[0], b.fChildren[0]) << i;
        const int32_t secondChild = a.IsLeaf() ? 0 : a.fChildren[1]; // a leaf writes 0
        EXPECT_EQ(b.fChildren[1], secondChild) << i;
        EXPECT_EQ(a.fWorldBounds.GetMins(), b.fWorldBounds.GetMins()) << i;
        EXPECT_EQ(a.fWorldBounds.GetMaxs(), b.fWorldBounds.GetMaxs()) << i;
    }
    const std::string again = RecordOf(*back);
    EXPECT_EQ(RecordOf(*FromRecord(again)), again);
    back->Refresh();
    auto all = Sphere(crPoint3(), 100.f);
    EXPECT_EQ(Harvest(*back, all.get()), (std::vector<int16_t>{0, 1, 2, 3, 5, 6, 7, 8}));

    // The record's layout: root (i16), leaf count, node count.
    crRAMStream s;
    s.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    s.Rewind();
    EXPECT_EQ(s.ReadLE16(), 16);
    EXPECT_EQ(s.ReadLE32(), 9u);
    EXPECT_EQ(s.ReadLE32(), 17u);

    voSpaceTree fresh;
    EXPECT_EQ(fresh.ClassIndex(), 605);
    EXPECT_STREQ(fresh.ClassName(), "voSpaceTree");
    EXPECT_EQ(fresh.GetInterface(605), &fresh);
    EXPECT_EQ(fresh.GetInterface(voVolumeIsectIDX), nullptr);
    EXPECT_TRUE(FromRecord(RecordOf(fresh))->IsEmpty());
}

// Indices that do not form a tree are refused whole: the tree is left
// without nodes and every operation on it does nothing.
TEST(voSpaceTreeTest, MalformedRecordsAreRefused) {
    voSpaceTreeMaker maker;
    maker.AddLeaf(Cube(0, 0, 0));
    maker.AddLeaf(Cube(1, 0, 0));
    auto tree = Make(maker);
    const std::string good = RecordOf(*tree);
    ASSERT_FALSE(FromRecord(good)->IsEmpty());

    // Offsets in the record: header 10 bytes, then per node a box record,
    // flags, parent, two child fields. Find the root's child fields from the
    // end of the record.
    const size_t rootChildren = good.size() - 4;
    struct Patch {
        size_t at;
        uint16_t value;
        const char* why;
    };
    const Patch patches[] = {
        {0, 7, "root beyond the nodes"},
        {rootChildren, 2, "child is the root itself"},
        {rootChildren + 2, 0, "both children the same node"},
        {rootChildren, 0x7FFF, "child beyond the nodes"},
        {rootChildren, 0xFFFF, "negative child"},
        {6, 0xFFFF, "node count beyond the bytes"},
    };
    for (const Patch& p : patches) {
        std::string bad = good;
        bad[p.at] = static_cast<char>(p.value & 0xFF);
        bad[p.at + 1] = static_cast<char>(p.value >> 8);
        auto read = FromRecord(bad);
        EXPECT_EQ(read->GetNumNodes(), 0) << p.why;
        EXPECT_TRUE(read->IsEmpty()) << p.why;
        EXPECT_TRUE(Harvest(*read, nullptr).empty()) << p.why;
        read->SetLeafFlag(0, voSpaceTreeNode::kDisabled, true);
        read->MoveLeaf(0, Cube(1, 1, 1));
        read->Refresh();
    }
}

// Trees built at run time may outgrow the record's 16-bit indices; they
// harvest whole, and are stored as an empty tree rather than a broken one.
TEST(voSpaceTreeTest, LargeTreesHarvestWholeAndStoreEmpty) {
    voSpaceTreeMaker maker;
    const int kLeaves = 20000;
    for (int i = 0; i < kLeaves; i++)
        maker.AddLeaf(Cube(float(i % 200), float(i / 200), 0, 0.2f));
    auto tree = Make(maker);
    EXPECT_EQ(tree->GetNumNodes(), 2 * kLeaves - 1);
    ExpectWellFormed(*tree);
    auto all = Sphere(crPoint3(100, 50, 0), 1000.f);
    crBitVector list;
    tree->HarvestLeaves(all.get(), list);
    int count = 0;
    for (uint32_t i = 0; i < uint32_t(kLeaves) + 64; i++)
        count += list.IsBitSet(i) ? 1 : 0;
    EXPECT_EQ(count, kLeaves);
    auto corner = Sphere(crPoint3(199, 99, 0), 0.5f);
    crBitVector one;
    tree->HarvestLeaves(corner.get(), one);
    EXPECT_TRUE(one.IsBitSet(kLeaves - 1));

    EXPECT_TRUE(FromRecord(RecordOf(*tree))->IsEmpty());
}

} // namespace
