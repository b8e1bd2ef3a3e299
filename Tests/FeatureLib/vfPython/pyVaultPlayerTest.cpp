// Python code of a packed script, attached by a script modifier on a page
// the engine wrote, calling the player vault class against the loopback
// auth peer's vault: links to owned ages, chronicle entries, node searches,
// the journal counts and a new neighborhood. What the scripts change is
// read back from the client's table and the peer's store.
#include "support/NetAppDouble.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "support/VaultPeer.h"

#include "CoreLib/crStream.h"
#include "vnUUID/voUUID.h"
#include "voFile/voStreamSource.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using namespace voVault;

class PlayerVaultScriptTest : public test::VaultPeerFixture<test::ScriptPageFixture> {
protected:
    // The ids are fixed because the scripts' answers are compared with them as literals, such as
    // "113" for kCityLink.
    static constexpr uint32_t kPlayer = 100;
    static constexpr uint32_t kPlayerInfo = 101;
    static constexpr uint32_t kOwned = 110;
    static constexpr uint32_t kHoodLink = 111;
    static constexpr uint32_t kHoodInfo = 112;
    static constexpr uint32_t kCityLink = 113;
    static constexpr uint32_t kCityInfo = 114;
    static constexpr uint32_t kChronicle = 120;
    static constexpr uint32_t kVisits = 121;
    static constexpr uint32_t kJournals = 130;
    static constexpr uint32_t kPersonalState = 142;
    static constexpr const char* kSDLDir = "SDL_playerVault";

    void SetUp() override {
        VaultPeerFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        NetCommSetPlayerList({{kPlayer, "Jess", "female", 1}});
        NetCommSetActivePlayerRecord(kPlayer);
        fNet->fPlayerID = kPlayer;
        // createNeighborhood builds its names from this field; the neighborhood test changes it to
        // get another name.
        fNet->fPlayerName = "Jess";

        AddNode(kPlayer, kNodeType_VNodeMgrPlayer);
        crRef<NetVaultNode> card(new NetVaultNode, crStealRef);
        card->SetNodeId(kPlayerInfo);
        card->SetNodeType(kNodeType_PlayerInfo);
        card->SetUInt32(1, kPlayer);
        fStore.AddNode(*card);
        fStore.AddRef(kPlayer, kPlayerInfo);
        AddNode(kOwned, kNodeType_AgeInfoList, kAgesIOwnFolder);
        fStore.AddRef(kPlayer, kOwned);
        // The neighborhood comes first, so that a look-up that took any
        // owned link would find it.
        AddAge(kHoodLink, kHoodInfo, "Neighborhood", kOldHood);
        AddAge(kCityLink, kCityInfo, "city", voUUID("11111111-2222-3333-4444-555555555555"));
        AddNode(kChronicle, kNodeType_Folder, kChronicleFolder);
        fStore.AddRef(kPlayer, kChronicle);
        AddChronicle(kVisits, 1, "Visits", "3");
        fStore.AddRef(kChronicle, kVisits);
        AddNode(kJournals, kNodeType_Folder, kAgeJournalsFolder);
        fStore.AddRef(kPlayer, kJournals);
        // These nodes give getTakUsage its expected (1, 2, 1): image 131, notes 132 and 134, and
        // marker game 133. Image 137 would make the first number 2 if the count went one level
        // deeper.
        AddNode(131, kNodeType_Image);
        fStore.AddRef(kJournals, 131);
        AddNode(132, kNodeType_TextNote);
        fStore.AddRef(kJournals, 132);
        AddNode(133, kNodeType_MarkerGame);
        fStore.AddRef(kJournals, 133);
        AddNode(134, kNodeType_TextNote); // two levels down: counted
        fStore.AddRef(133, 134);
        AddNode(135, kNodeType_Folder);
        fStore.AddRef(kJournals, 135);
        AddNode(136, kNodeType_Folder);
        fStore.AddRef(135, 136);
        AddNode(137, kNodeType_Image); // three levels down: not counted
        fStore.AddRef(136, 137);
        // The personal age, with a state record of the test's description.
        voSDLMgr* mgr = voSDLMgr::GetInstance();
        // The order matters: the manager is emptied, pointed at the test's directory and given the
        // file before Init reads the descriptions.
        mgr->DeInit();
        mgr->SetSDLDir(kSDLDir);
        const char* descs =
            "STATEDESC xGarden\n{\n    VERSION 1\n    VAR INT blooms[1] DEFAULT=4\n}\n";
        auto stream = std::make_unique<crRAMStream>();
        // The length leaves out the terminating null. Writing moves the stream to its end, so it
        // is rewound for the reader.
        stream->Write(static_cast<uint32_t>(std::char_traits<char>::length(descs)), descs);
        stream->Rewind();
        voStreamSource::GetInstance()->InsertFile(voFileName::Join(kSDLDir, "xGarden.sdl"),
                                                  std::move(stream));
        mgr->Init();
        // The state node below is built from this descriptor, so a description that failed to
        // parse stops the test here.
        ASSERT_NE(mgr->FindDescriptor("xGarden", voSDL::kLatestVersion), nullptr);
        AddAge(140, 141, "Personal", voUUID("22222222-0000-0000-0000-000000000002"));
        crRef<NetVaultNode> state(new NetVaultNode, crStealRef);
        state->SetNodeType(kNodeType_SDL);
        // The new record holds the description's defaults, which is why the script first reads
        // blooms as 4.
        VaultSDLNode(state.Get()).InitStateDataRecord("xGarden", 0);
        state->SetNodeId(kPersonalState);
        fStore.AddNode(*state);
        fStore.AddRef(141, kPersonalState);
        fStore.SetAgeListsOnInit({kAgeOwnersFolder});
        // The download comes after the whole tree is stored, so the client receives all of it from
        // one request.
        Download(kPlayer);
        // The two nodes lie at the ends of different branches, the chronicle and the nested
        // journal folders. The personal state is not waited for here; its own test does that.
        ASSERT_TRUE(PumpUntil([] { return IsFull(kVisits) && IsFull(137); }));

        const voKey object = AddSceneObject("Player_01");
        AddScriptMod("cPyPlayer_01", "xVaultCases", {}, {object});
        WritePages();
        ASSERT_NE(LoadObject("Player_01"), nullptr);
        // The module is named after the object and the modifier with the underscores dropped:
        // "Player_01" and "cPyPlayer_01" give Player01cPyPlayer01. V exists only once the page is
        // loaded.
        ASSERT_EQ(
            test::ExecScript("import sys\nV = sys.modules['Player01cPyPlayer01'].glue_inst\n"), "");
    }
    void TearDown() override {
        // The Python globals are cleared while the engine is still up, so they hold no reference
        // to the script instance during the base TearDown. EXPECT lets the rest of the cleanup run
        // if this fails.
        EXPECT_EQ(test::ExecScript("V = found = None\n"), "");
        VaultPeerFixture::TearDown();
        NetCommSetPlayerList({});
        voSDLMgr* mgr = voSDLMgr::GetInstance();
        mgr->DeInit();
        // Later tests in the process share this manager, so the directory must not stay on the
        // test's own.
        mgr->SetSDLDir("SDL");
    }

