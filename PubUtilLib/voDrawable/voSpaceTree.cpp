#include "voDrawable/voSpaceTree.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voIntersect/voVolumeIsect.h"
#include "voStatusLog/voStatusLog.h"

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

// The set of nodes a volume harvest has passed, shared by every tree; it is
// cleared after each harvest.
crBitVector& IScratchList() {
    static crBitVector scratch;
    return scratch;
}

} // namespace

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
        // A node whose two children are both off is off as well.
        for (int32_t parent = fTree[static_cast<size_t>(leaf)].fParent; IValidNode(parent);) {
            voSpaceTreeNode& node = fTree[static_cast<size_t>(parent)];
            if ((node.fFlags & flag) || node.IsLeaf())
                break;
            if (!(fTree[static_cast<size_t>(node.fChildren[0])].fFlags & flag) ||
                !(fTree[static_cast<size_t>(node.fChildren[1])].fFlags & flag))
                break;
            node.fFlags |= flag;
            parent = node.fParent;
        }
    } else {
        for (int32_t which = leaf; IValidNode(which);) {
            voSpaceTreeNode& node = fTree[static_cast<size_t>(which)];
            if (!(node.fFlags & flag))
                break;
            node.fFlags &= ~flag;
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
    crBitVector& totList = IScratchList();
    if (cullFunc)
        IHarvestAndCullLeaves(fRoot, totList, list);
    else
        IHarvestLeaves(fRoot, totList, list);
    totList.Clear();
}

void voSpaceTree::IHarvestLeaves(int32_t which, crBitVector& totList, crBitVector& list) const {
    const voSpaceTreeNode& node = fTree[static_cast<size_t>(which)];
    if (node.IsDisabled() || totList.IsBitSet(static_cast<uint32_t>(which)))
        return;
    totList.SetBit(static_cast<uint32_t>(which));
    if (node.IsLeaf()) {
        list.SetBit(static_cast<uint32_t>(node.fLeafIndex));
        return;
    }
    IHarvestLeaves(node.fChildren[0], totList, list);
    IHarvestLeaves(node.fChildren[1], totList, list);
}

void voSpaceTree::IHarvestEnabledLeaves(int32_t which, crBitVector& totList,
                                        crBitVector& list) const {
    const voSpaceTreeNode& node = fTree[static_cast<size_t>(which)];
    const uint32_t bit = static_cast<uint32_t>(which);
    if (node.IsDisabled() || !fCache->IsBitSet(bit) || totList.IsBitSet(bit))
        return;
    totList.SetBit(bit);
    if (node.IsLeaf()) {
        list.SetBit(bit);
        return;
    }
    IHarvestEnabledLeaves(node.fChildren[0], totList, list);
    IHarvestEnabledLeaves(node.fChildren[1], totList, list);
}

void voSpaceTree::IHarvestAndCullLeaves(int32_t which, crBitVector& totList,
                                        crBitVector& list) const {
    const voSpaceTreeNode& node = fTree[static_cast<size_t>(which)];
    const uint32_t bit = static_cast<uint32_t>(which);
    if (node.IsDisabled() || totList.IsBitSet(bit))
        return;
    const voVolumeCullResult result = fCullFunc->Test(node.fWorldBounds);
    if (result == kVolumeCulled)
        return;
    if (node.IsLeaf()) {
        totList.SetBit(bit);
        list.SetBit(static_cast<uint32_t>(node.fLeafIndex));
        return;
    }
    if (result == kVolumeClear) {
        // Wholly inside: everything below is taken without further tests.
        totList.SetBit(bit);
        IHarvestLeaves(node.fChildren[0], totList, list);
        IHarvestLeaves(node.fChildren[1], totList, list);
        return;
    }
    IHarvestAndCullLeaves(node.fChildren[0], totList, list);
    IHarvestAndCullLeaves(node.fChildren[1], totList, list);
}

// ---- Record ----

void voSpaceTree::IClear() {
    fTree.clear();
    fNumLeaves = 0;
    fRoot = 0;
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
    }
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
