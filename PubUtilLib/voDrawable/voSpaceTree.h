// voSpaceTree: a two-way branching tree of world-space boxes over a set of
// leaves (the spans of a drawable, the drawables of a scene node, the scene
// nodes of the page tree). It finds the leaves that a volume touches, lets
// single leaves move or be switched off, and recomputes the boxes above
// moved leaves lazily.
//
// Owned by whoever asked for it (drawable, scene node, page tree manager);
// trees are made by voSpaceTreeMaker or read from a page. In a made tree the
// leaves come first with node index = leaf index, every interior node
// follows both of its children, and the root is the last node; the harvest
// through a bit cache relies on leaf index = node index.
//
// Node indices are stored as 16 bits in the record, so a stored tree holds
// at most 32768 nodes; in memory they are 32 bits wide so that trees built
// at run time over many leaves stay whole.
//
// Harvests walk a compact copy of the tree's shape kept in depth-first order
// (first child before second): each entry holds a node's index, leaf index
// and flags and the position just past its subtree, so a subtree is one run
// of entries. A harvest is then a forward scan that skips culled or
// disabled subtrees in one step, takes a wholly inside subtree by scanning
// its run, and never recurses; only the boxes it tests are read from the
// nodes themselves. The copy follows every switch of a node (kDisabled).
//
// Main thread only: the harvests share process-wide scratch words.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crGeometry3.h"
#include "voCreatable.h"

#include <cstdint>
#include <vector>

class crStream;
class crResMgr;
class voVolumeIsect;

class voSpaceTreeNode {
public:
    enum {
        kNone = 0x0,
        kIsLeaf = 0x1,
        kDirty = 0x2,    // the box must be recomputed from the children
        kDisabled = 0x4, // the node and everything below it is skipped
        kEmpty = 0x8,    // the root of a tree without leaves
        kEnabledTemp = 0x10
    };

    bool IsLeaf() const { return (fFlags & kIsLeaf) != 0; }
    bool IsDisabled() const { return (fFlags & kDisabled) != 0; }
    bool IsDirty() const { return (fFlags & kDirty) != 0; }
    const crBounds3Ext& GetWorldBounds() const { return fWorldBounds; }

    crBounds3Ext fWorldBounds; // interior: union of the enabled children (after a refresh)
    uint16_t fFlags = kNone;
    int32_t fParent = -1; // kRootParent for the root
    union {
        int32_t fChildren[2]; // interior node
        int32_t fLeafIndex;   // leaf: shares the first child slot
    };

    voSpaceTreeNode() : fChildren{0, 0} {}
};

class voSpaceTree : public voCreatable {
    VO_CREATABLE(voSpaceTree, voCreatable)

public:
    enum { kRootParent = -1 };
    enum voHarvestFlags : uint16_t { kNone = 0, kSortBackToFront = 1, kSortFrontToBack = 2 };

    voSpaceTree() = default;

    // Structure.
    int32_t GetNumNodes() const { return static_cast<int32_t>(fTree.size()); }
    const voSpaceTreeNode& GetNode(int32_t which) const {
        return fTree[static_cast<size_t>(which)];
    }
    int32_t GetRoot() const { return fRoot; }
    int32_t GetNumLeaves() const { return fNumLeaves; }
    // True for a tree without leaves (or without any node).
    bool IsEmpty() const { return fTree.empty() || (IRootNode().fFlags & voSpaceTreeNode::kEmpty); }
    bool IsRootDirty() const { return !fTree.empty() && IRootNode().IsDirty(); }
    // The root's box, as last refreshed (an empty box for a tree without
    // nodes).
    const crBounds3Ext& GetWorldBounds() const;

    // Leaves. SetLeafFlag takes kDisabled: a node whose two children are both
    // disabled is disabled too, and enabling a leaf enables the ancestors
    // that were disabled. MoveLeaf gives a leaf new bounds and marks the
    // path above it dirty. Neither refreshes any box; Refresh does.
    void SetLeafFlag(int32_t leaf, uint16_t flag, bool on = true);
    void MoveLeaf(int32_t leaf, const crBounds3Ext& bnd);
    void Refresh();
    // Marks the root dirty, so that whoever watches the root (the node above
    // this tree) takes its box again; nothing is recomputed.
    void MakeDirty() {
        if (!fTree.empty())
            fTree[static_cast<size_t>(fRoot)].fFlags |= voSpaceTreeNode::kDirty;
    }

