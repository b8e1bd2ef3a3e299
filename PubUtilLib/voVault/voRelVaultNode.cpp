#include "voVault/voRelVaultNode.h"

#include "CoreLib/stFormat.h"
#include "voNetGameLib/voNetCliAuthVault.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

// The two directions a walk can take: Down over children, Up over parents.
struct Down {
    using Links = IRelVaultNode::ChildLinks;
    static const Links& Of(const IRelVaultNode& state) { return state.children; }
    static const crRef<RelVaultNode>& Ref(const Links::Slot& slot) {
        return slot.entry.second.node;
    }
};

struct Up {
    using Links = IRelVaultNode::ParentLinks;
    static const Links& Of(const IRelVaultNode& state) { return state.parents; }
    static const crRef<RelVaultNode>& Ref(const Links::Slot& slot) { return slot.entry.second; }
};

// No depth limit: more levels than any walk can go down.
constexpr unsigned kAllLevels = std::numeric_limits<unsigned>::max();

// The number of the last walk; each walk marks the nodes it meets with its
// own. Main thread only, like the table; 64 bits never wrap.
uint64_t gLastWalkId = 0;

// Walks the relatives of `start` within `maxDepth` levels in the order the
// searches are defined in (each node's relatives in map order, each one's
// own relatives before the next), over nodes rather than paths: a node met
// again is walked again only when this path leaves it more levels than any
// before and its whole subtree was not walked yet. A walk without a depth
// limit, or over a tree whose paths to each node are equally long (a ladder
// of diamonds: each level linked to all of the next), so walks each node
// once and costs its nodes and links, not its 2^levels paths; a limited one
// walks a node again at most once per depth it is reached with. A chain of
// any length needs no stack: the frames live in a vector. What the walk
// learns of a node it keeps in the node's state (walkId and the rest), so
// it allocates nothing per node; it goes from a link table's entry to the
// relative's state directly, so it reads no node it only passes through.
//
// enter(state, levelsLeft) runs when the walk starts on a node's relatives,
// `start` first; reach(slot, level, first) runs for each relative's entry
// (its id, its handle and its state) as the walk comes to it, before it
// goes below it, with the relative's level below `start` and whether this
// is the first time the walk reaches it. Either returns true to end the
// walk. Neither starts another walk: it would take over the marks of the
// nodes it meets.
template <class Side, class Enter, class Reach>
void Walk(const RelVaultNode& start, unsigned maxDepth, Enter&& enter, Reach&& reach) {
    if (maxDepth == 0 || enter(*start.state, maxDepth))
        return;
    using Slot = typename Side::Links::Slot;
    const typename Side::Links& own = Side::Of(*start.state);
    if (maxDepth == 1) {
        // Direct relatives only: each is met once, nothing to remember.
        for (const Slot* slot = own.SlotsBegin(); slot != own.SlotsEnd(); ++slot) {
            if (reach(*slot, 1u, true))
                return;
        }
        return;
    }

    struct Frame {
        IRelVaultNode* state;
        const Slot* next;
        const Slot* end;
        bool whole; // every relative so far was walked to its end
    };
    const uint64_t walk = ++gLastWalkId;
    auto open = [walk](IRelVaultNode& state, unsigned levels) {
        state.walkId = walk;
        state.walkLevels = levels;
        state.walkWhole = false;
        const typename Side::Links& links = Side::Of(state);
        return Frame{&state, links.SlotsBegin(), links.SlotsEnd(), true};
    };
    std::vector<Frame> frames{open(*start.state, maxDepth)};
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next == top.end) {
            top.state->walkWhole = top.whole;
            const bool whole = top.whole;
            frames.pop_back();
            if (!frames.empty())
                frames.back().whole &= whole;
            continue;
        }
        const Slot& slot = *top.next;
        ++top.next;
        IRelVaultNode& state = *slot.rel;
        const unsigned levels = top.state->walkLevels - 1;
        const bool first = state.walkId != walk;
        if (reach(slot, static_cast<unsigned>(frames.size()), first))
            return;
        if (Side::Of(state).empty()) {
            state.walkId = walk;
            state.walkLevels = levels;
            state.walkWhole = true;
            continue;
        }
        if (levels == 0 || (!first && (state.walkWhole || state.walkLevels >= levels))) {
            if (first) {
                state.walkId = walk;
                state.walkLevels = 0;
                state.walkWhole = false;
            }
            top.whole &= !first && state.walkWhole;
            continue;
        }
        if (enter(state, levels))
            return;
        frames.push_back(open(state, levels));
    }
}

