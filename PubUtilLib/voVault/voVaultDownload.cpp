/*
 * Brings vault trees from the auth server into the shared node table, either by callback or by
 * blocking. A download asks for the references of one root id, links them into the table, fetches
 * the nodes known only by id and counts the replies down; the reply that brings the count to zero
 * ends it. The blocking forms start the same requests and then pump the network on the calling
 * thread, since replies are delivered only inside that pump. Searches just hand back ids and leave
 * the table alone.
 */
#include "voVault/voVaultDownload.h"

#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnNetBase/voNetTrans.h"
#include "voDispatchBase.h"
#include "voNetGameLib/voNetCliAuthVault.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using FFetchCompletion = std::function<void(ENetError, NetVaultNode*)>;

void Sleep10Ms() {
    // sleep_for resumes a sleep that a signal cut short.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The vault's own waits: the transaction list, and in the first form the
// dispatcher's cross-thread queue, until done says so. The flag is tested
// before the first pass.
void WaitPumpingAll(const bool& done) {
    // The flag lives in the caller's frame and is set by a callback that runs inside the pump
    // below, on this same thread, so a plain bool is enough. Queued engine messages run here too,
    // so whatever a caller looked up before the wait may have changed after it.
    while (!done) {
        Ngl::NetTransUpdate();
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->MsgQueueProcess();
        Sleep10Ms();
    }
}

// Leaves the dispatcher's queue alone, so no engine message is handled during this wait.
void WaitPumpingTransactions(const uint32_t& left) {
    while (left != 0) {
        Ngl::NetTransUpdate();
        Sleep10Ms();
    }
}

// One download, owned by itself from its start until it has called back.
class VaultDownloadTrans {
public:
    VaultDownloadTrans(const ST::string& tag, uint32_t vaultId, FVaultDownloadCallback callback,
                       FVaultProgressCallback progressCallback)
        : callback(std::move(callback)), progressCallback(std::move(progressCallback)), tag(tag),
          vaultId(vaultId) {}
    // Virtual because Complete deletes through the base class, and the derived destructor must run
    // to lift the suppression.
    virtual ~VaultDownloadTrans() = default;

    // The reply captures the bare pointer, so the object has to be on the heap and stay alive
    // until Complete.
    void Start() {
        NetCliAuthVaultFetchNodeRefs(vaultId,
                                     [this](ENetError result, const NetVaultNodeRef refs[],
                                            uint32_t count) { RefsFetched(result, refs, count); });
    }

    FVaultDownloadCallback callback;
    FVaultProgressCallback progressCallback;
    ST::string tag;
    uint32_t nodeCount = 0; // fetches this download started
    uint32_t nodesLeft = 0; // of those, still unanswered
    uint32_t vaultId;
    // One failed fetch does not stop the others; the callback gets this value at the end, success
    // only if nothing failed.
    ENetError result = kNetSuccess; // the last failure seen

private:
    void RefsFetched(ENetError refsResult, const NetVaultNodeRef refs[], uint32_t count);
    void NodeFetched(ENetError fetchResult, NetVaultNode* node);
    void PrintTree();
    void Complete();
};

// The same, with the vault callbacks suppressed while it lives.
class VaultDownloadNoCallbacksTrans : public VaultDownloadTrans {
public:
    // Suppression is a process-wide count: while this lives, changes made by other vault traffic
    // go untold as well, and links made meanwhile are not announced afterwards.
    VaultDownloadNoCallbacksTrans(const ST::string& tag, uint32_t vaultId,
                                  FVaultDownloadCallback callback,
                                  FVaultProgressCallback progressCallback)
        : VaultDownloadTrans(tag, vaultId, std::move(callback), std::move(progressCallback)) {
        VaultSuppressCallbacks();
    }
    ~VaultDownloadNoCallbacksTrans() override { VaultEnableCallbacks(); }
};

// Looks up the player-info nodes of the references' owners that the table
// lacks and fetches what the server finds; nobody waits for these.
void FetchOwners(const NetVaultNodeRef refs[], uint32_t count) {
    std::vector<uint32_t> owners;
    for (uint32_t i = 0; i < count; ++i)
        if (refs[i].ownerId != 0)
            owners.push_back(refs[i].ownerId);
    // Many references tend to share an owner; sorting first lets unique leave each id once, so
    // each is looked up once.
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    for (uint32_t owner : owners) {
        NetVaultNode templateNode = voVault::PlayerInfoTemplate(owner);
        if (VaultGetNode(templateNode))
            continue;
        // These requests are not counted by the download, which may end before the owners' nodes
        // arrive. The callback captures nothing and so can outlive it.
        NetCliAuthVaultNodeFind(&templateNode,
                                [](ENetError result, uint32_t idCount, const uint32_t ids[]) {
                                    if (result != kNetSuccess)
                                        return;
                                    for (uint32_t i = 0; i < idCount; ++i)
                                        if (!VaultGetNode(ids[i]))
                                            NetCliAuthVaultNodeFetch(ids[i], VaultNodeFetched);
                                });
    }
}

// Links the references into the table and fetches every place-holder they
// name, once each; `fetchCount` is the number of fetches started.
void FetchNodesFromRefs(const NetVaultNodeRef refs[], uint32_t count,
                        const FFetchCompletion& completion, uint32_t* fetchCount) {
    FetchOwners(refs, count);
    *fetchCount = 0;
    // Linking comes before fetching, so the replies fill place-holders in place and the links stay
    // valid. With references 10 to 11 and 10 to 12 and only 10 held in full, the ids are 10, 11
    // and 12, and two fetches start. A place-holder left from earlier is fetched again.
    for (uint32_t id : VaultLinkRefs(refs, count, true)) {
        crRef<RelVaultNode> node = VaultGetNode(id);
        if (node && !VaultIsPlaceHolder(*node))
            continue;
        NetCliAuthVaultNodeFetch(id, completion);
        ++*fetchCount;
    }
}

void VaultDownloadTrans::RefsFetched(ENetError refsResult, const NetVaultNodeRef refs[],
                                     uint32_t count) {
    if (refsResult != kNetSuccess) {
        VaultLog()->AddLine(
            ST::format("VaultNodeRefsFetched failed: {}", VaultErrorText(refsResult)));
        nodesLeft = 0;
        result = refsResult;
        Complete();
        return;
    }
    const FFetchCompletion completion = [this](ENetError fetchResult, NetVaultNode* node) {
        NodeFetched(fetchResult, node);
    };
    if (count > 0) {
        FetchNodesFromRefs(refs, count, completion, &nodeCount);
        // Set after the requests are out, which works because no reply is delivered before the
        // next pump.
        nodesLeft = nodeCount;
        // Every named node was already held in full, so no reply will come to end the download.
        if (nodesLeft == 0)
            Complete();
        return;
    }
    // Without references nothing names the root, so it is fetched by itself unless it is held in
    // full.
    crRef<RelVaultNode> root = VaultGetNode(vaultId);
    if (root && !VaultIsPlaceHolder(*root)) {
        Complete();
        return;
    }
    NetCliAuthVaultNodeFetch(vaultId, completion);
    nodesLeft = 1;
}

// Stores the node before anything is reported, so the progress and final callbacks find it in the
// table. A failed fetch counts as answered too: with 5 started and 2 answered, progress hears (5,
// 2).
void VaultDownloadTrans::NodeFetched(ENetError fetchResult, NetVaultNode* node) {
    VaultNodeFetched(fetchResult, node);
    if (fetchResult != kNetSuccess)
        result = fetchResult;
    --nodesLeft;
    if (progressCallback)
        progressCallback(nodeCount, nodeCount - nodesLeft);
    if (nodesLeft == 0) {
        PrintTree();
        Complete();
    }
}

void VaultDownloadTrans::PrintTree() {
    VaultLog()->AddLine(ST::format("<---- ID:{}, Begin Vault {} ---->", vaultId, tag));
    // The root can be absent, when it had no references and its own fetch failed; only the two
    // frame lines are written then.
    if (crRef<RelVaultNode> root = VaultGetNode(vaultId))
        root->PrintTree(0);
    VaultLog()->AddLine(ST::format("<---- ID:{}, End Vault {} ---->", vaultId, tag));
}

// Callers must return at once afterwards without touching a member, since the object is gone. The
// callback and result are moved to locals for the same reason.
void VaultDownloadTrans::Complete() {
    // The transaction goes first: the no-callbacks form lifts its
    // suppression before its caller hears of the end.
    FVaultDownloadCallback done = std::move(callback);
    const ENetError finalResult = result;
    delete this;
    if (done)
        done(finalResult);
}

} // namespace