    // Builds the chain kOwned, link, info. The age's name and instance sit on the info node, so a
    // look-up by age name has to go through the link to reach them.
    void AddAge(uint32_t linkId, uint32_t infoId, const char* filename, const voUUID& instance) {
        AddNode(linkId, kNodeType_AgeLink);
        crRef<NetVaultNode> info(new NetVaultNode, crStealRef);
        info->SetNodeId(infoId);
        info->SetNodeType(kNodeType_AgeInfo);
        info->SetString64(2, filename);
        info->SetUuid(1, instance);
        fStore.AddNode(*info);
        fStore.AddRef(kOwned, linkId);
        fStore.AddRef(linkId, infoId);
    }
    // Stores the entry without a parent; the caller links it to the chronicle folder. The node
    // type is set before the typed accessor is put on it.
    void AddChronicle(uint32_t id, int32_t type, const char* name, const char* value) {
        crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
        node->SetNodeId(id);
        node->SetNodeType(kNodeType_Chronicle);
        VaultChronicleNode entry(node.Get());
        entry.SetEntryType(type);
        entry.SetEntryName(name);
        entry.SetEntryValue(value);
        fStore.AddNode(*node);
    }

    static void Check(const std::vector<test::ScriptCase>& cases) {
        std::vector<test::ScriptCase> checked;
        // PyQuoted escapes the expression's own quotes, since it becomes a string literal inside
        // the call. The script hands back a repr, so a string result is expected with its quotes,
        // as in "'4'".
        for (const test::ScriptCase& c : cases)
            checked.push_back({"V.check('" + test::PyQuoted(c.fExpression) + "')", c.fResult});
        test::CheckScript(checked);
    }
    // The chronicle entries the client holds, as "name type value".
    static std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        // With no chronicle folder on the client the list is empty, so a caller can poll this
        // while nodes arrive.
        if (crRef<RelVaultNode> folder = VaultGetNode(kChronicle)) {
            RelVaultNode::RefList children;
            folder->GetChildNodes(1, &children);
            for (const crRef<RelVaultNode>& child : children) {
                VaultChronicleNode entry(child.Get());
                entries.push_back(std::string(entry.GetEntryName().c_str()) + " " +
                                  std::to_string(entry.GetEntryType()) + " " +
                                  entry.GetEntryValue().c_str());
            }
        }
        // Sorting makes the comparison independent of the order in which the children are held.
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    // The description the last age creation asked the server for (the
    // peer's store keeps no description).
    std::string LastDescription() const {
        // The peer keeps the requests of the whole test, so the last one belongs to the latest
        // creation, including one it refused.
        const auto inits = fPeer.Messages(test::kCli2Auth_VaultInitAgeRequest);
        if (inits.empty())
            return "none";
        return ST::string::from_utf16(inits.back().msg.Text(6), ST::substitute_invalid).c_str();
    }
    // The owned neighborhood, as "user-defined name|old or new".
    static std::string Neighborhood() {
        // Looks the link up by age filename alone, so it finds the old and the new neighborhood
        // alike. The instance compared below tells them apart.
        voAgeInfoStruct hood;
        hood.SetAgeFilename("Neighborhood");
        crRef<RelVaultNode> link = VaultGetOwnedAgeLink(&hood);
        crRef<RelVaultNode> info =
            link ? link->GetChildNode(kNodeType_AgeInfo, 1) : crRef<RelVaultNode>();
        if (!info)
            return "none";
        VaultAgeInfoNode access(info.Get());
        // SetUp gives the first neighborhood no user-defined name, so it reads "|old".
        return std::string(access.GetAgeUserDefinedName().c_str()) + "|" +
               (access.GetAgeInstanceGuid() == kOldHood ? "old" : "new");
    }

