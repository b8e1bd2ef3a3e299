/*
 * Sends change, add, remove and delete notices from a loopback server and checks how the client's
 * node table, its fetches and its callbacks respond. A test usually fills the server's store with
 * AddNode and AddRef, brings nodes to the client with Download, sends a notice and pumps until the
 * effect shows. fRecorder keeps the callbacks as texts such as "add 1 2" in the order they came,
 * so both number and order can be compared. Where something must not happen there is no event to
 * wait for, so several tests pump for a short fixed time before they check.
 */
#include "voVault/voVaultNotices.h"

#include "VaultPeerFixture.h"

#include "support/UserData.h"
#include "voVault/voVaultInterface.h"
#include "voVault/voVaultOps.h"

#include <cstring>

namespace test {
namespace {

using namespace std::chrono_literals;
using namespace voVault;
using Events = std::vector<std::string>;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// Copies the raw bytes in the order fData holds them. The length is taken from Uuid, so fData must
// have at least that many bytes.
Uuid Bytes(const voUUID& uuid) {
    Uuid out{};
    std::memcpy(out.data(), uuid.fData, out.size());
    return out;
}

class VaultNoticesTest : public VaultPeerTest {
protected:
    // A running total that includes the fetches made by Download, so tests compare it with a count
    // taken earlier.
    size_t Fetches() const { return Count(kCli2Auth_VaultNodeFetch); }
};

TEST_F(VaultNoticesTest, AChangeWithTheHeldRevisionIsToldAtOnceAnotherFetchesFirst) {
    AddNode(1, kNodeType_Folder);
    Download(1);
    const size_t fetches = Fetches();
    fPeer.SendVaultNodeChanged(Conn(), 1, Bytes(VaultGetNode(1)->GetRevision()));
    ASSERT_TRUE(PumpUntil([&] { return !fRecorder.fEvents.empty(); }));
    EXPECT_EQ(fRecorder.fEvents, Events{"change 1"});
    // The held revision is up to date, so the change is reported from the table without asking the
    // server.
    EXPECT_EQ(Fetches(), fetches);

    // Another revision: the node is fetched again, and the change reported
    // even while the callbacks are suppressed.
    crRef<NetVaultNode> changed(new NetVaultNode, crStealRef);
    changed->SetNodeId(1);
    changed->SetNodeType(kNodeType_Folder);
    changed->SetString64(1, "renamed");
    // Stored under the same id 1, so the next fetch of that node brings the new name.
    fStore.AddNode(*changed);
    VaultSuppressCallbacks();
    // A newly generated revision does not match the held one, which forces the fetch.
    fPeer.SendVaultNodeChanged(Conn(), 1, Bytes(voUUID::Generate()));
    // Callbacks stay suppressed until the event has arrived. Enabling them sooner would no longer
    // prove that this report gets through suppression.
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.fEvents.size() == 2; }));
    VaultEnableCallbacks();
    EXPECT_EQ(Fetches(), fetches + 1);
    EXPECT_EQ(VaultGetNode(1)->GetString64(1), ST::string("renamed"));

    // A node not held only logs.
    fPeer.SendVaultNodeChanged(Conn(), 77, Bytes(voUUID::Generate()));
    // No callback comes for a node that is not held, so the log is what shows that the notice was
    // handled.
    ASSERT_TRUE(PumpUntil([] {
        return ReadLog("VaultClient.0.log")
                   .find("rcvd change notification for node 77, but node doesn't exist locally.") !=
               std::string::npos;
    }));
    EXPECT_EQ(fRecorder.fEvents.size(), 2u);
}

TEST_F(VaultNoticesTest, AnAddedPlaceHolderIsDownloadedAndToldAfter) {
    AddNode(1, kNodeType_Folder);
    AddNode(2, kNodeType_Folder);
    AddNode(3, kNodeType_TextNote);
    fStore.AddRef(2, 3);
    // Node 2 is not yet linked below 1, so the client knows nothing of 2 and 3 when the notice
    // arrives.
    Download(1);
    fPeer.SendVaultNodeAdded(Conn(), 1, 2, 5);
    ASSERT_TRUE(PumpUntil([&] { return !fRecorder.fEvents.empty() && IsFull(3); }));
    PumpFor(50ms);
    // The download announces 2 > 3 at once; 1 > 2 waits for the download.
    EXPECT_EQ(fRecorder.fEvents, (Events{"add 2 3", "add 1 2"}));
    // The last argument of the notice, 5, ends up as the owner id of the link from 1 to 2.
    EXPECT_EQ(VaultGetNode(2)->GetRefOwnerId(1), 5u);
    EXPECT_NE(ReadLog("VaultClient.0.log").find("Begin Vault NodeAdded"), std::string::npos);
}

