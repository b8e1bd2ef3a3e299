#include "voDrawable/voSpaceTreeMaker.h"

#include "voDrawable/voSpaceTree.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// A box of no size at the origin: what leaves without real bounds become,
// and the single node of a tree without leaves.
void IMakePointBox(crBounds3Ext& bnd) {
    const crPoint3 origin(0.f, 0.f, 0.f);
    bnd.Reset(&origin);
}

} // namespace

voSpaceTreeMaker::~voSpaceTreeMaker() = default;

int32_t voSpaceTreeMaker::AddLeaf(const crBounds3Ext& worldBounds, bool disable) {
    auto leaf = std::make_unique<voSpacePrepNode>();
    const int32_t index = static_cast<int32_t>(fLeaves.size());
    leaf->fDataIndex = index;
    if (worldBounds.GetType() == kBoundsNormal)
        leaf->fWorldBounds.Reset(&worldBounds);
    else
        IMakePointBox(leaf->fWorldBounds);
    fLeaves.push_back(std::move(leaf));
    fDisabled.SetBit(static_cast<uint32_t>(index), disable);
    return index;
}

void voSpaceTreeMaker::Cleanup() {
    fPrepTree.reset();
    fLeaves.clear();
    fDisabled.Reset();
    fSortScratch.reset();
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
        node.fWorldBounds.Reset(&fLeaves[0]->fWorldBounds);
        node.fFlags = voSpaceTreeNode::kIsLeaf;
        node.fParent = voSpaceTree::kRootParent;
        node.fLeafIndex = 0;
        tree->fRoot = 0;
        tree->fNumLeaves = 1;
        if (fDisabled.IsBitSet(0))
            tree->SetLeafFlag(0, voSpaceTreeNode::kDisabled, true);
    } else {
        fSortScratch = std::make_unique<crRadixSortElem[]>(static_cast<size_t>(numLeaves));
        NodeList all;
        all.reserve(fLeaves.size());
        for (const auto& leaf : fLeaves)
            all.push_back(leaf.get());
        fPrepTree = IMakeTreeRecur(all);
        fSortScratch.reset();

        // Leaves first, at their own indices; then the interior nodes level
        // by level from the deepest, so that every node follows its children
        // and the root comes last.
        tree->fTree.reserve(static_cast<size_t>(numLeaves) * 2 - 1);
        tree->fTree.resize(static_cast<size_t>(numLeaves));
        IGatherLeavesRecur(fPrepTree.get(), tree);
        for (int level = IDepth(fPrepTree.get()) - 1; level >= 0; level--)
            IMakeSpaceTreeRecur(fPrepTree.get(), tree, level, 0);

        tree->fRoot = static_cast<int32_t>(tree->fTree.size()) - 1;
        tree->fTree.back().fParent = voSpaceTree::kRootParent;
        tree->fNumLeaves = numLeaves;
        for (int32_t i = 0; i < numLeaves; i++) {
            if (fDisabled.IsBitSet(static_cast<uint32_t>(i)))
                tree->SetLeafFlag(i, voSpaceTreeNode::kDisabled, true);
        }
    }

    Cleanup();
    return tree;
}

// ---- The intermediate tree ----

std::unique_ptr<voSpacePrepNode> voSpaceTreeMaker::INewInterior(const crBounds3Ext& bnd,
                                                                const NodeList& nodes) {
    NodeList lower, upper;
    ISplitList(nodes, lower, upper);
    auto node = std::make_unique<voSpacePrepNode>();
    node->fWorldBounds.Reset(&bnd);
    node->fDataIndex = -1;
    node->fChildren[0] = IMakeTreeRecur(lower);
    node->fChildren[1] = IMakeTreeRecur(upper);
    fTreeSize++;
    return node;
}

std::unique_ptr<voSpacePrepNode> voSpaceTreeMaker::IMakeTreeRecur(const NodeList& nodes) {
    if (nodes.empty())
        return nullptr;
    if (nodes.size() == 1)
        return IMakeFatTreeRecur(nodes);

    crVector3 axis;
    float length;
    crBounds3Ext bnd;
    IFindSplitAxis(nodes, axis, length, bnd);

    // Leaves that reach across more than half the group along the axis would
    // make both halves large; they are kept in a subtree of their own.
    NodeList fat, thin;
    for (voSpacePrepNode* node : nodes) {
        crPoint2 depth;
        node->fWorldBounds.TestPlane(axis, depth);
        if (depth.fY - depth.fX > 0.5f * length)
            fat.push_back(node);
        else
            thin.push_back(node);
    }

    if (!fat.empty() && thin.empty())
        return IMakeFatTreeRecur(nodes);
    if (!fat.empty()) {
        auto node = std::make_unique<voSpacePrepNode>();
        node->fWorldBounds.Reset(&bnd);
        node->fDataIndex = -1;
        node->fChildren[0] = IMakeFatTreeRecur(fat);
        node->fChildren[1] = IMakeTreeRecur(thin);
        fTreeSize++;
        return node;
    }

    NodeList sorted = nodes;
    ISortList(sorted, axis);
    return INewInterior(bnd, sorted);
}

