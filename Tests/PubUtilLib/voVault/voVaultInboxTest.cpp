#include "voVault/voVaultInbox.h"

#include "VaultAgesFixture.h"

#include "support/UserData.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNotices.h"

#include <algorithm>
#include <deque>

namespace test {
namespace {

using namespace std::chrono_literals;
using namespace voVault;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

const voUUID kTeledahn("55555555-5555-4555-8555-555555555555");
const voUUID kKadish("66666666-6666-4666-8666-666666666666");

class InboxTest : public VaultAgesTest {
protected:
    // Olga (player 200) owns the ages the notes name; Eve (300) owns none
    // and may visit some. Their player-info nodes.
    static constexpr uint32_t kOwner = 200;
    static constexpr uint32_t kOwnerInfo = 201;
    static constexpr uint32_t kStranger = 300;
    static constexpr uint32_t kStrangerInfo = 301;

    void SetUp() override {
        VaultAgesTest::SetUp();
        for (const auto& [info, player] :
             {std::pair{kOwnerInfo, kOwner}, {kStrangerInfo, kStranger}}) {
            crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
            node->SetNodeId(info);
            node->SetNodeType(kNodeType_PlayerInfo);
            node->SetUInt32(1, player);
            fStore.AddNode(*node);
        }
    }

