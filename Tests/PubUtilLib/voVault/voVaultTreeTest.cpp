/*
 * Builds small node graphs in the vault's table and checks how links, walks, fetches and printed
 * lines behave. Tests make nodes with VaultGetOrAddNode or let VaultBuildNodeTree create
 * place-holders for ids it does not know, then read the result back through RelVaultNode and its
 * state. A recording callback collects the notices in order, so a test can compare them as plain
 * text. The table and the callback list belong to the process, so the fixture initialises the
 * vault before each test and destroys it afterwards. The larger graphs, a ladder of diamonds and a
 * chain of 20000 nodes, check that walks stay bounded by the number of nodes.
 */
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include "CoreLib/crStream.h"
#include "voFile/voStreamSource.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voStatusLog/voStatusLog.h"

#include "support/UserData.h"
#include "support/VaultLadder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Initialised at namespace scope, so the call is made before gtest starts a test. Nothing reads
// the pointer, hence maybe_unused.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

// Records what the vault tells its callbacks, as "added p,c" lines.
class RecordingCallback : public VaultCallback {
public:
    void AddedChildNode(const crRef<RelVaultNode>& parent,
                        const crRef<RelVaultNode>& child) override {
        // The parent's id comes first in both kinds of pair, so "added 10,11" means that 11 went
        // under 10.
        fEvents.push_back("added " + Pair(parent, child));
    }
    void RemovingChildNode(const crRef<RelVaultNode>& parent,
                           const crRef<RelVaultNode>& child) override {
        fEvents.push_back("removing " + Pair(parent, child));
    }
    void ChangedNode(const crRef<RelVaultNode>& node) override {
        fEvents.push_back("changed " + std::to_string(node->GetNodeId()));
    }
    // Grows over a whole test. A test that cares about one step clears it just before that step.
    std::vector<std::string> fEvents;

private:
    static std::string Pair(const crRef<RelVaultNode>& p, const crRef<RelVaultNode>& c) {
        return std::to_string(p->GetNodeId()) + "," + std::to_string(c->GetNodeId());
    }
};

// gtest builds a new fixture for each test, so fCallback starts with no events. The derived
// VaultFetchTest runs under the same set-up.
class VaultTreeTest : public testing::Test {
protected:
    void SetUp() override {
        VaultInitialize();
        VaultRegisterCallback(&fCallback);
    }
    void TearDown() override {
        // Unregistered before the vault is destroyed, so nothing VaultDestroy does is reported to
        // fCallback, which dies with the fixture.
        VaultUnregisterCallback(&fCallback);
        VaultDestroy();
    }
    // A full node of that id and type in the table.
    crRef<RelVaultNode> Full(uint32_t id, uint32_t type, int32_t folder = -1) {
        // Works on the node already in the table if there is one, so a place-holder made by an
        // earlier link can be filled in this way too. A negative folder leaves Int32_1 unset,
        // which matters to searches that match on that field.
        crRef<RelVaultNode> node = VaultGetOrAddNode(id);
        node->SetNodeType(type);
        if (folder >= 0)
            node->SetInt32(1, folder);
        return node;
    }
    // Makes one link with the seen flag off. Ends that are not in the table yet become
    // place-holders, and the lists of added and held ids are dropped.
    void Link(uint32_t parent, uint32_t child, uint32_t owner = 0) {
        const NetVaultNodeRef ref{parent, child, owner, false};
        std::vector<uint32_t> added, held;
        VaultBuildNodeTree(&ref, 1, &added, &held, true);
    }
    RecordingCallback fCallback;
};

