#include "voDrawable/voSpaceTree.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voIntersect/voVolumeIsect.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The least a stored node takes: an axis-aligned box record (flags, type,
// two points) and four 16-bit fields.
constexpr uint32_t kMinNodeBytes = 4 + 4 + 12 + 12 + 2 + 2 + 2 + 2;
// The record's indices are 16-bit.
constexpr uint32_t kMaxStoredNodes = 0x8000;
// Deeper read trees are refused: every walk over a tree recurses once per
// level, and no tree the maker builds comes near this.
constexpr int kMaxReadDepth = 1024;

// One bit of a vector, without growing it or leaving this file.
inline bool IBitSet(const crBitVector& bits, uint32_t which) {
    return ((bits.GetBitVector(which >> 5) >> (which & 31)) & 1u) != 0;
}

} // namespace

// The bits a harvest sets (leaves found, nodes passed) are gathered as plain
// words here and merged into the caller's bit vector once at the end: one
// word operation a bit instead of a growing bit vector call. Shared by every
// tree (main thread only); every word is zero between harvests.
struct voSpaceTree::ScratchWords {
    std::vector<uint32_t> fWords;
    std::vector<uint32_t> fTouched; // the words written since the last merge
    uint32_t fHigh = 0;             // one past the highest of them

    void Cover(uint32_t numWords) {
        if (fWords.size() < numWords)
            fWords.resize(numWords, 0u);
    }
    void Set(uint32_t bit) {
        const uint32_t word = bit >> 5;
        if (fWords[word] == 0) {
            fTouched.push_back(word);
            fHigh = std::max(fHigh, word + 1);
        }
        fWords[word] |= 1u << (bit & 31);
    }
    // ORs the gathered words into list (growing it as SetBit would) and
    // leaves the scratch all zero again; the cost follows the words
    // written, not the size of the tree.
    void MergeInto(crBitVector& list) {
        // The highest word written is never zero: growing once to it gives
        // the size that setting the bits one by one would have.
        if (fHigh > 0)
            list.IGrow(fHigh);
        for (uint32_t word : fTouched) {
            list.SetBitVector(word, list.GetBitVector(word) | fWords[word]);
            fWords[word] = 0;
        }
        fTouched.clear();
        fHigh = 0;
    }
};

voSpaceTree::ScratchWords& voSpaceTree::IScratch(int which) {
    static ScratchWords scratch[2];
    return scratch[which];
}

const crBounds3Ext& voSpaceTree::GetWorldBounds() const {
    if (fTree.empty()) {
        static const crBounds3Ext empty;
        return empty;
    }
    return IRootNode().fWorldBounds;
}

// ---- Bounds upkeep ----

void voSpaceTree::Refresh() {
    if (!IsEmpty())
        IRefreshRecur(fRoot);
}

void voSpaceTree::IRefreshRecur(int32_t which) {
    voSpaceTreeNode& node = fTree[static_cast<size_t>(which)];
    if (node.IsLeaf()) {
        node.fFlags &= ~voSpaceTreeNode::kDirty;
        return;
    }
    if (!node.IsDirty())
        return;

    IRefreshRecur(node.fChildren[0]);
    IRefreshRecur(node.fChildren[1]);
    node.fWorldBounds.MakeEmpty();
    for (int32_t child : node.fChildren) {
        const voSpaceTreeNode& kid = fTree[static_cast<size_t>(child)];
        if (!kid.IsDisabled()) {
            node.fWorldBounds.fExtFlags = crBounds3Ext::kAxisAligned;
            node.fWorldBounds.Union(&kid.fWorldBounds);
        }
    }
    node.fFlags &= ~voSpaceTreeNode::kDirty;
}

void voSpaceTree::SetLeafFlag(int32_t leaf, uint16_t flag, bool on) {
    if (IsEmpty() || !IValidNode(leaf))
        return;
    if (on) {
        fTree[static_cast<size_t>(leaf)].fFlags |= flag;
        ISyncFlags(leaf);
        // A node whose two children are both off is off as well.
        for (int32_t parent = fTree[static_cast<size_t>(leaf)].fParent; IValidNode(parent);) {
            voSpaceTreeNode& node = fTree[static_cast<size_t>(parent)];
            if ((node.fFlags & flag) || node.IsLeaf())
                break;
            if (!(fTree[static_cast<size_t>(node.fChildren[0])].fFlags & flag) ||
                !(fTree[static_cast<size_t>(node.fChildren[1])].fFlags & flag))
                break;
            node.fFlags |= flag;
            ISyncFlags(parent);
            parent = node.fParent;
        }
    } else {
        for (int32_t which = leaf; IValidNode(which);) {
            voSpaceTreeNode& node = fTree[static_cast<size_t>(which)];
            if (!(node.fFlags & flag))
                break;
            node.fFlags &= ~flag;
            ISyncFlags(which);
            which = node.fParent;
        }
    }
}

