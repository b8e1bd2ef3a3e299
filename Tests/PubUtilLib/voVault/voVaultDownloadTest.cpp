/*
 * Downloads vault trees from a test auth server and checks what ends up in the client's node
 * table, what was requested, which link callbacks ran and what was logged. Each test fills the
 * server's store with nodes and references, starts a download and pumps until its completion
 * callback has run. The node table and the log carry over between downloads within a test, which
 * is how repeated downloads are shown to skip held nodes and why each run has its own tag. Later
 * tests cover the waiting forms, finds, the seen flag and a client without a network.
 */
#include "voVault/voVaultDownload.h"

#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include "VaultPeerFixture.h"
#include "support/UserData.h"
#include "support/VaultLadder.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/AuthVaultStore.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetGameLib/voNetCliAuth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test {
namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// Keeps parent and child ids in the order in which links are announced; removals and changes are
// ignored because these tests look only at additions.
class Recorder : public VaultCallback {
public:
    void AddedChildNode(const crRef<RelVaultNode>& parent,
                        const crRef<RelVaultNode>& child) override {
        fAdded.emplace_back(parent->GetNodeId(), child->GetNodeId());
    }
    void RemovingChildNode(const crRef<RelVaultNode>&, const crRef<RelVaultNode>&) override {}
    void ChangedNode(const crRef<RelVaultNode>&) override {}
    std::vector<std::pair<uint32_t, uint32_t>> fAdded;
};

struct DownloadResult {
    // Empty until the completion callback runs, which keeps "not finished" apart from a finished
    // download that succeeded.
    std::optional<ENetError> result;
    // Pairs of total and current count, one for each progress call.
    std::vector<std::pair<uint32_t, uint32_t>> progress;
};

class VaultDownloadTest : public VaultPeerTest {
protected:
    void SetUp() override {
        VaultPeerTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // tested for here before going on.
        if (!HasFatalFailure())
            VaultRegisterCallback(&fAdds);
    }
    void TearDown() override {
        // Unregistered before the base teardown, so the recorder hears nothing from it and its
        // pointer is gone before the fixture is destroyed.
        VaultUnregisterCallback(&fAdds);
        VaultPeerTest::TearDown();
    }

    // Adds the node to the server's store only; the client learns of it through a download or
    // fetch. The name goes into the string field that the find test later matches on.
    void AddFolder(uint32_t id, const char* name) {
        crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
        node->SetNodeId(id);
        node->SetNodeType(voVault::kNodeType_Folder);
        node->SetString64(1, name);
        fStore.AddNode(*node);
    }

    // Starts a download and pumps until it reports its result. Both callbacks write into the local
    // result object, which is why the waiting happens here and not in the caller.
    DownloadResult Run(const char* tag, uint32_t root, bool noCallbacks = false) {
        DownloadResult out;
        auto done = [&out](ENetError result) { out.result = result; };
        auto progress = [&out](uint32_t total, uint32_t curr) {
            out.progress.emplace_back(total, curr);
        };
        if (noCallbacks)
            VaultDownloadNoCallbacks(tag, root, done, progress);
        else
            VaultDownload(tag, root, done, progress);
        // Also holds when nothing has to be fetched or the network is gone, so a caller can finish
        // its own set-up after starting a download.
        EXPECT_FALSE(out.result.has_value()); // never inside the call
        EXPECT_TRUE(PumpUntil([&] { return out.result.has_value(); }));
        return out;
    }

    // How often each node was fetched.
    std::map<uint32_t, int> Fetches() const {
        std::map<uint32_t, int> out;
        for (const auto& received : fPeer.Messages(kCli2Auth_VaultNodeFetch))
            ++out[received.msg.U32(1)];
        return out;
    }

    Recorder fAdds; // the links the callbacks heard, as pairs
};