    inline static const voUUID kOldHood{"0a0b0c0d-0000-0000-0000-000000000001"};
    test::NetAppScope fNet;
};

TEST_F(PlayerVaultScriptTest, OwnedLinksAndAccessAnswers) {
    // The link calls answer with the link's id, 113, and not the info's, 114. Each lambda builds a
    // tuple to set the filename first and then takes element [1], the vault's answer. "Garden" is
    // not among the owned ages, and SetUp adds no inbox folder, hence None.
    Check({
        {"vtVault().getLinkToCity().getID()", "113"},
        {"vtVault().getLinkToMyNeighborhood().getID()", "111"},
        {"type(vtVault().getAgesIOwnFolder()).__name__", "'vtVaultAgeInfoListNode'"},
        {"vtVault().getPlayerInfo().getID()", "101"},
        {"vtVault().getChronicleFolder().getID()", "120"},
        {"vtVault().getInbox()", "None"},
        {"vtVault().getTakUsage()", "(1, 2, 1)"},
        {"(lambda a: (a.setAgeFilename('city'), vtVault().amAgeOwner(a))[1])(vtAgeInfoStruct())",
         "True"},
        {"(lambda a: (a.setAgeFilename('Garden'), vtVault().amAgeOwner(a))[1])(vtAgeInfoStruct())",
         "False"},
        {"vtVault().amAgeOwner(vtAgeInfoStruct())", "False"},
        {"(lambda a: (a.setAgeFilename('Garden'), vtVault().setAgePublic(a, 1))[1])("
         "vtAgeInfoStruct())",
         "False"},
        // Not in any age: neither owner nor czar.
        {"(vtVault().amOwnerOfCurrentAge(), vtVault().amCzarOfCurrentAge())", "(False, False)"},
    });
}

TEST_F(PlayerVaultScriptTest, PersonalAgeStateReadsAndWritesBack) {
    ASSERT_TRUE(PumpUntil([] { return IsFull(kPersonalState); }));
    // The cases run in order and depend on it: the default 4 is read, 9 is written to index 0, and
    // a newly fetched record must then show 9.
    Check({
        {"vtVault().getPsnlAgeSDL().findVar('blooms').getInt(0)", "4"},
        {"(lambda r: (r.findVar('blooms').setInt(9, 0), vtVault().updatePsnlAgeSDL(r))[1])("
         "vtVault().getPsnlAgeSDL())",
         "None"},
        {"vtVault().getPsnlAgeSDL().findVar('blooms').getInt(0)", "9"},
        {"vtVault().updatePsnlAgeSDL(None)",
         "TypeError: updatePsnlAgeSDL expects a vtSDLStateDataRecord"},
    });
    // The record is read again from the client's node in C++, so the check does not rest on the
    // script's own copy.
    voStateDataRecord rec;
    ASSERT_TRUE(VaultSDLNode(VaultGetNode(kPersonalState).Get()).GetStateDataRecord(&rec, 0));
    // Starting at 0 keeps a failed read from passing as 9.
    int blooms = 0;
    ASSERT_NE(rec.FindVar("blooms"), nullptr);
    EXPECT_TRUE(rec.FindVar("blooms")->Get(&blooms));
    EXPECT_EQ(blooms, 9);
}

