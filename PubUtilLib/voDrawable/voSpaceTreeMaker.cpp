#include "voDrawable/voSpaceTreeMaker.h"

#include "voDrawable/voSpaceTree.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// A box of no size at the origin: what leaves without real bounds become,
// and the single node of a tree without leaves.
void IMakePointBox(crBounds3Ext& bnd) {
    const crPoint3 origin(0.f, 0.f, 0.f);
    bnd.Reset(&origin);
}

// The comparisons of std::max and std::min, which the box union uses; kept
// literally so that the union of a group comes out bit for bit the same,
// NaNs included.
inline float IMax(float a, float b) {
    return a < b ? b : a;
}
inline float IMin(float a, float b) {
    return b < a ? b : a;
}

} // namespace

voSpaceTreeMaker::~voSpaceTreeMaker() = default;

int32_t voSpaceTreeMaker::AddLeaf(const crBounds3Ext& worldBounds, bool disable) {
    const int32_t index = static_cast<int32_t>(fLeaves.size());
    voSpacePrepNode& leaf = fLeaves.emplace_back();
    leaf.fDataIndex = index;
    if (worldBounds.GetType() == kBoundsNormal)
        leaf.fWorldBounds.Reset(&worldBounds);
    else
        IMakePointBox(leaf.fWorldBounds);
    fDisabled.SetBit(static_cast<uint32_t>(index), disable);
    return index;
}

void voSpaceTreeMaker::Cleanup() {
    // Swapping with empty vectors hands the memory back, not just the size.
    std::vector<voSpacePrepNode>().swap(fPrepTree);
    std::vector<voSpacePrepNode>().swap(fLeaves);
    std::vector<LeafRec>().swap(fRecs);
    std::vector<int32_t>().swap(fOrder);
    std::vector<int32_t>().swap(fScratch);
    std::vector<uint32_t>().swap(fSortKeys);
    std::vector<uint32_t>().swap(fSortKeysTmp);
    std::vector<int32_t>().swap(fSortTmp);
    fDisabled.Reset();
}

voSpaceTree* voSpaceTreeMaker::MakeTree() {
    auto* tree = new voSpaceTree; // the caller's
    const int32_t numLeaves = static_cast<int32_t>(fLeaves.size());
    fTreeSize = 0;

    if (numLeaves == 0) {
        tree->fTree.resize(1);
        voSpaceTreeNode& node = tree->fTree[0];
        IMakePointBox(node.fWorldBounds);
        node.fFlags = voSpaceTreeNode::kEmpty;
        tree->fRoot = 0;
        tree->fNumLeaves = 0;
    } else if (numLeaves == 1) {
        tree->fTree.resize(1);
        voSpaceTreeNode& node = tree->fTree[0];
        node.fWorldBounds.Reset(&fLeaves[0].fWorldBounds);
        node.fFlags = voSpaceTreeNode::kIsLeaf;
        node.fParent = voSpaceTree::kRootParent;
        node.fLeafIndex = 0;
        tree->fRoot = 0;
        tree->fNumLeaves = 1;
        if (fDisabled.IsBitSet(0))
            tree->SetLeafFlag(0, voSpaceTreeNode::kDisabled, true);
    } else {
        const size_t n = static_cast<size_t>(numLeaves);
        fRecs.resize(n);
        fOrder.resize(n);
        fScratch.resize(n);
        fSortKeys.resize(n);
        fSortKeysTmp.resize(n);
        fSortTmp.resize(n);
        fPrepTree.reserve(n - 1);
        for (size_t i = 0; i < n; i++) {
            const crBounds3Ext& box = fLeaves[i].fWorldBounds;
            LeafRec& rec = fRecs[i];
            rec.fMins = box.GetMins();
            rec.fMaxs = box.GetMaxs();
            rec.fCenter = box.GetCenter();
            rec.fAligned = box.IsAxisAligned();
            fOrder[i] = static_cast<int32_t>(i);
        }
        const int32_t root = IMakeTreeRecur(0, numLeaves);

        // Leaves first, at their own indices; then the interior nodes level
        // by level from the deepest, so that every node follows its children
        // and the root comes last.
        tree->fTree.reserve(n * 2 - 1);
        tree->fTree.resize(n);
        for (size_t i = 0; i < n; i++) {
            voSpaceTreeNode& leaf = tree->fTree[i];
            leaf.fWorldBounds.Reset(&fLeaves[i].fWorldBounds);
            leaf.fFlags = voSpaceTreeNode::kIsLeaf;
            leaf.fLeafIndex = static_cast<int32_t>(i);
        }
        IMakeSpaceTree(root, tree);

        tree->fRoot = static_cast<int32_t>(tree->fTree.size()) - 1;
        tree->fTree.back().fParent = voSpaceTree::kRootParent;
        tree->fNumLeaves = numLeaves;
        for (int32_t i = 0; i < numLeaves; i++) {
            if (fDisabled.IsBitSet(static_cast<uint32_t>(i)))
                tree->SetLeafFlag(i, voSpaceTreeNode::kDisabled, true);
        }
    }

    tree->IBuildWalk();
    Cleanup();
    return tree;
}

