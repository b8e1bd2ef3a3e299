// voSpaceTreeMaker: builds a voSpaceTree from a list of leaf boxes.
//
// Leaves are added one by one (AddLeaf gives each its index); MakeTree then
// builds an intermediate tree of voSpacePrepNode by recursive splitting,
// flattens it into a new tree that the caller owns, and resets the maker for
// the next tree. The split keeps large ("fat") leaves apart from small ones:
// a leaf wider than half the extent of the group along the split axis goes
// into a subtree of its own, the others are sorted along the axis and halved.
//
// The maker owns its leaf list and the intermediate tree; nothing it hands
// out refers back to it. Reusable, not shared between threads.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crRadixSort.h"

#include <cstdint>
#include <memory>
#include <vector>

class voSpaceTree;

// A node of the intermediate tree.
class voSpacePrepNode {
public:
    crBounds3Ext fWorldBounds;
    int32_t fIndex = 0;                            // the node's index in the final tree
    int32_t fDataIndex = -1;                       // the leaf index; -1 for an interior node
    std::unique_ptr<voSpacePrepNode> fChildren[2]; // both null for a leaf
};

class voSpaceTreeMaker {
public:
    voSpaceTreeMaker() = default;
    ~voSpaceTreeMaker();
    voSpaceTreeMaker(const voSpaceTreeMaker&) = delete;
    voSpaceTreeMaker& operator=(const voSpaceTreeMaker&) = delete;

    // Adds a leaf and returns its index (0, 1, 2, ...). Bounds that are not
    // of the normal type become a point box at the origin.
    int32_t AddLeaf(const crBounds3Ext& worldBounds, bool disable = false);
    int32_t GetNumLeaves() const { return static_cast<int32_t>(fLeaves.size()); }

    // A new tree over the leaves added since the last one (the caller owns
    // it); the maker is empty again afterwards.
    voSpaceTree* MakeTree();

    // The number of interior intermediate nodes made by the last MakeTree.
    int32_t GetTreeSize() const { return fTreeSize; }

private:
    using NodeList = std::vector<voSpacePrepNode*>;

    void Cleanup();

    std::unique_ptr<voSpacePrepNode> IMakeTreeRecur(const NodeList& nodes);
    std::unique_ptr<voSpacePrepNode> IMakeFatTreeRecur(const NodeList& nodes);
    std::unique_ptr<voSpacePrepNode> INewInterior(const crBounds3Ext& bnd, const NodeList& nodes);
    void IFindSplitAxis(const NodeList& nodes, crVector3& axis, float& length,
                        crBounds3Ext& bnd) const;
    // Orders nodes by their centre along axis.
    void ISortList(NodeList& nodes, const crVector3& axis);
    void ISplitList(const NodeList& nodes, NodeList& lower, NodeList& upper) const;

    void IGatherLeavesRecur(voSpacePrepNode* node, voSpaceTree* tree);
    void IMakeSpaceTreeRecur(voSpacePrepNode* node, voSpaceTree* tree, int level, int current);
    int IDepth(const voSpacePrepNode* node) const;

    std::vector<std::unique_ptr<voSpacePrepNode>> fLeaves;
    std::unique_ptr<crRadixSortElem[]> fSortScratch; // one per leaf while a tree is made
    crBitVector fDisabled;                           // one bit per leaf
    std::unique_ptr<voSpacePrepNode> fPrepTree;
    int32_t fTreeSize = 0;
    crRadixSort fSorter;
};
