#include "voVault/voVaultInbox.h"

#include "VaultAgesFixture.h"

#include "support/UserData.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNotices.h"

namespace test {
namespace {

using namespace std::chrono_literals;
using namespace voVault;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

const voUUID kTeledahn("55555555-5555-4555-8555-555555555555");
const voUUID kKadish("66666666-6666-4666-8666-666666666666");

class InboxTest : public VaultAgesTest {
protected:
    // A text note of that type in the store, with the age's visit text (or
    // the text given), below the parent.
    uint32_t Note(uint32_t parent, int32_t noteType, const char* file, const voUUID& instance,
                  const char* text = nullptr) {
        crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
        node->SetNodeType(kNodeType_TextNote);
        node->SetInt32(1, noteType);
        if (text) {
            node->SetText(1, text);
        } else {
            voAgeInfoStruct info;
            Describe(&info, file, instance);
            EXPECT_TRUE(VaultTextNoteNode(node.Get()).SetVisitInfo(info));
        }
        const uint32_t id = fStore.AddNode(*node);
        if (parent != 0)
            fStore.AddRef(parent, id);
        return id;
    }
    // Kadish is visitable already: its link below the ages-I-can-visit
    // folder.
    uint32_t VisitableKadish() {
        AddNode(130, kNodeType_AgeLink);
        crRef<NetVaultNode> info(new NetVaultNode, crStealRef);
        info->SetNodeId(131);
        info->SetNodeType(kNodeType_AgeInfo);
        info->SetString64(2, "Kadish");
        info->SetUuid(1, kKadish);
        fStore.AddNode(*info);
        fStore.AddRef(kVisitFolder, 130);
        fStore.AddRef(130, 131);
        return 130;
    }
    std::vector<voSpawnPointInfo> SpawnPoints(uint32_t linkId) const {
        std::vector<voSpawnPointInfo> points;
        if (crRef<RelVaultNode> node = VaultGetNode(linkId))
            VaultAgeLinkNode(node.Get()).GetSpawnPoints(&points);
        return points;
    }
};

TEST_F(InboxTest, VisitAndUnvisitNotesActAndLeaveTheRestStays) {
    const uint32_t kadishLink = VisitableKadish();
    const uint32_t visit = Note(kInbox, kNoteType_Visit, "Teledahn", kTeledahn);
    const uint32_t again = Note(kInbox, kNoteType_Visit, "Kadish", kKadish); // visitable already
    const uint32_t malformed = Note(kInbox, kNoteType_Visit, "", voUUID(), "not|a visit");
    const uint32_t unvisit = Note(kInbox, kNoteType_UnVisit, "Kadish", kKadish);
    const uint32_t badUnvisit = Note(kInbox, kNoteType_UnVisit, "", voUUID(), "");
    const uint32_t generic = Note(kInbox, kNoteType_Generic, "Teledahn", kTeledahn);
    const uint32_t invite = Note(kInbox, kNoteType_Invite, "Teledahn", kTeledahn);
    const uint32_t image = AddNode(0, kNodeType_Image);
    fStore.AddRef(kInbox, image);
    // Deeper in the inbox: not the player's to act on.
    const uint32_t sub = AddNode(0, kNodeType_Folder, kDeviceInboxFolder);
    fStore.AddRef(kInbox, sub);
    const uint32_t nested = Note(sub, kNoteType_Visit, "Minkata", voUUID());
    Player();

    const size_t refusals = RefusalLines().size();
    VaultProcessPlayerInbox();
    // One line for each of the two notes that do not read.
    EXPECT_EQ(RefusalLines().size(), refusals + 2);
    crRef<RelVaultNode> inbox = VaultGetPlayerInboxFolder();
    for (uint32_t gone : {visit, again, malformed, unvisit, badUnvisit})
        EXPECT_FALSE(inbox->IsParentOf(gone, 1)) << gone;
    for (uint32_t stays : {generic, invite, image, sub})
        EXPECT_TRUE(inbox->IsParentOf(stays, 1)) << stays;
    EXPECT_TRUE(VaultGetNode(sub)->IsParentOf(nested, 1));

    // The unvisit ran at once; the visit is a chain.
    ASSERT_EQ(fNotices.size(), 1u);
    EXPECT_EQ(fNotices[0],
              (Notice{voVaultNotifyMsg::kUnRegisteredVisitAge, 0, int32_t(kadishLink), ""}));
    ASSERT_TRUE(PumpForNotices(2));
    const int32_t teledahnLink = fNotices[1].linkId;
    EXPECT_EQ(fNotices[1], (Notice{voVaultNotifyMsg::kRegisteredVisitAge, 0, teledahnLink, ""}));
    EXPECT_EQ(SpawnPoints(teledahnLink), (std::vector{kDefaultSpawnPoint}));
    PumpFor(100ms);
    EXPECT_EQ(fNotices.size(), 2u) << "one registration only";
    EXPECT_EQ(Count(kCli2Auth_VaultInitAgeRequest), 1u);

    ASSERT_TRUE(PumpUntil([&] {
        return !StoreHasRef(kInbox, visit) && !StoreHasRef(kInbox, malformed) &&
               !StoreHasRef(kInbox, unvisit) && !StoreHasRef(kVisitFolder, kadishLink) &&
               StoreHasRef(kVisitFolder, teledahnLink);
    }));
    EXPECT_TRUE(StoreHasRef(kInbox, generic));
    EXPECT_NE(ReadLog("VaultClient.0.log").find("RegisterVisitAge"), std::string::npos);
}

TEST_F(InboxTest, AVisitAndAnUnvisitForANewAgeLeaveItVisitable) {
    Note(kInbox, kNoteType_Visit, "Teledahn", kTeledahn);
    Note(kInbox, kNoteType_UnVisit, "Teledahn", kTeledahn);
    Player();
    VaultProcessPlayerInbox();
    ASSERT_TRUE(PumpForNotices(2));
    EXPECT_EQ(fNotices[0], (Notice{voVaultNotifyMsg::kUnRegisteredVisitAge, 0, 0, ""}));
    EXPECT_EQ(fNotices[1].type, voVaultNotifyMsg::kRegisteredVisitAge);
    voAgeInfoStruct info;
    Describe(&info, "Teledahn", kTeledahn);
    EXPECT_TRUE(PumpUntil([&] { return static_cast<bool>(VaultGetVisitAgeLink(&info)); }));
}

TEST_F(InboxTest, ANoteAddedByANoticeActsOnlyInTheInbox) {
    AddNode(140, kNodeType_Folder, kAgeJournalsFolder);
    Player();
    const uint32_t inInbox = Note(0, kNoteType_Visit, "Teledahn", kTeledahn);
    const uint32_t elsewhere = Note(0, kNoteType_Visit, "Kadish", kKadish);
    fStore.AddRef(kPlayer, 140);
    Download(kPlayer);
    fStore.AddRef(kInbox, inInbox);
    fStore.AddRef(140, elsewhere);

    VaultNodeAdded(140, elsewhere, 0);
    VaultNodeAdded(kInbox, inInbox, 0);
    ASSERT_TRUE(PumpForNotices(1));
    EXPECT_EQ(fNotices[0].type, voVaultNotifyMsg::kRegisteredVisitAge);
    EXPECT_FALSE(VaultGetNode(kInbox)->IsParentOf(inInbox, 1));
    EXPECT_TRUE(VaultGetNode(140)->IsParentOf(elsewhere, 1));
    PumpFor(100ms);
    EXPECT_EQ(fNotices.size(), 1u);

    // The single-note calls honour the same rule.
    VaultProcessVisitNote(VaultGetNode(elsewhere).Get());
    PumpFor(50ms);
    EXPECT_EQ(fNotices.size(), 1u);
    EXPECT_TRUE(VaultGetNode(140)->IsParentOf(elsewhere, 1));
}

} // namespace
} // namespace test