void voSpaceTree::MoveLeaf(int32_t leaf, const crBounds3Ext& bnd) {
    if (IsEmpty() || !IValidNode(leaf))
        return;
    fTree[static_cast<size_t>(leaf)].fWorldBounds.Reset(&bnd);
    for (int32_t which = leaf; IValidNode(which);) {
        voSpaceTreeNode& node = fTree[static_cast<size_t>(which)];
        if (node.IsDirty())
            break;
        node.fFlags |= voSpaceTreeNode::kDirty;
        which = node.fParent;
    }
}

// ---- Harvesting ----

void voSpaceTree::HarvestLeaves(int32_t subRoot, crBitVector& totList, crBitVector& list) const {
    if (IsEmpty() || !IValidNode(subRoot))
        return;
    if (fCache)
        IHarvestEnabledLeaves(subRoot, totList, list);
    else
        IHarvestLeaves(subRoot, totList, list);
}

void voSpaceTree::HarvestLeaves(voVolumeIsect* cullFunc, crBitVector& list) {
    if (IsEmpty())
        return;
    fCullFunc = cullFunc;
    ScratchWords& found = IScratch(0);
    found.Cover(static_cast<uint32_t>(fLeafWords));
    if (cullFunc)
        IHarvestAndCullLeaves(found);
    else
        IHarvestRun(0, static_cast<int32_t>(fWalk.size()), found);
    found.MergeInto(list);
}

// A made or read tree is one tree (every node is reached once from the
// root), so within one walk no node can be met twice: the bits this walk
// sets in totList can never stop it, and reading the caller's totList as it
// was before is the same as reading it as it grows. The nodes passed and the
// leaves found are gathered as words and merged into the caller's vectors
// at the end.
void voSpaceTree::IHarvestLeaves(int32_t which, crBitVector& totList, crBitVector& list) const {
    ScratchWords& visited = IScratch(0);
    ScratchWords& found = IScratch(1);
    visited.Cover(static_cast<uint32_t>(fTree.size() / 32 + 1));
    found.Cover(static_cast<uint32_t>(fLeafWords));
    const int32_t begin = fWalkPos[static_cast<size_t>(which)];
    const int32_t end = fWalk[static_cast<size_t>(begin)].fEnd;
    for (int32_t pos = begin; pos < end;) {
        const WalkEntry& e = fWalk[static_cast<size_t>(pos)];
        const uint32_t bit = static_cast<uint32_t>(e.fNode);
        if ((e.fFlags & voSpaceTreeNode::kDisabled) || IBitSet(totList, bit)) {
            pos = e.fEnd;
            continue;
        }
        visited.Set(bit);
        if (e.fFlags & voSpaceTreeNode::kIsLeaf)
            found.Set(static_cast<uint32_t>(e.fLeaf));
        pos++;
    }
    visited.MergeInto(totList);
    found.MergeInto(list);
}

void voSpaceTree::IHarvestEnabledLeaves(int32_t which, crBitVector& totList,
                                        crBitVector& list) const {
    ScratchWords& visited = IScratch(0);
    ScratchWords& found = IScratch(1);
    const uint32_t nodeWords = static_cast<uint32_t>(fTree.size() / 32 + 1);
    visited.Cover(nodeWords);
    found.Cover(nodeWords); // the cache harvest names leaves by node index
    const int32_t begin = fWalkPos[static_cast<size_t>(which)];
    const int32_t end = fWalk[static_cast<size_t>(begin)].fEnd;
    for (int32_t pos = begin; pos < end;) {
        const WalkEntry& e = fWalk[static_cast<size_t>(pos)];
        const uint32_t bit = static_cast<uint32_t>(e.fNode);
        if ((e.fFlags & voSpaceTreeNode::kDisabled) || !IBitSet(*fCache, bit) ||
            IBitSet(totList, bit)) {
            pos = e.fEnd;
            continue;
        }
        visited.Set(bit);
        if (e.fFlags & voSpaceTreeNode::kIsLeaf)
            found.Set(bit);
        pos++;
    }
    visited.MergeInto(totList);
    found.MergeInto(list);
}

