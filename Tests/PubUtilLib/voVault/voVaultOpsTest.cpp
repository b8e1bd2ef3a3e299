/*
 * Runs the client's vault operations against a loopback server and checks the requests sent, the
 * local node table, the callbacks and the reported results. Adding and removing links changes the
 * local table before the server answers, so those checks follow the call directly, while checks on
 * requests pump first. The forms ending in AndWait do their own waiting, so their results are
 * checked without pumping. The save tests swap the network clock for one moved by hand and have to
 * put the real one back before they end.
 */
#include "voVault/voVaultOps.h"

#include "VaultPeerFixture.h"

#include "support/UserData.h"
#include "vnAsyncCore/voNetClock.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetGameLib/voNetCliAuthVault.h"

#include <optional>

namespace test {
namespace {

using namespace std::chrono_literals;
using voVault::kNodeType_Folder;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

class VaultOpsTest : public VaultPeerTest {};

TEST_F(VaultOpsTest, ACircularLinkIsRefusedOnceAndTheRequestStillGoesOut) {
    // 1 > 2 > 3 > 4; linking 4 > 1 would close the loop, and so would 2 > 2.
    for (uint32_t id : {1u, 2u, 3u, 4u})
        AddNode(id, kNodeType_Folder);
    fStore.AddRef(1, 2);
    fStore.AddRef(2, 3);
    fStore.AddRef(3, 4);
    // References are followed from node 1, so the client holds the whole chain and can find the
    // loop itself.
    Download(1);

    for (auto [parent, child] : {std::pair{4u, 1u}, std::pair{2u, 2u}}) {
        const size_t adds = Count(kCli2Auth_VaultNodeAdd);
        // A list instead of a single value, so that a second call for the late server answer would
        // be noticed.
        std::vector<ENetError> results;
        VaultAddChildNode(parent, child, 0, [&](ENetError r) { results.push_back(r); });
        // No pumping has happened yet: the refusal is reported before VaultAddChildNode returns.
        EXPECT_EQ(results, std::vector<ENetError>{kNetErrCircularReference});
        ASSERT_TRUE(PumpForMessages(kCli2Auth_VaultNodeAdd, adds + 1));
        PumpFor(100ms); // the server's answer comes and is dropped
        EXPECT_EQ(results.size(), 1u);
        EXPECT_FALSE(VaultGetNode(parent)->IsParentOf(child, 1));
        const std::string log = ReadLog("VaultClient.0.log");
        EXPECT_NE(log.find("Node relationship would be circular: p:" + std::to_string(parent) +
                           ", c:" + std::to_string(child)),
                  std::string::npos);
    }
    EXPECT_TRUE(fRecorder.fEvents.empty());
}

TEST_F(VaultOpsTest, LinkingUnderAParentNotHeldSucceedsAtOnceAndChangesNothing) {
    std::optional<ENetError> result;
    VaultAddChildNode(50, 51, 7, [&](ENetError r) { result = r; });
    // Also known before any pumping. Success here does not mean that a link exists, as the next
    // two checks show.
    EXPECT_EQ(result, kNetSuccess);
    EXPECT_FALSE(VaultGetNode(50));
    EXPECT_FALSE(VaultGetNode(51));
    ASSERT_TRUE(PumpForMessages(kCli2Auth_VaultNodeAdd));
    const auto msg = fPeer.Messages(kCli2Auth_VaultNodeAdd).at(0).msg;
    // Fields 1 to 3 of the request are parent, child and owner, in the order of the call's
    // arguments.
    EXPECT_EQ(msg.U32(1), 50u);
    EXPECT_EQ(msg.U32(2), 51u);
    EXPECT_EQ(msg.U32(3), 7u);
}

TEST_F(VaultOpsTest, LinkingHeldNodesTellsTheCallbacksBeforeReturning) {
    AddNode(1, kNodeType_Folder);
    AddNode(2, kNodeType_Folder);
    Download(1);
    // No reference joins the two nodes in the store, so the child has to be downloaded separately.
    // Being full, it needs no fetch and the result is there at once.
    Download(2);
    std::optional<ENetError> result;
    VaultAddChildNode(1, 2, 0, [&](ENetError r) { result = r; });
    EXPECT_EQ(result, kNetSuccess);
    EXPECT_EQ(fRecorder.fEvents, std::vector<std::string>{"add 1 2"});
    EXPECT_TRUE(VaultGetNode(1)->IsParentOf(2, 1));
}

TEST_F(VaultOpsTest, LinkingAPlaceHolderChildFetchesItAndItsReferences) {
    AddNode(1, kNodeType_Folder);
    AddNode(2, kNodeType_Folder);
    AddNode(3, voVault::kNodeType_TextNote);
    fStore.AddRef(2, 3);
    // Only the parent is brought over; 2 and 3 are unknown to the client until the add asks for
    // them.
    Download(1);
    // The server's answer to the add is held back: the wait returns at the
    // fetches' completion.
    fPeer.SetHandler(kCli2Auth_VaultNodeAdd, [](LoopbackServer::ConnId, const ChannelMsg&) {});
    VaultAddChildNodeAndWait(1, 2, 0);
    EXPECT_TRUE(IsFull(2));
    EXPECT_TRUE(IsFull(3));
    // A depth of 2 reaches 3 through 2, so the reference 2 > 3 was fetched along with the child.
    EXPECT_TRUE(VaultGetNode(1)->IsParentOf(3, 2));
    EXPECT_EQ(Count(kCli2Auth_VaultFetchNodeRefs) >= 2, true);
    // The new link is reported before anything the download adds, unlike an addition that comes as
    // a server notice.
    EXPECT_EQ(fRecorder.fEvents.front(), "add 1 2");
}

TEST_F(VaultOpsTest, AFailedAddIsLoggedByTheWaitingForm) {
    // The child's fetch fails before the add is answered.
    AddNode(70, kNodeType_Folder);
    Download(70);
    fPeer.SetHandler(kCli2Auth_VaultNodeAdd, [](LoopbackServer::ConnId, const ChannelMsg&) {});
    fStore.FailFetch(71, kNetErrVaultNodeNotFound);
    // The add is never answered, so it is the failed fetch of 71 that ends this wait.
    VaultAddChildNodeAndWait(70, 71, 0);
    const std::string log = ReadLog("VaultClient.0.log");
    EXPECT_NE(log.find("VaultAddChildNodeAndWait: Failed to add child node: p:70,c:71. "),
              std::string::npos);
}

TEST_F(VaultOpsTest, RemovalTellsTheCallbacksOnlyForADirectLink) {
    for (uint32_t id : {1u, 2u, 3u})
        AddNode(id, kNodeType_Folder);
    fStore.AddRef(1, 2);
    fStore.AddRef(2, 3);
    Download(1);

    std::optional<ENetError> result;
    VaultRemoveChildNode(1, 3, [&](ENetError r) { result = r; }); // not direct
    EXPECT_TRUE(fRecorder.fEvents.empty());
    EXPECT_TRUE(VaultGetNode(1)->IsParentOf(3, 2));
    // The request for the indirect link still goes to the server, and the result comes with its
    // answer, so this one needs pumping.
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));