// enter and reach that do nothing.
constexpr auto kNoEnter = [](const IRelVaultNode&, unsigned) { return false; };
constexpr auto kNoReach = [](const auto&, unsigned, bool) { return false; };

template <class Side>
bool HasRelativeWithin(const RelVaultNode& node, uint32_t id, unsigned depth) {
    if (depth == 0 || id == node.GetNodeId())
        return false;
    if (Side::Of(*node.state).count(id))
        return true;
    bool found = false;
    Walk<Side>(node, depth, kNoEnter, [id, &found](const auto& relative, unsigned, bool first) {
        found = first && relative.entry.first == id;
        return found;
    });
    return found;
}

// Each level's relatives are tested before the walk goes below any of them.
template <class Side>
crRef<RelVaultNode> FindRelative(const RelVaultNode& node, const NetVaultNode& templ,
                                 unsigned depth) {
    crRef<RelVaultNode> found;
    Walk<Side>(
        node, depth,
        [&templ, &found](const IRelVaultNode& at, unsigned) {
            const typename Side::Links& links = Side::Of(at);
            for (auto slot = links.SlotsBegin(); slot != links.SlotsEnd(); ++slot) {
                if (Side::Ref(*slot)->Matches(templ)) {
                    found = Side::Ref(*slot);
                    return true;
                }
            }
            return false;
        },
        kNoReach);
    return found;
}

} // namespace

void IRelVaultNode::Unlink(RelVaultNode* other) {
    if (!other)
        return;
    // Removing an entry drops a counted handle, which may be the last one
    // of either node; both stay alive until this call is done.
    crRef<RelVaultNode> keepOther(other);
    crRef<RelVaultNode> keepSelf(node);
    const uint32_t otherId = other->GetNodeId();
    if (parents.erase(otherId))
        other->state->Unlink(node);
    if (children.erase(otherId))
        other->state->Unlink(node);
}

void IRelVaultNode::UnlinkFromRelatives() {
    crRef<RelVaultNode> keepSelf(node);
    RelVaultNode::RefList parentList;
    for (const auto& [id, parent] : parents)
        parentList.push_back(parent);
    for (const crRef<RelVaultNode>& parent : parentList) {
        VaultNotifyRemovingChildNode(parent, keepSelf);
        Unlink(parent.Get());
    }
    RelVaultNode::RefList childList;
    for (const auto& [id, link] : children)
        childList.push_back(link.node);
    for (const crRef<RelVaultNode>& child : childList)
        Unlink(child.Get());
}

RelVaultNode::RelVaultNode() : state(std::make_unique<IRelVaultNode>(this)) {}

RelVaultNode::~RelVaultNode() = default;

bool RelVaultNode::WouldCycle(const RelVaultNode* parent, const RelVaultNode* child) {
    if (parent == child)
        return true;
    // A node new to the tree (no parents above the parent, or no children
    // below the child) closes no loop, however deep the tree around it.
    if (parent->state->parents.empty() || child->state->children.empty())
        return false;
    // The link closes a loop when the child is an ancestor of the parent,
    // that is when the two walks (up from the parent, down from the child)
    // meet. They take one node in turn and each marks a node once, so the
    // check ends as soon as the smaller side is exhausted.
    const uint64_t above = ++gLastWalkId, below = ++gLastWalkId;
    parent->state->walkId = above;
    child->state->walkId = below;
    std::vector<IRelVaultNode*> up{parent->state.get()}, down{child->state.get()};
    while (!up.empty() && !down.empty()) {
        const IRelVaultNode* at = up.back();
        up.pop_back();
        const IRelVaultNode::ParentLinks& parents = at->parents;
        for (auto slot = parents.SlotsBegin(); slot != parents.SlotsEnd(); ++slot) {
            uint64_t& mark = slot->rel->walkId;
            if (mark == below)
                return true;
            if (mark != above) {
                mark = above;
                up.push_back(slot->rel);
            }
        }
        at = down.back();
        down.pop_back();
        const IRelVaultNode::ChildLinks& children = at->children;
        for (auto slot = children.SlotsBegin(); slot != children.SlotsEnd(); ++slot) {
            uint64_t& mark = slot->rel->walkId;
            if (mark == above)
                return true;
            if (mark != below) {
                mark = below;
                down.push_back(slot->rel);
            }
        }
    }
    return false;
}

