#include "voVault/voRelVaultNode.h"

#include "CoreLib/stFormat.h"
#include "voNetGameLib/voNetCliAuthVault.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include <algorithm>
#include <bit>
#include <unordered_set>

namespace {

unsigned Bounded(unsigned maxDepth) {
    return std::min(maxDepth, RelVaultNode::kMaxWalkDepth);
}

bool IsParentOfIn(const RelVaultNode& node, uint32_t id, unsigned depth) {
    if (depth == 0 || id == node.GetNodeId())
        return false;
    if (node.state->children.count(id))
        return true;
    for (const auto& [childId, link] : node.state->children) {
        if (IsParentOfIn(*link.node, id, depth - 1))
            return true;
    }
    return false;
}

bool IsChildOfIn(const RelVaultNode& node, uint32_t id, unsigned depth) {
    if (depth == 0 || id == node.GetNodeId())
        return false;
    if (node.state->parents.count(id))
        return true;
    for (const auto& [parentId, parent] : node.state->parents) {
        if (IsChildOfIn(*parent, id, depth - 1))
            return true;
    }
    return false;
}

crRef<RelVaultNode> FindChild(const RelVaultNode& node, const NetVaultNode& templ, unsigned depth) {
    if (depth == 0)
        return {};
    for (const auto& [id, link] : node.state->children) {
        if (link.node->Matches(templ))
            return link.node;
    }
    for (const auto& [id, link] : node.state->children) {
        if (crRef<RelVaultNode> found = FindChild(*link.node, templ, depth - 1))
            return found;
    }
    return {};
}

crRef<RelVaultNode> FindParent(const RelVaultNode& node, const NetVaultNode& templ,
                               unsigned depth) {
    if (depth == 0)
        return {};
    for (const auto& [id, parent] : node.state->parents) {
        if (parent->Matches(templ))
            return parent;
    }
    for (const auto& [id, parent] : node.state->parents) {
        if (crRef<RelVaultNode> found = FindParent(*parent, templ, depth - 1))
            return found;
    }
    return {};
}

void ChildrenWithin(const RelVaultNode& node, unsigned depth, RelVaultNode::RefList* nodes) {
    if (depth == 0)
        return;
    for (const auto& [id, link] : node.state->children) {
        nodes->push_back(link.node);
        ChildrenWithin(*link.node, depth - 1, nodes);
    }
}

void MatchingChildren(const RelVaultNode& node, const NetVaultNode& templ, unsigned depth,
                      RelVaultNode::RefList* nodes) {
    if (depth == 0)
        return;
    for (const auto& [id, link] : node.state->children) {
        if (link.node->Matches(templ))
            nodes->push_back(link.node);
        MatchingChildren(*link.node, templ, depth - 1, nodes);
    }
}

void ChildIdsWithin(const RelVaultNode& node, unsigned depth, std::vector<uint32_t>* ids) {
    if (depth == 0)
        return;
    for (const auto& [id, link] : node.state->children) {
        ids->push_back(id);
        ChildIdsWithin(*link.node, depth - 1, ids);
    }
}

// depth: levels still allowed above this node; a path longer than the walk
// bound names no root.
void RootIds(const RelVaultNode& node, unsigned depth, std::vector<uint32_t>* ids) {
    if (node.state->parents.empty()) {
        ids->push_back(node.GetNodeId());
        return;
    }
    if (depth == 0)
        return;
    for (const auto& [id, parent] : node.state->parents)
        RootIds(*parent, depth - 1, ids);
}

NetVaultNode TypeTemplate(uint32_t nodeType) {
    NetVaultNode templ;
    templ.SetNodeType(nodeType);
    return templ;
}

NetVaultNode FolderTemplate(uint32_t nodeType, int32_t folderType) {
    NetVaultNode templ;
    templ.SetNodeType(nodeType);
    templ.SetInt32(1, folderType);
    return templ;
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
    // The link closes a loop when the child is an ancestor of the parent,
    // that is when the two walks (up from the parent, down from the child)
    // meet. They take one node in turn and each visits a node once, so the
    // check ends as soon as the smaller side is exhausted: a node new to the
    // tree (no parents, or no children) costs nothing, however deep the
    // tree around it.
    std::vector<const RelVaultNode*> up{parent}, down{child};
    std::unordered_set<const RelVaultNode*> above{parent}, below{child};
    while (!up.empty() && !down.empty()) {
        const RelVaultNode* at = up.back();
        up.pop_back();
        for (const auto& [id, ancestor] : at->state->parents) {
            if (below.count(ancestor.Get()))
                return true;
            if (above.insert(ancestor.Get()).second)
                up.push_back(ancestor.Get());
        }
        at = down.back();
        down.pop_back();
        for (const auto& [id, link] : at->state->children) {
            if (above.count(link.node.Get()))
                return true;
            if (below.insert(link.node.Get()).second)
                down.push_back(link.node.Get());
        }
    }
    return false;
}

void RelVaultNode::Link(RelVaultNode* parent, RelVaultNode* child, uint32_t ownerId, bool seen) {
    const uint32_t childId = child->GetNodeId();
    if (parent->state->children.count(childId))
        return;
    child->state->parents[parent->GetNodeId()] = parent;
    parent->state->children[childId] = RelVaultNodeLink{child, ownerId, seen};
}

bool RelVaultNode::IsParentOf(uint32_t childId, unsigned maxDepth) const {
    return IsParentOfIn(*this, childId, Bounded(maxDepth));
}

bool RelVaultNode::IsChildOf(uint32_t parentId, unsigned maxDepth) const {
    return IsChildOfIn(*this, parentId, Bounded(maxDepth));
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
    RootIds(*this, kMaxWalkDepth, ids);
}

crRef<RelVaultNode> RelVaultNode::GetParentNode(const NetVaultNode& templateNode,
                                                unsigned maxDepth) const {
    return FindParent(*this, templateNode, Bounded(maxDepth));
}

crRef<RelVaultNode> RelVaultNode::GetChildNode(const NetVaultNode& templateNode,
                                               unsigned maxDepth) const {
    return FindChild(*this, templateNode, Bounded(maxDepth));
}

crRef<RelVaultNode> RelVaultNode::GetChildNode(uint32_t nodeType, unsigned maxDepth) const {
    return GetChildNode(TypeTemplate(nodeType), maxDepth);
}

crRef<RelVaultNode> RelVaultNode::GetChildFolderNode(int32_t folderType, unsigned maxDepth) const {
    return GetChildNode(FolderTemplate(voVault::kNodeType_Folder, folderType), maxDepth);
}

crRef<RelVaultNode> RelVaultNode::GetChildPlayerInfoListNode(int32_t folderType,
                                                             unsigned maxDepth) const {
    return GetChildNode(FolderTemplate(voVault::kNodeType_PlayerInfoList, folderType), maxDepth);
}

crRef<RelVaultNode> RelVaultNode::GetChildAgeInfoListNode(int32_t folderType,
                                                          unsigned maxDepth) const {
    return GetChildNode(FolderTemplate(voVault::kNodeType_AgeInfoList, folderType), maxDepth);
}

crRef<RelVaultNode> RelVaultNode::GetParentAgeLink() const {
    const NetVaultNode templ = TypeTemplate(voVault::kNodeType_AgeLink);
    crRef<RelVaultNode> link = GetParentNode(templ, 1);
    if (!link)
        return {};
    return link->GetParentNode(templ, 3);
}

void RelVaultNode::GetChildNodes(unsigned maxDepth, RefList* nodes) const {
    ChildrenWithin(*this, Bounded(maxDepth), nodes);
}

void RelVaultNode::GetChildNodes(const NetVaultNode& templateNode, RefList* nodes) const {
    MatchingChildren(*this, templateNode, kMaxWalkDepth, nodes);
}

void RelVaultNode::GetChildNodesOfType(uint32_t nodeType, RefList* nodes) const {
    GetChildNodes(TypeTemplate(nodeType), nodes);
}

void RelVaultNode::GetChildNodeIds(std::vector<uint32_t>* ids, unsigned maxDepth) const {
    ChildIdsWithin(*this, Bounded(maxDepth), ids);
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
    VaultLog()->AddLine(PrintLine(tag, level));
}

void RelVaultNode::PrintTree(unsigned level) const {
    IPrintTree(level, kMaxWalkDepth);
}

void RelVaultNode::IPrintTree(unsigned level, unsigned depthLeft) const {
    Print(ST::string(), level);
    if (depthLeft == 0)
        return;
    for (const auto& [id, link] : state->children)
        link.node->IPrintTree(level + 1, depthLeft - 1);
}