TEST_F(VaultTreeTest, ReferencesLinkBothSidesOnceAndMakePlaceHolders) {
    // Each entry is parent, child, owner, seen. The third repeats the link 1 to 2 with another
    // owner and flag, to show that the first one to arrive stays.
    const NetVaultNodeRef refs[] = {{1, 2, 9, true}, {1, 3, 0, false}, {1, 2, 7, false}};
    std::vector<uint32_t> added, held;
    VaultBuildNodeTree(refs, 3, &added, &held, false);
    // The first reference adds 1 and 2. The second finds 1 and adds 3. The third finds both 1 and
    // 2, so held lists 1 twice: it has one entry per meeting, not per node.
    EXPECT_EQ(added, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(held, (std::vector<uint32_t>{1, 1, 2}));

    crRef<RelVaultNode> parent = VaultGetNode(1), child = VaultGetNode(2);
    ASSERT_TRUE(parent && child);
    EXPECT_TRUE(VaultIsPlaceHolder(*child));
    EXPECT_EQ(child->GetFieldFlags(), NetVaultNode::kNodeId);
    // Setting the id of a place-holder must not leave it marked as changed.
    EXPECT_EQ(child->GetDirtyFlags(), 0u);
    EXPECT_TRUE(parent->state->children.count(2) && child->state->parents.count(1));
    EXPECT_EQ(child->GetRefOwnerId(1), 9u) << "the repeated reference changed nothing";
    EXPECT_TRUE(parent->state->children.at(2).seen);
    // Node 3 is a sibling of node 2 and not its parent, so there is no link to read and the owner
    // comes back as 0.
    EXPECT_EQ(child->GetRefOwnerId(3), 0u);
    // Place-holder children are not announced at once; their notice waits.
    EXPECT_TRUE(fCallback.fEvents.empty());
    uint32_t deferredParent = 0;
    // The notice is filed under the child's id and gives back the parent it waits for.
    EXPECT_TRUE(VaultFindDeferredNotice(3, &deferredParent));
    EXPECT_EQ(deferredParent, 1u);
}

TEST_F(VaultTreeTest, NewLinksAreAnnouncedUnlessSuppressed) {
    Full(10, voVault::kNodeType_Folder);
    Full(11, voVault::kNodeType_TextNote);
    const NetVaultNodeRef ref{10, 11, 0, false};
    std::vector<uint32_t> added, held;
    VaultBuildNodeTree(&ref, 1, &added, &held, false);
    VaultBuildNodeTree(&ref, 1, &added, &held, false);
    // Both nodes were filled in beforehand, so the first call announces the link at once. The
    // second call finds the link in place and adds no event.
    EXPECT_EQ(fCallback.fEvents, (std::vector<std::string>{"added 10,11"}));

    VaultSuppressCallbacks();
    const NetVaultNodeRef quiet{10, 12, 0, false};
    VaultBuildNodeTree(&quiet, 1, &added, &held, true);
    VaultEnableCallbacks();
    // Enabling the callbacks again does not replay what was held back, yet the link itself was
    // made, as the next check shows.
    EXPECT_EQ(fCallback.fEvents.size(), 1u);
    EXPECT_TRUE(VaultGetNode(10)->IsParentOf(12, 1));
}

TEST_F(VaultTreeTest, ReferencesThatWouldLoopAreRefused) {
    // The log may already hold refusals from earlier tests, so the new lines are counted from
    // here.
    const size_t before = test::RefusalLines().size();
    // The first two links make the chain 1 > 2 > 3. The third would close it into a ring and the
    // fourth would make node 4 its own child, so two refusals are expected.
    const NetVaultNodeRef refs[] = {
        {1, 2, 0, false}, {2, 3, 0, false}, {3, 1, 0, false}, {4, 4, 0, false}};
    std::vector<uint32_t> added, held;
    VaultBuildNodeTree(refs, 4, &added, &held, true);
    // Depth 10 is more than this graph has levels, so a link back to 1 would be found by any
    // route.
    EXPECT_FALSE(VaultGetNode(3)->IsParentOf(1, 10));
    EXPECT_FALSE(VaultGetNode(4)->state->children.count(4));
    const std::vector<std::string> lines = test::RefusalLines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_NE(lines[before].find("Node relationship would be circular: p:3, c:1"),
              std::string::npos);
    // The tree still prints, and walks end.
    VaultGetNode(1)->PrintTree(0);
    std::vector<uint32_t> roots;
    VaultGetNode(3)->GetRootIds(&roots);
    // Climbing from 3 passes 2 and ends at 1, which has no parent because the link 3 to 1 was
    // refused. In a closed ring no node would be a root.
    EXPECT_EQ(roots, (std::vector<uint32_t>{1}));
}

TEST_F(VaultTreeTest, SearchesFollowDepthAndLevelOrder) {
    // 1 -> {2 folder(inbox), 3 folder(chronicle)}; 2 -> 4 folder(chronicle)
    Full(1, voVault::kNodeType_VNodeMgrPlayer);
    Full(2, voVault::kNodeType_Folder, voVault::kInboxFolder);
    Full(3, voVault::kNodeType_Folder, voVault::kChronicleFolder);
    Full(4, voVault::kNodeType_Folder, voVault::kChronicleFolder);
    Link(1, 2);
    Link(1, 3);
    Link(2, 4);
    crRef<RelVaultNode> root = VaultGetNode(1);

    // A node is neither its own parent nor its own child, however deep the search may go.
    EXPECT_FALSE(root->IsParentOf(1, 5));
    EXPECT_FALSE(root->IsChildOf(1, 5));
    // Node 4 is two levels below the root: depth 1 stops at 2 and 3, depth 2 reaches it. Depth 0
    // looks at no relatives, so even the direct child 2 is not found.
    EXPECT_FALSE(root->IsParentOf(4, 1));
    EXPECT_TRUE(root->IsParentOf(4, 2));
    EXPECT_FALSE(root->IsParentOf(2, 0));
    EXPECT_TRUE(VaultGetNode(4)->IsChildOf(1, 2));

    // The direct child wins over a grandchild, whatever the map's order.
    crRef<RelVaultNode> chronicle = root->GetChildFolderNode(voVault::kChronicleFolder, 2);
    ASSERT_TRUE(chronicle);
    EXPECT_EQ(chronicle->GetNodeId(), 3u);
    EXPECT_FALSE(root->GetChildFolderNode(voVault::kChronicleFolder, 0));
    EXPECT_EQ(root->GetChildNode(voVault::kNodeType_Folder, 1)->GetNodeType(),
              voVault::kNodeType_Folder);
    // Nodes 3 and 4 carry this folder value, but their type is kNodeType_Folder, so a search for
    // age info lists passes them by.
    EXPECT_FALSE(root->GetChildAgeInfoListNode(voVault::kChronicleFolder, 3));

    // A template matches on the fields that are set in it, here the node type alone. From node 4
    // the player is two levels up, and depth 1 sees just the folder 2.
    NetVaultNode playerTemplate;
    playerTemplate.SetNodeType(voVault::kNodeType_VNodeMgrPlayer);
    EXPECT_EQ(VaultGetNode(4)->GetParentNode(playerTemplate, 2), root);
    EXPECT_FALSE(VaultGetNode(4)->GetParentNode(playerTemplate, 1));

    RelVaultNode::RefList within;
    root->GetChildNodes(1, &within);
    EXPECT_EQ(within.size(), 2u);
    within.clear();
    root->GetChildNodes(2, &within);
    ASSERT_EQ(within.size(), 3u);
    // Pre-order: 4 follows 2 at once.
    const auto at2 = std::find(within.begin(), within.end(), VaultGetNode(2));
    // The children of 1 may come in either order, giving 2, 4, 3 or 3, 2, 4. In both, 4 stands
    // right after 2, and this check keeps the next line from reading past the end.
    ASSERT_NE(at2 + 1, within.end());
    EXPECT_EQ((at2 + 1)->Get(), VaultGetNode(4).Get());
    std::vector<uint32_t> ids;
    root->GetChildNodeIds(&ids, 2);
    EXPECT_EQ(ids.size(), 3u);

    RelVaultNode::RefList folders;
    // Takes no depth and goes all the way down. The root is not counted, being the starting point
    // and of another type.
    root->GetChildNodesOfType(voVault::kNodeType_Folder, &folders);
    EXPECT_EQ(folders.size(), 3u);

    NetVaultNode chronicleTemplate;
    chronicleTemplate.SetInt32(1, voVault::kChronicleFolder);
    // Nodes 3 and 4 both match and either may be returned, so the field is compared and not the
    // id.
    EXPECT_EQ(VaultGetNode(chronicleTemplate)->GetInt32(1), voVault::kChronicleFolder);
    std::vector<uint32_t> found;
    VaultLocalFindNodes(chronicleTemplate, &found);
    // Sorted because the order in which the table yields its nodes is not part of what is tested.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<uint32_t>{3, 4}));
}

TEST_F(VaultTreeTest, RootsOverTwoPathsAreListedOnce) {
    Link(1, 2);
    Link(1, 3);
    Link(2, 4);
    Link(3, 4);
    Link(5, 3); // a second root
    std::vector<uint32_t> roots;
    VaultGetNode(4)->GetRootIds(&roots);
    std::sort(roots.begin(), roots.end());
    // Node 1 is reached from 4 through both 2 and 3 but is listed once. Node 5 is reached through
    // 3.
    EXPECT_EQ(roots, (std::vector<uint32_t>{1, 5}));
    roots.clear();
    VaultGetNode(1)->GetRootIds(&roots);
    // A node without parents is its own root, so the list is not empty.
    EXPECT_EQ(roots, (std::vector<uint32_t>{1}));
}

// The lines the vault log got from `write`, between two markers of its own.
std::vector<std::string> LoggedBy(const std::function<void()>& write) {
    // The markers cut this call's lines out of a log that other tests also write to.
    VaultLog()->AddLine("<walk>");
    write();
    VaultLog()->AddLine("</walk>");
    const std::string log = test::ReadLog("VaultClient.0.log");
    // Searching from the end finds the latest pair of markers, so output of earlier calls is left
    // out.
    const size_t begin = log.rfind("<walk>\n"), end = log.rfind("</walk>\n");
    std::vector<std::string> lines;
    if (begin == std::string::npos || end == std::string::npos)
        return lines;
    // "<walk>\n" is 7 characters long. With begin at 100 and end at 150, the 43 characters from
    // 107 on are taken.
    std::istringstream in(log.substr(begin + 7, end - begin - 7));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(VaultTreeTest, ALadderOfDiamondsIsWalkedOncePerNode) {
    // 2^16 paths lead to each node of the last level; every walk meets each
    // of the 33 nodes once.
    const test::VaultLadder ladder{1, 16};
    const std::vector<NetVaultNodeRef> refs = ladder.Refs();
    std::vector<uint32_t> added, held;
    VaultBuildNodeTree(refs.data(), refs.size(), &added, &held, true);
    crRef<RelVaultNode> top = VaultGetNode(ladder.top);
    crRef<RelVaultNode> bottom = VaultGetNode(ladder.Left(ladder.levels));
    // The ladder lists its top first, so skipping one id leaves what a walk down from the top
    // should find.
    const std::set<uint32_t> below = [&] {
        std::vector<uint32_t> ids = ladder.Ids();
        return std::set<uint32_t>(ids.begin() + 1, ids.end());
    }();
    auto idsOf = [](const RelVaultNode::RefList& nodes) {
        std::vector<uint32_t> ids;
        for (const crRef<RelVaultNode>& node : nodes)
            ids.push_back(node->GetNodeId());
        return ids;
    };
    auto distinct = [](const std::vector<uint32_t>& ids) {
        return std::set<uint32_t>(ids.begin(), ids.end());
    };

    std::vector<uint32_t> roots;
    bottom->GetRootIds(&roots);
    EXPECT_EQ(roots, (std::vector<uint32_t>{ladder.top}));

    RelVaultNode::RefList all;
    // An empty template sets no field and so matches every node below the top.
    top->GetChildNodes(NetVaultNode(), &all);
    EXPECT_EQ(all.size(), below.size());
    // The size and the set are both needed: the size alone would accept one node twice and another
    // missing, the set alone would hide repeats.
    EXPECT_EQ(distinct(idsOf(all)), below);
    RelVaultNode::RefList near;
    top->GetChildNodes(3, &near);
    // Each level has two nodes, so three levels down from the top are the ids 2 to 7.
    EXPECT_EQ(distinct(idsOf(near)), (std::set<uint32_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(near.size(), 6u);
    std::vector<uint32_t> ids;
    // ~0u is the largest depth there is, in effect no limit.
    top->GetChildNodeIds(&ids, ~0u);
    EXPECT_EQ(ids.size(), below.size());
    EXPECT_EQ(distinct(ids), below);

    EXPECT_TRUE(top->IsParentOf(bottom->GetNodeId(), ~0u));
    // No node has the id 9999, so the search can't stop early and has to exhaust the graph.
    // Without a record of visited nodes it would follow each of the many paths.
    EXPECT_FALSE(top->IsParentOf(9999, ~0u));
    // The bottom is 16 levels down, so a limit of 15 falls one short.
    EXPECT_FALSE(top->IsParentOf(bottom->GetNodeId(), ladder.levels - 1));
    EXPECT_TRUE(bottom->IsChildOf(ladder.top, ladder.levels));
    EXPECT_FALSE(bottom->IsChildOf(9999, ~0u));
    // The ladder's nodes are untyped place-holders, so this search also fails after a full walk.
    EXPECT_FALSE(top->GetChildNode(voVault::kNodeType_TextNote, ~0u));
    EXPECT_FALSE(bottom->GetParentNode(NetVaultNode(), 0));

    const std::vector<std::string> printed = LoggedBy([&] { top->PrintTree(0); });
    ASSERT_EQ(printed.size(), ladder.NodeCount());
    // Each node once, indented by its level (every path to it is as long).
    std::set<uint32_t> printedIds;
    for (const std::string& line : printed) {
        const size_t indent = line.find_first_not_of(' ');
        // stoul stops at the first character that is not a digit, so it reads just the id that
        // leads the line.
        const uint32_t id = static_cast<uint32_t>(std::stoul(line.substr(indent)));
        printedIds.insert(id);
        // Ids 2n and 2n+1 share level n, and a line starts with two spaces per level plus one. Id
        // 7 is on level 3 and has 7 spaces; the top, id 1, has one.
        EXPECT_EQ(indent, 2 * (id / 2) + 1) << line;
    }
    EXPECT_EQ(printedIds.size(), ladder.NodeCount());
}

TEST_F(VaultTreeTest, DepthLimitedSearchesGoAsDeepAsTheShortestPath) {
    // 1 > 2 > 3 > 4 > 5 and 1 > 4: 5 is within two levels of 1 by the short
    // path, though the walk meets 4 first down the long one.
    Full(1, voVault::kNodeType_Folder);
    for (uint32_t id : {2u, 3u, 4u})
        Full(id, voVault::kNodeType_Folder);
    Full(5, voVault::kNodeType_TextNote);
    Link(1, 2);
    Link(2, 3);
    Link(3, 4);
    Link(4, 5);
    Link(1, 4);
    crRef<RelVaultNode> top = VaultGetNode(1);
    EXPECT_TRUE(top->IsParentOf(5, 2));
    // One level down there are just 2 and 4, so 5 is out of reach.
    EXPECT_FALSE(top->IsParentOf(5, 1));
    crRef<RelVaultNode> note = top->GetChildNode(voVault::kNodeType_TextNote, 2);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetNodeId(), 5u);
    RelVaultNode::RefList within;
    top->GetChildNodes(2, &within);
    // Nodes 2 and 4 are one level down, 3 and 5 two levels. Node 3 also leads to 4, which must not
    // add it again.
    EXPECT_EQ(within.size(), 4u) << "2, 3, 4 and 5, each once";
    std::vector<uint32_t> ids;
    top->GetChildNodeIds(&ids, 2);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3, 4, 5}));
    // The same short path climbed from below: 5, 4, 1.
    EXPECT_TRUE(VaultGetNode(5)->IsChildOf(1, 2));
    NetVaultNode folder;
    folder.SetNodeType(voVault::kNodeType_Folder);
    EXPECT_EQ(VaultGetNode(5)->GetParentNode(folder, 1)->GetNodeId(), 4u);
}