void RelVaultNode::Link(RelVaultNode* parent, RelVaultNode* child, uint32_t ownerId, bool seen) {
    const uint32_t childId = child->GetNodeId();
    if (parent->state->children.count(childId))
        return;
    child->state->parents.emplace(parent->GetNodeId(), crRef<RelVaultNode>(parent));
    parent->state->children.emplace(childId, RelVaultNodeLink{child, ownerId, seen});
}

bool RelVaultNode::IsParentOf(uint32_t childId, unsigned maxDepth) const {
    return HasRelativeWithin<Down>(*this, childId, maxDepth);
}

bool RelVaultNode::IsChildOf(uint32_t parentId, unsigned maxDepth) const {
    return HasRelativeWithin<Up>(*this, parentId, maxDepth);
}

uint32_t RelVaultNode::GetRefOwnerId(uint32_t parentId) const {
    const auto parent = state->parents.find(parentId);
    if (parent == state->parents.end())
        return 0;
    const auto& children = parent->second->state->children;
    const auto link = children.find(GetNodeId());
    return link == children.end() ? 0 : link->second.ownerId;
}

void RelVaultNode::SetSeen(uint32_t parentId, bool seen) {
    const auto parent = state->parents.find(parentId);
    if (parent == state->parents.end())
        return;
    auto& children = parent->second->state->children;
    const auto link = children.find(GetNodeId());
    if (link == children.end() || link->second.seen == seen)
        return;
    link->second.seen = seen;
    // No reply is awaited; without a connection only the local flag changes.
    NetCliAuthVaultSetSeen(parentId, GetNodeId(), seen);
}

void RelVaultNode::GetRootIds(std::vector<uint32_t>* ids) const {
    if (state->parents.empty()) {
        ids->push_back(GetNodeId());
        return;
    }
    Walk<Up>(*this, kAllLevels, kNoEnter, [ids](const auto& parent, unsigned, bool first) {
        if (first && parent.rel->parents.empty())
            ids->push_back(parent.entry.first);
        return false;
    });
}

uint64_t RelVaultNode::MarkBelow(const std::vector<const RelVaultNode*>& tops) {
    const uint64_t walk = ++gLastWalkId;
    std::vector<IRelVaultNode*> todo;
    auto mark = [walk, &todo](IRelVaultNode* state) {
        if (state->walkId != walk) {
            state->walkId = walk;
            todo.push_back(state);
        }
    };
    for (const RelVaultNode* top : tops)
        mark(top->state.get());
    while (!todo.empty()) {
        const IRelVaultNode::ChildLinks& children = todo.back()->children;
        todo.pop_back();
        for (auto slot = children.SlotsBegin(); slot != children.SlotsEnd(); ++slot)
            mark(slot->rel);
    }
    return walk;
}

crRef<RelVaultNode> RelVaultNode::GetParentNode(const NetVaultNode& templateNode,
                                                unsigned maxDepth) const {
    return FindRelative<Up>(*this, templateNode, maxDepth);
}

crRef<RelVaultNode> RelVaultNode::GetChildNode(const NetVaultNode& templateNode,
                                               unsigned maxDepth) const {
    return FindRelative<Down>(*this, templateNode, maxDepth);
}

crRef<RelVaultNode> RelVaultNode::GetChildNode(uint32_t nodeType, unsigned maxDepth) const {
    return GetChildNode(voVault::TypeTemplate(nodeType), maxDepth);
}

crRef<RelVaultNode> RelVaultNode::GetChildFolderNode(int32_t folderType, unsigned maxDepth) const {
    return GetChildNode(voVault::FolderTemplate(voVault::kNodeType_Folder, folderType), maxDepth);
}

