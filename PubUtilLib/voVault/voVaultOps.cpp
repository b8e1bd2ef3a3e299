/*
 * Carries out the client's own changes to the vault: creating, linking, unlinking, sending and
 * saving nodes. Links change in the local node table first and are then requested from the auth
 * server, while a created node enters the table once it has been fetched back. The waiting
 * variants start the same asynchronous call and pump until its callback sets a local flag. Changed
 * fields go out through the paced save pass in VaultUpdate, or at once where a caller forces or
 * sends a single node.
 */
#include "voVault/voVaultOps.h"

#include "CoreLib/stFormat.h"
#include "vnAsyncCore/voNetClock.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliAuthVault.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultDownload.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"

#include <atomic>
#include <memory>

namespace {

uint32_t gNextSaveMs = 0; // 0 until the first pass

// The callback of one add call, run with the first completion only.
class AddChildOnce {
public:
    // Shared by the server's answer and the local path of one add, so whichever completes first
    // decides the result the caller sees.
    explicit AddChildOnce(FVaultAddChildNodeCallback callback) : fCallback(std::move(callback)) {}
    void Complete(ENetError result) {
        if (fDone)
            return;
        // Set before the callback runs, so a completion arriving from inside it is ignored.
        fDone = true;
        if (fCallback)
            fCallback(result);
    }

private:
    FVaultAddChildNodeCallback fCallback;
    bool fDone = false;
};

// Fetches the place-holders of a new link and calls back when every fetch
// it started has answered; owns itself until then.
class AddChildNodeFetchTrans {
public:
    explicit AddChildNodeFetchTrans(std::function<void(ENetError)> callback)
        : fCallback(std::move(callback)) {}

    void FetchNodeAndRefs(uint32_t nodeId) {
        // Counted before either request goes out, so an early answer to the first cannot bring the
        // count to 0 and delete the object while the second is still being made.
        fOpCount += 2;
        NetCliAuthVaultNodeFetch(
            nodeId, [this](ENetError result, NetVaultNode* node) { NodeFetched(result, node); });
        NetCliAuthVaultFetchNodeRefs(nodeId,
                                     [this](ENetError result, const NetVaultNodeRef refs[],
                                            uint32_t count) { RefsFetched(result, refs, count); });
    }

private:
    void NodeFetched(ENetError result, NetVaultNode* node) {
        // Runs for failures as well; a failed result is kept in fResult and no later success
        // overwrites it, so one failed fetch fails the whole operation.
        VaultNodeFetched(result, node);
        if (result != kNetSuccess)
            fResult = result;
        OpDone();
    }
    void RefsFetched(ENetError result, const NetVaultNodeRef refs[], uint32_t count) {
        if (result == kNetSuccess) {
            // The further fetches are added before this answer is counted off below, which keeps
            // the object alive for them. With one place-holder the count starts at 2; the node's
            // answer makes it 1, refs that start 3 fetches make it 4, OpDone leaves 3, and those
            // three answers end it.
            fOpCount += VaultFetchNodesFromRefs(refs, count,
                                                [this](ENetError fetchResult, NetVaultNode* node) {
                                                    NodeFetched(fetchResult, node);
                                                });
        } else {
            fResult = result;
        }
        OpDone();
    }
    void OpDone() {
        if (--fOpCount != 0)
            return;
        // Callback and result move to locals because no member may be touched after the delete;
        // the callback is then free to start another add.
        std::function<void(ENetError)> callback = std::move(fCallback);
        const ENetError result = fResult;
        delete this;
        if (callback)
            callback(result);
    }

    std::function<void(ENetError)> fCallback;
    ENetError fResult = kNetSuccess;
    std::atomic<int64_t> fOpCount{0};
};

} // namespace