TEST_F(VaultTreeTest, ParentAgeLinkOfAnAgeInfo) {
    // age link 1 -> age info 2 -> folder 3 -> age link 4 -> age info 5
    Full(1, voVault::kNodeType_AgeLink);
    Full(2, voVault::kNodeType_AgeInfo);
    Full(3, voVault::kNodeType_AgeInfoList);
    Full(4, voVault::kNodeType_AgeLink);
    Full(5, voVault::kNodeType_AgeInfo);
    Link(1, 2);
    Link(2, 3);
    Link(3, 4);
    Link(4, 5);
    // Node 4 is the age link right above 5, yet the answer is 1: the link to the age info whose
    // list holds 4. Starting from 2, link 1 has nothing above it, so the result is null.
    crRef<RelVaultNode> parentLink = VaultGetNode(5)->GetParentAgeLink();
    ASSERT_TRUE(parentLink);
    EXPECT_EQ(parentLink->GetNodeId(), 1u);
    EXPECT_FALSE(VaultGetNode(2)->GetParentAgeLink());
}

TEST_F(VaultTreeTest, UnlinkingTellsParentLinksAndFreesNodesHeldOnlyByLinks) {
    Link(1, 2);
    Link(2, 3);
    crRef<RelVaultNode> middle = VaultGetNode(2);
    crRef<RelVaultNode> leaf = VaultGetNode(3);
    // The leaf is held only by its link and by `leaf`.
    VaultRemoveNode(3);
    // Drops the notices from building the graph, so that what follows shows the unlinking alone.
    fCallback.fEvents.clear();
    middle->state->UnlinkFromRelatives();
    // Links on both sides go, but just the one to the parent is announced; there is no "removing
    // 2,3".
    EXPECT_EQ(fCallback.fEvents, (std::vector<std::string>{"removing 1,2"}));
    EXPECT_TRUE(middle->state->parents.empty() && middle->state->children.empty());
    EXPECT_FALSE(VaultGetNode(1)->state->children.count(2));
    // Reading the leaf is valid here because the handle `leaf` still holds it after its link and
    // its table entry are gone.
    EXPECT_TRUE(leaf->state->parents.empty());

    // The other node deleted first: its last handle is the link itself.
    Link(5, 6);
    VaultRemoveNode(6);
    crRef<RelVaultNode> parent = VaultGetNode(5);
    // A raw pointer on purpose: a handle would keep node 6 alive, and the case wanted is that
    // Unlink itself drops the last reference. The pointer must not be used after that call.
    RelVaultNode* child = parent->state->children.at(6).node.Get();
    parent->state->Unlink(child);
    EXPECT_TRUE(parent->state->children.empty());
    parent->state->Unlink(parent.Get()); // neither parent nor child: nothing
}