// ---- The intermediate tree ----

void voSpaceTreeMaker::IUnionOf(int32_t first, int32_t count, Split& split) const {
    // As growing an empty box by each leaf in turn: the first one is taken
    // whole, the others widen it.
    const LeafRec& head = fRecs[static_cast<size_t>(fOrder[static_cast<size_t>(first)])];
    crPoint3 lo = head.fMins, hi = head.fMaxs;
    for (int32_t i = first + 1; i < first + count; i++) {
        const LeafRec& rec = fRecs[static_cast<size_t>(fOrder[static_cast<size_t>(i)])];
        hi.fX = IMax(hi.fX, rec.fMaxs.fX);
        lo.fX = IMin(lo.fX, rec.fMins.fX);
        hi.fY = IMax(hi.fY, rec.fMaxs.fY);
        lo.fY = IMin(lo.fY, rec.fMins.fY);
        hi.fZ = IMax(hi.fZ, rec.fMaxs.fZ);
        lo.fZ = IMin(lo.fZ, rec.fMins.fZ);
    }
    split.fMins = lo;
    split.fMaxs = hi;
}

void voSpaceTreeMaker::IFindSplitAxis(int32_t first, int32_t count, Split& split) const {
    IUnionOf(first, count, split);
    const crVector3 extent = split.fMaxs - split.fMins;
    if (extent.fX >= extent.fY && extent.fX >= extent.fZ) {
        split.fAxis.Set(1.f, 0.f, 0.f);
        split.fLength = extent.fX;
    } else if (extent.fY > extent.fX && extent.fY >= extent.fZ) {
        split.fAxis.Set(0.f, 1.f, 0.f);
        split.fLength = extent.fY;
    } else {
        split.fAxis.Set(0.f, 0.f, 1.f);
        split.fLength = extent.fZ;
    }
}

void voSpaceTreeMaker::IDepthAlong(int32_t leaf, const crVector3& axis, float& lo,
                                   float& hi) const {
    const LeafRec& rec = fRecs[static_cast<size_t>(leaf)];
    if (!rec.fAligned) {
        crPoint2 depth;
        fLeaves[static_cast<size_t>(leaf)].fWorldBounds.TestPlane(axis, depth);
        lo = depth.fX;
        hi = depth.fY;
        return;
    }
    // The axis-aligned box's plane test, step for step.
    lo = hi = axis.InnerProduct(rec.fMins);
    for (int i = 0; i < 3; i++) {
        const float d = (rec.fMaxs[i] - rec.fMins[i]) * axis[i];
        if (d >= 0.f)
            hi += d;
        else
            lo += d;
    }
}

int32_t voSpaceTreeMaker::IAddInterior(const Split& split, bool centerKept) {
    voSpacePrepNode& node = fPrepTree.emplace_back();
    // The union box as growing an empty box gives it: axis-aligned, its
    // centre not yet computed (except where the split asked for it).
    const crPoint3 corners[2] = {split.fMins, split.fMaxs};
    node.fWorldBounds.Reset(2, corners);
    node.fWorldBounds.fMins = split.fMins;
    node.fWorldBounds.fMaxs = split.fMaxs;
    if (centerKept)
        node.fWorldBounds.GetCenter();
    node.fDataIndex = -1;
    fTreeSize++;
    return static_cast<int32_t>(fPrepTree.size()) - 1;
}