    VaultRemoveChildNode(2, 3, nullptr);
    EXPECT_EQ(fRecorder.fEvents, std::vector<std::string>{"remove 2 3"});
    EXPECT_FALSE(VaultGetNode(2)->IsParentOf(3, 1));
    // A removal has to update both ends: the child forgets its parent as well.
    EXPECT_TRUE(VaultGetNode(3)->state->parents.empty());

    VaultRemoveChildNode(80, 81, nullptr); // not held: only the request
    // Each of the three removals in this test sends a request, including those that changed
    // nothing locally.
    ASSERT_TRUE(PumpForMessages(kCli2Auth_VaultNodeRemove, 3));
    EXPECT_EQ(fRecorder.fEvents.size(), 1u);
}

TEST_F(VaultOpsTest, CreatingStampsTheCurrentAgeAndCallsBackWithTheTableNode) {
    crRef<NetVaultNode> age(new NetVaultNode, crStealRef);
    age->SetNodeId(10);
    age->SetNodeType(voVault::kNodeType_VNodeMgrAge);
    age->SetString64(1, "Garden");
    age->SetUuid(1, voUUID("2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c"));
    fStore.AddNode(*age);
    Download(10);
    // Names the held node 10 as the current age; its name and guid are what the new node gets
    // stamped with.
    NetCommGetAge().ageVaultId = 10;

    crRef<NetVaultNode> templateNode(new NetVaultNode, crStealRef);
    templateNode->SetNodeType(voVault::kNodeType_TextNote);
    templateNode->SetText(1, "hello");
    ENetError result = kNetPending;
    crRef<RelVaultNode> node = VaultCreateNodeAndWait(templateNode.Get(), &result);
    // This is global state. It is reset before the first ASSERT, because a failing ASSERT leaves
    // the test and would let the age leak into later ones.
    NetCommGetAge().ageVaultId = 0;
    ASSERT_EQ(result, kNetSuccess);
    ASSERT_TRUE(node);
    // The very object held in the table is returned, not a copy of it.
    EXPECT_EQ(node, VaultGetNode(node->GetNodeId()));
    EXPECT_EQ(node->GetText(1), ST::string("hello"));
    EXPECT_EQ(node->GetCreateAgeName(), ST::string("Garden"));
    // Read from the server's store, so the stamp was part of the request and not just added
    // locally.
    EXPECT_EQ(fStore.Node(node->GetNodeId())->GetCreateAgeUuid(), age->GetUuid(1));
    EXPECT_TRUE(node->state->parents.empty());

    fStore.FailRequests(kCli2Auth_VaultNodeCreate, kNetErrInternalError);
    node = VaultCreateNodeAndWait(templateNode.Get(), &result);
    EXPECT_EQ(result, kNetErrInternalError);
    // The variable held the first node, so a failed creation has to hand back an empty reference.
    EXPECT_FALSE(node);
}