TEST_F(PlayerVaultScriptTest, ChronicleEntriesByNameAndType) {
    // Counts are compared with a baseline, so requests sent before this point do not matter.
    const size_t creates = Count(test::kCli2Auth_VaultNodeCreate);
    // The same name and type: only the value changes.
    Check({{"vtVault().addChronicleEntry('Visits', 1, '4')", "None"},
           {"vtVault().findChronicleEntry('Visits').getValue()", "'4'"}});
    EXPECT_EQ(Count(test::kCli2Auth_VaultNodeCreate), creates);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Visits 1 4"}));

    // Another type: a second entry of the name, made on the server.
    Check({{"vtVault().addChronicleEntry('Visits', 2, 'x')", "None"}});
    EXPECT_EQ(Count(test::kCli2Auth_VaultNodeCreate), creates + 1);
    // The create request is already counted above, but the new entry joins the folder later, so
    // the list is polled.
    ASSERT_TRUE(PumpUntil([] { return Entries().size() == 2; }));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Visits 1 4", "Visits 2 x"}));
}

TEST_F(PlayerVaultScriptTest, FindNodeAsksTheServerOnlyForWhatIsNotHeld) {
    // City info node 114 came down with the player's tree, so finding it must leave this count
    // unchanged. "Nowhere" costs one request, and the call with a wrong type must add none.
    const size_t finds = Count(test::kCli2Auth_VaultNodeFind);
    Check({{"(lambda t: (t.setAgeFilename('city'), vtVault().findNode(t).getID())[1])("
            "vtVaultAgeInfoNode())",
            "114"}});
    EXPECT_EQ(Count(test::kCli2Auth_VaultNodeFind), finds);

    Check({{"(lambda t: (t.setAgeFilename('Nowhere'), vtVault().findNode(t))[1])("
            "vtVaultAgeInfoNode())",
            "None"},
           {"vtVault().findNode(vtAgeInfoStruct())", "TypeError: findNode expects a vtVaultNode"}});
    EXPECT_EQ(Count(test::kCli2Auth_VaultNodeFind), finds + 1);
}

TEST_F(PlayerVaultScriptTest, NewNeighborhoodNamesAndKeepsTheOldOneOnFailure) {
    // A registration the server refuses leaves the old neighborhood.
    fStore.FailRequests(test::kCli2Auth_VaultInitAgeRequest, kNetErrInternalError);
    Check({{"vtVault().createNeighborhood()", "None"}});
    // Zero ends the forced failure, so the next creation can succeed.
    fStore.FailRequests(test::kCli2Auth_VaultInitAgeRequest, 0);
    // Nothing should change, so there is no state to wait for; the fixed time lets an unwanted
    // replacement show itself.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Neighborhood(), "|old");

    Check({{"vtVault().createNeighborhood()", "None"}});
    ASSERT_TRUE(PumpUntil([] { return Neighborhood() != "|old"; }));
    // A name ending in "s" takes just an apostrophe, so "Jess" gives "Jess'", while "Ann" below
    // gives "Ann's".
    EXPECT_EQ(Neighborhood(), "Jess'|new");
    EXPECT_EQ(LastDescription(), "Jess' Hood");

    fNet->fPlayerName = "Ann";
    Check({{"vtVault().createNeighborhood()", "None"}});
    // The neighborhood already reads as new after the first creation, so the wait has to be for
    // the name.
    ASSERT_TRUE(PumpUntil([] { return Neighborhood() == "Ann's|new"; }));
    EXPECT_EQ(LastDescription(), "Ann's Hood");
    // One neighborhood is owned at the end.
    voAgeInfoStruct hood;
    hood.SetAgeFilename("Neighborhood");
    // Neighborhood() returns one link and would hide a leftover, so all owned links are counted.
    // The city and Personal links add 0.
    crRef<RelVaultNode> owned = VaultGetNode(kOwned);
    ASSERT_TRUE(owned);
    RelVaultNode::RefList links;
    owned->GetChildNodes(1, &links);
    size_t hoods = 0;
    for (const crRef<RelVaultNode>& link : links)
        if (crRef<RelVaultNode> info = link->GetChildNode(kNodeType_AgeInfo, 1))
            hoods += VaultAgeInfoNode(info.Get()).GetAgeFilename() == "Neighborhood";
    EXPECT_EQ(hoods, 1u);
}

} // namespace
