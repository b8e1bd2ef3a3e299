// voSpaceTreeMaker: builds a voSpaceTree from a list of leaf boxes.
//
// Leaves are added one by one (AddLeaf gives each its index); MakeTree then
// builds an intermediate tree by recursive splitting, flattens it into a new
// tree that the caller owns, and resets the maker for the next tree. The
// split keeps large ("fat") leaves apart from small ones: a leaf wider than
// half the extent of the group along the split axis goes into a subtree of
// its own, the others are sorted along the axis and halved.
//
// Building works on flat arrays: each leaf's box and centre are copied once
// into a compact record, the groups being split are runs of those records
// in one array, split and sorted in place, so a level of the build is a few
// passes over contiguous memory. The order of every group, the tie rules of
// the sort and the float arithmetic are those of splitting lists of boxes,
// so the tree is the same one node for node.
//
// The maker owns its leaves and the intermediate tree; nothing it hands out
// refers back to it. Reusable, not shared between threads.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crBounds.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

class voSpaceTree;

// A leaf as added.
class voSpacePrepNode {
public:
    crBounds3Ext fWorldBounds;
    int32_t fDataIndex = -1; // the leaf index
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
    // What the split reads of a leaf, copied once per tree and moved with
    // the leaf as the runs are split and sorted; kept small, since every
    // level of the build moves every record.
    struct LeafRec {
        enum : uint32_t {
            kOriented = 0x80000000u,  // its extent along an axis needs the oriented box
            kOwnCenter = 0x40000000u, // its box keeps a centre other than the midpoint
            kLeafMask = 0x3FFFFFFFu
        };
        crPoint3 fMins;
        crPoint3 fMaxs;
        uint32_t fLeaf; // leaf index and the flags above

        int32_t Leaf() const { return static_cast<int32_t>(fLeaf & kLeafMask); }
    };
    // The centre of a leaf's box as the box gives it: the midpoint of its
    // corners, computed as the box computes it, or the one it kept.
    crPoint3 ICenterOf(const LeafRec& rec) const {
        if (rec.fLeaf & LeafRec::kOwnCenter)
            return fOwnCenters[static_cast<size_t>(rec.Leaf())];
        return (rec.fMins + rec.fMaxs) * 0.5f;
    }
    // A group's union box and the split direction found for it.
    struct Split {
        crPoint3 fMins;
        crPoint3 fMaxs;
        crVector3 fAxis;
        float fLength = 0.f;
    };
    // An interior node of the intermediate tree: its union box, whether the
    // box's centre was asked for (it is then kept in the box), and its
    // children as node numbers (below the leaf count a leaf, else the leaf
    // count plus a position in fPrepTree).
    struct PrepInterior {
        crPoint3 fMins;
        crPoint3 fMaxs;
        int32_t fChildren[2];
        int32_t fIndex; // the node's index in the final tree
        bool fCenterKept;
    };

    void Cleanup();

    // Both take a run of leaves in fRecs[buf] and return the node made for
    // it. A run that is reordered is written to the other buffer, at the
    // same positions, and its parts are split from there.
    // A run whose union box is known already passes it in known.
    int32_t IMakeTreeRecur(int buf, int32_t first, int32_t count, const Split* known = nullptr);
    int32_t IMakeFatTreeRecur(int buf, int32_t first, int32_t count);
    // Sorts the run along axis and makes an interior node whose children
    // are made from the run's lower and upper halves.
    int32_t INewInterior(const Split& split, bool centerKept, const crVector3& axis, bool keysReady,
                         int buf, int32_t first, int32_t count);
    int32_t IAddInterior(const Split& split, bool centerKept, int32_t child0, int32_t child1);
    void IUnionOf(int buf, int32_t first, int32_t count, Split& split) const;
    void IFindSplitAxis(int buf, int32_t first, int32_t count, Split& split) const;
    // The axis and length of the union box's longest extent.
    static void IChooseAxis(Split& split);
    // The range of axis . x over a leaf's box.
    void IDepthAlong(const LeafRec& rec, const crVector3& axis, float& lo, float& hi) const;
    // Orders a run by the leaves' centres along axis, as the core's radix
    // sort orders a list linked from the run's last leaf to its first; the
    // sorted run is written to the other buffer, with the union boxes of its
    // lower and upper halves in halves. keysReady: fSortItems already holds
    // the keys in list order.
    void ISortList(int buf, int32_t first, int32_t count, const crVector3& axis, bool keysReady,
                   Split* halves);

    // Writes the interior nodes into tree, deepest level first.
    void IMakeSpaceTree(int32_t root, voSpaceTree* tree);
    // Writes the tree's walk; root as given to IMakeSpaceTree.
    void IMakeWalk(int32_t root, voSpaceTree* tree);

    // The added leaves in leaf order, in blocks that double in size, so
    // that adding a leaf never moves the ones already added, a small tree
    // takes one small block and a large one a few large blocks.
    class LeafList {
    public:
        size_t size() const { return fSize; }
        voSpacePrepNode& operator[](size_t i) {
            const size_t b = IBlockOf(i);
            return fBlocks[b][i - IBlockStart(b)];
        }
        const voSpacePrepNode& operator[](size_t i) const {
            const size_t b = IBlockOf(i);
            return fBlocks[b][i - IBlockStart(b)];
        }
        voSpacePrepNode& emplace_back() {
            if (fBlocks.empty() || fBlocks.back().size() == fBlocks.back().capacity())
                IAddBlock();
            fSize++;
            return fBlocks.back().emplace_back();
        }
        void clear() {
            fBlocks.clear();
            fSize = 0;
        }

    private:
        // Block b holds kFirstBlock << b leaves and starts at leaf
        // kFirstBlock * (2^b - 1).
        static constexpr size_t kFirstShift = 10;
        static size_t IBlockOf(size_t i) {
            return static_cast<size_t>(std::bit_width((i >> kFirstShift) + 1)) - 1;
        }
        static size_t IBlockStart(size_t b) { return ((size_t(1) << b) - 1) << kFirstShift; }
        // Appends an empty block with room for its share of leaves; a block
        // never grows past that room, so its leaves never move.
        void IAddBlock();

        std::vector<std::vector<voSpacePrepNode>> fBlocks;
        size_t fSize = 0;
    };
    LeafList fLeaves;
    crBitVector fDisabled; // one bit per leaf
    int32_t fTreeSize = 0;

    // Alive only while a tree is made.
    std::vector<PrepInterior> fPrepTree; // the interior nodes made by the splits
    std::vector<LeafRec> fRecs[2];       // the leaves, split in runs, in two buffers
    std::vector<uint8_t> fFat;           // per leaf of a run: fat or thin
    std::vector<crPoint3> fOwnCenters;   // per leaf, for kOwnCenter (else empty)
    std::vector<uint64_t> fSortItems;    // sort key over run position, in list order
    std::vector<uint64_t> fSortItemsTmp;
    std::vector<uint32_t> fSortCounts; // digit counts of the passes
};
