// How the client changes the vault: creating nodes on the server, linking
// and unlinking them, sending a node to another player, and saving changed
// fields in the background.
//
// Each operation sends its request to the auth server and, where the client
// holds the nodes involved, changes the node table at once, so the rest of
// the client sees the new tree before the server answers. Callbacks run on
// the main thread inside the transaction pump (never inside the call, except
// where a call says "at once"); a failed add or remove leaves the local
// change in place, nothing is retried. The waiting forms pump the network
// like the downloads do.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnAsyncCore/voNetError.h"
#include "voVault/voRelVaultNode.h"
#include "voVault/voVaultNodeTypes.h"

#include <cstdint>
#include <functional>

// The node handle is empty on failure; it is valid while the table holds
// the node.
using FVaultCreateNodeCallback =
    std::function<void(ENetError result, crWeakRef<RelVaultNode> node)>;
using FVaultAddChildNodeCallback = std::function<void(ENetError result)>;
using FVaultRemoveChildNodeCallback = std::function<void(ENetError result)>;

// Background save pacing: one pass per interval, a pass stops after the
// node that brings it to the budget.
constexpr uint32_t kVaultSaveIntervalMs = 250;
constexpr uint32_t kVaultSaveBudgetBytes = 5 * 1024;

// Creates a node from the template's set fields (stamped with the current
// age's name and instance when the table holds the age node) and fetches it
// into the table; the node is not linked anywhere.
void VaultCreateNode(NetVaultNode* templateNode, FVaultCreateNodeCallback callback);
void VaultCreateNode(voVault::NodeTypes nodeType, FVaultCreateNodeCallback callback);
crRef<RelVaultNode> VaultCreateNodeAndWait(NetVaultNode* templateNode, ENetError* result);

// Links the child under the parent on the server and, when the table holds
// the parent, in the table (a child known only by id, or a parent known
// only by id, is fetched with its references). A link that would make a
// node its own ancestor, or link a node under itself, is refused locally
// with kNetErrCircularReference; the request goes to the server in every
// case. The callback runs exactly once, with the first completion.
void VaultAddChildNode(uint32_t parentId, uint32_t childId, uint32_t ownerId,
                       FVaultAddChildNodeCallback callback);
// Returns at the call's first completion, with its result; a failure is
// logged.
ENetError VaultAddChildNodeAndWait(uint32_t parentId, uint32_t childId, uint32_t ownerId);
// Unlinks in the table (telling the callbacks RemovingChildNode first, for
// a direct link only) and on the server.
void VaultRemoveChildNode(uint32_t parentId, uint32_t childId,
                          FVaultRemoveChildNodeCallback callback);
// Saves the node's dirty fields, then asks the server to send the node to
// the player (only while an auth connection is up).
void VaultSendNode(RelVaultNode* node, uint32_t dstPlayerId);
// The per-frame work: the background save of dirty nodes.
void VaultUpdate();
// Saves the node's dirty fields and waits for the answer; returns at once
// when there is nothing to send.
void VaultForceSaveNodeAndWait(NetVaultNode* node);

// For tests: forget the pacing, so the next VaultUpdate runs a pass.
void VaultResetSavePacing();