// Global because NetClockSetProc is given a plain function, which cannot carry the time along
// itself.
uint32_t gClockMs = 1000;
uint32_t TestClock() {
    return gClockMs;
}
// The network clock runs from the test clock, which starts at the same
// time in every test (and every repeat of one).
void UseTestClock() {
    gClockMs = 1000;
    NetClockSetProc(TestClock);
}

TEST_F(VaultOpsTest, TheBackgroundSaveKeepsToItsBudgetAndPace) {
    for (uint32_t id : {1u, 2u, 3u})
        AddNode(id, kNodeType_Folder);
    for (uint32_t id : {1u, 2u, 3u})
        Download(id);
    // Dirty blobs in table order: 3000, 3000 and 100 bytes.
    std::vector<uint32_t> order;
    // The save walks the table in its own order, which need not follow the ids, so the order is
    // read from the table first.
    for (const auto& [id, node] : VaultGetNodeTable())
        order.push_back(id);
    ASSERT_EQ(order.size(), 3u);
    const size_t sizes[] = {3000, 3000, 100};
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<uint8_t> blob(sizes[i], 0x5a);
        VaultGetNode(order[i])->SetBlob(1, blob.data(), blob.size());
    }

    UseTestClock();
    // Forgets when the last save pass ran; otherwise an earlier test's time could hold back the
    // first pass here.
    VaultResetSavePacing();
    VaultUpdate();
    // One pass goes on to the second node after 3000 bytes but stops before the third after 6000,
    // although that one has just 100 bytes.
    EXPECT_EQ(VaultGetNode(order[0])->GetDirtyFlags(), 0u);
    EXPECT_EQ(VaultGetNode(order[1])->GetDirtyFlags(), 0u);
    EXPECT_NE(VaultGetNode(order[2])->GetDirtyFlags(), 0u);
    // 249 ms after the first pass is still too early. Two more make 251, and the remaining node is
    // saved.
    gClockMs += 249;
    VaultUpdate();
    EXPECT_NE(VaultGetNode(order[2])->GetDirtyFlags(), 0u);
    gClockMs += 2;
    VaultUpdate();
    EXPECT_EQ(VaultGetNode(order[2])->GetDirtyFlags(), 0u);
    // Put back before the ASSERTs below, since a failing one leaves the test and would keep the
    // test clock installed.
    NetClockSetProc(nullptr);
    ASSERT_TRUE(PumpForMessages(kCli2Auth_VaultNodeSave, 3));
    ASSERT_TRUE(PumpUntil([&] { return fStore.Node(order[2])->GetBlob(1).size() == 100; }));
}

