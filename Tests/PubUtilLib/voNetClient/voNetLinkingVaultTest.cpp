// The linking rules on a player's vault tree in the loopback auth peer's
// store: owned and visit links link at once with the vault's instance, an
// original book registers the owned age and waits for the vault's notice,
// and a link the vault does not know fails and restores the previous links.
#include "voNetClient/voNetLinkingMgr.h"

#include "../voVault/VaultAgesFixture.h"
#include "support/UserData.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"

namespace test {
namespace {

using namespace std::chrono_literals;
using Rules = voNetCommon::LinkingRules::Rules;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

const voUUID kTeledahn("55555555-5555-4555-8555-555555555555");

class LinkingVaultTest : public VaultAgesTest {
protected:
    void SetUp() override {
        VaultAgesTest::SetUp();
        voNetLinkingMgr::DestroyInstance();
        // The notices reach the linking manager as the network client
        // manager hands them over.
        auto* forward = fMgr->AddLoaded<RecordingReceiver>("Linking");
        fMgr->GetDispatch()->RegisterForExactType(voVaultNotifyMsg::Index(), forward->GetKey());
        forward->fOnReceive = [](voMessage* msg) {
            voNetLinkingMgr::GetInstance()->MsgReceive(msg);
        };
        Player();
    }
    void TearDown() override {
        voNetLinkingMgr::DestroyInstance();
        VaultAgesTest::TearDown();
    }

    void Link(const char* file, int rules, const voUUID& instance = voUUID(),
              const char* spawnTitle = "", const char* spawnName = "") {
        voAgeLinkStruct link;
        link.GetAgeInfo()->SetAgeFilename(file);
        if (instance.IsSet())
            link.GetAgeInfo()->SetAgeInstanceGuid(instance);
        link.SetLinkingRules(rules);
        if (rules == Rules::kChildAgeBook)
            link.SetParentAgeFilename("city"); // the current age
        link.SetSpawnPoint(voSpawnPointInfo(spawnTitle, spawnName));
        crRef<voLinkToAgeMsg> msg(new voLinkToAgeMsg(&link), crStealRef);
        EXPECT_TRUE(Linking()->MsgReceive(msg.Get()));
    }
    // Registers the age in the folder of that kind and waits for its link.
    int32_t Register(const char* file, const voUUID& instance, bool owned) {
        voAgeLinkStruct link;
        Describe(link.GetAgeInfo(), file, instance);
        const size_t before = fNotices.size();
        if (owned)
            VaultRegisterOwnedAge(&link);
        else
            VaultRegisterVisitAge(&link);
        EXPECT_TRUE(PumpForNotices(before + 1));
        const int32_t linkId = fNotices.back().linkId;
        EXPECT_TRUE(PumpUntil([&] {
            return StoreHasRef(owned ? kOwnFolder : kVisitFolder, linkId) && [&] {
                voAgeInfoStruct info;
                Describe(&info, file, instance);
                return owned ? bool(VaultGetOwnedAgeLink(&info))
                             : bool(VaultGetVisitAgeLink(&info));
            }();
        }));
        return linkId;
    }

    static voNetLinkingMgr* Linking() { return voNetLinkingMgr::GetInstance(); }
    static const voAgeInfoStruct* Current() { return Linking()->GetAgeLink()->GetAgeInfo(); }
};

TEST_F(LinkingVaultTest, AnOriginalBookRegistersTheAgeAndLinksOnTheVaultsNotice) {
    Link("StartUp", Rules::kBasicLink);
    Link("Teledahn", Rules::kOriginalBook);
    EXPECT_TRUE(Linking()->HasDeferredLink());
    EXPECT_EQ(Linking()->GetNumQueuedOps(), 1u) << "only the start age's join";
    ASSERT_TRUE(PumpUntil([&] { return !Linking()->HasDeferredLink(); }));
    ASSERT_FALSE(fNotices.empty());
    EXPECT_EQ(fNotices.back().type, voVaultNotifyMsg::kRegisteredOwnedAge);
    EXPECT_EQ(Current()->GetAgeFilename(), "Teledahn");
    EXPECT_FALSE(Current()->GetAgeInstanceGuid().IsNull());
    EXPECT_EQ(Linking()->GetQueuedOpcodes(), (std::vector<int>{2, 2}));

    // Owned now: the next original book links at once, as an owned link.
    const voUUID instance = Current()->GetAgeInstanceGuid();
    Link("Teledahn", Rules::kOriginalBook);
    EXPECT_FALSE(Linking()->HasDeferredLink());
    EXPECT_EQ(Linking()->GetAgeLink()->GetLinkingRules(), Rules::kOwnedBook);
    EXPECT_EQ(Current()->GetAgeInstanceGuid(), instance);
}

TEST_F(LinkingVaultTest, OwnedAndVisitLinksTakeTheVaultsInstanceOrFail) {
    const int32_t owned = Register("Teledahn", kTeledahn, true);
    const voUUID visit("66666666-6666-4666-8666-666666666666");
    Register("Gira", visit, false);

    // An owned link names only the file: the vault gives the instance, and
    // the spawn point is added to the owned link.
    Link("Teledahn", Rules::kOwnedBook, voUUID(), "Dock", "LinkInPointDock");
    EXPECT_EQ(Current()->GetAgeInstanceGuid(), kTeledahn);
    std::vector<voSpawnPointInfo> points;
    VaultAgeLinkNode(VaultGetNode(uint32_t(owned)).Get()).GetSpawnPoints(&points);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back(), voSpawnPointInfo("Dock", "LinkInPointDock"));