TEST_F(VaultTreeTest, SeenFlagsAndOwners) {
    Link(1, 2, 44);
    crRef<RelVaultNode> child = VaultGetNode(2);
    EXPECT_EQ(child->GetRefOwnerId(1), 44u);
    child->SetSeen(1, true);
    // The flag is set through the child but kept in the parent's entry for that child.
    EXPECT_TRUE(VaultGetNode(1)->state->children.at(2).seen);
    child->SetSeen(9, true); // not a parent: nothing
}

TEST_F(VaultTreeTest, PrintLines) {
    crRef<RelVaultNode> holder = VaultGetOrAddNode(5);
    EXPECT_EQ(holder->PrintLine("Fetched", 0), ST::string("Fetched 5 ???, NodeId=\"5\""));

    crRef<RelVaultNode> note = Full(6, voVault::kNodeType_TextNote);
    note->SetCreateAgeName("say \"hi\"");
    note->SetInt32(1, -3);
    note->SetString64(1, "say \"hi\"");
    note->SetUuid(1, voUUID("2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c"));
    note->SetText(1, "long");
    note->SetBlob(1, reinterpret_cast<const uint8_t*>("b"), 1);
    // Level 2 gives 2 * 2 + 1 = 5 spaces. Fields come in a fixed order, not in the order they were
    // set: Uuid_1 stands before String64_1. Quotes are escaped in String64_1 but not in
    // CreateAgeName, and text and blob show their names without their contents.
    EXPECT_EQ(note->PrintLine("", 2),
              ST::string("     6 TXT, NodeId=\"6\", CreateAgeName=\"say \"hi\"\", NodeType=\"26\", "
                         "Int32_1=\"-3\", Uuid_1=\"2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c\", "
                         "String64_1=\"say \\\"hi\\\"\", Text_1, Blob_1"));

    Link(5, 6);
    VaultGetNode(5)->PrintTree(0);
    const std::string log = test::ReadLog("VaultClient.0.log");
    EXPECT_NE(log.find(" 5 ???, NodeId=\"5\""), std::string::npos);
    // One level below node 5, so three spaces where its parent has one.
    EXPECT_NE(log.find("   6 TXT, NodeId=\"6\""), std::string::npos);
}

