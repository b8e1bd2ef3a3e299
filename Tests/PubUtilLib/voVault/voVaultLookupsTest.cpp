/*
 * Tests the lookups that find a player's and an age's nodes in the vault, and the store that saves
 * avatar outfits through them. The first fixture writes nodes and links straight into the local
 * table, so its tests need no server: they build a small tree, set the active player and current
 * age ids, and ask the lookups for node ids. The second fixture puts its nodes into the auth
 * peer's store instead, and they become visible only after a download. Both rely on process-wide
 * player records, which each teardown empties again.
 */
#include "voVault/voVaultLookups.h"

#include "VaultPeerFixture.h"

#include "support/UserData.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voVault/voVaultInterface.h"
#include "voVault/voVaultOps.h"
#include "voVault/voVaultPlayerStore.h"

#include <functional>

namespace test {
namespace {

using namespace voVault;

// Kept only for the effect of its initialiser, which runs before the tests start; nothing reads
// the pointer.
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

const voUUID kMine("11111111-1111-4111-8111-111111111111");
const voUUID kMine2("22222222-2222-4222-8222-222222222222");
const voUUID kTheirs("33333333-3333-4333-8333-333333333333");
const voUUID kHood("44444444-4444-4444-8444-444444444444");

constexpr uint32_t kPlayer = 100;
constexpr uint32_t kAge = 500;

// A tree written in the table directly: the player 100 with his folders,
// owned ages, chronicle, ignore list and system node; the current age 500.
class VaultLookupsTest : public testing::Test {
protected:
    // The ids are set although the table is still empty. A test therefore has to build the trees
    // itself, and can also check what the lookups return before it does.
    void SetUp() override {
        NetCommSetPlayerList({{kPlayer, "Ann", "female", 1}});
        NetCommSetActivePlayerRecord(kPlayer);
        NetCommGetAge().ageVaultId = kAge;
    }
    // The node table and the player and age records outlive the fixture object, so whatever stays
    // in them would leak into the next test.
    void TearDown() override {
        VaultDestroy();
        NetCommSetPlayerList({});
        NetCommGetAge().ageVaultId = 0;
    }