TEST_F(VaultDownloadTest, ATreeDownloadsEachNodeOnceAndPrintsBetweenBeginAndEnd) {
    for (uint32_t id : {1u, 2u, 3u, 4u})
        AddFolder(id, ("F" + std::to_string(id)).c_str());
    fStore.AddRef(1, 2);
    fStore.AddRef(1, 3);
    fStore.AddRef(2, 4);
    fStore.AddRef(3, 4); // 4 named by two references

    // The references form a diamond: 1 leads to 2 and 3, and both lead to 4. Node 4 is thus
    // reached twice but must be requested once.
    const DownloadResult first = Run("TreeTag", 1);
    EXPECT_EQ(first.result, kNetSuccess);
    for (uint32_t id : {1u, 2u, 3u, 4u}) {
        EXPECT_TRUE(IsFull(id)) << id;
        EXPECT_EQ(Fetches()[id], 1) << id;
    }
    // The 2 is a depth limit: node 4 is a grandchild of the root, one level through 2 or 3 and one
    // more below.
    EXPECT_TRUE(VaultGetNode(1)->IsParentOf(4, 2));
    EXPECT_EQ(VaultGetNode(4)->state->parents.size(), 2u);
    ASSERT_EQ(first.progress.size(), 4u);
    EXPECT_EQ(first.progress.back(), std::make_pair(4u, 4u));
    // One callback for each reference, not for each node: 1-2, 1-3, 2-4 and 3-4.
    EXPECT_EQ(fAdds.fAdded.size(), 4u);

    const std::string log = ReadLog("VaultClient.0.log");
    const size_t begin = log.find("<---- ID:1, Begin Vault TreeTag ---->");
    const size_t root = log.find(" 1 FLDR, NodeId=\"1\"", begin);
    // The leaf is looked for with at least five leading spaces, since it is printed two levels
    // below the root.
    const size_t leaf = log.find("     4 FLDR, NodeId=\"4\"", begin);
    const size_t end = log.find("<---- ID:1, End Vault TreeTag ---->");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(begin, root);
    EXPECT_LT(root, leaf);
    EXPECT_LT(leaf, end);
    EXPECT_NE(log.find("Added relationship: p:2,c:4"), std::string::npos);

    // Again: the links are there and every node is full, so nothing is
    // fetched, no callback is told and no tree is printed.
    fAdds.fAdded.clear();
    // A new tag is needed because the log still holds the first tree; under the old tag the search
    // below would find that one.
    const DownloadResult second = Run("TreeTagAgain", 1);
    EXPECT_EQ(second.result, kNetSuccess);
    EXPECT_TRUE(second.progress.empty());
    EXPECT_EQ(Fetches().size(), 4u);
    EXPECT_EQ(Fetches()[1], 1);
    EXPECT_TRUE(fAdds.fAdded.empty());
    EXPECT_EQ(ReadLog("VaultClient.0.log").find("Begin Vault TreeTagAgain"), std::string::npos);
}