void voSpaceTree::IHarvestRun(int32_t from, int32_t to, ScratchWords& found) const {
    for (int32_t pos = from; pos < to;) {
        const WalkEntry& e = fWalk[static_cast<size_t>(pos)];
        if (e.fFlags & voSpaceTreeNode::kDisabled) {
            pos = e.fEnd;
            continue;
        }
        if (e.fFlags & voSpaceTreeNode::kIsLeaf)
            found.Set(static_cast<uint32_t>(e.fLeaf));
        pos++;
    }
}

void voSpaceTree::IHarvestAndCullLeaves(ScratchWords& found) const {
    const int32_t end = static_cast<int32_t>(fWalk.size());
    for (int32_t pos = 0; pos < end;) {
        const WalkEntry& e = fWalk[static_cast<size_t>(pos)];
        if (e.fFlags & voSpaceTreeNode::kDisabled) {
            pos = e.fEnd;
            continue;
        }
        const voVolumeCullResult result =
            fCullFunc->Test(fTree[static_cast<size_t>(e.fNode)].fWorldBounds);
        if (result == kVolumeCulled) {
            pos = e.fEnd;
            continue;
        }
        if (e.fFlags & voSpaceTreeNode::kIsLeaf) {
            found.Set(static_cast<uint32_t>(e.fLeaf));
            pos++;
            continue;
        }
        if (result == kVolumeClear) {
            // Wholly inside: everything enabled below is taken without
            // further tests.
            IHarvestRun(pos + 1, e.fEnd, found);
            pos = e.fEnd;
            continue;
        }
        // Crossing: the children are tested next. Their boxes live in
        // nodes scattered through fTree, so ask for both now.
        const WalkEntry& first = fWalk[static_cast<size_t>(pos + 1)];
        __builtin_prefetch(&fTree[static_cast<size_t>(first.fNode)].fWorldBounds);
        if (first.fEnd < e.fEnd)
            __builtin_prefetch(
                &fTree[static_cast<size_t>(fWalk[static_cast<size_t>(first.fEnd)].fNode)]
                     .fWorldBounds);
        pos++;
    }
}

void voSpaceTree::IBuildWalk() {
    fWalk.clear();
    fWalkPos.assign(fTree.size(), -1);
    fLeafWords = 0;
    if (IsEmpty())
        return;
    // What the walk needs of each node, read in one pass in node order: the
    // depth-first walk then jumps around a small array instead of the nodes
    // with their boxes.
    std::vector<WalkShape> shape(fTree.size());
    for (size_t i = 0; i < fTree.size(); i++) {
        const voSpaceTreeNode& node = fTree[i];
        shape[i] = {node.fChildren[0], node.fChildren[1], IWalkFlags(node)};
    }
    IBuildWalk(shape);
}

void voSpaceTree::IBuildWalk(const std::vector<WalkShape>& shape) {
    fWalk.clear();
    fWalkPos.assign(fTree.size(), -1);
    fLeafWords = 0;
    if (IsEmpty())
        return;
    fWalk.reserve(fTree.size());
    // Preorder with an explicit stack; an entry's end is filled in when the
    // walk has left its subtree, which is when the next sibling (or an
    // ancestor's sibling) starts or the walk ends.
    int32_t maxLeaf = 0;
    // Each stacked node carries the walk position of the node it was
    // reached from (the stored parent indices are not trusted for this).
    std::vector<std::pair<int32_t, int32_t>> stack{{fRoot, -1}};
    std::vector<int32_t> open; // positions whose subtree is still being walked
    while (!stack.empty()) {
        const auto [which, from] = stack.back();
        stack.pop_back();
        const WalkShape& node = shape[static_cast<size_t>(which)];
        const int32_t pos = static_cast<int32_t>(fWalk.size());
        // Every open subtree above the one this node hangs from is complete.
        while (!open.empty() && open.back() != from) {
            fWalk[static_cast<size_t>(open.back())].fEnd = pos;
            open.pop_back();
        }
        fWalkPos[static_cast<size_t>(which)] = pos;
        if (node.fFlags & voSpaceTreeNode::kIsLeaf) {
            fWalk.push_back({which, pos + 1, node.fFirst, node.fFlags});
            maxLeaf = std::max(maxLeaf, node.fFirst);
            continue;
        }
        fWalk.push_back({which, pos + 1, -1, node.fFlags});
        open.push_back(pos);
        stack.emplace_back(node.fSecond, pos);
        stack.emplace_back(node.fFirst, pos);
    }
    for (int32_t pos : open)
        fWalk[static_cast<size_t>(pos)].fEnd = static_cast<int32_t>(fWalk.size());
    fLeafWords = maxLeaf / 32 + 1;
}