    // Fetches the node by id, or adds it, and then sets the type and runs the filler, if there is
    // one. Calling it again with a used id therefore changes the existing node instead of making a
    // second one.
    static crRef<RelVaultNode> Node(uint32_t id, uint32_t type,
                                    const std::function<void(RelVaultNode*)>& fill = nullptr) {
        crRef<RelVaultNode> node = VaultGetOrAddNode(id);
        node->SetNodeType(type);
        if (fill)
            fill(node.Get());
        return node;
    }
    // Folders and lists of one node type are told apart by the kind in their first integer field,
    // which is what the folder lookups go by.
    static crRef<RelVaultNode> Folder(uint32_t id, uint32_t type, int32_t kind) {
        return Node(id, type, [kind](RelVaultNode* n) { n->SetInt32(1, kind); });
    }
    // Both nodes must already be in the table, because they are looked up by id here and not
    // created.
    static void Link(uint32_t parent, uint32_t child) {
        RelVaultNode::Link(VaultGetNode(parent).Get(), VaultGetNode(child).Get(), 0, false);
    }
    // The age lookups compare these two values: the file name in the second 64-character string
    // field and the instance in the first uuid field.
    static void AgeInfo(uint32_t id, const char* file, const voUUID& instance) {
        Node(id, kNodeType_AgeInfo, [&](RelVaultNode* n) {
            n->SetString64(2, file);
            n->SetUuid(1, instance);
        });
    }
    // An owned age: link id, its age info id + 1, under the ages-I-own folder.
    static void OwnedAge(uint32_t linkId, const char* file, const voUUID& instance,
                         uint32_t folder = 110) {
        // With link id 200 the chain becomes 110, 200, 201. The id after the link's must therefore
        // be free, and the folder must exist before this is called.
        Node(linkId, kNodeType_AgeLink);
        AgeInfo(linkId + 1, file, instance);
        Link(folder, linkId);
        Link(linkId, linkId + 1);
    }
    // The current age's age info (created by the age node).
    static void CurrentAge(const char* file, const voUUID& instance) {
        Node(kAge, kNodeType_VNodeMgrAge);
        AgeInfo(501, file, instance);
        // Being a child of the age node is not enough: the age info lookup also wants the age node
        // as creator, so without this line it would find nothing.
        VaultGetNode(501)->SetCreatorId(kAge);
        Link(kAge, 501);
    }
    static void Player() {
        Node(kPlayer, kNodeType_VNodeMgrPlayer);
        Folder(110, kNodeType_AgeInfoList, kAgesIOwnFolder);
        Folder(111, kNodeType_AgeInfoList, kAgesICanVisitFolder);
        Folder(112, kNodeType_Folder, kAvatarOutfitFolder);
        Folder(113, kNodeType_Folder, kAvatarClosetFolder);
        Folder(114, kNodeType_Folder, kInboxFolder);
        Folder(115, kNodeType_Folder, kChronicleFolder);
        Folder(116, kNodeType_PlayerInfoList, kIgnoreListFolder);
        Node(117, kNodeType_System);
        Folder(118, kNodeType_Folder, kGlobalInboxFolder);
        Node(119, kNodeType_PlayerInfo, [](RelVaultNode* n) { n->SetUInt32(1, kPlayer); });
        // Every node from 110 to 119 hangs directly below the player except 118. The global inbox
        // belongs one level deeper, below the system node 117, and is linked there after the loop.
        for (uint32_t id = 110; id <= 119; ++id)
            if (id != 118)
                Link(kPlayer, id);
        Link(117, 118);
    }
};

TEST_F(VaultLookupsTest, NothingIsFoundBeforeTheTreesArriveOrWithoutAPlayer) {
    // The player and age ids are set at this point but no node exists, so each lookup has to cope
    // with a missing root.
    voAgeInfoStruct info;
    EXPECT_FALSE(VaultGetPlayerNode());
    EXPECT_FALSE(VaultGetAvatarClosetFolder());
    EXPECT_FALSE(VaultGetOwnedAgeLink(&info));
    EXPECT_FALSE(VaultFindChronicleEntry("x"));
    EXPECT_FALSE(VaultAmIgnoringPlayer(7));
    EXPECT_FALSE(VaultAmInMyPersonalAge());
    EXPECT_FALSE(VaultAmOwnerOfCurrentAge());
    EXPECT_FALSE(VaultGetAgeNode());
    EXPECT_FALSE(VaultGetAgeInfoNode());

    // Now the reverse: the player's nodes are in the table, but with no active player there is no
    // id to start from. The same follows for the age once its id is 0.
    Player();
    NetCommSetActivePlayerRecord(0);
    EXPECT_FALSE(VaultGetPlayerNode());
    EXPECT_FALSE(VaultGetPlayerInfoNode());
    NetCommGetAge().ageVaultId = 0;
    CurrentAge("Garden", kMine);
    EXPECT_FALSE(VaultGetAgeNode());
}

TEST_F(VaultLookupsTest, FoldersAreTheKeyedDirectChildren) {
    Player();
    CurrentAge("Garden", kMine);
    // Pairs each lookup with the id it must return. The functions are stored, not called, so they
    // run only inside the loop, once the trees are complete.
    const std::pair<std::function<crRef<RelVaultNode>()>, uint32_t> cases[] = {
        {VaultGetPlayerNode, kPlayer},      {VaultGetAgesIOwnFolder, 110},
        {VaultGetAgesICanVisitFolder, 111}, {VaultGetAvatarOutfitFolder, 112},
        {VaultGetAvatarClosetFolder, 113},  {VaultGetPlayerInboxFolder, 114},
        {VaultGetSystemNode, 117},          {VaultGetGlobalInbox, 118},
        {VaultGetPlayerInfoNode, 119},      {VaultGetAgeNode, kAge},
        {VaultGetAgeInfoNode, 501},
    };
    for (const auto& [lookup, id] : cases) {
        crRef<RelVaultNode> node = lookup();
        ASSERT_TRUE(node) << id;
        EXPECT_EQ(node->GetNodeId(), id);
    }
    // One level only: a closet folder deeper down is not the player's.
    VaultGetNode(kPlayer)->state->Unlink(VaultGetNode(113).Get());
    // The real closet folder is removed, and 130, of the same kind, is placed below the outfit
    // folder 112. It is then two levels below the player, where the lookup must not reach.
    VaultRemoveNode(113);
    Folder(130, kNodeType_Folder, kAvatarClosetFolder);
    Link(112, 130);
    EXPECT_FALSE(VaultGetAvatarClosetFolder());
    // An age info the age node did not create is not the age's.
    VaultGetNode(501)->SetCreatorId(9);
    EXPECT_FALSE(VaultGetAgeInfoNode());
}

TEST_F(VaultLookupsTest, AgeLinksMatchByFileNameAndInstance) {
    Player();
    OwnedAge(200, "Personal", kMine);
    OwnedAge(210, "Garden", kTheirs);
    Node(220, kNodeType_AgeLink); // visitable
    AgeInfo(221, "City", kHood);
    Link(111, 220);
    Link(220, 221);

    // Builds a query from the parts given, leaving a null part unset, and returns the id of the
    // link found or 0 for none. The last argument chooses between the owned and the visitable
    // ages.
    auto linkOf = [](const char* file, const voUUID* instance, bool owned = true) -> uint32_t {
        voAgeInfoStruct info;
        if (file)
            info.SetAgeFilename(file);
        if (instance)
            info.SetAgeInstanceGuid(*instance);
        crRef<RelVaultNode> link =
            owned ? VaultGetOwnedAgeLink(&info) : VaultGetVisitAgeLink(&info);
        return link ? link->GetNodeId() : 0;
    };
    const voUUID nil;
    EXPECT_EQ(linkOf("Garden", nullptr), 210u);
    EXPECT_EQ(linkOf(nullptr, &kMine), 200u);
    // Garden has the instance kTheirs, and kMine belongs to Personal, so no single link satisfies
    // both parts.
    EXPECT_EQ(linkOf("Garden", &kMine), 0u); // both must match
    EXPECT_EQ(linkOf("Garden", &nil), 210u); // a nil instance counts as none
    // File names are compared with regard to case.
    EXPECT_EQ(linkOf("garden", nullptr), 0u);
    // An empty query matches any owned age. Only a nonzero id is asked for, so the test does not
    // depend on whether 200 or 210 comes first.
    EXPECT_NE(linkOf(nullptr, nullptr), 0u); // the first owned age
    // City hangs below the visitable ages only, so the owned lookup misses it and the next one
    // finds it.
    EXPECT_EQ(linkOf("City", nullptr), 0u);
    EXPECT_EQ(linkOf("City", nullptr, false), 220u);

    // One age both owned and visitable: each folder gives its own link.
    Node(230, kNodeType_AgeLink);
    // The age info 211 now has two parents, link 210 in the owned folder and link 230 in the
    // visitable one. A lookup that started from the age info could return the wrong link.
    Link(111, 230);
    Link(230, 211);
    EXPECT_EQ(linkOf("Garden", nullptr), 210u);
    EXPECT_EQ(linkOf("Garden", nullptr, false), 230u);

    voAgeInfoStruct info;
    info.SetAgeFilename("Garden");
    voAgeLinkStruct link;
    link.SetLinkingRules(3);
    // The lookup fills in the age info of the record passed and leaves its other values alone,
    // which is why the linking rules set before are still 3 afterwards.
    ASSERT_TRUE(VaultGetOwnedAgeLink(&info, &link));
    EXPECT_EQ(link.GetAgeInfo()->GetAgeInstanceGuid(), kTheirs);
    EXPECT_EQ(link.GetLinkingRules(), 3);
    // An age info not downloaded: false, the record untouched.
    VaultGetNode(210)->state->Unlink(VaultGetNode(211).Get());
    // Link 210 still sits in the owned folder but has lost its age info, so there is nothing to
    // compare with the query. The rules value 4 would show a record that was written anyway.
    voAgeLinkStruct untouched;
    untouched.SetLinkingRules(4);
    EXPECT_FALSE(VaultGetOwnedAgeLink(&info, &untouched));
    EXPECT_EQ(untouched.GetLinkingRules(), 4);
    EXPECT_TRUE(untouched.GetAgeInfo()->GetAgeFilename().empty());
}

TEST_F(VaultLookupsTest, ChronicleEntriesAndTheIgnoreList) {
    Player();
    // Makes an entry without linking it, so the caller decides how deep it sits.
    auto entry = [](uint32_t id, const char* name, int32_t type) {
        Node(id, kNodeType_Chronicle, [&](RelVaultNode* n) {
            n->SetString64(1, name);
            n->SetInt32(1, type);
        });
    };
    entry(300, "Visits", 1);
    entry(301, "Visits", 2); // nested below 300
    entry(302, "Other", 1);
    Link(115, 300);
    Link(300, 301);
    Link(115, 302);
    // Both 300 and 301 carry this name. Without a type the entry nearer to the chronicle folder is
    // returned.
    EXPECT_EQ(VaultFindChronicleEntry("Visits")->GetNodeId(), 300u);
    // Asking for type 2 passes over 300 and reaches 301 below it, so unlike the folder lookups
    // this search goes deeper than the direct children.
    EXPECT_EQ(VaultFindChronicleEntry("Visits", 2)->GetNodeId(), 301u);
    EXPECT_FALSE(VaultFindChronicleEntry("Visits", 3));
    EXPECT_FALSE(VaultFindChronicleEntry("visits"));

    // The ignore list is matched by the player id stored in the node, 77, and not by the node's
    // own id, 310.
    Node(310, kNodeType_PlayerInfo, [](RelVaultNode* n) { n->SetUInt32(1, 77); });
    Link(116, 310);
    EXPECT_TRUE(VaultAmIgnoringPlayer(77));
    EXPECT_FALSE(VaultAmIgnoringPlayer(78));
}

TEST_F(VaultLookupsTest, PersonalNeighborhoodAndOwnerTests) {
    Player();
    // Links 200 and 220 share an instance, and 220 and 230 share a file name, so neither part
    // alone identifies an owned age here.
    OwnedAge(200, "Personal", kMine);
    OwnedAge(210, "Neighborhood", kHood);
    OwnedAge(220, "Garden", kMine);
    OwnedAge(230, "Garden", kMine2);

    CurrentAge("Personal", kMine);
    EXPECT_TRUE(VaultAmInMyPersonalAge());
    EXPECT_FALSE(VaultAmInMyNeighborhoodAge());
    EXPECT_TRUE(VaultAmOwnerOfCurrentAge());

    // From here on the age info 501 is edited in place, so one node stands for a series of current
    // ages while the owned links stay as they are.
    VaultGetNode(501)->SetUuid(1, kTheirs); // another player's Personal
    EXPECT_FALSE(VaultAmInMyPersonalAge());
    EXPECT_FALSE(VaultAmOwnerOfCurrentAge());

    VaultGetNode(501)->SetString64(2, "Neighborhood");
    VaultGetNode(501)->SetUuid(1, kHood);
    EXPECT_TRUE(VaultAmInMyNeighborhoodAge());

    // Two owned instances of one file: either one makes the player owner.
    VaultGetNode(501)->SetString64(2, "Garden");
    // Both instances are tried because a check that stopped at the first owned Garden would fail
    // for one of them.
    for (const voUUID* instance : {&kMine, &kMine2}) {
        VaultGetNode(501)->SetUuid(1, *instance);
        EXPECT_TRUE(VaultAmOwnerOfCurrentAge()) << instance->AsString().c_str();
    }
    // Owning other instances of the same file does not make the player an owner of this one.
    VaultGetNode(501)->SetUuid(1, kTheirs);
    EXPECT_FALSE(VaultAmOwnerOfCurrentAge());
}

// The store against the auth peer's vault.
class VaultPlayerStoreTest : public VaultPeerTest {
protected:
    // The base fixture goes first because it sets up the peer whose store is filled here. The
    // nodes exist only on that side, and the local table knows nothing of them until a test
    // downloads the player's tree.
    void SetUp() override {
        VaultPeerTest::SetUp();
        NetCommSetPlayerList({{kPlayer, "Ann", "female", 1}});
        NetCommSetActivePlayerRecord(kPlayer);
        AddNode(kPlayer, kNodeType_VNodeMgrPlayer);
        AddNode(112, kNodeType_Folder, kAvatarOutfitFolder);
        AddNode(113, kNodeType_Folder, kAvatarClosetFolder);
        fStore.AddRef(kPlayer, 112);
        fStore.AddRef(kPlayer, 113);
    }
    void TearDown() override {
        VaultPeerTest::TearDown();
        NetCommSetPlayerList({});
    }
};

TEST_F(VaultPlayerStoreTest, AnOutfitSavesAndReloads) {
    voVaultInterface* store = voVaultInterface::Get();
    ASSERT_NE(store, nullptr);
    // An id of 0 means that the folder is not known locally, although the peer has it already.
    EXPECT_EQ(store->GetAvatarOutfitFolder(), 0u); // not downloaded yet
    Download(kPlayer);
    EXPECT_EQ(store->GetAvatarOutfitFolder(), 112u);
    EXPECT_EQ(store->GetAvatarClosetFolder(), 113u);
    EXPECT_EQ(store->GetLocalPlayerId(), kPlayer);
    EXPECT_TRUE(store->GetChildSDLNodes(112).empty());

    const std::vector<uint8_t> first{1, 2, 3}, second{9, 8};
    // The new node has no parent yet. It shows up among the outfit folder's children only after
    // the next call has linked it.
    const uint32_t id = store->CreateSDLNodeAndWait(first);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(store->AddChildNodeAndWait(112, id, kPlayer));
    std::vector<voVaultSDLNode> nodes = store->GetChildSDLNodes(112);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].fNodeId, id);
    EXPECT_EQ(nodes[0].fBlob, first);

    // A changed blob reaches the server with the background save.
    ASSERT_TRUE(store->SetSDLNodeBlob(id, second));
    // Node 112 exists but is a folder, and 9999 is not in the table at all; both are refused, so
    // the blob can only go to a state-record node.
    EXPECT_FALSE(store->SetSDLNodeBlob(112, second)); // not a state-record node
    EXPECT_FALSE(store->SetSDLNodeBlob(9999, second));
    // Changed nodes are saved at a limited pace. Resetting it lets the single update that follows
    // send the blob at once.
    VaultResetSavePacing();
    VaultUpdate();
    // The save crosses the connection to the peer, so the test has to keep pumping until the
    // peer's store holds the new bytes.
    ASSERT_TRUE(PumpUntil([&] { return fStore.Node(id)->GetBlob(1) == second; }));

    // A new session finds it in the outfit folder.
    VaultDestroy();
    // The local table was emptied, so the blob read below can only come from the peer. The
    // interface is also fetched anew instead of using the pointer from before the restart.
    VaultInitialize();
    Download(kPlayer);
    nodes = voVaultInterface::Get()->GetChildSDLNodes(112);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].fBlob, second);
}

} // namespace
} // namespace test
