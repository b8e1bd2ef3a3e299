// The vault client: the process-wide table of the vault nodes the client
// knows, the callbacks told of its changes, and the log they write.
//
// The table maps node id to a counted handle of the node, at most one node
// per id. Entries come in when a node is fetched, when a reference names an
// id not held yet (a place-holder: NodeId alone, type 0, filled in place
// later so every link to it stays valid) and when a link is made locally;
// they leave only at the vault's shutdown and by the cull. The table's order
// is that of the hash map. Main thread only: the network completions and
// notices that fill it run inside the transaction pump on that thread.
#pragma once

#include "voVault/voRelVaultNode.h"

#include "vnAsyncCore/voNetError.h"
#include "vnNetProtocol/voNetVaultNode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class voStatusLog;

// Told of every change of the node tree, in registration order.
class VaultCallback {
public:
    virtual ~VaultCallback() = default;
    virtual void AddedChildNode(const crRef<RelVaultNode>& parent,
                                const crRef<RelVaultNode>& child) = 0;
    virtual void RemovingChildNode(const crRef<RelVaultNode>& parent,
                                   const crRef<RelVaultNode>& child) = 0;
    virtual void ChangedNode(const crRef<RelVaultNode>& node) = 0;
};

// Start and stop. VaultInitialize opens the log "VaultClient.log", installs
// the handlers of the server's notices and the player's store for the
// avatar code (voVaultInterface); VaultDestroy removes both, unlinks every
// node and empties the table.
void VaultInitialize();
void VaultDestroy();
// The vault's log (opened on first use when VaultInitialize has not run).
voStatusLog* VaultLog();

// Callbacks. The list does not own them; a callback registered twice is
// called twice; unregistering removes the first entry. While suppressed
// (the calls nest) no callback is told anything. A walk tells the callbacks
// registered when it began, each only while it is still registered: one
// unregistered (or destroyed) by an earlier callback of the walk is skipped.
void VaultRegisterCallback(VaultCallback* callback);
void VaultUnregisterCallback(VaultCallback* callback);
void VaultSuppressCallbacks();
void VaultEnableCallbacks();
bool VaultCallbacksSuppressed();
// Each registered callback, in order, unless suppressed.
void VaultNotifyAddedChildNode(const crRef<RelVaultNode>& parent, const crRef<RelVaultNode>& child);
void VaultNotifyRemovingChildNode(const crRef<RelVaultNode>& parent,
                                  const crRef<RelVaultNode>& child);
void VaultNotifyChangedNode(const crRef<RelVaultNode>& node);
// Each registered callback, in order, whether suppressed or not.
void VaultForEachCallback(const std::function<void(VaultCallback*)>& call);

// Lookups in the table; nothing is sent.
crRef<RelVaultNode> VaultGetNode(uint32_t nodeId);
// The first node, in table order, that matches the template.
crRef<RelVaultNode> VaultGetNode(const NetVaultNode& templateNode);
// Appends the id of every matching node, in table order.
void VaultLocalFindNodes(const NetVaultNode& templateNode, std::vector<uint32_t>* nodeIds);

// The table itself, for the vault client's own operations.
using VaultNodeTable = std::unordered_map<uint32_t, crRef<RelVaultNode>>;
const VaultNodeTable& VaultGetNodeTable();
// The node of that id, a new place-holder when the table holds none
// (`added` tells which).
crRef<RelVaultNode> VaultGetOrAddNode(uint32_t nodeId, bool* added = nullptr);
// Drops the node from the table (its links stay as they are).
void VaultRemoveNode(uint32_t nodeId);
// The node's id; 0 for no node.
inline uint32_t VaultNodeIdOf(const crRef<RelVaultNode>& node) {
    return node ? node->GetNodeId() : 0;
}
// True for a node known only by id: type 0.
inline bool VaultIsPlaceHolder(const RelVaultNode& node) {
    return node.GetNodeType() == 0;
}

// Builds links from server references, in array order: ids not held become
// place-holders and go to `newIds`, held ones to `heldIds`; a link already
// recorded adds nothing; a link that would make a node its own ancestor is
// refused with one line and not made. A new link is announced to the
// callbacks when `notifyNow` is set or the child is a full node; otherwise
// the child's id is remembered with its parent (VaultTakeDeferredNotice).
void VaultBuildNodeTree(const NetVaultNodeRef* refs, size_t count, std::vector<uint32_t>* newIds,
                        std::vector<uint32_t>* heldIds, bool notifyNow);
// VaultBuildNodeTree, then every id the references name (held before or
// not), sorted and each once.
std::vector<uint32_t> VaultLinkRefs(const NetVaultNodeRef* refs, size_t count, bool notifyNow);
// The parent id of a deferred notice for that child; false when none.
bool VaultFindDeferredNotice(uint32_t childId, uint32_t* parentId);
// Forgets the deferred notice of that child once it has been delivered.
void VaultTakeDeferredNotice(uint32_t childId);

// The fetch handler of every fetch whose node enters the table. A failure is
// logged and changes nothing; otherwise the table's node of that id (made
// when missing) takes every field, mask and the revision of the fetched
// node in place, so its links stay; a state-record node without a record
// gets its description's defaults; the node is printed as "Fetched".
void VaultNodeFetched(ENetError result, NetVaultNode* node);
// "{code} ({text})" for the vault log's failure lines.
ST::string VaultErrorText(ENetError result);