void VaultDownload(const ST::string& tag, uint32_t vaultId, FVaultDownloadCallback callback,
                   FVaultProgressCallback progressCallback) {
    (new VaultDownloadTrans(tag, vaultId, std::move(callback), std::move(progressCallback)))
        ->Start();
}

void VaultDownloadNoCallbacks(const ST::string& tag, uint32_t vaultId,
                              FVaultDownloadCallback callback,
                              FVaultProgressCallback progressCallback) {
    (new VaultDownloadNoCallbacksTrans(tag, vaultId, std::move(callback),
                                       std::move(progressCallback)))
        ->Start();
}

// The result is dropped: a failure shows only in the vault log, and the caller has to look in the
// table for what arrived.
void VaultDownloadAndWait(const ST::string& tag, uint32_t vaultId,
                          FVaultProgressCallback progressCallback) {
    bool done = false;
    VaultDownload(
        tag, vaultId, [&done](ENetError) { done = true; }, std::move(progressCallback));
    WaitPumpingAll(done);
}

void VaultFindNodes(NetVaultNode* templateNode, FVaultFindNodeCallback callback) {
    NetCliAuthVaultNodeFind(
        templateNode,
        [callback = std::move(callback)](ENetError result, uint32_t count, const uint32_t ids[]) {
            if (callback)
                callback(result, count, ids);
        });
}