TEST_F(VaultTreeTest, DeepServerChainsDoNotExhaustTheStack) {
    // Deep enough that a walk calling itself once per level would need 20000 nested calls.
    constexpr uint32_t kDepth = 20000;
    std::vector<NetVaultNodeRef> refs;
    // Makes 19999 links, 1 > 2 up to 19999 > 20000.
    for (uint32_t id = 1; id < kDepth; ++id)
        refs.push_back({id, id + 1, 0, false});
    std::vector<uint32_t> added, held;
    VaultBuildNodeTree(refs.data(), refs.size(), &added, &held, true);
    crRef<RelVaultNode> top = VaultGetNode(1), bottom = VaultGetNode(kDepth);
    // Walked whole: no depth cap stands in for the visited nodes.
    EXPECT_TRUE(top->IsParentOf(kDepth, ~0u));
    // The last node is kDepth - 1 levels below the first, so this limit is one level short.
    EXPECT_FALSE(top->IsParentOf(kDepth, kDepth - 2));
    EXPECT_TRUE(bottom->IsChildOf(1, kDepth - 1));
    std::vector<uint32_t> roots;
    bottom->GetRootIds(&roots);
    EXPECT_EQ(roots, (std::vector<uint32_t>{1}));
    RelVaultNode::RefList all;
    top->GetChildNodes(NetVaultNode(), &all);
    EXPECT_EQ(all.size(), kDepth - 1);
    const std::vector<std::string> printed = LoggedBy([&] { top->PrintTree(0); });
    // Has to stop the test on a mismatch, as printed.back() below needs at least one line.
    ASSERT_EQ(printed.size(), kDepth);
    // The indent stops growing, so the print stays as long as the chain.
    EXPECT_EQ(printed.back(), std::string(2 * RelVaultNode::kMaxPrintLevel, ' ') + " " +
                                  std::to_string(kDepth) + " ???, NodeId=\"" +
                                  std::to_string(kDepth) + "\"");
    // Closing the chain is still refused: the cycle check has no depth
    // bound, it visits each node once.
    const NetVaultNodeRef back{kDepth, 1, 0, false};
    VaultBuildNodeTree(&back, 1, &added, &held, true);
    EXPECT_FALSE(bottom->state->children.count(1));
}

