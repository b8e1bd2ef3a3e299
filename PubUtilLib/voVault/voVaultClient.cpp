#include "voVault/voVaultClient.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultAgeFolders.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultNotices.h"
#include "voVault/voVaultPlayerStore.h"

#include <algorithm>

namespace {

// A registration: the callback and the number it was registered under, so
// that a callback made again at the address of one that went is not taken
// for it.
struct CallbackEntry {
    VaultCallback* callback;
    uint64_t serial;
};

VaultNodeTable gNodes;
std::vector<CallbackEntry> gCallbacks;            // not owned, in registration order
uint64_t gNextSerial = 0;                         // of the next registration
int gSuppressed = 0;                              // suppression calls still open
std::unordered_map<uint32_t, uint32_t> gDeferred; // child id -> parent id
voStatusLog* gLog = nullptr;                      // the manager deletes it at exit

} // namespace

voStatusLog* VaultLog() {
    if (!gLog) {
        gLog = voStatusLogMgr::GetInstance().CreateStatusLog(
            voStatusLogMgr::kDefaultNumLines, "VaultClient.log",
            voStatusLog::kFilledBackground | voStatusLog::kAlignToTop | voStatusLog::kDeleteForMe);
    }
    return gLog;
}

void VaultInitialize() {
    VaultLog();
    VaultInstallNoticeHandlers();
    VaultInstallPlayerStore();
}

void VaultDestroy() {
    VaultRemoveNoticeHandlers();
    VaultRemovePlayerStore();
    VaultClearDeviceInboxes();
    // Snapshot first: unlinking tells the callbacks, which may look at the
    // table.
    std::vector<crRef<RelVaultNode>> nodes;
    nodes.reserve(gNodes.size());
    for (const auto& [id, node] : gNodes)
        nodes.push_back(node);
    for (const crRef<RelVaultNode>& node : nodes) {
        node->state->UnlinkFromRelatives();
        gNodes.erase(node->GetNodeId());
    }
    gNodes.clear();
    gDeferred.clear();
}

void VaultRegisterCallback(VaultCallback* callback) {
    gCallbacks.push_back({callback, gNextSerial++});
}

void VaultUnregisterCallback(VaultCallback* callback) {
    const auto it =
        std::find_if(gCallbacks.begin(), gCallbacks.end(),
                     [callback](const CallbackEntry& e) { return e.callback == callback; });
    if (it != gCallbacks.end())
        gCallbacks.erase(it);
}

void VaultSuppressCallbacks() {
    ++gSuppressed;
}

void VaultEnableCallbacks() {
    --gSuppressed;
}

bool VaultCallbacksSuppressed() {
    return gSuppressed != 0;
}

void VaultNotifyAddedChildNode(const crRef<RelVaultNode>& parent,
                               const crRef<RelVaultNode>& child) {
    if (VaultCallbacksSuppressed())
        return;
    VaultForEachCallback([&](VaultCallback* callback) { callback->AddedChildNode(parent, child); });
}

void VaultNotifyRemovingChildNode(const crRef<RelVaultNode>& parent,
                                  const crRef<RelVaultNode>& child) {
    if (VaultCallbacksSuppressed())
        return;
    VaultForEachCallback(
        [&](VaultCallback* callback) { callback->RemovingChildNode(parent, child); });
}

void VaultNotifyChangedNode(const crRef<RelVaultNode>& node) {
    if (VaultCallbacksSuppressed())
        return;
    VaultForEachCallback([&node](VaultCallback* callback) { callback->ChangedNode(node); });
}

void VaultForEachCallback(const std::function<void(VaultCallback*)>& call) {
    // A callback may register or unregister callbacks while it is told, and
    // one that blocks on the server runs the engine's queued messages, which
    // may destroy the owners of callbacks still to come (a page going): the
    // walk follows the registrations of the moment it began and tells each
    // only while it is still registered. The list is in registration order,
    // so its serial numbers rise and a binary search finds each.
    std::vector<uint64_t> serials;
    serials.reserve(gCallbacks.size());
    for (const CallbackEntry& entry : gCallbacks)
        serials.push_back(entry.serial);
    for (const uint64_t serial : serials) {
        const auto it = std::lower_bound(
            gCallbacks.begin(), gCallbacks.end(), serial,
            [](const CallbackEntry& e, uint64_t wanted) { return e.serial < wanted; });
        if (it != gCallbacks.end() && it->serial == serial)
            call(it->callback);
    }
}

crRef<RelVaultNode> VaultGetNode(uint32_t nodeId) {
    const auto it = gNodes.find(nodeId);
    return it == gNodes.end() ? crRef<RelVaultNode>() : it->second;
}

