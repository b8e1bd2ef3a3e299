#include "voVault/voVaultNotices.h"

#include "CoreLib/stFormat.h"
#include "voNetGameLib/voNetCliAuthVault.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultDownload.h"
#include "voVault/voVaultInbox.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <vector>

namespace {

void NotifyChanged(const crRef<RelVaultNode>& node, bool evenIfSuppressed) {
    if (!evenIfSuppressed) {
        VaultNotifyChangedNode(node);
        return;
    }
    VaultForEachCallback([&node](VaultCallback* callback) { callback->ChangedNode(node); });
}

void ChangedNodeFetched(ENetError result, NetVaultNode* node) {
    if (result != kNetSuccess) {
        VaultLog()->AddLine(
            ST::format("ChangedVaultNodeFetched failed: {}", VaultErrorText(result)));
        return;
    }
    VaultNodeFetched(result, node);
    // The fetch answers a change the server told of: it is always reported.
    if (crRef<RelVaultNode> held = VaultGetNode(node->GetNodeId()))
        NotifyChanged(held, true);
}

void NodeAddedDownloaded(uint32_t childId, ENetError result) {
    uint32_t parentId = 0;
    if (!VaultFindDeferredNotice(childId, &parentId) || result != kNetSuccess)
        return;
    VaultTakeDeferredNotice(childId);
    crRef<RelVaultNode> parent = VaultGetNode(parentId);
    crRef<RelVaultNode> child = VaultGetNode(childId);
    if (!parent || !child)
        return;
    // Visit and unvisit notes act only when they are in the player's inbox.
    if (child->GetNodeType() == voVault::kNodeType_TextNote) {
        const int32_t noteType = VaultTextNoteNode(child.Get()).GetNoteType();
        if (noteType == voVault::kNoteType_Visit)
            VaultProcessVisitNote(child.Get());
        else if (noteType == voVault::kNoteType_UnVisit)
            VaultProcessUnvisitNote(child.Get());
    }
    VaultNotifyAddedChildNode(parent, child);
}

void UnlinkAndDrop(const crRef<RelVaultNode>& node) {
    VaultLog()->AddLine(ST::format("Vault: Culling node {}", node->GetNodeId()));
    node->state->UnlinkFromRelatives();
    VaultRemoveNode(node->GetNodeId());
}

} // namespace

void VaultNodeChanged(uint32_t nodeId, const voUUID& revisionId) {
    VaultLog()->AddLine(ST::format("Notify: Node changed: {}", nodeId));
    crRef<RelVaultNode> node = VaultGetNode(nodeId);
    if (!node) {
        VaultLog()->AddLine(ST::format(
            "rcvd change notification for node {}, but node doesn't exist locally.", nodeId));
        return;
    }
    if (node->GetRevision() != revisionId) {
        NetCliAuthVaultNodeFetch(nodeId, ChangedNodeFetched);
        return;
    }
    // Our own save: the fields held are the server's already.
    NotifyChanged(node, false);
}

void VaultNodeAdded(uint32_t parentId, uint32_t childId, uint32_t ownerId) {
    VaultLog()->AddLine(ST::format("Notify: Node added: p:{},c:{}", parentId, childId));
    crRef<RelVaultNode> heldParent = VaultGetNode(parentId);
    const bool linkedBefore = heldParent && heldParent->state->children.count(childId) != 0;

    NetVaultNodeRef ref;
    ref.parentId = parentId;
    ref.childId = childId;
    ref.ownerId = ownerId;
    // A new link to a full child is announced here, one to a place-holder
    // after its download.
    for (uint32_t id : VaultLinkRefs(&ref, 1, false)) {
        crRef<RelVaultNode> node = VaultGetNode(id);
        if (!node || !VaultIsPlaceHolder(*node))
            continue;
        VaultDownload(
            "NodeAdded", id, [id](ENetError result) { NodeAddedDownloaded(id, result); }, nullptr);
    }

    // A link the client made itself is confirmed by the server: told once
    // more. A new link was told above already, a refused one never.
    if (!linkedBefore)
        return;
    crRef<RelVaultNode> parent = VaultGetNode(parentId);
    crRef<RelVaultNode> child = VaultGetNode(childId);
    if (parent && child && !VaultIsPlaceHolder(*child))
        VaultNotifyAddedChildNode(parent, child);
}

void VaultNodeRemoved(uint32_t parentId, uint32_t childId) {
    VaultLog()->AddLine(ST::format("Notify: Node removed: p:{},c:{}", parentId, childId));
    crRef<RelVaultNode> parent = VaultGetNode(parentId);
    crRef<RelVaultNode> child = VaultGetNode(childId);
    if (!parent || !child)
        return;
    if (parent->IsParentOf(childId, 1))
        VaultNotifyRemovingChildNode(parent, child);
    parent->state->Unlink(child.Get());
}

void VaultNodeDeleted(uint32_t nodeId) {
    VaultLog()->AddLine(ST::format("Notify: Node deleted: {}", nodeId));
    VaultCull(nodeId);
}

void VaultCull(uint32_t nodeId) {
    VaultSuppressCallbacks();
    if (crRef<RelVaultNode> node = VaultGetNode(nodeId))
        UnlinkAndDrop(node);

    // Every node that hangs below a manager node stays: one walk down from
    // all managers, each node met once, so a cull costs the table's nodes
    // and links however the server shaped the tree, and a node any number
    // of levels deep stays as long as a manager roots it. Dropping a node
    // no manager roots cannot unroot another (no path from a manager leads
    // through it), so the marks hold for the whole pass.
    // The table is gone over once; the second look at its nodes goes over a
    // plain list of them, in the same order, instead of the table's entries
    // again.
    const VaultNodeTable& table = VaultGetNodeTable();
    std::vector<const RelVaultNode*> managers;
    std::vector<RelVaultNode*> all;
    all.reserve(table.size());
    for (const auto& [id, node] : table) {
        all.push_back(node.Get());
        if (voVault::IsManagerNodeType(node->GetNodeType()))
            managers.push_back(node.Get());
    }
    const uint64_t rooted = RelVaultNode::MarkBelow(managers);
    std::vector<crRef<RelVaultNode>> unrooted;
    for (RelVaultNode* node : all) {
        if (!node->IsMarked(rooted))
            unrooted.emplace_back(node);
    }
    for (const crRef<RelVaultNode>& node : unrooted)
        UnlinkAndDrop(node);
    VaultEnableCallbacks();
}

void VaultInstallNoticeHandlers() {
    NetCliAuthVaultSetRecvNodeChangedHandler(VaultNodeChanged);
    NetCliAuthVaultSetRecvNodeAddedHandler(VaultNodeAdded);
    NetCliAuthVaultSetRecvNodeRemovedHandler(VaultNodeRemoved);
    NetCliAuthVaultSetRecvNodeDeletedHandler(VaultNodeDeleted);
}

void VaultRemoveNoticeHandlers() {
    NetCliAuthVaultSetRecvNodeChangedHandler(nullptr);
    NetCliAuthVaultSetRecvNodeAddedHandler(nullptr);
    NetCliAuthVaultSetRecvNodeRemovedHandler(nullptr);
    NetCliAuthVaultSetRecvNodeDeletedHandler(nullptr);
}