TEST_F(VaultOpsTest, ASaveTheServerRefusesIsNotSentAgainByLaterPasses) {
    AddNode(1, kNodeType_Folder);
    Download(1);
    fStore.FailRequests(kCli2Auth_VaultNodeSave, kNetErrVaultNodeAccessViolation);
    VaultGetNode(1)->SetString64(1, "refused");
    UseTestClock();
    VaultResetSavePacing();
    for (int pass = 0; pass < 10; ++pass) {
        VaultUpdate();
        // Moves one step past the interval, so every one of the ten passes is due and pacing
        // cannot explain a missing save.
        gClockMs += kVaultSaveIntervalMs + 1;
        // Once a later request is answered, so is every save before it.
        bool fetched = false;
        NetCliAuthVaultNodeFetch(1, [&](ENetError, NetVaultNode*) { fetched = true; });
        // The callback writes to a local of this loop turn, so the turn must not end before it has
        // run.
        ASSERT_TRUE(PumpUntil([&] { return fetched; })) << pass;
    }
    NetClockSetProc(nullptr);
    EXPECT_EQ(Count(kCli2Auth_VaultNodeSave), 1u);
    // The flags are cleared although the server refused, which is why later passes find nothing to
    // send.
    EXPECT_EQ(VaultGetNode(1)->GetDirtyFlags(), 0u);
}

TEST_F(VaultOpsTest, SendingANodeSavesItFirst) {
    AddNode(1, kNodeType_Folder);
    Download(1);
    VaultGetNode(1)->SetString64(1, "shared");
    VaultSendNode(VaultGetNode(1).Get(), 99);
    ASSERT_TRUE(PumpForMessages(kCli2Auth_VaultSendNode));
    std::vector<uint16_t> ids;
    // Download has sent requests of its own, so only the two kinds of interest are kept, in the
    // order they arrived.
    for (const auto& received : fPeer.Messages())
        if (received.msg.id == kCli2Auth_VaultNodeSave ||
            received.msg.id == kCli2Auth_VaultSendNode)
            ids.push_back(received.msg.id);
    // The save has to go out ahead of the send, so that the server has the new text before it
    // handles the send.
    EXPECT_EQ(ids, (std::vector<uint16_t>{kCli2Auth_VaultNodeSave, kCli2Auth_VaultSendNode}));
    const auto send = fPeer.Messages(kCli2Auth_VaultSendNode).at(0).msg;
    EXPECT_EQ(send.U32(0), 1u);
    EXPECT_EQ(send.U32(1), 99u);
}

TEST_F(VaultOpsTest, AForcedSaveWaitsForTheAnswerAndReturnsAtOnceWithNothingToSend) {
    AddNode(1, kNodeType_Folder);
    Download(1);
    VaultForceSaveNodeAndWait(VaultGetNode(1).Get()); // nothing dirty: no wait
    VaultGetNode(1)->SetString64(1, "forced");
    VaultForceSaveNodeAndWait(VaultGetNode(1).Get());
    // Checked without pumping: the wait does not end before the server has stored the change.
    EXPECT_EQ(fStore.Node(1)->GetString64(1), ST::string("forced"));
    // One save in total, so the first call, made with nothing dirty, sent none.
    EXPECT_EQ(Count(kCli2Auth_VaultNodeSave), 1u);
}

} // namespace
} // namespace test