crRef<RelVaultNode> VaultGetNode(const NetVaultNode& templateNode) {
    for (const auto& [id, node] : gNodes) {
        if (node->Matches(templateNode))
            return node;
    }
    return {};
}

void VaultLocalFindNodes(const NetVaultNode& templateNode, std::vector<uint32_t>* nodeIds) {
    for (const auto& [id, node] : gNodes) {
        if (node->Matches(templateNode))
            nodeIds->push_back(id);
    }
}

const VaultNodeTable& VaultGetNodeTable() {
    return gNodes;
}

crRef<RelVaultNode> VaultGetOrAddNode(uint32_t nodeId, bool* added) {
    auto [it, isNew] = gNodes.try_emplace(nodeId);
    if (isNew) {
        it->second.Steal(new RelVaultNode);
        it->second->SetNodeId_NoDirty(nodeId);
    }
    if (added)
        *added = isNew;
    return it->second;
}

void VaultRemoveNode(uint32_t nodeId) {
    gNodes.erase(nodeId);
}

void VaultBuildNodeTree(const NetVaultNodeRef* refs, size_t count, std::vector<uint32_t>* newIds,
                        std::vector<uint32_t>* heldIds, bool notifyNow) {
    for (size_t i = 0; i < count; ++i) {
        const NetVaultNodeRef& ref = refs[i];
        bool added = false;
        crRef<RelVaultNode> parent = VaultGetOrAddNode(ref.parentId, &added);
        (added ? newIds : heldIds)->push_back(ref.parentId);
        crRef<RelVaultNode> child = VaultGetOrAddNode(ref.childId, &added);
        (added ? newIds : heldIds)->push_back(ref.childId);

        if (parent->state->children.count(ref.childId))
            continue;
        if (RelVaultNode::WouldCycle(parent.Get(), child.Get())) {
            // The server's tree would loop here; every walk over the table
            // relies on it not doing so.
            voStatusLog::RefuseRecord("NetVaultNodeRef",
                                      ST::format("Node relationship would be circular: p:{}, c:{}",
                                                 ref.parentId, ref.childId));
            continue;
        }
        VaultLog()->AddLineF("Added relationship: p:{},c:{}", ref.parentId, ref.childId);
        RelVaultNode::Link(parent.Get(), child.Get(), ref.ownerId, ref.seen);

        if (notifyNow || !VaultIsPlaceHolder(*child))
            VaultNotifyAddedChildNode(parent, child);
        else
            gDeferred.try_emplace(ref.childId, ref.parentId);
    }
}

std::vector<uint32_t> VaultLinkRefs(const NetVaultNodeRef* refs, size_t count, bool notifyNow) {
    std::vector<uint32_t> ids, heldIds;
    VaultBuildNodeTree(refs, count, &ids, &heldIds, notifyNow);
    ids.insert(ids.end(), heldIds.begin(), heldIds.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool VaultFindDeferredNotice(uint32_t childId, uint32_t* parentId) {
    const auto it = gDeferred.find(childId);
    if (it == gDeferred.end())
        return false;
    *parentId = it->second;
    return true;
}

void VaultTakeDeferredNotice(uint32_t childId) {
    gDeferred.erase(childId);
}

namespace {

// A state-record node that arrives without a record holds the defaults of
// the description its name names, written as the record blob (stream header
// and record). Without such a description the blob stays empty.
void InitDefaultStateRecord(RelVaultNode* node) {
    const voStateDescriptor* desc = voSDLMgr::GetInstance()->FindDescriptor(
        VaultSDLNode(node).GetSDLName(), voSDL::kLatestVersion);
    if (!desc)
        return;
    voStateDataRecord record(desc);
    record.SetFromDefaults(false);
    VaultSDLNode(node).SetStateDataRecord(&record);
}

} // namespace

ST::string VaultErrorText(ENetError result) {
    return ST::format("{} ({})", static_cast<int32_t>(result),
                      ST::string::from_wchar(NetErrorToString(result)));
}

void VaultNodeFetched(ENetError result, NetVaultNode* node) {
    if (result != kNetSuccess || !node) {
        VaultLog()->AddLine(ST::format("VaultNodeFetched failed: {}", VaultErrorText(result)));
        return;
    }
    crRef<RelVaultNode> held = VaultGetOrAddNode(node->GetNodeId());
    held->CopyFrom(*node);
    if (held->GetNodeType() == voVault::kNodeType_SDL &&
        VaultSDLNode(held.Get()).GetSDLData().empty())
        InitDefaultStateRecord(held.Get());
    held->Print("Fetched", 0);
}