    // Harvesting. The cache, when set, is a bit set over node indices that
    // the owner keeps (a node is visited only when its bit is set); the
    // tree never owns it.
    void SetCache(crBitVector* cache) { fCache = cache; }
    crBitVector* GetCache() const { return fCache; }
    // Sets the bit of every enabled leaf below subRoot in list; totList
    // collects the nodes visited (over node indices) and stops a second
    // visit.
    void HarvestLeaves(int32_t subRoot, crBitVector& totList, crBitVector& list) const;
    // Sets the bit of every enabled leaf whose box the volume does not cull;
    // without a volume, of every enabled leaf.
    void HarvestLeaves(voVolumeIsect* cullFunc, crBitVector& list);
    // Calls found(bit) for every leaf whose bit HarvestLeaves(subRoot, ...)
    // would set in its list: the enabled leaves below subRoot (with a cache,
    // only below nodes whose cache bit is set, and named by node index;
    // without, by leaf index). Nothing records the nodes passed: for a
    // caller that takes disjoint subtrees of one tree, which never meet a
    // node twice.
    template <class Found>
    void ForEachEnabledLeaf(int32_t subRoot, Found&& found) const {
        if (IsEmpty() || !IValidNode(subRoot))
            return;
        // The walk starts at the root: a whole tree, the common case of a
        // drawable seen whole, needs no look into the position table.
        const int32_t begin = subRoot == fRoot ? 0 : fWalkPos[static_cast<size_t>(subRoot)];
        const int32_t end = fWalk[static_cast<size_t>(begin)].fEnd;
        for (int32_t pos = begin; pos < end;) {
            const WalkEntry& e = fWalk[static_cast<size_t>(pos)];
            const auto node = static_cast<uint32_t>(e.fNode);
            if ((e.fFlags & voSpaceTreeNode::kDisabled) ||
                (fCache && !((fCache->GetBitVector(node >> 5) >> (node & 31)) & 1u))) {
                pos = e.fEnd;
                continue;
            }
            if (e.fFlags & voSpaceTreeNode::kIsLeaf)
                found(fCache ? node : static_cast<uint32_t>(e.fLeaf));
            ++pos;
        }
    }

    // State kept for the sorted harvests of the pipeline's cull tree.
    void SetViewPos(const crPoint3& pos) { fViewPos = pos; }
    const crPoint3& GetViewPos() const { return fViewPos; }
    voVolumeIsect* GetCullFunc() const { return fCullFunc; }

    // Record: i16 root, u32 leaf count, u32 node count, then per node its
    // box, u16 flags, i16 parent, i16 first child or leaf index, i16 second
    // child (0 for a leaf). A record whose indices do not form a tree is
    // refused (logged) and leaves the tree without nodes.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    friend class voSpaceTreeMaker;

    // The depth-first copy of the tree's shape that the harvests walk.
    struct WalkEntry {
        int32_t fNode;   // node index
        int32_t fEnd;    // position just past this node's subtree
        int32_t fLeaf;   // leaf index of a leaf, -1 for an interior node
        uint32_t fFlags; // kIsLeaf as built, kDisabled kept in step with fTree
    };
    // Where a harvest gathers the bits it sets before they reach the
    // caller's vectors; two for the process (see the source file).
    struct ScratchWords;
    static ScratchWords& IScratch(int which);

    const voSpaceTreeNode& IRootNode() const { return fTree[static_cast<size_t>(fRoot)]; }
    bool IValidNode(int32_t which) const {
        return which >= 0 && static_cast<size_t>(which) < fTree.size();
    }

    void IRefreshRecur(int32_t which);
    void IHarvestLeaves(int32_t which, crBitVector& totList, crBitVector& list) const;
    void IHarvestEnabledLeaves(int32_t which, crBitVector& totList, crBitVector& list) const;
    // From the root, testing boxes against fCullFunc.
    void IHarvestAndCullLeaves(ScratchWords& found) const;
    // Gathers every enabled leaf in walk positions [from, to), skipping
    // disabled subtrees.
    void IHarvestRun(int32_t from, int32_t to, ScratchWords& found) const;
    // True when the nodes read form one tree under the root.
    bool IValidate() const;
    void IClear();

    // What the walk is built from, per node: the children, or the leaf
    // index and 0 for a leaf, and IWalkFlags.
    struct WalkShape {
        int32_t fFirst;
        int32_t fSecond;
        uint32_t fFlags;
    };
    // Rebuilds the walk from fTree (after a tree is made or read), or from
    // the shape its maker already holds.
    void IBuildWalk();
    void IBuildWalk(const std::vector<WalkShape>& shape);
    // What a walk entry keeps of a node's flags: whether it is a leaf (fixed
    // when the walk is built) and whether it is switched off.
    static uint32_t IWalkFlags(const voSpaceTreeNode& node) {
        return node.fFlags & (voSpaceTreeNode::kIsLeaf | voSpaceTreeNode::kDisabled);
    }
    // Copies node `which`'s switch into its walk entry.
    void ISyncFlags(int32_t which) {
        if (fWalkPos.empty())
            return;
        const int32_t pos = fWalkPos[static_cast<size_t>(which)];
        if (pos < 0)
            return;
        WalkEntry& e = fWalk[static_cast<size_t>(pos)];
        e.fFlags = (e.fFlags & ~uint32_t(voSpaceTreeNode::kDisabled)) |
                   (fTree[static_cast<size_t>(which)].fFlags & voSpaceTreeNode::kDisabled);
    }

    std::vector<voSpaceTreeNode> fTree;
    crBitVector* fCache = nullptr; // not owned
    int32_t fNumLeaves = 0;
    int32_t fRoot = 0;
    uint16_t fHarvestFlags = kNone;
    voVolumeIsect* fCullFunc = nullptr; // volume of the last harvest; not owned
    crPoint3 fViewPos;

    std::vector<WalkEntry> fWalk;  // depth-first from the root; empty for an empty tree
    std::vector<int32_t> fWalkPos; // node index -> position in fWalk
    int32_t fLeafWords = 0;        // words that cover every leaf index of the tree
};