TEST_F(VaultTreeTest, DestroyEmptiesTheTable) {
    Link(1, 2);
    // This handle keeps node 2 alive past VaultDestroy, so the test can see that its links were
    // undone and not just the table cleared.
    crRef<RelVaultNode> kept = VaultGetNode(2);
    // TearDown destroys the vault a second time, so VaultDestroy has to accept an empty one.
    VaultDestroy();
    EXPECT_TRUE(VaultGetNodeTable().empty());
    EXPECT_TRUE(kept->state->parents.empty());
    EXPECT_FALSE(VaultGetNode(1));
}

} // namespace

namespace {

class VaultFetchTest : public VaultTreeTest {};

TEST_F(VaultFetchTest, FetchedNodesFillPlaceHoldersInPlace) {
    Link(1, 2, 3);
    crRef<RelVaultNode> placeHolder = VaultGetNode(2);
    NetVaultNode fetched;
    fetched.SetNodeId(2);
    fetched.SetNodeType(voVault::kNodeType_TextNote);
    fetched.SetText(1, "hello");
    fetched.SetRevision(voUUID("2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c"));
    VaultNodeFetched(kNetSuccess, &fetched);
    // The same object, not an equal one: handles taken while the node was a place-holder go on
    // seeing its contents.
    EXPECT_EQ(VaultGetNode(2), placeHolder);
    EXPECT_EQ(placeHolder->GetText(1), ST::string("hello"));
    EXPECT_EQ(placeHolder->GetRevision(), fetched.GetRevision());
    EXPECT_EQ(placeHolder->GetRefOwnerId(1), 3u) << "links stay";

    // A refetch with fewer fields clears the ones it lacks.
    NetVaultNode smaller;
    smaller.SetNodeId(2);
    smaller.SetNodeType(voVault::kNodeType_TextNote);
    VaultNodeFetched(kNetSuccess, &smaller);
    EXPECT_TRUE(placeHolder->GetText(1).empty());

    // A node the table did not hold enters it; a failure changes nothing.
    NetVaultNode fresh;
    fresh.SetNodeId(9);
    VaultNodeFetched(kNetSuccess, &fresh);
    EXPECT_TRUE(VaultGetNode(9));
    // A failed fetch carries no node, so the result must be looked at before the pointer.
    VaultNodeFetched(kNetErrVaultNodeNotFound, nullptr);
    const std::string log = test::ReadLog("VaultClient.0.log");
    EXPECT_NE(log.find("Fetched 2 TXT, NodeId=\"2\", NodeType=\"26\", Text_1"), std::string::npos);
    EXPECT_NE(log.find("Fetched 9 ???, NodeId=\"9\""), std::string::npos);
    EXPECT_NE(log.find("VaultNodeFetched failed: 18 ("), std::string::npos);
}

TEST_F(VaultFetchTest, StateRecordNodesWithoutARecordGetTheDefaults) {
    const std::string text = "STATEDESC Gauge { VERSION 1 VAR int level[1] DEFAULT=7 }\n";
    auto stream = std::make_unique<crRAMStream>();
    stream->Write(static_cast<uint32_t>(text.size()), text.data());
    // Writing leaves the position at the end of the stream; without this a reader would find
    // nothing.
    stream->Rewind();
    // The description is served from memory under this name, so the folder need not exist on disk.
    voStreamSource::GetInstance()->InsertFile(voFileName::Join("VaultTestSDL", "gauge.sdl"),
                                              std::move(stream));
    voSDLMgr::GetInstance()->SetSDLDir("VaultTestSDL");
    // Init needs the directory set above, and has to come before the fetch, which looks up the
    // description.
    voSDLMgr::GetInstance()->Init();

    NetVaultNode fetched;
    fetched.SetNodeId(4);
    fetched.SetNodeType(voVault::kNodeType_SDL);
    // For a node of this type String64_1 names the description whose defaults fill the blob.
    fetched.SetString64(1, "Gauge");
    VaultNodeFetched(kNetSuccess, &fetched);
    const std::vector<uint8_t>& blob = VaultGetNode(4)->GetBlob(1);
    ASSERT_FALSE(blob.empty());
    crReadOnlyStream in(static_cast<int>(blob.size()), blob.data());
    ST::string name;
    int version = 0;
    // The header comes first in the blob. Reading it gives the version needed to find the
    // descriptor and leaves the stream at the record itself.
    ASSERT_TRUE(voStateDataRecord::ReadStreamHeader(&in, &name, &version));
    EXPECT_EQ(name, ST::string("Gauge"));
    voStateDataRecord record(voSDLMgr::GetInstance()->FindDescriptor("Gauge", version));
    ASSERT_TRUE(record.Read(&in));
    int level = 0;
    ASSERT_TRUE(record.FindVar("level")->Get(&level));
    EXPECT_EQ(level, 7);

    // An unknown description leaves the blob empty.
    fetched.SetNodeId(5);
    fetched.SetString64(1, "NoSuchState");
    VaultNodeFetched(kNetSuccess, &fetched);
    EXPECT_TRUE(VaultGetNode(5)->GetBlob(1).empty());
    // The manager is shared by the process, so its descriptions are dropped before other tests
    // run.
    voSDLMgr::GetInstance()->DeInit();
}

} // namespace

