#include "voDrawable/voSpaceTreeMaker.h"

#include "voDrawable/voSpaceTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <sys/mman.h>

namespace {

// A box of no size at the origin: what leaves without real bounds become,
// and the single node of a tree without leaves.
void IMakePointBox(crBounds3Ext& bnd) {
    const crPoint3 origin(0.f, 0.f, 0.f);
    bnd.Reset(&origin);
}

// Runs up to this long are sorted by insertion rather than in byte passes
// (whose tables cost more than such a run); a position in one fits in a
// byte.
constexpr size_t kShortRun = 40;

// Runs longer than this take wider digits in the radix passes, whose larger
// tables they repay.
constexpr size_t kLongRun = 4096;

// Stable LSD passes over the high 32 bits of each item, kBits at a time;
// the sorted items end up in items (the two arrays may be swapped). A pass
// in which every item has the same digit keeps the order and is left out.
// counts holds kPasses << kBits words.
template <int kBits, int kPasses>
void IRadixPasses(uint64_t*& items, uint64_t*& itemsOut, size_t n, uint32_t* counts) {
    constexpr uint32_t kDigits = 1u << kBits;
    constexpr uint32_t kMask = kDigits - 1;
    std::fill(counts, counts + kPasses * kDigits, 0u);
    for (size_t i = 0; i < n; i++) {
        const uint32_t k = uint32_t(items[i] >> 32);
#pragma GCC unroll 4
        for (int p = 0; p < kPasses; p++)
            counts[p * kDigits + ((k >> (p * kBits)) & kMask)]++;
    }
    for (int p = 0; p < kPasses; p++) {
        uint32_t* start = counts + p * kDigits;
        const int shift = 32 + p * kBits;
        if (start[(items[0] >> shift) & kMask] == n)
            continue;
        uint32_t sum = 0;
        for (uint32_t v = 0; v < kDigits; v++) {
            const uint32_t c = start[v];
            start[v] = sum;
            sum += c;
        }
        for (size_t i = 0; i < n; i++)
            itemsOut[start[(items[i] >> shift) & kMask]++] = items[i];
        std::swap(items, itemsOut);
    }
}

// A leaf's sort key along axis (the dot product of its box centre with the
// axis), as bits over its run position.
inline uint64_t ISortItemOf(const crPoint3& c, const crVector3& axis, size_t at) {
    const float key = c.fX * axis.fX + c.fY * axis.fY + c.fZ * axis.fZ;
    uint32_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return (uint64_t(bits) << 32) | uint32_t(at);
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

// Asks for huge pages over the whole 2 MB pages inside [p, p + bytes).
// Meant for large arrays that are written once, front to back, before
// anything else touches them: the kernel then maps and clears a few dozen
// huge pages instead of taking a fault for every 4 KB page. Only advice; it
// changes nothing where huge pages are off or the memory is already mapped.
void IAdviseHugePages(void* p, size_t bytes) {
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t begin = (at + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (at + bytes) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Sizes a scratch array that is about to be filled, with the advice above
// taken before its pages are first touched.
template <class T>
void ISizeFresh(std::vector<T>& v, size_t n, const T& fill = T()) {
    v.reserve(n);
    IAdviseHugePages(v.data(), n * sizeof(T));
    v.assign(n, fill);
}

} // namespace

voSpaceTreeMaker::~voSpaceTreeMaker() = default;

void voSpaceTreeMaker::LeafList::IAddBlock() {
    const size_t room = size_t(1) << (kFirstShift + fBlocks.size());
    std::vector<voSpacePrepNode>& block = fBlocks.emplace_back();
    block.reserve(room);
    IAdviseHugePages(block.data(), room * sizeof(voSpacePrepNode));
}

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
    std::vector<PrepInterior>().swap(fPrepTree);
    fLeaves.clear();
    for (std::vector<LeafRec>& recs : fRecs)
        std::vector<LeafRec>().swap(recs);
    std::vector<uint8_t>().swap(fFat);
    std::vector<crPoint3>().swap(fOwnCenters);
    std::vector<uint64_t>().swap(fSortItems);
    std::vector<uint64_t>().swap(fSortItemsTmp);
    std::vector<uint32_t>().swap(fSortCounts);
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
        ISizeFresh(fRecs[0], n);
        ISizeFresh(fRecs[1], n);
        ISizeFresh(fFat, n);
        ISizeFresh(fSortItems, n);
        ISizeFresh(fSortItemsTmp, n);
        fSortCounts.resize(3 << 11);
        fPrepTree.reserve(n - 1);
        IAdviseHugePages(fPrepTree.data(), (n - 1) * sizeof(PrepInterior));
        for (size_t i = 0; i < n; i++) {
            const crBounds3Ext& box = fLeaves[i].fWorldBounds;
            LeafRec& rec = fRecs[0][i];
            rec.fMins = box.GetMins();
            rec.fMaxs = box.GetMaxs();
            rec.fLeaf = static_cast<uint32_t>(i);
            if (!box.IsAxisAligned())
                rec.fLeaf |= LeafRec::kOriented;
            // Most boxes compute their centre from their corners; the few
            // that keep another one (moved after it was cached) keep it
            // aside.
            const crPoint3& center = box.GetCenter();
            const crPoint3 midpoint = (rec.fMins + rec.fMaxs) * 0.5f;
            if (std::memcmp(&center, &midpoint, sizeof center) != 0) {
                if (fOwnCenters.empty())
                    fOwnCenters.resize(n);
                fOwnCenters[i] = center;
                rec.fLeaf |= LeafRec::kOwnCenter;
            }
        }
        const int32_t root = IMakeTreeRecur(0, 0, numLeaves);

        IMakeSpaceTree(root, tree);

        tree->fRoot = static_cast<int32_t>(tree->fTree.size()) - 1;
        tree->fTree.back().fParent = voSpaceTree::kRootParent;
        tree->fNumLeaves = numLeaves;
        for (int32_t i = 0; i < numLeaves; i++) {
            if (fDisabled.IsBitSet(static_cast<uint32_t>(i)))
                tree->SetLeafFlag(i, voSpaceTreeNode::kDisabled, true);
        }
    }

    if (numLeaves < 2)
        tree->IBuildWalk();
    Cleanup();
    return tree;
}

// ---- The intermediate tree ----

void voSpaceTreeMaker::IUnionOf(int buf, int32_t first, int32_t count, Split& split) const {
    // As growing an empty box by each leaf in turn: the first one is taken
    // whole, the others widen it.
    const LeafRec* rec = fRecs[buf].data() + first;
    crPoint3 lo = rec[0].fMins, hi = rec[0].fMaxs;
    for (int32_t i = 1; i < count; i++) {
        hi.fX = IMax(hi.fX, rec[i].fMaxs.fX);
        lo.fX = IMin(lo.fX, rec[i].fMins.fX);
        hi.fY = IMax(hi.fY, rec[i].fMaxs.fY);
        lo.fY = IMin(lo.fY, rec[i].fMins.fY);
        hi.fZ = IMax(hi.fZ, rec[i].fMaxs.fZ);
        lo.fZ = IMin(lo.fZ, rec[i].fMins.fZ);
    }
    split.fMins = lo;
    split.fMaxs = hi;
}

void voSpaceTreeMaker::IFindSplitAxis(int buf, int32_t first, int32_t count, Split& split) const {
    IUnionOf(buf, first, count, split);
    IChooseAxis(split);
}

void voSpaceTreeMaker::IChooseAxis(Split& split) {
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

inline void voSpaceTreeMaker::IDepthAlong(const LeafRec& rec, const crVector3& axis, float& lo,
                                          float& hi) const {
    if (rec.fLeaf & LeafRec::kOriented) {
        crPoint2 depth;
        fLeaves[static_cast<size_t>(rec.Leaf())].fWorldBounds.TestPlane(axis, depth);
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

int32_t voSpaceTreeMaker::IAddInterior(const Split& split, bool centerKept, int32_t child0,
                                       int32_t child1) {
    fPrepTree.push_back({split.fMins, split.fMaxs, {child0, child1}, 0, centerKept});
    fTreeSize++;
    return static_cast<int32_t>(fLeaves.size() + fPrepTree.size()) - 1;
}

int32_t voSpaceTreeMaker::INewInterior(const Split& split, bool centerKept, const crVector3& axis,
                                       bool keysReady, int buf, int32_t first, int32_t count) {
    Split halves[2];
    ISortList(buf, first, count, axis, keysReady, halves); // into the other buffer
    const int32_t half = count / 2;
    const int32_t lower = IMakeTreeRecur(1 - buf, first, half, &halves[0]);
    const int32_t upper = IMakeTreeRecur(1 - buf, first + half, count - half, &halves[1]);
    return IAddInterior(split, centerKept, lower, upper);
}

int32_t voSpaceTreeMaker::IMakeTreeRecur(int buf, int32_t first, int32_t count,
                                         const Split* known) {
    if (count <= 0)
        return -1;
    if (count == 1)
        return IMakeFatTreeRecur(buf, first, count);

    Split split;
    if (known) {
        split = *known;
        IChooseAxis(split);
    } else {
        IFindSplitAxis(buf, first, count, split);
    }

    // Leaves that reach across more than half the group along the axis would
    // make both halves large; they are kept in a subtree of their own.
    // The same pass takes each leaf's sort key along the axis, which the
    // sort uses when no leaf is fat.
    // The loop works on local copies: its byte stores could otherwise
    // alias the split and the maker's arrays and force them to be reread
    // for every leaf.
    const LeafRec* run = fRecs[buf].data() + first;
    uint8_t* fat = fFat.data();
    uint64_t* items = fSortItems.data();
    const crVector3 axis = split.fAxis;
    const float limit = 0.5f * split.fLength;
    int32_t numFat = 0;
    for (int32_t i = 0; i < count; i++) {
        float lo, hi;
        IDepthAlong(run[i], axis, lo, hi);
        const bool isFat = hi - lo > limit;
        fat[i] = isFat;
        numFat += isFat;
        items[count - 1 - i] = ISortItemOf(ICenterOf(run[i]), axis, size_t(i));
    }
    if (numFat == 0)
        return INewInterior(split, false, axis, true, buf, first, count);
    if (numFat == count)
        return IMakeFatTreeRecur(buf, first, count);

    // The run moves to the other buffer as the fat leaves, then the thin
    // ones, each in run order.
    LeafRec* out = fRecs[1 - buf].data() + first;
    int32_t numPlaced = 0, numThin = 0;
    for (int32_t i = 0; i < count; i++) {
        if (fat[i])
            out[numPlaced++] = run[i];
        else
            out[numFat + numThin++] = run[i];
    }
    const int32_t fatTree = IMakeFatTreeRecur(1 - buf, first, numFat);
    const int32_t rest = IMakeTreeRecur(1 - buf, first + numFat, numThin);
    return IAddInterior(split, false, fatTree, rest);
}

int32_t voSpaceTreeMaker::IMakeFatTreeRecur(int buf, int32_t first, int32_t count) {
    if (count <= 0)
        return -1;
    if (count == 1)
        return fRecs[buf][static_cast<size_t>(first)].Leaf();

    Split split;
    IUnionOf(buf, first, count, split);
    // The union box's centre, as the box computes it.
    const crPoint3 center = (split.fMins + split.fMaxs) * 0.5f;

    // Split along the line from the centre to the leaf farthest from it.
    const LeafRec* run = fRecs[buf].data() + first;
    bool found = false;
    crPoint3 farthest;
    float farDist2 = 0.f;
    for (int32_t i = 0; i < count; i++) {
        const crPoint3 leafCenter = ICenterOf(run[i]);
        const float dist2 = (leafCenter - center).MagnitudeSquared();
        if (dist2 > farDist2) {
            farDist2 = dist2;
            farthest = leafCenter;
            found = true;
        }
    }
    crVector3 axis;
    const float farDist = found ? std::sqrt(farDist2) : 0.f;
    if (found && farDist > 0.001f) {
        axis = (center - farthest) / farDist;
    } else {
        Split byExtent;
        IFindSplitAxis(buf, first, count, byExtent);
        axis = byExtent.fAxis;
    }
    return INewInterior(split, true, axis, false, buf, first, count);
}

void voSpaceTreeMaker::ISortList(int buf, int32_t first, int32_t count, const crVector3& axis,
                                 bool keysReady, Split* halves) {
    // The core's radix sort takes a list linked from the last leaf to the
    // first, orders it by the key's bits as an unsigned number in four
    // stable byte passes, then reverses the negative floats (whose bit
    // patterns order backwards) and puts them in front. Stable passes over
    // arrays give that same order here: equal non-negative keys end up last
    // leaf first, equal negative keys first leaf first, exactly as there.
    const size_t n = static_cast<size_t>(count);
    const LeafRec* run = fRecs[buf].data() + first;
    // Items in list order: item i holds the key's bits over the run
    // position of its leaf, n - 1 - i.
    uint64_t* items = fSortItems.data();
    if (!keysReady) {
        for (size_t i = 0; i < n; i++)
            items[i] = ISortItemOf(ICenterOf(run[n - 1 - i]), axis, n - 1 - i);
    }

    // The sorted run is written in order; each half's union box is grown
    // on the way, leaf by leaf as the half's own split would grow it.
    LeafRec* sorted = fRecs[1 - buf].data() + first;
    const size_t half = n / 2;
    // The records are put in position order, so the half being grown is
    // kept in locals (which the record stores cannot alias) and handed
    // over when the upper half starts and at the end.
    crPoint3 lo, hi;
    auto put = [&](size_t i, const LeafRec& rec) {
        sorted[i] = rec;
        if (i == 0 || i == half) {
            if (i == half) {
                halves[0].fMins = lo;
                halves[0].fMaxs = hi;
            }
            lo = rec.fMins;
            hi = rec.fMaxs;
            return;
        }
        hi.fX = IMax(hi.fX, rec.fMaxs.fX);
        lo.fX = IMin(lo.fX, rec.fMins.fX);
        hi.fY = IMax(hi.fY, rec.fMaxs.fY);
        lo.fY = IMin(lo.fY, rec.fMins.fY);
        hi.fZ = IMax(hi.fZ, rec.fMaxs.fZ);
        lo.fZ = IMin(lo.fZ, rec.fMins.fZ);
    };
    auto putLast = [&] {
        halves[1].fMins = lo;
        halves[1].fMaxs = hi;
    };
    if (n <= kShortRun) {
        // Most runs are short (half of all sorts are of two or three
        // leaves): there one number per leaf holds the outcome of the
        // passes, and insertion orders those. Negative floats first, by
        // descending bits; then the others by ascending bits; equal negative
        // keys in run order, equal others in list order.
        uint64_t order[kShortRun];
        for (size_t i = 0; i < n; i++) {
            const uint32_t k = uint32_t(items[i] >> 32);
            const bool negative = (k & 0x80000000u) != 0;
            const uint64_t rank = negative ? ~k : (k | 0x80000000u);
            const uint64_t tie = negative ? n - 1 - i : i;
            order[i] = (rank << 32) | (tie << 8) | i;
        }
        for (size_t i = 1; i < n; i++) {
            const uint64_t v = order[i];
            size_t j = i;
            for (; j > 0 && order[j - 1] > v; j--)
                order[j] = order[j - 1];
            order[j] = v;
        }
        for (size_t i = 0; i < n; i++)
            put(i, run[n - 1 - (order[i] & 0xFF)]);
        putLast();
        return;
    }

    // Stable digit passes over key and position packed in one word (key
    // high); long runs take three passes of 11 bits, the others four of 8.
    uint64_t* itemsOut = fSortItemsTmp.data();
    if (n > kLongRun)
        IRadixPasses<11, 3>(items, itemsOut, n, fSortCounts.data());
    else
        IRadixPasses<8, 4>(items, itemsOut, n, fSortCounts.data());

    // Negative keys are the tail (sign bit set); they go first, reversed.
    size_t numNegative = 0;
    while (numNegative < n && (items[n - 1 - numNegative] >> 63))
        numNegative++;
    for (size_t i = 0; i < numNegative; i++)
        put(i, run[uint32_t(items[n - 1 - i])]);
    for (size_t i = 0; i < n - numNegative; i++)
        put(numNegative + i, run[uint32_t(items[i])]);
    putLast();
}

// ---- Flattening ----

void voSpaceTreeMaker::IMakeSpaceTree(int32_t root, voSpaceTree* tree) {
    // Leaves first, at their own indices; then the interior nodes level by
    // level from the deepest, each level left to right (first child's side
    // first), so that every node follows its children and the root comes
    // last. A breadth-first walk gives the levels in that order.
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

    // Number the interior nodes and note every node's parent first, so that
    // each node of the tree is written once, in index order.
    std::vector<int32_t> inOrder; // interior positions in index order
    inOrder.reserve(fPrepTree.size());
    for (size_t level = levelStart.size() - 1; level-- > 0;) {
        for (size_t i = levelStart[level]; i < levelStart[level + 1]; i++) {
            fPrepTree[static_cast<size_t>(byLevel[i])].fIndex =
                numLeaves + static_cast<int32_t>(inOrder.size());
            inOrder.push_back(byLevel[i]);
        }
    }
    auto finalIndex = [&](int32_t child) {
        return child < numLeaves ? child : fPrepTree[static_cast<size_t>(child - numLeaves)].fIndex;
    };
    const size_t numNodes = fLeaves.size() + inOrder.size();
    std::vector<int32_t> parents;
    ISizeFresh(parents, numNodes, int32_t(voSpaceTree::kRootParent));
    for (const PrepInterior& prep : fPrepTree) {
        parents[static_cast<size_t>(finalIndex(prep.fChildren[0]))] = prep.fIndex;
        parents[static_cast<size_t>(finalIndex(prep.fChildren[1]))] = prep.fIndex;
    }

    // Appended in index order, so each node is built where it is first
    // touched.
    tree->fTree.reserve(numNodes);
    IAdviseHugePages(tree->fTree.data(), numNodes * sizeof(voSpaceTreeNode));
    for (int32_t i = 0; i < numLeaves; i++) {
        voSpaceTreeNode& leaf = tree->fTree.emplace_back();
        leaf.fWorldBounds.Reset(&fLeaves[static_cast<size_t>(i)].fWorldBounds);
        leaf.fFlags = voSpaceTreeNode::kIsLeaf;
        leaf.fParent = parents[static_cast<size_t>(i)];
        leaf.fLeafIndex = i;
    }
    for (int32_t at : inOrder) {
        const PrepInterior& prep = fPrepTree[static_cast<size_t>(at)];
        voSpaceTreeNode& made = tree->fTree.emplace_back();
        // The union box as growing an empty box by the leaves leaves it:
        // axis-aligned, no sphere or distances, its centre computed only
        // where the split asked for it.
        // Reset from one corner leaves the box as Reset from both would,
        // but for the corners, which are set right after.
        made.fWorldBounds.Reset(1, &prep.fMins);
        made.fWorldBounds.fMins = prep.fMins;
        made.fWorldBounds.fMaxs = prep.fMaxs;
        if (prep.fCenterKept)
            made.fWorldBounds.GetCenter();
        made.fFlags = voSpaceTreeNode::kNone;
        made.fParent = parents[static_cast<size_t>(prep.fIndex)];
        made.fChildren[0] = finalIndex(prep.fChildren[0]);
        made.fChildren[1] = finalIndex(prep.fChildren[1]);
    }
    tree->fRoot = static_cast<int32_t>(numNodes) - 1;
    IMakeWalk(root, tree);
}

void voSpaceTreeMaker::IMakeWalk(int32_t root, voSpaceTree* tree) {
    // The walk the harvests use (preorder, first child first, as the tree
    // builds it from its nodes), made from the intermediate tree without a
    // stack: every interior node follows its children in fPrepTree, so the
    // length of each subtree is known going forward and the position of
    // each node going backward from the root, which comes last.
    const int32_t numLeaves = static_cast<int32_t>(fLeaves.size());
    const size_t numPrep = fPrepTree.size();
    const size_t numNodes = static_cast<size_t>(numLeaves) + numPrep;
    std::vector<int32_t> span; // per interior node: the nodes in its subtree
    ISizeFresh(span, numPrep);
    auto spanOf = [&](int32_t child) {
        return child < numLeaves ? 1 : span[static_cast<size_t>(child - numLeaves)];
    };
    for (size_t i = 0; i < numPrep; i++)
        span[i] = 1 + spanOf(fPrepTree[i].fChildren[0]) + spanOf(fPrepTree[i].fChildren[1]);

    std::vector<int32_t> walkAt; // per interior node: its walk position
    ISizeFresh(walkAt, numPrep);
    tree->fWalk.reserve(numNodes);
    IAdviseHugePages(tree->fWalk.data(), numNodes * sizeof(voSpaceTree::WalkEntry));
    tree->fWalk.resize(numNodes);
    tree->fWalkPos.reserve(numNodes);
    IAdviseHugePages(tree->fWalkPos.data(), numNodes * sizeof(int32_t));
    tree->fWalkPos.resize(numNodes);
    voSpaceTree::WalkEntry* walk = tree->fWalk.data();
    int32_t* walkPos = tree->fWalkPos.data();
    walkAt[static_cast<size_t>(root - numLeaves)] = 0;
    for (size_t i = numPrep; i-- > 0;) {
        const PrepInterior& prep = fPrepTree[i];
        const int32_t pos = walkAt[i];
        walk[pos] = {prep.fIndex, pos + span[i], -1, 0};
        walkPos[prep.fIndex] = pos;
        int32_t childPos = pos + 1;
        for (int32_t child : prep.fChildren) {
            if (child < numLeaves) {
                walk[childPos] = {child, childPos + 1, child, voSpaceTreeNode::kIsLeaf};
                walkPos[child] = childPos;
            } else {
                walkAt[static_cast<size_t>(child - numLeaves)] = childPos;
            }
            childPos += spanOf(child);
        }
    }
    tree->fLeafWords = (numLeaves - 1) / 32 + 1;
}