void VaultFindNodesAndWait(NetVaultNode* templateNode, std::vector<uint32_t>* nodeIds) {
    bool done = false;
    NetCliAuthVaultNodeFind(
        templateNode, [&done, nodeIds](ENetError result, uint32_t count, const uint32_t ids[]) {
            // Appends to what the list already holds; a failed search adds nothing.
            if (result == kNetSuccess)
                nodeIds->insert(nodeIds->end(), ids, ids + count);
            done = true;
        });
    WaitPumpingAll(done);
}

// Returns how many times the completion will run; at 0 it never does, so the caller must finish by
// itself. The completion also has to store each node, as nothing here does.
uint32_t VaultFetchNodesFromRefs(const NetVaultNodeRef refs[], uint32_t count,
                                 const std::function<void(ENetError, NetVaultNode*)>& completion) {
    uint32_t started = 0;
    FetchNodesFromRefs(refs, count, completion, &started);
    return started;
}

void VaultWaitPumpingAll(const bool& done) {
    WaitPumpingAll(done);
}

void VaultFetchNodesAndWait(const uint32_t nodeIds[], uint32_t count, bool force) {
    // Starts at the full count and drops for each id skipped: for ids 7, 8 and 9 with 8 held, it
    // goes from 3 to 2 and two replies end the wait. An id given twice and not held is fetched
    // twice and counted twice.
    uint32_t left = count;
    for (uint32_t i = 0; i < count; ++i) {
        // Any table entry counts as held here, even a place-holder; force fetches regardless and
        // refreshes the held node in place.
        if (!force && VaultGetNode(nodeIds[i])) {
            --left;
            continue;
        }
        NetCliAuthVaultNodeFetch(nodeIds[i], [&left](ENetError result, NetVaultNode* node) {
            VaultNodeFetched(result, node);
            --left;
        });
    }
    WaitPumpingTransactions(left);
}