// A node's link table against a standard map, through runs of links and
// unlinks that share places in its index (neighbouring ids, ids that share
// their low bits, scattered ids) and unlink in an order other than the
// links': after every step each id is found or not as the map says, with
// its owner, and the table lists exactly the map's entries.
TEST_F(VaultTreeTest, ChildTablesFindEveryIdThroughLinksAndUnlinks) {
    struct Case {
        const char* name;
        std::vector<uint32_t> ids;
    };
    std::vector<Case> cases{{"neighbours", {}},
                            {"shared low bits", {}},
                            {"scattered", {}},
                            {"one", {5000}},
                            // Within the entries a table keeps in itself, and just past them.
                            {"two", {5000, 7}},
                            {"three", {5000, 7, 5001}}};
    uint32_t scattered = 12345;
    for (uint32_t i = 0; i < 300; ++i) {
        cases[0].ids.push_back(5000 + i);
        // Steps of 4096: 5000, 9096, 13192 and so on, all with the same low 12 bits.
        cases[1].ids.push_back(5000 + (i << 12));
        // A fixed seed and wrapping 32-bit arithmetic give the same ids on every run, so a failure
        // can be repeated.
        scattered = scattered * 1664525u + 1013904223u;
        // The shift leaves 28 bits, and adding 2 keeps clear of 0 and of the parent's id 1.
        cases[2].ids.push_back(2 + (scattered >> 4));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crRef<RelVaultNode> parent = VaultGetOrAddNode(1);
        std::unordered_map<uint32_t, uint32_t> expected; // id -> owner
        auto check = [&] {
            const auto& children = parent->state->children;
            ASSERT_EQ(children.size(), expected.size());
            // Goes over all ids of the case, not just the linked ones, so an unlinked id that is
            // still found fails as well.
            for (uint32_t id : c.ids) {
                const auto it = expected.find(id);
                ASSERT_EQ(children.count(id), it == expected.end() ? 0u : 1u) << id;
                if (it != expected.end()) {
                    // The owner is read from the child's side, so both ends of the link are
                    // checked.
                    EXPECT_EQ(VaultGetNode(id)->GetRefOwnerId(1), it->second) << id;
                }
            }
            std::set<uint32_t> listed;
            for (const auto& [id, link] : children) {
                EXPECT_EQ(link.node->GetNodeId(), id);
                listed.insert(id);
            }
            // The set merges repeats, so an entry listed twice in place of another makes this
            // count too small.
            EXPECT_EQ(listed.size(), expected.size());
        };
        for (uint32_t id : c.ids) {
            // Each id has its own owner value, so an entry mixed up with a neighbour's shows.
            Link(1, id, id + 1);
            expected[id] = id + 1;
        }
        check();
        // Every third id from the middle outwards, then the rest from the end.
        std::vector<uint32_t> order;
        for (size_t i = c.ids.size() / 2; i < c.ids.size(); i += 3)
            order.push_back(c.ids[i]);
        // Counts down to 0 with an unsigned index. For the ids 5000, 7, 5001 the first loop takes
        // 7, and this one adds 5001 and then 5000.
        for (size_t i = c.ids.size(); i-- > 0;) {
            if (std::find(order.begin(), order.end(), c.ids[i]) == order.end())
                order.push_back(c.ids[i]);
        }
        for (size_t step = 0; step < order.size(); ++step) {
            parent->state->Unlink(VaultGetNode(order[step]).Get());
            expected.erase(order[step]);
            // A check looks at every id, so it runs at steps 0, 7, 14 and so on, and once more
            // after the last unlink.
            if (step % 7 == 0 || step + 1 == order.size())
                check();
        }
        EXPECT_TRUE(parent->state->children.empty());
        // Unlinked, then linked again: found again.
        Link(1, c.ids.front(), 3);
        expected[c.ids.front()] = 3;
        check();
        // The cases share ids such as 5000, so each starts from an empty table. Initialising again
        // leaves the vault as TearDown expects it.
        VaultDestroy();
        VaultInitialize();
    }
}