int32_t voSpaceTreeMaker::INewInterior(const Split& split, bool centerKept, const crVector3& axis,
                                       int32_t first, int32_t count) {
    ISortList(first, count, axis);
    const int32_t half = count / 2;
    const int32_t lower = IMakeTreeRecur(first, half);
    const int32_t upper = IMakeTreeRecur(first + half, count - half);
    const int32_t at = IAddInterior(split, centerKept);
    fPrepTree[static_cast<size_t>(at)].fChildren[0] = lower;
    fPrepTree[static_cast<size_t>(at)].fChildren[1] = upper;
    return static_cast<int32_t>(fLeaves.size()) + at;
}

int32_t voSpaceTreeMaker::IMakeTreeRecur(int32_t first, int32_t count) {
    if (count <= 0)
        return -1;
    if (count == 1)
        return IMakeFatTreeRecur(first, count);

    Split split;
    IFindSplitAxis(first, count, split);

    // Leaves that reach across more than half the group along the axis would
    // make both halves large; they are kept in a subtree of their own. The
    // run becomes the fat leaves, then the thin ones, each in run order.
    int32_t numFat = 0, numThin = 0;
    int32_t* thin = fScratch.data() + first;
    for (int32_t i = first; i < first + count; i++) {
        const int32_t leaf = fOrder[static_cast<size_t>(i)];
        float lo, hi;
        IDepthAlong(leaf, split.fAxis, lo, hi);
        if (hi - lo > 0.5f * split.fLength)
            fOrder[static_cast<size_t>(first + numFat++)] = leaf;
        else
            thin[numThin++] = leaf;
    }
    std::memcpy(fOrder.data() + first + numFat, thin, sizeof(int32_t) * size_t(numThin));

    if (numFat > 0 && numThin == 0)
        return IMakeFatTreeRecur(first, count);
    if (numFat > 0) {
        const int32_t fat = IMakeFatTreeRecur(first, numFat);
        const int32_t rest = IMakeTreeRecur(first + numFat, numThin);
        const int32_t at = IAddInterior(split, false);
        fPrepTree[static_cast<size_t>(at)].fChildren[0] = fat;
        fPrepTree[static_cast<size_t>(at)].fChildren[1] = rest;
        return static_cast<int32_t>(fLeaves.size()) + at;
    }
    return INewInterior(split, false, split.fAxis, first, count);
}

int32_t voSpaceTreeMaker::IMakeFatTreeRecur(int32_t first, int32_t count) {
    if (count <= 0)
        return -1;
    if (count == 1)
        return fOrder[static_cast<size_t>(first)];

    Split split;
    IUnionOf(first, count, split);
    crBounds3Ext unionBox;
    const crPoint3 corners[2] = {split.fMins, split.fMaxs};
    unionBox.Reset(2, corners);
    unionBox.fMins = split.fMins;
    unionBox.fMaxs = split.fMaxs;
    const crPoint3 center = unionBox.GetCenter();

    // Split along the line from the centre to the leaf farthest from it.
    int32_t farthest = -1;
    float farDist2 = 0.f;
    for (int32_t i = first; i < first + count; i++) {
        const int32_t leaf = fOrder[static_cast<size_t>(i)];
        const float dist2 = (fRecs[static_cast<size_t>(leaf)].fCenter - center).MagnitudeSquared();
        if (dist2 > farDist2) {
            farDist2 = dist2;
            farthest = leaf;
        }
    }
    crVector3 axis;
    const float farDist = farthest >= 0 ? std::sqrt(farDist2) : 0.f;
    if (farthest >= 0 && farDist > 0.001f) {
        axis = (center - fRecs[static_cast<size_t>(farthest)].fCenter) / farDist;
    } else {
        Split byExtent;
        IFindSplitAxis(first, count, byExtent);
        axis = byExtent.fAxis;
    }
    return INewInterior(split, true, axis, first, count);
}