TEST_F(VaultNoticesTest, AFailedDownloadAfterAnAdditionTellsNobody) {
    AddNode(1, kNodeType_Folder);
    Download(1);
    // Set only after Download(1), which needs the same request to succeed.
    fStore.FailRequests(kCli2Auth_VaultFetchNodeRefs, kNetErrInternalError);
    const size_t refFetches = Count(kCli2Auth_VaultFetchNodeRefs);
    fPeer.SendVaultNodeAdded(Conn(), 1, 40, 0);
    // The download above has fetched references too, so the wait is for one request more than were
    // already counted.
    ASSERT_TRUE(PumpForMessages(kCli2Auth_VaultFetchNodeRefs, refFetches + 1));
    PumpFor(100ms);
    EXPECT_TRUE(fRecorder.fEvents.empty());
    // The second argument limits the depth: 1 accepts direct children only, 2 would also accept
    // grandchildren.
    EXPECT_TRUE(VaultGetNode(1)->IsParentOf(40, 1)); // the link stays
}

TEST_F(VaultNoticesTest, AdditionsOfHeldChildrenAreToldOnceAndOwnLinksOnceMore) {
    for (uint32_t id : {1u, 2u, 3u})
        AddNode(id, kNodeType_Folder);
    // Each node is downloaded by itself because no references join them, so 2 and 3 are full
    // before any link is announced.
    for (uint32_t id : {1u, 2u, 3u})
        Download(id);
    // A new link to a full child: once.
    fPeer.SendVaultNodeAdded(Conn(), 1, 2, 0);
    ASSERT_TRUE(PumpUntil([&] { return !fRecorder.fEvents.empty(); }));
    PumpFor(50ms);
    EXPECT_EQ(fRecorder.fEvents, Events{"add 1 2"});
    // A link the client made itself: once when made, once when confirmed.
    fRecorder.fEvents.clear();
    // The link is made locally and reported before this call returns. The notice for the same link
    // then reports it a second time, which gives the two equal events.
    VaultAddChildNode(1, 3, 0, nullptr);
    fPeer.SendVaultNodeAdded(Conn(), 1, 3, 0);
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.fEvents.size() == 2; }));
    EXPECT_EQ(fRecorder.fEvents, (Events{"add 1 3", "add 1 3"}));
}

TEST_F(VaultNoticesTest, AnAddedLinkThatWouldLoopIsRefusedAndChangesNothing) {
    AddNode(1, kNodeType_Folder);
    AddNode(2, kNodeType_Folder);
    fStore.AddRef(1, 2);
    Download(1);
    // With 1 > 2 held, 2 > 1 would close a loop and 1 > 1 is a loop by itself.
    for (auto [parent, child] : {std::pair{2u, 1u}, std::pair{1u, 1u}}) {
        const size_t before = RefusalLines().size();
        fPeer.SendVaultNodeAdded(Conn(), parent, child, 0);
        ASSERT_TRUE(PumpUntil([&] { return RefusalLines().size() == before + 1; }));
        PumpFor(50ms);
        // Checked again after the extra pumping, so a second refusal for the same notice would be
        // noticed.
        EXPECT_EQ(RefusalLines().size(), before + 1);
        EXPECT_FALSE(VaultGetNode(parent)->IsParentOf(child, 1));
    }
    EXPECT_TRUE(fRecorder.fEvents.empty());
    EXPECT_EQ(VaultGetNodeTable().size(), 2u);
}

TEST_F(VaultNoticesTest, RemovalsTellOnlyForDirectLinksAndSuppressionKeepsCallbacksQuiet) {
    for (uint32_t id : {1u, 2u, 3u})
        AddNode(id, kNodeType_Folder);
    fStore.AddRef(1, 2);
    fStore.AddRef(2, 3);
    Download(1);
    // Node 3 is below 1 only through 2. This notice goes out first, so once the second one has
    // taken effect this one has been handled too.
    fPeer.SendVaultNodeRemoved(Conn(), 1, 3); // not direct
    fPeer.SendVaultNodeRemoved(Conn(), 2, 3);
    ASSERT_TRUE(PumpUntil([&] { return !VaultGetNode(2)->IsParentOf(3, 1); }));
    EXPECT_TRUE(VaultGetNode(1)->IsParentOf(2, 1));
    EXPECT_EQ(fRecorder.fEvents, Events{"remove 2 3"});

    fRecorder.fEvents.clear();
    VaultSuppressCallbacks();
    fPeer.SendVaultNodeAdded(Conn(), 2, 3, 0);
    fPeer.SendVaultNodeRemoved(Conn(), 1, 2);
    // Nothing is reported during suppression, so the wait looks at the links themselves.
    ASSERT_TRUE(PumpUntil(
        [&] { return VaultGetNode(2)->IsParentOf(3, 1) && !VaultGetNode(1)->IsParentOf(2, 1); }));
    VaultEnableCallbacks();
    // Checked after callbacks are enabled again, so events saved up and delivered late would fail
    // here.
    EXPECT_TRUE(fRecorder.fEvents.empty());
}