    // A text note of that type in the store, with the age's visit text (or
    // the text given), below the parent, made by the player given.
    uint32_t Note(uint32_t parent, int32_t noteType, const char* file, const voUUID& instance,
                  const char* text = nullptr, uint32_t creator = kOwner) {
        crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
        node->SetNodeType(kNodeType_TextNote);
        node->SetInt32(1, noteType);
        if (creator != 0)
            node->SetCreatorId(creator);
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
    // The owners list (and a visitors list) below the store's age info:
    // Olga owns the age, Eve may visit it.
    void Owners(uint32_t ageInfoId) {
        const uint32_t owners = AddNode(0, kNodeType_PlayerInfoList, kAgeOwnersFolder);
        fStore.AddRef(ageInfoId, owners);
        fStore.AddRef(owners, kOwnerInfo);
        const uint32_t visitors = AddNode(0, kNodeType_PlayerInfoList, kCanVisitFolder);
        fStore.AddRef(ageInfoId, visitors);
        fStore.AddRef(visitors, kStrangerInfo);
    }
    // An age that Olga owns, made in the store as the server would.
    void OwnedAge(const char* file, const voUUID& instance) {
        voAgeInfoStruct info;
        Describe(&info, file, instance);
        Owners(PrepareAge(info, {}));
    }
    // An age the player may visit already: its link below the
    // ages-I-can-visit folder, and its age info owned by Olga.
    uint32_t VisitableAge(uint32_t linkId, const char* file, const voUUID& instance) {
        AddNode(linkId, kNodeType_AgeLink);
        crRef<NetVaultNode> info(new NetVaultNode, crStealRef);
        info->SetNodeId(linkId + 1);
        info->SetNodeType(kNodeType_AgeInfo);
        info->SetString64(2, file);
        info->SetUuid(1, instance);
        fStore.AddNode(*info);
        fStore.AddRef(kVisitFolder, linkId);
        fStore.AddRef(linkId, linkId + 1);
        Owners(linkId + 1);
        return linkId;
    }
    uint32_t VisitableKadish() { return VisitableAge(130, "Kadish", kKadish); }
    std::vector<voSpawnPointInfo> SpawnPoints(uint32_t linkId) const {
        std::vector<voSpawnPointInfo> points;
        if (crRef<RelVaultNode> node = VaultGetNode(linkId))
            VaultAgeLinkNode(node.Get()).GetSpawnPoints(&points);
        return points;
    }
};

TEST_F(InboxTest, VisitAndUnvisitNotesActAndLeaveTheRestStays) {
    const uint32_t kadishLink = VisitableKadish();
    OwnedAge("Teledahn", kTeledahn);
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
    const size_t inits = Count(kCli2Auth_VaultInitAgeRequest);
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
    EXPECT_EQ(Count(kCli2Auth_VaultInitAgeRequest), inits + 1);

    ASSERT_TRUE(PumpUntil([&] {
        return !StoreHasRef(kInbox, visit) && !StoreHasRef(kInbox, malformed) &&
               !StoreHasRef(kInbox, unvisit) && !StoreHasRef(kVisitFolder, kadishLink) &&
               StoreHasRef(kVisitFolder, teledahnLink);
    }));
    EXPECT_TRUE(StoreHasRef(kInbox, generic));
    EXPECT_NE(ReadLog("VaultClient.0.log").find("RegisterVisitAge"), std::string::npos);
}

TEST_F(InboxTest, AVisitAndAnUnvisitForANewAgeLeaveItVisitable) {
    OwnedAge("Teledahn", kTeledahn);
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
    OwnedAge("Teledahn", kTeledahn);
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

// Another player's visit and unvisit notes: only the owner of the age a
// note names is obeyed. Each case runs through the auth server's node-added
// notice and through the log-in's inbox processing; a refused note leaves
// one line in the vault log and the player's ages as they were, and leaves
// the inbox like every consumed note.
struct NoteCase {
    const char* what;
    int32_t noteType;
    uint32_t creator;
    bool acts;
};

class InboxOwnerTest : public InboxTest {
protected:
    static constexpr NoteCase kCases[] = {
        {"a visit from the age's owner", kNoteType_Visit, kOwner, true},
        {"a visit from a player who owns no such age", kNoteType_Visit, kStranger, false},
        {"a visit without a creator", kNoteType_Visit, 0, false},
        {"a visit the player made himself", kNoteType_Visit, kPlayer, false},
        {"an unvisit from the age's owner", kNoteType_UnVisit, kOwner, true},
        {"an unvisit from one of the age's visitors", kNoteType_UnVisit, kStranger, false},
        {"an unvisit without a creator", kNoteType_UnVisit, 0, false},
    };

    struct Row {
        const NoteCase* c;
        voAgeInfoStruct info;
        uint32_t link = 0; // the visit link of an unvisit's age
        uint32_t note = 0;
    };

    // One age per case, owned by Olga: not yet visitable for a visit note,
    // visitable for an unvisit note.
    void SetUpRows() {
        fLogStart = ReadLog("VaultClient.0.log").size();
        uint8_t n = 0;
        for (const NoteCase& c : kCases) {
            Row& row = fRows.emplace_back();
            row.c = &c;
            voUUID instance;
            instance.fData[0] = 0x70 + n;
            const std::string file = "Age" + std::to_string(n);
            Describe(&row.info, file.c_str(), instance);
            if (c.noteType == kNoteType_Visit)
                OwnedAge(file.c_str(), instance);
            else
                row.link = VisitableAge(400 + 10 * n, file.c_str(), instance);
            ++n;
        }
    }
    uint32_t MakeNote(const Row& row, uint32_t parent) {
        return Note(parent, row.c->noteType, row.info.GetAgeFilename().c_str(),
                    row.info.GetAgeInstanceGuid(), nullptr, row.c->creator);
    }
    std::string RefusalLine(const Row& row) const {
        const std::string file = row.info.GetAgeFilename().c_str();
        const std::string player = std::to_string(row.c->creator);
        if (row.c->noteType == kNoteType_Visit)
            return "RegisterVisitAge: a visit to " + file + " granted by player " + player +
                   ", who owns no such age, is refused";
        return "Inbox: unvisit note " + std::to_string(row.note) + " for " + file +
               " from player " + player + ", who owns no such age, is refused";
    }
    static size_t Occurrences(const std::string& text, const std::string& line) {
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }
    size_t NoticesOf(uint16_t type, int32_t linkId) const {
        return std::count_if(fNotices.begin(), fNotices.end(), [&](const Notice& n) {
            return n.type == type && (linkId < 0 || n.linkId == linkId);
        });
    }

    // Waits for the row's note to act or to be refused, then checks what it
    // left behind.
    void ExpectOutcome(const Row& row) {
        SCOPED_TRACE(row.c->what);
        const bool visit = row.c->noteType == kNoteType_Visit;
        const std::string line = RefusalLine(row);
        if (row.c->acts && visit) {
            ASSERT_TRUE(PumpUntil([&] { return bool(VaultGetVisitAgeLink(&row.info)); }));
            EXPECT_TRUE(PumpUntil([&] {
                return NoticesOf(voVaultNotifyMsg::kRegisteredVisitAge,
                                 VaultGetVisitAgeLink(&row.info)->GetNodeId()) == 1;
            }));
        } else if (row.c->acts) {
            EXPECT_EQ(NoticesOf(voVaultNotifyMsg::kUnRegisteredVisitAge, row.link), 1u);
            EXPECT_FALSE(VaultGetVisitAgeLink(&row.info));
            EXPECT_TRUE(PumpUntil([&] { return !StoreHasRef(kVisitFolder, row.link); }));
        } else {
            // The visit is refused once its chain has the age's owners.
            ASSERT_TRUE(PumpUntil([&] { return NewLog().find(line) != std::string::npos; }))
                << line;
            EXPECT_EQ(Occurrences(NewLog(), line), 1u);
            if (visit) {
                EXPECT_FALSE(VaultGetVisitAgeLink(&row.info));
            } else {
                EXPECT_TRUE(VaultGetVisitAgeLink(&row.info));
                EXPECT_TRUE(StoreHasRef(kVisitFolder, row.link));
                EXPECT_EQ(NoticesOf(voVaultNotifyMsg::kUnRegisteredVisitAge, row.link), 0u);
            }
        }
        EXPECT_FALSE(VaultGetPlayerInboxFolder()->IsParentOf(row.note, 1));
    }
    // After every row: nothing but the owners' notes registered anything.
    void ExpectOnlyOwnersActed() {
        PumpFor(100ms);
        size_t visits = 0, asked = 0;
        for (const Row& row : fRows) {
            visits += row.c->acts && row.c->noteType == kNoteType_Visit;
            asked += row.c->creator != 0 && row.c->noteType == kNoteType_Visit;
        }
        EXPECT_EQ(Count(kCli2Auth_VaultInitAgeRequest), fInits + asked)
            << "a visit without a creator asks the server nothing";
        EXPECT_EQ(NoticesOf(voVaultNotifyMsg::kRegisteredVisitAge, -1), visits);
        EXPECT_EQ(Count(kCli2Auth_VaultNodeCreate), fCreates + visits)
            << "a refused visit creates no link node";
        for (const Row& row : fRows) {
            if (!row.c->acts && row.c->noteType == kNoteType_Visit) {
                EXPECT_FALSE(VaultGetVisitAgeLink(&row.info)) << row.c->what;
            }
        }
    }

    // The vault log since the test began (earlier tests of the program
    // wrote to it as well).
    std::string NewLog() const { return ReadLog("VaultClient.0.log").substr(fLogStart); }

    std::deque<Row> fRows; // the age info records do not move
    size_t fLogStart = 0;
    size_t fCreates = 0, fInits = 0;
};

TEST_F(InboxOwnerTest, NotesArrivingByTheServersNoticeActOnlyFromTheAgesOwner) {
    SetUpRows();
    Player();
    fCreates = Count(kCli2Auth_VaultNodeCreate);
    fInits = Count(kCli2Auth_VaultInitAgeRequest);
    for (Row& row : fRows) {
        row.note = MakeNote(row, 0);
        fStore.AddRef(kInbox, row.note);
        fPeer.SendVaultNodeAdded(Conn(), kInbox, row.note, 0);
        ASSERT_TRUE(PumpUntil([&] { return !StoreHasRef(kInbox, row.note); }));
        ExpectOutcome(row);
    }
    ExpectOnlyOwnersActed();
}

TEST_F(InboxOwnerTest, NotesFoundInTheInboxAtLogInActOnlyFromTheAgesOwner) {
    SetUpRows();
    for (Row& row : fRows)
        row.note = MakeNote(row, kInbox);
    Player();
    fCreates = Count(kCli2Auth_VaultNodeCreate);
    fInits = Count(kCli2Auth_VaultInitAgeRequest);
    VaultProcessPlayerInbox();
    for (const Row& row : fRows)
        ExpectOutcome(row);
    ExpectOnlyOwnersActed();
}

} // namespace
} // namespace test