// Stamps the template with the name and instance of the current age, when an age node is held,
// then creates and fetches in turn. The create answer brings just an id, so the fetch is what
// supplies the node's fields.
void VaultCreateNode(NetVaultNode* templateNode, FVaultCreateNodeCallback callback) {
    if (crRef<RelVaultNode> age = VaultGetAgeNode()) {
        const VaultAgeNode ageNode(age.Get());
        templateNode->SetCreateAgeName(ageNode.GetAgeName());
        templateNode->SetCreateAgeUuid(ageNode.GetAgeInstanceGuid());
    }
    NetCliAuthVaultNodeCreate(
        templateNode, [callback = std::move(callback)](ENetError result, uint32_t nodeId) {
            if (result != kNetSuccess) {
                if (callback)
                    callback(result, nullptr);
                return;
            }
            NetCliAuthVaultNodeFetch(nodeId,
                                     [callback, nodeId](ENetError fetchResult, NetVaultNode* node) {
                                         // Comes before the callback test, so the node is taken in
                                         // even when nobody asked to be told.
                                         VaultNodeFetched(fetchResult, node);
                                         if (!callback)
                                             return;
                                         // Holds the node for the length of the callback; a
                                         // receiver that needs it longer takes its own reference,
                                         // as VaultCreateNodeAndWait does.
                                         crRef<RelVaultNode> held;
                                         if (fetchResult == kNetSuccess)
                                             held = VaultGetNode(nodeId);
                                         callback(fetchResult, held.Get());
                                     });
        });
}

void VaultCreateNode(voVault::NodeTypes nodeType, FVaultCreateNodeCallback callback) {
    NetVaultNode templateNode = voVault::TypeTemplate(nodeType);
    VaultCreateNode(&templateNode, std::move(callback));
}

crRef<RelVaultNode> VaultCreateNodeAndWait(NetVaultNode* templateNode, ENetError* result) {
    bool done = false;
    crRef<RelVaultNode> created;
    ENetError outcome = kNetPending;
    // Capturing locals by reference works because this function does not return before the
    // callback has set done. On failure the node is null and so is the returned reference.
    VaultCreateNode(templateNode, [&](ENetError r, crWeakRef<RelVaultNode> node) {
        outcome = r;
        created = node.Get();
        done = true;
    });
    VaultWaitPumpingAll(done);
    if (result)
        *result = outcome;
    return created;
}

// Without the parent in the table nothing is linked locally and the callback gets success straight
// away. The same holds for two full nodes, so success there means the local link is made, not that
// the server has answered; its later result is swallowed by AddChildOnce. With a place-holder on
// either side, the fetches and the server's answer race to complete the call.
void VaultAddChildNode(uint32_t parentId, uint32_t childId, uint32_t ownerId,
                       FVaultAddChildNodeCallback callback) {
    auto once = std::make_shared<AddChildOnce>(std::move(callback));
    if (crRef<RelVaultNode> parent = VaultGetNode(parentId)) {
        crRef<RelVaultNode> child = VaultGetOrAddNode(childId);
        // The tree walks rely on the tables never holding a loop, a node
        // linked under itself included.
        if (RelVaultNode::WouldCycle(parent.Get(), child.Get())) {
            VaultLog()->AddLine(
                ST::format("Node relationship would be circular: p:{}, c:{}", parentId, childId));
            once->Complete(kNetErrCircularReference);
        } else {
            NetVaultNodeRef ref;
            ref.parentId = parentId;
            ref.childId = childId;
            ref.ownerId = ownerId;
            ref.seen = false;
            VaultLinkRefs(&ref, 1, true);
            const bool childHolder = VaultIsPlaceHolder(*child);
            const bool parentHolder = VaultIsPlaceHolder(*parent);
            if (childHolder || parentHolder) {
                // Deletes itself in OpDone, so nothing here keeps or frees it; one object covers
                // both nodes and reports once.
                auto* trans = new AddChildNodeFetchTrans(
                    [once](ENetError result) { once->Complete(result); });
                if (childHolder)
                    trans->FetchNodeAndRefs(childId);
                if (parentHolder)
                    trans->FetchNodeAndRefs(parentId);
            } else {
                once->Complete(kNetSuccess);
            }
        }
    } else {
        once->Complete(kNetSuccess);
    }
    NetCliAuthVaultNodeAdd(parentId, childId, ownerId,
                           [once](ENetError result) { once->Complete(result); });
}