TEST_F(VaultNoticesTest, DeletingThePlayerNodeCullsWhatOnlyItRooted) {
    AddNode(1, kNodeType_VNodeMgrPlayer);
    AddNode(2, kNodeType_Folder);
    AddNode(3, kNodeType_TextNote);
    AddNode(10, kNodeType_VNodeMgrAge);
    AddNode(11, kNodeType_Folder);
    fStore.AddRef(1, 2);
    fStore.AddRef(2, 3);
    fStore.AddRef(10, 11);
    fStore.AddRef(11, 3); // 3 hangs below the age too
    Download(1);
    Download(10);
    // Without node 1 no manager node leads to 2, so it goes. Node 3 stays because 10 > 11 > 3
    // still reaches it.
    fPeer.SendVaultNodeDeleted(Conn(), 1);
    ASSERT_TRUE(PumpUntil([] { return !VaultGetNode(1); }));
    EXPECT_FALSE(VaultGetNode(2));
    for (uint32_t id : {3u, 10u, 11u})
        EXPECT_TRUE(VaultGetNode(id)) << id;
    EXPECT_TRUE(VaultGetNode(10)->IsParentOf(3, 2));
    EXPECT_TRUE(VaultGetNode(3)->state->parents.count(11));
    // The culled node 2 has to be taken out of the parents of 3 as well, leaving 11 alone.
    EXPECT_EQ(VaultGetNode(3)->state->parents.size(), 1u);
    EXPECT_TRUE(fRecorder.fEvents.empty()); // quiet while culling
    // Culling turns callbacks off for its duration and has to turn them on again, or later changes
    // would go unreported.
    EXPECT_FALSE(VaultCallbacksSuppressed());
    EXPECT_NE(ReadLog("VaultClient.0.log").find("Vault: Culling node 2"), std::string::npos);
}

TEST_F(VaultNoticesTest, ADeepChainBelowThePlayerSurvivesAnUnrelatedCull) {
    // The player node 1 above a chain of 200 folders (2 to 201); folder 500
    // hangs below no manager node.
    constexpr uint32_t kChain = 200;
    AddNode(1, kNodeType_VNodeMgrPlayer);
    for (uint32_t id = 2; id <= kChain + 1; ++id) {
        AddNode(id, kNodeType_Folder);
        fStore.AddRef(id - 1, id);
    }
    AddNode(500, kNodeType_Folder);
    Download(1);
    Download(500);
    // The player, 200 chained folders and folder 500 make 202 nodes.
    ASSERT_EQ(VaultGetNodeTable().size(), kChain + 2);

    fPeer.SendVaultNodeDeleted(Conn(), 9999); // a node the client does not hold
    // A delete notice starts a cull even when its own node is not held, and 500 has no manager
    // node above it.
    ASSERT_TRUE(PumpUntil([] { return !VaultGetNode(500); }));
    EXPECT_EQ(VaultGetNodeTable().size(), kChain + 1);
    EXPECT_TRUE(VaultGetNode(kChain + 1)) << "the deepest folder stays";
    // Node 201 lies exactly 200 links below the player, so a walk that gave up at a smaller depth
    // would fail here or lose the folder in the cull.
    EXPECT_TRUE(VaultGetNode(1)->IsParentOf(kChain + 1, kChain));
}

TEST_F(VaultNoticesTest, InitializeAndDestroyInstallAndRemoveTheHandlersAndTheStore) {
    EXPECT_NE(voVaultInterface::Get(), nullptr);
    AddNode(1, kNodeType_Folder);
    AddNode(2, kNodeType_Folder);
    Download(1);
    VaultDestroy();
    EXPECT_EQ(voVaultInterface::Get(), nullptr);
    EXPECT_TRUE(VaultGetNodeTable().empty());
    // The connection is still open after VaultDestroy, so the notice does reach the client.
    fPeer.SendVaultNodeAdded(Conn(), 1, 2, 0); // no handler: dropped
    PumpFor(100ms);
    EXPECT_TRUE(VaultGetNodeTable().empty());
    VaultInitialize();
    EXPECT_NE(voVaultInterface::Get(), nullptr);
    fPeer.SendVaultNodeAdded(Conn(), 1, 2, 0);
    // The table was emptied by VaultDestroy, so node 1 can only have come back through this second
    // notice.
    ASSERT_TRUE(PumpUntil([] { return VaultGetNode(1) != nullptr; }));
}

TEST_F(VaultNoticesTest, UnregisteringAStrangerChangesNothing) {
    VaultRecorder stranger;
    // This recorder was never registered. The event below has to reach fRecorder, which shows that
    // its registration was left alone.
    VaultUnregisterCallback(&stranger);
    AddNode(1, kNodeType_Folder);
    AddNode(2, kNodeType_Folder);
    Download(1);
    Download(2);
    VaultAddChildNode(1, 2, 0, nullptr);
    EXPECT_EQ(fRecorder.fEvents, Events{"add 1 2"});
}

} // namespace
} // namespace test