crRef<RelVaultNode> RelVaultNode::GetChildPlayerInfoListNode(int32_t folderType,
                                                             unsigned maxDepth) const {
    return GetChildNode(voVault::FolderTemplate(voVault::kNodeType_PlayerInfoList, folderType),
                        maxDepth);
}

crRef<RelVaultNode> RelVaultNode::GetChildAgeInfoListNode(int32_t folderType,
                                                          unsigned maxDepth) const {
    return GetChildNode(voVault::FolderTemplate(voVault::kNodeType_AgeInfoList, folderType),
                        maxDepth);
}

crRef<RelVaultNode> RelVaultNode::GetParentAgeLink() const {
    const NetVaultNode templ = voVault::TypeTemplate(voVault::kNodeType_AgeLink);
    crRef<RelVaultNode> link = GetParentNode(templ, 1);
    if (!link)
        return {};
    return link->GetParentNode(templ, 3);
}

void RelVaultNode::GetChildNodes(unsigned maxDepth, RefList* nodes) const {
    Walk<Down>(*this, maxDepth, kNoEnter, [nodes](const auto& child, unsigned, bool first) {
        if (first)
            nodes->push_back(Down::Ref(child));
        return false;
    });
}

void RelVaultNode::GetChildNodes(const NetVaultNode& templateNode, RefList* nodes) const {
    Walk<Down>(*this, kAllLevels, kNoEnter,
               [&templateNode, nodes](const auto& child, unsigned, bool first) {
                   if (first && Down::Ref(child)->Matches(templateNode))
                       nodes->push_back(Down::Ref(child));
                   return false;
               });
}

void RelVaultNode::GetChildNodesOfType(uint32_t nodeType, RefList* nodes) const {
    GetChildNodes(voVault::TypeTemplate(nodeType), nodes);
}

void RelVaultNode::GetChildNodeIds(std::vector<uint32_t>* ids, unsigned maxDepth) const {
    Walk<Down>(*this, maxDepth, kNoEnter, [ids](const auto& child, unsigned, bool first) {
        if (first)
            ids->push_back(child.entry.first);
        return false;
    });
}

ST::string RelVaultNode::PrintLine(const ST::string& tag, unsigned level) const {
    ST::string_stream line;
    line << tag;
    for (unsigned i = 0; i < level; ++i)
        line << "  ";
    line << ' ' << GetNodeId() << ' ' << voVault::NodeTypeShortName(GetNodeType());
    for (uint64_t bits = GetFieldFlags() & kValidFields; bits != 0; bits &= bits - 1) {
        const uint64_t field = bits & (~bits + 1);
        const unsigned index = std::countr_zero(bits);
        line << ", " << GetFieldName(index);
        switch (GetFieldKind(index)) {
        case kFieldUInt32:
            line << "=\"" << GetUInt32Field(field) << '"';
            break;
        case kFieldInt32:
            line << "=\"" << static_cast<int32_t>(GetUInt32Field(field)) << '"';
            break;
        case kFieldUuid:
            line << "=\"" << GetUuidField(field).AsString() << '"';
            break;
        case kFieldAgeName:
            line << "=\"" << GetStringField(field) << '"';
            break;
        case kFieldString:
        case kFieldIString:
            line << "=\"" << GetStringField(field).replace("\"", "\\\"") << '"';
            break;
        case kFieldText:
        case kFieldBlob:
            break;
        }
    }
    return line.to_string();
}

void RelVaultNode::Print(const ST::string& tag, unsigned level) const {
    // With the logs off a tree's print would format every node's fields only
    // for AddLine to drop the line (on this same test).
    voStatusLog* log = VaultLog();
    if (voStatusLog::fLoggingOff && !log->GetForceLog())
        return;
    log->AddLine(PrintLine(tag, level));
}

void RelVaultNode::PrintTree(unsigned level) const {
    // A node below two parents is printed once, under the first.
    Print(ST::string(), level);
    Walk<Down>(*this, kAllLevels, kNoEnter, [level](const auto& child, unsigned below, bool first) {
        if (first)
            Down::Ref(child)->Print(ST::string(), std::min(level + below, kMaxPrintLevel));
        return false;
    });
}