ENetError VaultAddChildNodeAndWait(uint32_t parentId, uint32_t childId, uint32_t ownerId) {
    ENetError result = kNetPending;
    bool done = false;
    VaultAddChildNode(parentId, childId, ownerId, [&](ENetError r) {
        result = r;
        done = true;
    });
    VaultWaitPumpingAll(done);
    if (result != kNetSuccess) {
        VaultLog()->AddLine(
            ST::format("VaultAddChildNodeAndWait: Failed to add child node: p:{},c:{}. {}",
                       parentId, childId, ST::string::from_wchar(NetErrorToString(result))));
    }
    return result;
}

void VaultRemoveChildNode(uint32_t parentId, uint32_t childId,
                          FVaultRemoveChildNodeCallback callback) {
    crRef<RelVaultNode> parent = VaultGetNode(parentId);
    crRef<RelVaultNode> child = VaultGetNode(childId);
    if (parent && child) {
        // Listeners are told before the unlink, while the child can still be found under its
        // parent. A node that is not a direct child is not announced.
        if (parent->IsParentOf(childId, 1))
            VaultNotifyRemovingChildNode(parent, child);
        parent->state->Unlink(child.Get());
    }
    NetCliAuthVaultNodeRemove(parentId, childId,
                              [callback = std::move(callback)](ENetError result) {
                                  if (callback)
                                      callback(result);
                              });
}

// Takes the id by value for the deferred send, so the lambda does not depend on the node still
// existing when the save is answered. The connection is tested at the moment of sending, which may
// be well after this call.
void VaultSendNode(RelVaultNode* node, uint32_t dstPlayerId) {
    const uint32_t nodeId = node->GetNodeId();
    auto send = [nodeId, dstPlayerId] {
        if (NetCliAuthQueryConnected())
            NetCliAuthVaultSendNode(nodeId, dstPlayerId);
    };
    // A save goes out with the next pump while the send message leaves at
    // once: it waits for the save's answer, so the player gets the fields
    // just changed.
    if (NetCliAuthVaultNodeSave(node, [send](ENetError) { send(); }) == 0)
        send();
}

void VaultUpdate() {
    // The low bit keeps the time odd, and the same is done to the deadline below, so a real
    // deadline can never be 0, the mark for no pass yet.
    const uint32_t now = NetClockGetMs() | 1;
    // The signed difference survives the wrap of the 32-bit clock: with a deadline of 5 and now at
    // 0xFFFFFFFB the difference is 10, so the pass still waits, where a plain comparison would run
    // it early.
    if (gNextSaveMs != 0 && static_cast<int32_t>(gNextSaveMs - now) > 0)
        return;
    gNextSaveMs = (now + kVaultSaveIntervalMs) | 1;
    uint32_t sent = 0;
    for (const auto& [id, node] : VaultGetNodeTable()) {
        if (node->GetDirtyFlags() == 0)
            continue;
        const uint32_t bytes = NetCliAuthVaultNodeSave(node.Get(), nullptr);
        if (bytes == 0)
            continue;
        node->Print("Saving", 0);
        sent += bytes;
        // Tested after the save, so the node that crosses the budget is still sent whole and a
        // pass may exceed the limit by part of one node. Dirty nodes further on are left for a
        // later pass.
        if (sent >= kVaultSaveBudgetBytes)
            break;
    }
}

void VaultResetSavePacing() {
    // Back to the state before the first pass, so the next VaultUpdate saves without waiting out
    // the interval.
    gNextSaveMs = 0;
}

void VaultForceSaveNodeAndWait(NetVaultNode* node) {
    bool done = false;
    // Nothing sent means no answer will come: there is nothing to wait for.
    if (NetCliAuthVaultNodeSave(node, [&done](ENetError) { done = true; }) == 0)
        return;
    VaultWaitPumpingAll(done);
}
