/*
 * Checks how ages are registered, unregistered and made public, by calling the client functions
 * and comparing the notices they post with the references that arrive in the test server's store.
 * A test first creates a player with or without the folders, then usually prepares the age's info
 * node and lists, and only then registers, because those ids are needed to recognise the new
 * references. Notices and message counts accumulate during a test, so a step either clears the
 * notices or compares with a count taken just before it.
 */
#include "voVault/voVaultAges.h"

#include "VaultAgesFixture.h"

#include "support/UserData.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"

namespace test {
namespace {

using namespace std::chrono_literals;
using namespace voVault;

// Evaluated during static initialisation, before a test body runs; only the call's effect is
// wanted, so the pointer itself stays unused.
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

const voUUID kTeledahn("55555555-5555-4555-8555-555555555555");

class AgeRegistrationTest : public VaultAgesTest {
protected:
    void SetUp() override {
        VaultAgesTest::SetUp();
        Describe(fLink.GetAgeInfo(), "Teledahn", kTeledahn);
        // The spawn point is set here so that a test can read it back from the link node and see
        // that registration stored it.
        fLink.SetSpawnPoint(voSpawnPointInfo("Dock", "LinkInPointDock"));
    }
    // Reads the client's own node table, not the server's store. An unknown link id gives an empty
    // vector, so a missing node shows up as a failed comparison instead of a null dereference.
    std::vector<voSpawnPointInfo> SpawnPoints(uint32_t linkId) const {
        std::vector<voSpawnPointInfo> points;
        if (crRef<RelVaultNode> node = VaultGetNode(linkId))
            VaultAgeLinkNode(node.Get()).GetSpawnPoints(&points);
        return points;
    }
    // Searches the whole log, so a match may come from an earlier step of the run; texts must be
    // specific enough to identify the step that wrote them.
    bool LogHas(const std::string& text) const {
        return ReadLog("VaultClient.0.log").find(text) != std::string::npos;
    }