std::unique_ptr<voSpacePrepNode> voSpaceTreeMaker::IMakeFatTreeRecur(const NodeList& nodes) {
    if (nodes.empty())
        return nullptr;
    if (nodes.size() == 1) {
        // A copy, so the intermediate tree never shares a node with fLeaves.
        auto node = std::make_unique<voSpacePrepNode>();
        node->fWorldBounds.Reset(&nodes[0]->fWorldBounds);
        node->fIndex = nodes[0]->fIndex;
        node->fDataIndex = nodes[0]->fDataIndex;
        return node;
    }

    crBounds3Ext bnd;
    bnd.MakeEmpty();
    for (voSpacePrepNode* node : nodes)
        bnd.Union(&node->fWorldBounds);
    const crPoint3 center = bnd.GetCenter();

    // Split along the line from the centre to the leaf farthest from it.
    const voSpacePrepNode* farthest = nullptr;
    float farDist2 = 0.f;
    for (voSpacePrepNode* node : nodes) {
        const float dist2 = (node->fWorldBounds.GetCenter() - center).MagnitudeSquared();
        if (dist2 > farDist2) {
            farDist2 = dist2;
            farthest = node;
        }
    }
    crVector3 axis;
    const float farDist = farthest ? std::sqrt(farDist2) : 0.f;
    if (farthest && farDist > 0.001f) {
        axis = (center - farthest->fWorldBounds.GetCenter()) / farDist;
    } else {
        float length;
        crBounds3Ext unused;
        IFindSplitAxis(nodes, axis, length, unused);
    }

    NodeList sorted = nodes;
    ISortList(sorted, axis);
    return INewInterior(bnd, sorted);
}

void voSpaceTreeMaker::IFindSplitAxis(const NodeList& nodes, crVector3& axis, float& length,
                                      crBounds3Ext& bnd) const {
    bnd.MakeEmpty();
    for (voSpacePrepNode* node : nodes)
        bnd.Union(&node->fWorldBounds);
    const crVector3 extent = bnd.GetMaxs() - bnd.GetMins();
    if (extent.fX >= extent.fY && extent.fX >= extent.fZ) {
        axis.Set(1.f, 0.f, 0.f);
        length = extent.fX;
    } else if (extent.fY > extent.fX && extent.fY >= extent.fZ) {
        axis.Set(0.f, 1.f, 0.f);
        length = extent.fY;
    } else {
        axis.Set(0.f, 0.f, 1.f);
        length = extent.fZ;
    }
}

void voSpaceTreeMaker::ISortList(NodeList& nodes, const crVector3& axis) {
    // Linked from the last node to the first, as the sort keeps the order of
    // equal keys.
    const size_t count = nodes.size();
    crRadixSortElem* head = nullptr;
    for (size_t i = 0; i < count; i++) {
        crRadixSortElem& elem = fSortScratch[i];
        voSpacePrepNode* node = nodes[i];
        const crPoint3& c = node->fWorldBounds.GetCenter();
        elem.fKey.fFloat = c.fX * axis.fX + c.fY * axis.fY + c.fZ * axis.fZ;
        elem.fBody = node;
        elem.fNext = head;
        head = &elem;
    }
    crRadixSortElem* sorted = fSorter.Sort(head, crRadixSort::kFloat);
    size_t i = 0;
    for (crRadixSortElem* elem = sorted; elem && i < count; elem = elem->fNext)
        nodes[i++] = static_cast<voSpacePrepNode*>(elem->fBody);
}

void voSpaceTreeMaker::ISplitList(const NodeList& nodes, NodeList& lower, NodeList& upper) const {
    const size_t half = nodes.size() / 2;
    lower.assign(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(half));
    upper.assign(nodes.begin() + static_cast<std::ptrdiff_t>(half), nodes.end());
}

int voSpaceTreeMaker::IDepth(const voSpacePrepNode* node) const {
    if (!node)
        return 0;
    const int a = IDepth(node->fChildren[0].get());
    const int b = IDepth(node->fChildren[1].get());
    return 1 + (a > b ? a : b);
}

// ---- Flattening ----

void voSpaceTreeMaker::IGatherLeavesRecur(voSpacePrepNode* node, voSpaceTree* tree) {
    if (!node->fChildren[0]) {
        voSpaceTreeNode& leaf = tree->fTree[static_cast<size_t>(node->fDataIndex)];
        leaf.fWorldBounds.Reset(&node->fWorldBounds);
        leaf.fFlags = voSpaceTreeNode::kIsLeaf;
        leaf.fLeafIndex = node->fDataIndex;
        node->fIndex = node->fDataIndex;
        return;
    }
    IGatherLeavesRecur(node->fChildren[0].get(), tree);
    IGatherLeavesRecur(node->fChildren[1].get(), tree);
}

void voSpaceTreeMaker::IMakeSpaceTreeRecur(voSpacePrepNode* node, voSpaceTree* tree, int level,
                                           int current) {
    if (!node->fChildren[0])
        return;
    if (current < level) {
        IMakeSpaceTreeRecur(node->fChildren[0].get(), tree, level, current + 1);
        IMakeSpaceTreeRecur(node->fChildren[1].get(), tree, level, current + 1);
        return;
    }
    const int32_t index = static_cast<int32_t>(tree->fTree.size());
    tree->fTree.emplace_back();
    voSpaceTreeNode& made = tree->fTree.back();
    made.fWorldBounds.Reset(&node->fWorldBounds);
    made.fFlags = voSpaceTreeNode::kNone;
    made.fChildren[0] = node->fChildren[0]->fIndex;
    made.fChildren[1] = node->fChildren[1]->fIndex;
    tree->fTree[static_cast<size_t>(made.fChildren[0])].fParent = index;
    tree->fTree[static_cast<size_t>(made.fChildren[1])].fParent = index;
    node->fIndex = index;
}