TEST_F(VaultDownloadTest, AChildlessRootIsFetchedAloneUnlessHeld) {
    AddFolder(30, "Lonely");
    const DownloadResult first = Run("Lonely", 30);
    EXPECT_EQ(first.result, kNetSuccess);
    // Progress is reported as 0 of 0 because there are no references to count, although the root
    // itself is fetched.
    EXPECT_EQ(first.progress, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
    EXPECT_TRUE(IsFull(30));
    EXPECT_NE(ReadLog("VaultClient.0.log").find("<---- ID:30, End Vault Lonely ---->"),
              std::string::npos);

    const DownloadResult second = Run("LonelyAgain", 30);
    EXPECT_EQ(second.result, kNetSuccess);
    EXPECT_TRUE(second.progress.empty());
    EXPECT_EQ(Fetches()[30], 1);
    EXPECT_EQ(ReadLog("VaultClient.0.log").find("Begin Vault LonelyAgain"), std::string::npos);
}

TEST_F(VaultDownloadTest, FailuresEndTheDownloadWithTheirCode) {
    // The second of three fetches fails: the download ends after the third
    // with that code, and the failed node stays a place-holder.
    for (uint32_t id : {10u, 11u, 12u})
        AddFolder(id, "N");
    fStore.AddRef(10, 11);
    fStore.AddRef(10, 12);
    fStore.FailFetch(11, kNetErrVaultNodeNotFound);
    const DownloadResult failed = Run("SecondFails", 10);
    EXPECT_EQ(failed.result, kNetErrVaultNodeNotFound);
    // A failed fetch still counts as progress, so three nodes give three reports and the download
    // can end.
    EXPECT_EQ(failed.progress.size(), 3u);
    EXPECT_TRUE(IsFull(10));
    EXPECT_TRUE(IsFull(12));
    // The failed node is in the table because linking creates it from the reference, before its
    // contents are known.
    ASSERT_TRUE(VaultGetNode(11));
    EXPECT_TRUE(VaultIsPlaceHolder(*VaultGetNode(11)));
    const std::string log = ReadLog("VaultClient.0.log");
    EXPECT_NE(log.find("VaultNodeFetched failed: 18 ("), std::string::npos);
    EXPECT_NE(log.find("End Vault SecondFails"), std::string::npos);

    // The reference request fails: no tree, nothing in the table.
    fStore.FailRequests(kCli2Auth_VaultFetchNodeRefs, kNetErrVaultNodeAccessViolation);
    // Node 500 is never added to the store; the refusal comes at the reference request, before any
    // node would be fetched.
    const DownloadResult refused = Run("RefsFail", 500);
    EXPECT_EQ(refused.result, kNetErrVaultNodeAccessViolation);
    EXPECT_FALSE(VaultGetNode(500));
    const std::string after = ReadLog("VaultClient.0.log");
    EXPECT_NE(after.find("VaultNodeRefsFetched failed: 48 ("), std::string::npos);
    EXPECT_EQ(after.find("Begin Vault RefsFail"), std::string::npos);
}

TEST_F(VaultDownloadTest, AServerTreeWithACycleDownloadsAndPrints) {
    AddFolder(20, "A");
    AddFolder(21, "B");
    AddFolder(22, "C");
    fStore.AddRef(20, 21);
    fStore.AddRef(21, 22);
    fStore.AddRef(22, 20); // back to the root
    const DownloadResult out = Run("Cycle", 20);
    EXPECT_EQ(out.result, kNetSuccess);
    for (uint32_t id : {20u, 21u, 22u})
        EXPECT_TRUE(IsFull(id));
    // The reference that would close the circle is not linked, even though all three nodes are
    // fetched. With ~0u as depth the check covers descendants at any level, so 20 is not below 22
    // at all.
    EXPECT_FALSE(VaultGetNode(22)->IsParentOf(20, ~0u));
    const std::string log = ReadLog("VaultClient.0.log");
    const size_t end = log.find("End Vault Cycle");
    ASSERT_NE(end, std::string::npos);
    // Searching backwards from the end line finds the deepest node of this tree, so printing got
    // as far as 22 and then stopped.
    EXPECT_NE(log.rfind("     22 FLDR", end), std::string::npos);
}

TEST_F(VaultDownloadTest, ALadderOfDiamondsDownloadsAndPrintsEachNodeOnce) {
    // 62 references (806 bytes of reply) that join 33 nodes over 2^16 paths.
    const VaultLadder ladder{100, 16};
    for (uint32_t id : ladder.Ids())
        AddFolder(id, "Rung");
    for (const NetVaultNodeRef& ref : ladder.Refs())
        fStore.AddRef(ref.parentId, ref.childId);
    const DownloadResult out = Run("Ladder", ladder.top);
    EXPECT_EQ(out.result, kNetSuccess);
    for (uint32_t id : ladder.Ids())
        EXPECT_TRUE(IsFull(id)) << id;
    // The size of the map counts distinct ids, so this shows that exactly the ladder's nodes were
    // asked for, not how often.
    EXPECT_EQ(Fetches().size(), ladder.NodeCount());

    const std::string log = ReadLog("VaultClient.0.log");
    // The line break is part of the text so that the cut-out section starts directly at the first
    // printed node.
    const std::string beginLine = "<---- ID:100, Begin Vault Ladder ---->\n";
    const size_t begin = log.find(beginLine);
    const size_t end = log.find("<---- ID:100, End Vault Ladder ---->");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::istringstream printed(
        log.substr(begin + beginLine.size(), end - begin - beginLine.size()));
    std::map<uint32_t, int> lines;
    for (std::string line; std::getline(printed, line);) {
        std::istringstream fields(line);
        uint32_t id = 0;
        // Extraction skips the indentation and reads the node id that starts the line. A line
        // without a number would be counted under 0 and upset the size check below.
        fields >> id;
        ++lines[id];
    }
    EXPECT_EQ(lines.size(), ladder.NodeCount());
    for (uint32_t id : ladder.Ids())
        EXPECT_EQ(lines[id], 1) << id;
}

TEST_F(VaultDownloadTest, TheNoCallbacksFormLinksSilently) {
    AddFolder(40, "P");
    AddFolder(41, "C");
    fStore.AddRef(40, 41);
    DownloadResult out;
    // Called directly and not through Run, because the suppression has to be observed both right
    // after the call and inside the completion callback.
    VaultDownloadNoCallbacks(
        "Quiet", 40,
        [&](ENetError r) {
            // Lifted before the caller hears of the end.
            EXPECT_FALSE(VaultCallbacksSuppressed());
            out.result = r;
        },
        nullptr);
    // Suppression starts within the call itself and lasts while the download is pending, so it
    // affects other links made in the meantime as well.
    EXPECT_TRUE(VaultCallbacksSuppressed());
    ASSERT_TRUE(PumpUntil([&] { return out.result.has_value(); }));
    EXPECT_EQ(out.result, kNetSuccess);
    EXPECT_TRUE(fAdds.fAdded.empty());
    // Only the announcement is left out; the link itself is made as usual.
    EXPECT_TRUE(VaultGetNode(40)->IsParentOf(41, 1));
}

TEST_F(VaultDownloadTest, OwnersOfReferencesAreLookedUpBeside) {
    AddFolder(50, "Inbox");
    AddFolder(51, "Note");
    crRef<NetVaultNode> player(new NetVaultNode, crStealRef);
    player->SetNodeId(60);
    player->SetNodeType(voVault::kNodeType_PlayerInfo);
    player->SetUInt32(1, 1001);
    fStore.AddNode(*player);
    // The third argument is the owner's player id. It equals the number stored in the player info
    // node, not that node's id 60, so the client has to find the node by its contents.
    fStore.AddRef(50, 51, 1001);
    EXPECT_EQ(Run("Owners", 50).result, kNetSuccess);
    EXPECT_EQ(VaultGetNode(51)->GetRefOwnerId(50), 1001u);
    // Not awaited by the download; it arrives by itself.
    ASSERT_TRUE(PumpUntil([] { return IsFull(60); }));
    EXPECT_EQ(fPeer.Messages(kCli2Auth_VaultNodeFind).size(), 1u);
}

TEST_F(VaultDownloadTest, WaitingFormsPumpOnTheCallingThread) {
    for (uint32_t id : {70u, 71u, 72u})
        AddFolder(id, "W");
    fStore.AddRef(70, 71);
    // No pumping by the test is needed here, because the call returns only when the download has
    // ended. The null argument shows that progress may be left out.
    VaultDownloadAndWait("Waited", 70, nullptr);
    EXPECT_TRUE(IsFull(70));
    EXPECT_TRUE(IsFull(71));

    // Fetch-and-wait skips what the table holds, unless forced.
    const uint32_t ids[] = {70, 71, 72, 72};
    const size_t before = fPeer.Messages(kCli2Auth_VaultNodeFetch).size();
    const uint32_t held[] = {70, 71};
    VaultFetchNodesAndWait(held, 2);
    EXPECT_EQ(fPeer.Messages(kCli2Auth_VaultNodeFetch).size(), before);
    VaultFetchNodesAndWait(ids, 4);
    EXPECT_TRUE(IsFull(72));
    EXPECT_EQ(fPeer.Messages(kCli2Auth_VaultNodeFetch).size(), before + 2);
    VaultFetchNodesAndWait(ids, 4, true);
    EXPECT_EQ(fPeer.Messages(kCli2Auth_VaultNodeFetch).size(), before + 6);

    // Find-and-wait appends on success, leaves the list alone on failure.
    crRef<NetVaultNode> pattern(new NetVaultNode, crStealRef);
    pattern->SetString64(1, "W");
    // The 1 is already in the list to show that results are appended: one entry plus three matches
    // makes four, and the failed find leaves it at four.
    std::vector<uint32_t> found{1};
    VaultFindNodesAndWait(pattern.Get(), &found);
    EXPECT_EQ(found, (std::vector<uint32_t>{1, 70, 71, 72}));
    fStore.FailRequests(kCli2Auth_VaultNodeFind, kNetErrInvalidParameter);
    VaultFindNodesAndWait(pattern.Get(), &found);
    EXPECT_EQ(found.size(), 4u);

    std::optional<ENetError> findResult;
    // A code of 0 lifts the refusal, so the find below is answered again.
    fStore.FailRequests(kCli2Auth_VaultNodeFind, 0);
    VaultFindNodes(pattern.Get(), [&](ENetError r, uint32_t count, const uint32_t[]) {
        findResult = r;
        EXPECT_EQ(count, 3u);
    });
    ASSERT_TRUE(PumpUntil([&] { return findResult.has_value(); }));
    EXPECT_EQ(VaultGetNodeTable().size(), 3u); // a find puts nothing in the table
}

TEST_F(VaultDownloadTest, SetSeenTellsTheServer) {
    AddFolder(80, "P");
    AddFolder(81, "C");
    fStore.AddRef(80, 81);
    ASSERT_EQ(Run("Seen", 80).result, kNetSuccess);
    VaultGetNode(81)->SetSeen(80, true);
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Auth_VaultSetSeen));
    const auto seen = fPeer.Messages(kCli2Auth_VaultSetSeen).back().msg;
    // The message names the parent first, then the child, then the flag.
    EXPECT_EQ(seen.U32(0), 80u);
    EXPECT_EQ(seen.U32(1), 81u);
    EXPECT_EQ(seen.U32(2), 1u);
    // Unchanged: nothing more goes out.
    VaultGetNode(81)->SetSeen(80, true);
    // Only this real change makes the second message; had the repeated call before it been sent,
    // there would be three.
    VaultGetNode(81)->SetSeen(80, false);
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Auth_VaultSetSeen, 2));
    EXPECT_EQ(fPeer.Messages(kCli2Auth_VaultSetSeen).size(), 2u);
}

TEST_F(VaultDownloadTest, WithoutTheNetworkADownloadEndsWithRemoteShutdown) {
    // The client is taken down before the download starts, and the result is still delivered by
    // pumping, as for any other failure.
    NetClientDestroy(true);
    const DownloadResult out = Run("Offline", 90);
    NetClientInitialize(); // for the fixture's own shutdown
    EXPECT_EQ(out.result, kNetErrRemoteShutdown);
    // The request failed before any reference was known, so not even a place-holder is left for
    // the root.
    EXPECT_FALSE(VaultGetNode(90));
    EXPECT_NE(ReadLog("VaultClient.0.log").find("VaultNodeRefsFetched failed: 9 ("),
              std::string::npos);
}

} // namespace
} // namespace test