// ---- Record ----

void voSpaceTree::IClear() {
    fTree.clear();
    fNumLeaves = 0;
    fRoot = 0;
    fWalk.clear();
    fWalkPos.clear();
    fLeafWords = 0;
}

bool voSpaceTree::IValidate() const {
    if (fTree.empty())
        return true;
    if (!IValidNode(fRoot))
        return false;
    // Walk down from the root: every child index must name a node, every
    // node is reached exactly once (which rules out cycles and stray nodes
    // that a harvest from a sub-root could loop through), the depth stays
    // bounded, parents name interior nodes and leaves name non-negative leaf
    // indices.
    std::vector<bool> seen(fTree.size(), false);
    size_t numSeen = 1;
    std::vector<std::pair<int32_t, int>> stack{{fRoot, 0}};
    seen[static_cast<size_t>(fRoot)] = true;
    while (!stack.empty()) {
        const auto [which, depth] = stack.back();
        stack.pop_back();
        const voSpaceTreeNode& node = fTree[static_cast<size_t>(which)];
        // The one node of a tree without leaves has no children.
        if (node.fFlags & voSpaceTreeNode::kEmpty) {
            if (fTree.size() != 1)
                return false;
            continue;
        }
        if (node.fParent != kRootParent &&
            (!IValidNode(node.fParent) || GetNode(node.fParent).IsLeaf()))
            return false;
        if (node.IsLeaf()) {
            if (node.fLeafIndex < 0)
                return false;
            continue;
        }
        if (depth >= kMaxReadDepth)
            return false;
        for (int32_t child : node.fChildren) {
            if (!IValidNode(child) || seen[static_cast<size_t>(child)])
                return false;
            seen[static_cast<size_t>(child)] = true;
            ++numSeen;
            stack.emplace_back(child, depth + 1);
        }
    }
    return numSeen == fTree.size();
}

void voSpaceTree::Read(crStream* s, crResMgr* mgr) {
    voCreatable::Read(s, mgr);
    IClear();
    const int32_t root = static_cast<int16_t>(s->ReadLE16());
    const uint32_t numLeaves = s->ReadLE32();
    const uint32_t count = s->ReadLE32();
    const crCheckedReader in(s);
    if (count > kMaxStoredNodes || !in.Fits(count, kMinNodeBytes)) {
        voStatusLog::RefuseRecord(
            "voSpaceTree", ST::format("{} nodes exceed the {} bytes left", count, in.Left()));
        return;
    }

    fTree.resize(count);
    for (voSpaceTreeNode& node : fTree) {
        node.fWorldBounds.Read(s);
        node.fFlags = s->ReadLE16();
        node.fParent = static_cast<int16_t>(s->ReadLE16());
        node.fChildren[0] = static_cast<int16_t>(s->ReadLE16());
        node.fChildren[1] = static_cast<int16_t>(s->ReadLE16());
    }
    fRoot = root;
    fNumLeaves = static_cast<int32_t>(std::min<uint32_t>(numLeaves, kMaxStoredNodes));
    if (!IValidate()) {
        voStatusLog::RefuseRecord(
            "voSpaceTree", ST::format("{} nodes under root {} do not form a tree", count, root));
        IClear();
        return;
    }
    IBuildWalk();
}

void voSpaceTree::Write(crStream* s, crResMgr* mgr) {
    voCreatable::Write(s, mgr);
    // A tree built at run time over more nodes than 16-bit indices can name
    // cannot be stored; it is written as a tree without nodes, which reads
    // back as empty.
    if (fTree.size() > kMaxStoredNodes) {
        voStatusLog::AddLineS(
            "resources.log", voStatusLog::kRed,
            ST::format("voSpaceTree: {} nodes are too many to store; written empty", fTree.size()));
        s->WriteLE16(0);
        s->WriteLE32(0);
        s->WriteLE32(0);
        return;
    }
    s->WriteLE16(static_cast<uint16_t>(fRoot));
    s->WriteLE32(static_cast<uint32_t>(fNumLeaves));
    s->WriteLE32(static_cast<uint32_t>(fTree.size()));
    for (const voSpaceTreeNode& node : fTree) {
        node.fWorldBounds.Write(s);
        s->WriteLE16(node.fFlags);
        s->WriteLE16(static_cast<uint16_t>(node.fParent));
        s->WriteLE16(static_cast<uint16_t>(node.fChildren[0]));
        s->WriteLE16(static_cast<uint16_t>(node.IsLeaf() ? 0 : node.fChildren[1]));
    }
}