    Link("Gira", Rules::kVisitBook);
    EXPECT_EQ(Current()->GetAgeInstanceGuid(), visit);
    EXPECT_EQ(Linking()->GetPrevAgeLink()->GetAgeInfo()->GetAgeFilename(), "Teledahn");

    // Not visitable, not owned: the links before the request come back.
    for (int rules : {int(Rules::kVisitBook), int(Rules::kOwnedBook)}) {
        Link("Kadish", rules);
        EXPECT_EQ(Current()->GetAgeFilename(), "Gira") << rules;
        EXPECT_EQ(Linking()->GetPrevAgeLink()->GetAgeInfo()->GetAgeFilename(), "Teledahn");
    }
    EXPECT_EQ(Linking()->GetNumQueuedOps(), 2u) << "the two links that were made";
}

TEST_F(LinkingVaultTest, AnOwnedNeighborhoodIsABasicLinkAndANewDeferredLinkReplacesTheOld) {
    Register("Neighborhood", kTeledahn, true);
    Link("Neighborhood", Rules::kOriginalBook);
    EXPECT_EQ(Linking()->GetAgeLink()->GetLinkingRules(), Rules::kBasicLink);
    EXPECT_FALSE(Linking()->HasDeferredLink());

    // The later of two deferred books is the one that links; the earlier
    // one's notice does not match it.
    const size_t before = Linking()->GetNumQueuedOps();
    Link("Ahnonay", Rules::kOriginalBook);
    Link("Ercana", Rules::kOriginalBook);
    ASSERT_TRUE(Linking()->HasDeferredLink());
    ASSERT_TRUE(PumpUntil([&] { return !Linking()->HasDeferredLink(); }));
    EXPECT_EQ(Current()->GetAgeFilename(), "Ercana");
    PumpFor(100ms);
    EXPECT_EQ(Linking()->GetNumQueuedOps(), before + 1);
}

TEST_F(LinkingVaultTest, SubAgeAndChildAgeLinksAreFoundOrWaitForTheirCreation) {
    // The player is in the city: its age info holds the child-ages list
    // (with the guild's age), its age node the sub-ages folder (with Ercana).
    using namespace voVault;
    const voUUID city("77777777-7777-4777-8777-777777777777");
    const voUUID ercana("88888888-8888-4888-8888-888888888888");
    const voUUID guild("99999999-9999-4999-8999-999999999999");
    const auto info = [&](uint32_t id, const char* file, const voUUID& instance) {
        crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
        node->SetNodeId(id);
        node->SetNodeType(kNodeType_AgeInfo);
        node->SetString64(2, file);
        node->SetUuid(1, instance);
        return fStore.AddNode(*node);
    };
    const auto linkTo = [&](uint32_t folder, uint32_t linkId, uint32_t infoId) {
        AddNode(linkId, kNodeType_AgeLink);
        fStore.AddRef(folder, linkId);
        fStore.AddRef(linkId, infoId);
    };
    AddNode(500, kNodeType_VNodeMgrAge);
    {
        crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
        node->SetNodeId(501);
        node->SetNodeType(kNodeType_AgeInfo);
        node->SetString64(2, "city");
        node->SetUuid(1, city);
        node->SetCreatorId(500);
        fStore.AddNode(*node);
    }
    fStore.AddRef(500, 501);
    AddNode(511, kNodeType_AgeInfoList, kSubAgesFolder);
    fStore.AddRef(500, 511);
    linkTo(511, 520, info(521, "Ercana", ercana));
    AddNode(512, kNodeType_AgeInfoList, kChildAgesFolder);
    fStore.AddRef(501, 512);
    linkTo(512, 530, info(531, "GuildPub", guild));
    Download(500);
    NetCommGetAge().ageVaultId = 500;
    NetCommGetAge().ageInstId = city;

    Link("Ercana", Rules::kSubAgeBook);
    EXPECT_EQ(Current()->GetAgeInstanceGuid(), ercana);
    EXPECT_EQ(Linking()->GetNumQueuedOps(), 1u);
    // The vault finds the guild's age below the current age but no link
    // above it to copy: the link fails and the previous links come back.
    Link("GuildPub", Rules::kChildAgeBook);
    EXPECT_EQ(Current()->GetAgeFilename(), "Ercana");
    EXPECT_EQ(Linking()->GetNumQueuedOps(), 1u);

    // Ages not there yet are created; their notices complete the links.
    size_t queued = 1;
    // (Each named by an instance of its own: the loopback store takes a nil
    // instance for the first age it made with one.)
    for (const char* file : {"GuildHall", "Minkata"}) {
        const size_t notices = fNotices.size();
        const bool sub = std::string(file) == "Minkata";
        Link(file, sub ? Rules::kSubAgeBook : Rules::kChildAgeBook,
             voUUID(sub ? "13131313-1313-4313-8313-131313131313"
                        : "14141414-1414-4414-8414-141414141414"));
        EXPECT_TRUE(Linking()->HasDeferredLink()) << file;
        ASSERT_TRUE(PumpUntil([&] { return !Linking()->HasDeferredLink(); })) << file;
        ASSERT_GT(fNotices.size(), notices);
        EXPECT_EQ(fNotices.back().type, sub ? voVaultNotifyMsg::kRegisteredSubAgeLink
                                            : voVaultNotifyMsg::kRegisteredChildAgeLink);
        EXPECT_EQ(Current()->GetAgeFilename(), file);
        EXPECT_EQ(Linking()->GetNumQueuedOps(), ++queued);
    }
    NetCommGetAge().ageInstId = voUUID();
}

} // namespace
} // namespace test