void voSpaceTreeMaker::ISortList(int32_t first, int32_t count, const crVector3& axis) {
    // The core's radix sort takes a list linked from the last leaf to the
    // first, orders it by the key's bits as an unsigned number in four
    // stable byte passes, then reverses the negative floats (whose bit
    // patterns order backwards) and puts them in front. The same passes run
    // here over arrays: equal non-negative keys end up last leaf first,
    // equal negative keys first leaf first, exactly as there.
    const size_t n = static_cast<size_t>(count);
    uint32_t* keys = fSortKeys.data();
    int32_t* leaves = fScratch.data();
    for (size_t i = 0; i < n; i++) {
        const int32_t leaf = fOrder[static_cast<size_t>(first) + n - 1 - i];
        const crPoint3& c = fRecs[static_cast<size_t>(leaf)].fCenter;
        const float key = c.fX * axis.fX + c.fY * axis.fY + c.fZ * axis.fZ;
        std::memcpy(&keys[i], &key, sizeof key);
        leaves[i] = leaf;
    }

    uint32_t counts[4][256] = {};
    for (size_t i = 0; i < n; i++) {
        for (int b = 0; b < 4; b++)
            counts[b][(keys[i] >> (8 * b)) & 0xFF]++;
    }
    uint32_t* keysOut = fSortKeysTmp.data();
    int32_t* leavesOut = fSortTmp.data();
    for (int b = 0; b < 4; b++) {
        // A pass in which every key has the same byte keeps the order.
        if (counts[b][(keys[0] >> (8 * b)) & 0xFF] == n)
            continue;
        uint32_t start[256];
        uint32_t sum = 0;
        for (int v = 0; v < 256; v++) {
            start[v] = sum;
            sum += counts[b][v];
        }
        for (size_t i = 0; i < n; i++) {
            const uint32_t at = start[(keys[i] >> (8 * b)) & 0xFF]++;
            keysOut[at] = keys[i];
            leavesOut[at] = leaves[i];
        }
        std::swap(keys, keysOut);
        std::swap(leaves, leavesOut);
    }

    // Negative keys are the tail (sign bit set); they go first, reversed.
    size_t numNegative = 0;
    for (int v = 128; v < 256; v++)
        numNegative += counts[3][v];
    int32_t* out = fOrder.data() + first;
    for (size_t i = 0; i < numNegative; i++)
        out[i] = leaves[n - 1 - i];
    for (size_t i = 0; i < n - numNegative; i++)
        out[numNegative + i] = leaves[i];
}

// ---- Flattening ----

void voSpaceTreeMaker::IMakeSpaceTree(int32_t root, voSpaceTree* tree) {
    // The interior nodes level by level, each level left to right (first
    // child's side first): a breadth-first walk gives exactly that order.
    const int32_t numLeaves = static_cast<int32_t>(fLeaves.size());
    std::vector<int32_t> byLevel;      // interior positions, level after level
    std::vector<size_t> levelStart{0}; // where each level starts in byLevel
    byLevel.reserve(fPrepTree.size());
    if (root >= numLeaves)
        byLevel.push_back(root - numLeaves);
    for (size_t begin = 0; begin < byLevel.size();) {
        const size_t end = byLevel.size();
        levelStart.push_back(end);
        for (size_t i = begin; i < end; i++) {
            for (int32_t child : fPrepTree[static_cast<size_t>(byLevel[i])].fChildren) {
                if (child >= numLeaves)
                    byLevel.push_back(child - numLeaves);
            }
        }
        begin = end;
    }

    auto finalIndex = [&](int32_t child) {
        return child < numLeaves ? child : fPrepTree[static_cast<size_t>(child - numLeaves)].fIndex;
    };
    for (size_t level = levelStart.size() - 1; level-- > 0;) {
        for (size_t i = levelStart[level]; i < levelStart[level + 1]; i++) {
            voSpacePrepNode& prep = fPrepTree[static_cast<size_t>(byLevel[i])];
            const int32_t index = static_cast<int32_t>(tree->fTree.size());
            voSpaceTreeNode& made = tree->fTree.emplace_back();
            made.fWorldBounds.Reset(&prep.fWorldBounds);
            made.fFlags = voSpaceTreeNode::kNone;
            made.fChildren[0] = finalIndex(prep.fChildren[0]);
            made.fChildren[1] = finalIndex(prep.fChildren[1]);
            tree->fTree[static_cast<size_t>(made.fChildren[0])].fParent = index;
            tree->fTree[static_cast<size_t>(made.fChildren[1])].fParent = index;
            prep.fIndex = index;
        }
    }
}