    voAgeLinkStruct fLink;
};

TEST_F(AgeRegistrationTest, BlockingRegistrationLinksTheAgeAndStoresTheSpawnPoint) {
    Player();
    const uint32_t infoId = PrepareAge(*fLink.GetAgeInfo(), {kAgeOwnersFolder});
    const uint32_t owners = StoreList(infoId, kAgeOwnersFolder);

    EXPECT_TRUE(VaultRegisterOwnedAgeAndWait(&fLink));
    ASSERT_EQ(fNotices.size(), 1u);
    const int32_t linkId = fNotices[0].linkId;
    // The expected notice borrows the actual link id, so this comparison proves nothing about that
    // field; the check for a non-zero id below does.
    EXPECT_EQ(fNotices[0], (Notice{voVaultNotifyMsg::kRegisteredOwnedAge, 0, linkId, ""}));
    ASSERT_NE(linkId, 0);
    // Three references make up a registration: folder to link, link to age info, and owners list
    // to player info. They are polled for, so the test does not depend on their having reached the
    // store when the call returns.
    EXPECT_TRUE(PumpUntil([&] {
        return StoreHasRef(kOwnFolder, linkId) && StoreHasRef(linkId, infoId) &&
               StoreHasRef(owners, kPlayerInfo);
    }));
    EXPECT_EQ(SpawnPoints(linkId), (std::vector{fLink.SpawnPoint()}));
    EXPECT_TRUE(VaultGetOwnedAgeLink(fLink.GetAgeInfo()));

    // Owned already: nothing is sent, success with link id 0.
    const size_t inits = Count(kCli2Auth_VaultInitAgeRequest);
    EXPECT_TRUE(VaultRegisterOwnedAgeAndWait(&fLink));
    EXPECT_EQ(Count(kCli2Auth_VaultInitAgeRequest), inits);
    EXPECT_EQ(fNotices.back(), (Notice{voVaultNotifyMsg::kRegisteredOwnedAge, 0, 0, ""}));
}

TEST_F(AgeRegistrationTest, BlockingRegistrationWithoutTheFolderFails) {
    // False leaves out the folder of owned ages, so the call gives up before it sends an init
    // request.
    Player(false);
    EXPECT_FALSE(VaultRegisterOwnedAgeAndWait(&fLink));
    EXPECT_EQ(fNotices, (std::vector<Notice>{{voVaultNotifyMsg::kRegisteredOwnedAge,
                                              kNetErrVaultNodeNotFound, 0, ""}}));
    EXPECT_EQ(Count(kCli2Auth_VaultInitAgeRequest), 0u);
    EXPECT_TRUE(LogHas("RegisterOwnedAge: Failed to get player's AgesIOwnFolder"));
}

TEST_F(AgeRegistrationTest, BlockingRegistrationFailuresPostTheirResult) {
    // One way for registration to fail. A failRequest of 0 means that no request is refused and
    // the prepared lists alone cause the failure; result is both the code injected into the server
    // and the one expected in the notice.
    struct Case {
        const char* file;
        std::vector<int32_t> lists;
        uint16_t failRequest;
        int32_t result;
        // Whether the notice carries a link id. With the owners list absent the link node has
        // already been created, so its id is reported although the registration failed.
        bool linkCreated;
        const char* logLine;
    };
    const Case cases[] = {
        {"InitRefused",
         {kAgeOwnersFolder},
         kCli2Auth_VaultInitAgeRequest,
         kNetErrInternalError,
         false,
         "RegisterOwnedAge: Failed to init age InitRefused"},
        {"CreateRefused",
         {kAgeOwnersFolder},
         kCli2Auth_VaultNodeCreate,
         kNetErrInternalError,
         false,
         "RegisterOwnedAge: Failed create age link node"},
        {"NoOwners",
         {},
         0,
         kNetErrVaultNodeNotFound,
         true,
         "RegisterOwnedAge: Failed to find the age's owners list"},
    };
    Player();
    // Incremented before use, so the three cases get first bytes 0x61, 0x62 and 0x63. Distinct
    // instances keep one case from finding the age prepared for another.
    uint8_t instance = 0x60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fNotices.clear();
        voUUID uuid;
        uuid.fData[0] = ++instance;
        Describe(fLink.GetAgeInfo(), c.file, uuid);
        PrepareAge(*fLink.GetAgeInfo(), c.lists);
        const size_t adds = Count(kCli2Auth_VaultNodeAdd);
        // Installed after PrepareAge and lifted right after the call, so that only the
        // registration meets the refusal and the next case can prepare its age normally.
        if (c.failRequest != 0)
            fStore.FailRequests(c.failRequest, c.result);

        EXPECT_FALSE(VaultRegisterOwnedAgeAndWait(&fLink));
        if (c.failRequest != 0)
            fStore.FailRequests(c.failRequest, 0);
        ASSERT_EQ(fNotices.size(), 1u);
        EXPECT_EQ(fNotices[0].type, voVaultNotifyMsg::kRegisteredOwnedAge);
        EXPECT_EQ(fNotices[0].result, c.result);
        EXPECT_EQ(fNotices[0].linkId != 0, c.linkCreated);
        EXPECT_TRUE(LogHas(c.logLine));
        // Leaves time for a stray add request to arrive; comparing the counts at once could miss
        // one still on its way.
        PumpFor(50ms);
        EXPECT_EQ(Count(kCli2Auth_VaultNodeAdd), adds) << "nothing is linked";
        EXPECT_FALSE(VaultGetOwnedAgeLink(fLink.GetAgeInfo()));
    }
}

TEST_F(AgeRegistrationTest, AsynchronousOwnedRegistrationPostsOnceTheLinkExists) {
    Player();
    const uint32_t infoId = PrepareAge(*fLink.GetAgeInfo(), {kAgeOwnersFolder});
    const uint32_t owners = StoreList(infoId, kAgeOwnersFolder);
    VaultRegisterOwnedAge(&fLink);
    // The call returns before the outcome is known; the notice is delivered only by the pumping
    // that follows.
    EXPECT_TRUE(fNotices.empty());
    ASSERT_TRUE(PumpForNotices(1));
    const int32_t linkId = fNotices[0].linkId;
    EXPECT_EQ(fNotices[0], (Notice{voVaultNotifyMsg::kRegisteredOwnedAge, 0, linkId, ""}));
    ASSERT_TRUE(PumpUntil([&] {
        return StoreHasRef(kOwnFolder, linkId) && StoreHasRef(linkId, infoId) &&
               StoreHasRef(owners, kPlayerInfo);
    }));
    EXPECT_EQ(SpawnPoints(linkId), (std::vector{fLink.SpawnPoint()}));

    // Owned already: nothing at all.
    const size_t inits = Count(kCli2Auth_VaultInitAgeRequest);
    // Unlike the blocking form, which posts success with link id 0 for an age already owned, this
    // form posts no notice.
    VaultRegisterOwnedAge(&fLink);
    PumpFor(100ms);
    EXPECT_EQ(Count(kCli2Auth_VaultInitAgeRequest), inits);
    EXPECT_EQ(fNotices.size(), 1u);
}

// Here the log line is the only sign of failure, whereas the blocking form also posts
// kNetErrVaultNodeNotFound.
TEST_F(AgeRegistrationTest, AsynchronousOwnedRegistrationWithoutTheFolderOnlyLogs) {
    Player(false);
    VaultRegisterOwnedAge(&fLink);
    PumpFor(100ms);
    EXPECT_TRUE(fNotices.empty());
    EXPECT_EQ(Count(kCli2Auth_VaultInitAgeRequest), 0u);
    EXPECT_TRUE(LogHas("VaultRegisterOwnedAge: Couldn't find the stupid AgesIOwnfolder!"));
}

TEST_F(AgeRegistrationTest, VisitRegistrationHangsTheLinkAndAddsTheVisitor) {
    Player();
    // A visit uses the can-visit list where ownership uses the owners list; the player info is
    // added there.
    const uint32_t infoId = PrepareAge(*fLink.GetAgeInfo(), {kCanVisitFolder});
    const uint32_t visitors = StoreList(infoId, kCanVisitFolder);
    VaultRegisterVisitAge(&fLink);
    ASSERT_TRUE(PumpForNotices(1));
    const int32_t linkId = fNotices[0].linkId;
    EXPECT_EQ(fNotices[0], (Notice{voVaultNotifyMsg::kRegisteredVisitAge, 0, linkId, ""}));
    ASSERT_TRUE(PumpUntil([&] {
        return StoreHasRef(kVisitFolder, linkId) && StoreHasRef(linkId, infoId) &&
               StoreHasRef(visitors, kPlayerInfo);
    }));
    EXPECT_EQ(SpawnPoints(linkId), (std::vector{fLink.SpawnPoint()}));

    // Visitable already: nothing at all.
    const size_t inits = Count(kCli2Auth_VaultInitAgeRequest);
    VaultRegisterVisitAge(&fLink);
    PumpFor(100ms);
    EXPECT_EQ(Count(kCli2Auth_VaultInitAgeRequest), inits);
    EXPECT_EQ(fNotices.size(), 1u);
}

TEST_F(AgeRegistrationTest, AVisitLinkWithoutTheFolderStillGetsItsSpawnPoint) {
    // The second argument leaves out the visit folder. The link node is still created and
    // announced, but has no parent.
    Player(true, false);
    VaultRegisterVisitAge(&fLink);
    ASSERT_TRUE(PumpForNotices(1));
    const int32_t linkId = fNotices[0].linkId;
    EXPECT_EQ(SpawnPoints(linkId), (std::vector{fLink.SpawnPoint()}));
    PumpFor(100ms);
    for (const NetVaultNodeRef& ref : fStore.Refs())
        EXPECT_NE(ref.childId, uint32_t(linkId)) << "the link is hung nowhere";
}

TEST_F(AgeRegistrationTest, UnregisteringRemovesTheReferencesAndPosts) {
    Player();
    const uint32_t infoId = PrepareAge(*fLink.GetAgeInfo(), {kAgeOwnersFolder});
    const uint32_t owners = StoreList(infoId, kAgeOwnersFolder);
    voAgeLinkStruct visit;
    Describe(visit.GetAgeInfo(), "Kadish", voUUID("66666666-6666-4666-8666-666666666666"));
    const uint32_t visitInfoId = PrepareAge(*visit.GetAgeInfo(), {kCanVisitFolder});
    const uint32_t visitors = StoreList(visitInfoId, kCanVisitFolder);

    // Nothing registered yet: success, link id 0.
    EXPECT_TRUE(VaultUnregisterOwnedAge(fLink.GetAgeInfo()));
    // This form returns nothing, so its notice is the only outcome to check.
    VaultUnregisterVisitAge(visit.GetAgeInfo());
    EXPECT_EQ(fNotices, (std::vector<Notice>{{voVaultNotifyMsg::kUnRegisteredOwnedAge, 0, 0, ""},
                                             {voVaultNotifyMsg::kUnRegisteredVisitAge, 0, 0, ""}}));
    fNotices.clear();

    ASSERT_TRUE(VaultRegisterOwnedAgeAndWait(&fLink));
    const int32_t ownedLink = fNotices.back().linkId;
    VaultRegisterVisitAge(&visit);
    // The blocking call has already posted the first notice, so waiting for two means waiting for
    // the visit, and back() is then its link.
    ASSERT_TRUE(PumpForNotices(2));
    const int32_t visitLink = fNotices.back().linkId;
    // The visit references must exist before they are removed; otherwise the final wait for their
    // absence could succeed before they had ever arrived.
    ASSERT_TRUE(PumpUntil([&] {
        return StoreHasRef(kVisitFolder, visitLink) && StoreHasRef(visitors, kPlayerInfo);
    }));
    fNotices.clear();

    EXPECT_TRUE(VaultUnregisterOwnedAge(fLink.GetAgeInfo()));
    VaultUnregisterVisitAge(visit.GetAgeInfo());
    // Both notices are there without pumping and name the link that was removed. The local lookups
    // fail at once too, while the server's store is given time to follow.
    EXPECT_EQ(fNotices,
              (std::vector<Notice>{{voVaultNotifyMsg::kUnRegisteredOwnedAge, 0, ownedLink, ""},
                                   {voVaultNotifyMsg::kUnRegisteredVisitAge, 0, visitLink, ""}}));
    EXPECT_FALSE(VaultGetOwnedAgeLink(fLink.GetAgeInfo()));
    EXPECT_FALSE(VaultGetVisitAgeLink(visit.GetAgeInfo()));
    ASSERT_TRUE(PumpUntil([&] {
        return !StoreHasRef(kOwnFolder, ownedLink) && !StoreHasRef(owners, kPlayerInfo) &&
               !StoreHasRef(kVisitFolder, visitLink) && !StoreHasRef(visitors, kPlayerInfo);
    }));
}

TEST_F(AgeRegistrationTest, PublicFlagTellsTheServerAndPostsTheFileName) {
    Player();
    PrepareAge(*fLink.GetAgeInfo(), {kAgeOwnersFolder});
    ASSERT_TRUE(VaultRegisterOwnedAgeAndWait(&fLink));
    fNotices.clear();
    crRef<RelVaultNode> link = VaultGetOwnedAgeLink(fLink.GetAgeInfo());
    crRef<RelVaultNode> info = link->GetChildNode(kNodeType_AgeInfo, 1);

    // The flag is set once through the info node and once through the age description; both routes
    // post the age's file name in the notice.
    EXPECT_TRUE(VaultSetAgePublic(info.Get(), true));
    EXPECT_TRUE(VaultSetOwnedAgePublic(fLink.GetAgeInfo(), false));
    EXPECT_EQ(fNotices,
              (std::vector<Notice>{{voVaultNotifyMsg::kPublicAgeCreated, 0, 0, "Teledahn"},
                                   {voVaultNotifyMsg::kPublicAgeRemoved, 0, 0, "Teledahn"}}));
    ASSERT_TRUE(PumpForMessages(kCli2Auth_SetAgePublic, 2));
    const auto& sent = fPeer.Messages(kCli2Auth_SetAgePublic);
    // The first field is the info node's id and the second is the flag, 1 for public and 0 for
    // private, in the order of the calls.
    EXPECT_EQ(sent[0].msg.U32(0), info->GetNodeId());
    EXPECT_EQ(sent[0].msg.U32(1), 1u);
    EXPECT_EQ(sent[1].msg.U32(1), 0u);

    // An age not owned: nothing.
    voAgeInfoStruct other;
    Describe(&other, "Kadish", voUUID());
    // An age that is not owned counts as success, so the return value alone does not tell whether
    // anything was changed.
    EXPECT_TRUE(VaultSetOwnedAgePublic(&other, true));
    EXPECT_EQ(fNotices.size(), 2u);

    // Without a connection nothing is sent and the notification says so.
    NetCliAuthDisconnect();
    // The info reference was taken while connected, so the node can still be used here and its
    // file name still reaches the notice.
    EXPECT_FALSE(VaultSetAgePublic(info.Get(), true));
    EXPECT_EQ(fNotices.back(),
              (Notice{voVaultNotifyMsg::kPublicAgeCreated, kNetErrRemoteShutdown, 0, "Teledahn"}));
}

} // namespace
} // namespace test
