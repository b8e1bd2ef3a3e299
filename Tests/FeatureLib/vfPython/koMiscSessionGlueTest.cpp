// Python code calling the age, link, spawn-point and player record classes
// and the global functions about the session, the clocks and draw control,
// run beside a script modifier from an engine-written page: records and the
// engine objects behind them, the game culture's clock, remote members with
// the ignore list (members through the network application double), the
// process-wide draw settings and the client's hand-over of its pipeline.
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/koMisc.h"
#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyPlayer.h"
#include "voNetClient/voNetTransport.h"

#include "vnTimer/crTimer.h"
#include "voAvatar/voArmatureMod.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowMaster.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultInterface.h"
#include "voVault/voVaultOps.h"
#include "voVault/voVaultPlayerStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Exercises the record classes and session calls from script text and then looks at the engine
// values behind them. Most cases are pairs of a Python expression and the text it must give, and a
// few reach the C++ object of a script global through Global(). Network data comes from a double
// or from a real client manager put in place for one test. Shadow, mouse, listen, age name, vault
// and linking settings belong to the whole process, so tests that need them set them first and
// save, reset or destroy what would disturb a later test.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using Case = test::ScriptCase;
constexpr auto Check = test::CheckScript;

constexpr auto Publish = test::PublishInMain;

// The engine object behind a script global.
PyObject* Global(const char* name) {
    PyObject* main = PyImport_AddModule("__main__"); // borrowed
    // This reference is borrowed too, so callers must not release it, and it is good only while
    // the global exists. A name that is not there gives null.
    return PyDict_GetItemString(PyModule_GetDict(main), name);
}

// Camera is loaded for its script modifier; Avatar, Friend and Npc are written but left unloaded.
// Tests load the ones they need and use the others as keys whose object is absent.
class SessionTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport sys\n"));
        AddSceneObject("Avatar");
        AddSceneObject("Friend");
        AddSceneObject("Npc");
        const voKey camera = AddSceneObject("Camera");
        AddScriptMod("cPyCapture", "xUtility", {}, {camera});
        WritePages();
        ASSERT_NE(LoadObject("Camera"), nullptr);
        ASSERT_EQ(test::ExecScript("gi = sys.modules['CameracPyCapture'].glue_inst\nu = gi.key\n"),
                  "");
    }
    void TearDown() override {
        // Removes test globals by their t_ prefix, so a test that keeps engine objects in Python
        // must name them that way. The names are gathered in a list first, because deleting from
        // globals() while walking it would raise an error.
        EXPECT_TRUE(test::RunScript("u = gi = None\n"
                                    "for n in [n for n in globals() if n.startswith('t_')]:\n"
                                    "    del globals()[n]\n"));
        ScriptPageFixture::TearDown();
    }
    // Gives the key whether or not the object is loaded, which is what the cases with absent
    // objects need.
    voKey SO(const std::string& name) { return Find(name, voSceneObject::Index()); }
};

// ---------------------------------------------------------------------------
// Age, link and spawn-point records

TEST_F(SessionTest, AgeInfoGuidsDefaultsFlagsAndDisplayNames) {
    // The constructor takes extra arguments and ignores them. t_a and t_b get the same '@test'
    // text, but t_a was named 'Hood' before, and the name goes into the hash, so the two ids
    // differ. Setting the name after the guid would not test this.
    ASSERT_EQ(test::ExecScript("t_a = vtAgeInfoStruct(1, x=2)\n"
                               "t_a.setAgeInstanceName('Hood')\n"
                               "t_a.setAgeInstanceGuid('@test')\n"
                               "t_b = vtAgeInfoStruct()\n"
                               "t_b.setAgeInstanceGuid('@test')\n"),
              "");
    Check({
        // MD5 of instance name and text, laid out 8-4-4-4-12.
        {"t_a.getAgeInstanceGuid()", "4733aa9a-013b-fc0c-e5e3-29b4028c248d"},
        {"t_b.getAgeInstanceGuid()", "b7ef7e91-1749-1321-ffb5-5bee54c8deed"},
        // A fresh record: language -1, sequence 0, nil UUID.
        {"(lambda r: (r.getAgeLanguage(), r.getAgeSequenceNumber(), r.getAgeInstanceGuid(), "
         "r.getAgeFilename()))(vtAgeInfoStruct())",
         "(-1, 0, '00000000-0000-0000-0000-000000000000', '')"},
        // A text that is neither UUID text nor '@' gives the nil UUID.
        {"(lambda r: (r.setAgeInstanceGuid('nope'), r.getAgeInstanceGuid())[1])(vtAgeInfoStruct())",
         "00000000-0000-0000-0000-000000000000"},
        {"t_a.setAgeFilename(5)", "TypeError: setAgeFilename expects a string"},
        {"t_a.setAgeSequenceNumber('x')", "TypeError: setAgeSequenceNumber expects a long"},
        {"t_a.setAgeLanguage(None)", "TypeError: setAgeLanguage expects a long"},
        {"t_a.copyFrom(3)", "TypeError: copyFrom expects a vtAgeInfoStruct or vtAgeInfoStructRef"},
        {"vtAgeInfoStruct.getDisplayName.__doc__",
         "Returns a string that is the displayable name of the age instance"},
        {"vtAgeInfoStruct.__doc__", "Class to hold AgeInfo struct data"},
    });

    // Empty texts, 0 and -1 clear the flags and keep the stored values.
    ASSERT_EQ(test::ExecScript("t_a.setAgeFilename('Neighborhood')\n"
                               "t_a.setAgeSequenceNumber(3)\n"
                               "t_a.setAgeLanguage(2)\n"
                               "t_a.setAgeFilename('')\n"
                               "t_a.setAgeSequenceNumber(0)\n"
                               "t_a.setAgeLanguage(-1)\n"),
              "");
    // A reference into the Python object, good as long as t_a exists.
    const voAgeInfoStruct& a = pyAgeInfoStruct::ConvertFrom(Global("t_a"))->fAgeInfo;
    EXPECT_FALSE(a.HasAgeFilename());
    EXPECT_FALSE(a.HasAgeSequenceNumber());
    EXPECT_FALSE(a.HasAgeLanguage());
    // The name and guid were set and never cleared, so their flags must survive the clearing of
    // the other three.
    EXPECT_TRUE(a.HasAgeInstanceName());
    EXPECT_TRUE(a.HasAgeInstanceGuid());
    // The getters return the stored value without asking the flag, so a caller has to test the
    // flag to know whether the value counts.
    EXPECT_EQ(a.GetAgeFilename(), "Neighborhood");
    EXPECT_EQ(a.GetAgeSequenceNumber(), 3);
    EXPECT_EQ(a.GetAgeLanguage(), 2);

    // The tuple runs the setters from left to right and the index picks the last result. Name,
    // number and instance name are joined as "Ana (3) Hood", and the number is left out when
    // unset. If the user's name equals the instance name apart from case, 'Hood' stands alone and
    // the number 4 is dropped as well.
    Check({
        {"(lambda r: (r.setAgeInstanceName('Hood'), r.setAgeUserDefinedName('Ana'), "
         "r.setAgeSequenceNumber(3), r.getDisplayName())[3])(vtAgeInfoStruct())",
         "Ana (3) Hood"},
        {"(lambda r: (r.setAgeInstanceName('Hood'), r.setAgeUserDefinedName('Ana'), "
         "r.getDisplayName())[2])(vtAgeInfoStruct())",
         "Ana Hood"},
        {"(lambda r: (r.setAgeInstanceName('Hood'), r.setAgeUserDefinedName('hOOD'), "
         "r.setAgeSequenceNumber(4), r.getDisplayName())[3])(vtAgeInfoStruct())",
         "Hood"},
    });
}

TEST_F(SessionTest, AgeInfoComparisonAndCopies) {
    // City and city differ in letter case alone, while Garden is different text. copyFrom takes
    // its values from the finished t_z.
    ASSERT_EQ(test::ExecScript("t_x = vtAgeInfoStruct()\nt_x.setAgeFilename('City')\n"
                               "t_y = vtAgeInfoStruct()\nt_y.setAgeFilename('city')\n"
                               "t_z = vtAgeInfoStruct()\nt_z.setAgeFilename('Garden')\n"
                               "t_c = vtAgeInfoStruct()\nt_c.copyFrom(t_z)\n"),
              "");
    // Filenames compare without regard to case. None is unequal instead of an error, but ordering
    // raises one. A record that can be compared for equality has no hash, so it cannot be a
    // dictionary key. The subclass case shows that a derived class starts with the same defaults,
    // language -1.
    Check({
        {"(t_x == t_y, t_x != t_y, t_x == t_z, t_x == None, t_x != None)", "(1, 0, 0, 0, 1)"},
        {"t_x < t_y", "NotImplementedError: invalid comparison for a vtAgeInfoStruct object"},
        {"{t_x: 1}", "TypeError: unhashable type: 'Vosmar.vtAgeInfoStruct'"},
        {"(t_c.getAgeFilename(), t_c == t_z)", "('Garden', 1)"},
        {"type('Sub', (vtAgeInfoStruct,), {})().getAgeLanguage()", "-1"},
    });
}

TEST_F(SessionTest, LinksSpawnPointsAndRefObjects) {
    // The linking rule is kept in a signed byte: 300 comes back as 300 - 256 = 44 and 200 as 200 -
    // 256 = -56. getAgeInfo hands out a Ref object, which setAgeInfo refuses, while setSpawnPoint
    // takes both forms. A spawn point wants two strings or none, and keyword arguments are
    // ignored, leaving both texts empty.
    Check({
        {"(lambda l: (l.getLinkingRules(), l.getSpawnPoint().getTitle(), "
         "l.getSpawnPoint().getName()))(vtAgeLinkStruct())",
         "(0, 'Default', 'LinkInPointDefault')"},
        {"(lambda l: (l.setLinkingRules(300), l.getLinkingRules(), l.setLinkingRules(200), "
         "l.getLinkingRules()))(vtAgeLinkStruct())",
         "(None, 44, None, -56)"},
        {"vtAgeLinkStruct().setLinkingRules('x')", "TypeError: setLinkingRules expects an int"},
        {"vtAgeLinkStruct().setAgeInfo(vtAgeLinkStruct().getAgeInfo())",
         "TypeError: setAgeInfo expects a vtAgeInfoStruct"},
        {"vtAgeLinkStruct().setSpawnPoint(1)",
         "TypeError: setSpawnPoint expects a vtSpawnPointInfo or a vtSpawnPointInfoRef"},
        {"vtAgeInfoStructRef()",
         "RuntimeError: Cannot create vtAgeInfoStructRef objects from Python"},
        {"vtAgeLinkStructRef()",
         "RuntimeError: Cannot create vtAgeLinkStructRef objects from Python"},
        {"vtSpawnPointInfoRef()",
         "RuntimeError: Cannot create vtSpawnPointInfoRef objects from Python"},
        {"vtSpawnPointInfo('only')",
         "TypeError: __init__ expects two optional strings, or no parameters"},
        {"vtSpawnPointInfo('a', 'b', 'c')",
         "TypeError: __init__ expects two optional strings, or no parameters"},
        {"(lambda s: (s.getTitle(), s.getName()))(vtSpawnPointInfo('', ''))", "('', '')"},
        {"(lambda s: (s.getTitle(), s.getName()))(vtSpawnPointInfo(title='a', spawnPt='b'))",
         "('', '')"},
        {"(lambda s: (s.getTitle(), s.getName(), s.getCameraStack()))(VtGetDefaultSpawnPoint())",
         "('Default', 'LinkInPointDefault', '')"},
        {"vtSpawnPointInfo.__doc__",
         "Params: title=None,spawnPt=None\nClass to hold spawn point data"},
    });

    // Two links whose age infos differ compare unequal until one of them
    // lacks its age info.
    ASSERT_EQ(test::ExecScript("t_i1 = vtAgeInfoStruct()\nt_i1.setAgeFilename('First')\n"
                               "t_i2 = vtAgeInfoStruct()\nt_i2.setAgeFilename('Second')\n"
                               "t_l1 = vtAgeLinkStruct()\nt_l1.setAgeInfo(t_i1)\n"
                               "t_l2 = vtAgeLinkStruct()\nt_l2.setAgeInfo(t_i2)\n"
                               "t_l2.setSpawnPoint(vtSpawnPointInfo('Dock', 'LinkInPointDock'))\n"),
              "");
    EXPECT_EQ(test::EvalScript("(t_l1 == t_l2, t_l1 != t_l2)"), "(0, 1)");
    // Clears the flag on the engine struct and leaves the age info in place, so the last check of
    // this test can still read it.
    pyAgeLinkStruct::ConvertFrom(Global("t_l2"))->fAgeLink.ClearFlag(voAgeLinkStruct::kHasAgeInfo);
    // The tuple fails as a whole because of the ordering in its second half, so the equality is
    // asked again on its own below.
    EXPECT_EQ(test::EvalScript("(t_l1 == t_l2, t_l1 < t_l2)"),
              "NotImplementedError: invalid comparison for a vtAgeLinkStruct object");
    // With one age info missing, the age infos no longer take part. The links count as equal even
    // though one has the default spawn point and the other 'Dock'.
    EXPECT_EQ(test::EvalScript("t_l1 == t_l2"), "1");

    // A Ref object made first keeps its values after a second one is made,
    // and setting a field through a Ref changes neither the link nor
    // another Ref.
    ASSERT_EQ(test::ExecScript("t_r1 = t_l1.getAgeInfo()\nt_r2 = t_l2.getAgeInfo()\n"
                               "t_s1 = t_l1.getSpawnPoint()\nt_s2 = t_l2.getSpawnPoint()\n"
                               "t_r2.setAgeFilename('Changed')\nt_s2.setTitle('Changed')\n"),
              "");
    // Reading the links again gives 'Second' and 'Dock', so the Refs work on values of their own.
    // The Ref class also lacks some methods of the full record, and it defines no comparison, so
    // equality is Python's identity and prints True, not 1.
    Check({
        {"(t_r1.getAgeFilename(), t_r2.getAgeFilename())", "('First', 'Changed')"},
        {"(t_s1.getTitle(), t_s2.getTitle(), t_s2.getName())",
         "('Default', 'Changed', 'LinkInPointDock')"},
        {"(t_l2.getAgeInfo().getAgeFilename(), t_l2.getSpawnPoint().getTitle())",
         "('Second', 'Dock')"},
        // The Ref form parses every text as UUID text.
        {"(t_r1.setAgeInstanceGuid('@test'), t_r1.getAgeInstanceGuid())[1]",
         "00000000-0000-0000-0000-000000000000"},
        {"hasattr(t_r1, 'getAgeLanguage'), hasattr(t_l1.getAgeInfo(), 'setAgeDescription')",
         "(False, False)"},
        {"t_r1 == t_r1", "True"}, // identity only
    });
    // The text '@test' gave the nil UUID through the Ref, yet the flag says a guid is set. The
    // flag alone does not mean a usable id.
    EXPECT_TRUE(pyAgeInfoStructRef::ConvertFrom(Global("t_r1"))->fAgeInfo.HasAgeInstanceGuid());
    EXPECT_EQ(pyAgeLinkStruct::ConvertFrom(Global("t_l2"))->fAgeLink.GetAgeInfo()->GetAgeFilename(),
              "Second");
}

// ---------------------------------------------------------------------------
// Players

TEST_F(SessionTest, PlayersAreSnapshotsComparedById) {
    // Equality looks at the id alone: Ana and Bo with id 3 are equal. Ids are cut to 32 bits, so
    // 4294967297, which is 2^32 + 1, becomes 1. Without a given distance it is -1.0, which no real
    // squared distance can be. Three arguments fit neither form, whether or not the first is a
    // key.
    Check({
        {"(lambda p: (p.getPlayerName(), p.getPlayerID(), p.getDistanceSq(), p.isQSA(), "
         "p.isServer()))(vtPlayer('Ana', 7))",
         "('Ana', 7, -1.0, False, False)"},
        {"vtPlayer('Ana', 4294967297).getPlayerID()", "1"},
        {"(vtPlayer('Ana', 3) == vtPlayer('Bo', 3), vtPlayer('Ana', 3) != vtPlayer('Bo', 3))",
         "(1, 0)"},
        {"(vtPlayer('Ana', 3) == None, vtPlayer('Ana', 3) != 3, vtPlayer('Ana', 3) == 3)",
         "(0, 1, 0)"},
        {"vtPlayer('Ana', 3) < vtPlayer('Bo', 4)",
         "NotImplementedError: invalid comparison for a vtPlayer object"},
        {"{vtPlayer('Ana', 3): 1}", "TypeError: unhashable type: 'Vosmar.vtPlayer'"},
        {"vtPlayer(u, 'Ana', 3)",
         "TypeError: __init__ expects one of two argument lists: (vtKey, string, unsigned long, "
         "float) or (string, unsigned long)"},
        {"vtPlayer('Ana', 3, 1.0)",
         "TypeError: __init__ expects one of two argument lists: (vtKey, string, unsigned long, "
         "float) or (string, unsigned long)"},
        {"(lambda p: (p.getPlayerID(), p.getDistanceSq()))(vtPlayer(u, 'Ana', 9, 2.5))",
         "(9, 2.5)"},
        {"vtPlayer.getDistanceSq.__doc__",
         "Returns the distance to remote player from local player"},
    });
    ASSERT_EQ(test::ExecScript("t_p = vtPlayer('Ana', 7)\n"), "");
    const pyPlayer* p = pyPlayer::ConvertFrom(Global("t_p"));
    ASSERT_NE(p, nullptr);
    // The form with name and id leaves the key empty, so code that takes a player must expect one
    // without an avatar key.
    EXPECT_FALSE(p->GetKey());
}

// ---------------------------------------------------------------------------
// Clocks

TEST_F(SessionTest, TheGameCulturesClockFollowsItsSwitchDays) {
    // Each row is a GMT second and the expected local second. The offset is 7 hours (25200) in
    // winter and 6 hours (21600) in summer. Both sides of a switch are listed: 1710061199 gives
    // 1710035999 and the next second gives 1710039600, an hour and a second later. In autumn
    // 1730620799 gives 1730599199 and the next second falls back to 1730595600.
    const struct {
        int64_t fGmt;
        int64_t fTev;
    } cases[] = {
        {1705320000, 1705320000 - 25200}, // 2024-01-15 12:00
        {1721044800, 1721044800 - 21600}, // 2024-07-15 12:00
        {1710061200, 1710039600},         // 2024-03-10 09:00: the switch
        {1710061199, 1710035999},         // a second before
        {1730620799, 1730599199},         // 2024-11-03 07:59:59
        {1730620800, 1730595600},         // 2024-11-03 08:00: back
        {1741510800, 1741489200},         // 2025-03-09 09:00
        {1741510799, 1741485599},
        {1762070399, 1762048799}, // 2025-11-02 07:59:59
        {1762070400, 1762045200},
        {1772960400, 1772938800}, // 2026-03-08 09:00 (a Sunday itself)
        {1772960399, 1772935199},
        {1793519999, 1793498399}, // 2026-11-01 07:59:59
        {1793520000, 1793494800},
    };
    // Runs each row through the C++ function and through Python, so a number that lost bits on its
    // way through the script call would show.
    for (const auto& c : cases) {
        EXPECT_EQ(koMisc::ConvertGMTtoTev(c.fGmt), c.fTev) << c.fGmt;
        EXPECT_EQ(test::EvalScript(ST::format("VtGMTtoTevTime({})", c.fGmt).c_str()),
                  std::to_string(c.fTev))
            << c.fGmt;
    }
    // A wrong type raises an error, but an unknown server time does not: a script gets 0 and has
    // to expect it.
    Check({
        {"VtGMTtoTevTime('x')", "TypeError: VtGMTtoTevTime expects a long"},
        {"VtGMTtoTevTime.__doc__", "Params: gtime\nConverts GMT time (passed in) to T'ev time"},
        // Without a client manager the server time is unknown: 0, and so is
        // the culture's time.
        {"(VtGetServerTime(), VtGetTevTime())", "(0, 0)"},
    });
}

TEST_F(SessionTest, ServerAndGameTimeComeFromTheClientManagerAndTheTimer) {
    test::GameClock clock;
    // crStealRef takes over the reference that new made, so this variable is the manager's owner
    // and it goes away at the end of the test.
    crRef<voNetClientMgr> mgr(new voNetClientMgr, crStealRef);
    // The instance is set from a bare pointer, so it has to be cleared before mgr goes.
    voNetApp::SetInstance(mgr.Get());
    voUnifiedTime server;
    server.SetSecs(1721044800); // 2024-07-15 12:00 UTC
    // Pairs the server's time with a reading of the raw timer; later answers add the timer's
    // progress since that reading.
    mgr->SetServerTime(server, crTimer::GetSeconds());
    const std::string first = test::EvalScript("(VtGetServerTime(), VtGetTevTime())");
    // The server's clock runs on with the raw timer, not the frame clock:
    // as if the reference had been taken 2 s ago while 2 s of frames ran.
    mgr->SetServerTime(server, crTimer::GetSeconds() - 2.0);
    // The frame clock moves by 2 s while the server reference was put 2 s back, so both advance by
    // the same amount from different sources. 1721044800 becomes 1721044802.
    const double now = clock.Advance(2.0);
    // The game time passes through text with six decimals, so it is compared within a thousandth
    // and not for equality.
    const std::string later =
        test::EvalScript("(VtGetServerTime(), abs(VtGetGameTime() - " + std::to_string(now) +
                         ") < 1e-3, VtGetFrameDeltaTime())");
    // The answers are held as text by now, so the manager can be taken out before they are
    // checked.
    voNetApp::SetInstance(nullptr);
    // The date is in July, so the culture's time lies 21600 s behind the server's.
    EXPECT_EQ(first, "(1721044800, 1721023200)");
    EXPECT_EQ(later, "(1721044802, True, 2.0)");
}

// ---------------------------------------------------------------------------
// Members, the ignore list and non-player characters

class MembersTest : public SessionTest {
protected:
    // Builds the vault tree that the ignore list is read from: player node 100 leads to list node
    // 116, marked as the ignore folder, and that leads to info node 310, which names player 77. Of
    // these ids, 100 has to match the active player and 77 the member to be ignored.
    void SetUp() override {
        SessionTest::SetUp();
        // The local player 100 ignores player 77.
        NetCommSetPlayerList({{100, "Me", "female", 1}});
        NetCommSetActivePlayerRecord(100);
        // The returned reference is used only to set one more field; the vault keeps the node, as
        // the links below fetch it again by id.
        auto node = [](uint32_t id, uint32_t type) {
            crRef<RelVaultNode> n = VaultGetOrAddNode(id);
            n->SetNodeType(type);
            return n;
        };
        node(100, voVault::kNodeType_VNodeMgrPlayer);
        node(116, voVault::kNodeType_PlayerInfoList)->SetInt32(1, voVault::kIgnoreListFolder);
        node(310, voVault::kNodeType_PlayerInfo)->SetUInt32(1, 77);
        // The links dereference the looked-up nodes, so the nodes must all exist before the first
        // link is made.
        RelVaultNode::Link(VaultGetNode(100).Get(), VaultGetNode(116).Get(), 0, false);
        RelVaultNode::Link(VaultGetNode(116).Get(), VaultGetNode(310).Get(), 0, false);
    }
    void TearDown() override {
        // The vault and the player list outlive a test, and a leftover ignore entry would change
        // the lists of the next one.
        VaultDestroy();
        NetCommSetPlayerList({});
        SessionTest::TearDown();
    }
};

TEST_F(MembersTest, PlayerListsSkipIgnoredAndAvatarlessMembers) {
    test::NetAppScope app;
    // Alone: solo, nobody listed, unknown avatars give -1.
    app->fPlayerID = 100;
    app->fPlayerName = "Me";
    app->fLocalPlayer = SO("Avatar");
    Publish("t_avatar", pyKey::NewCopy(SO("Avatar")));
    Publish("t_friend", pyKey::NewCopy(SO("Friend")));
    Publish("t_npc", pyKey::NewCopy(SO("Npc")));
    // Without members the lists are empty and an avatar nobody owns gives -1, while the local
    // player's own key still gives 100.
    Check({
        {"(VtIsSolo(), VtGetPlayerList(), VtGetPlayerListDistanceSorted(), "
         "VtGetNumRemotePlayers(), VtGetClientIDFromAvatarKey(t_friend))",
         "(True, [], [], 0, -1)"},
        {"(VtGetLocalClientID(), VtGetClientIDFromAvatarKey(t_avatar), VtGetClientName())",
         "(100, 100, 'Me')"},
    });

    // Three members: the ignored 77 far away, 55 near, 66 without avatar.
    voNetClientApp::MemberInfo ignored;
    ignored.fAvatarKey = SO("Npc");
    ignored.fPlayerName = "Ignored";
    ignored.fPlayerID = 77;
    ignored.fDistSq = 900.f;
    voNetClientApp::MemberInfo friendly;
    friendly.fAvatarKey = SO("Friend");
    friendly.fPlayerName = "Friend";
    friendly.fPlayerID = 55;
    friendly.fDistSq = 4.f;
    // A level of 2 is reported as plain True by isQSA.
    friendly.fQSALevel = 2;
    voNetClientApp::MemberInfo joining;
    // Has no avatar key, which is what keeps it out of both lists although it is the nearest
    // member.
    joining.fPlayerName = "Joining";
    joining.fPlayerID = 66;
    joining.fDistSq = 1.f;
    joining.fIsServer = true;
    app->fMembers = {ignored, friendly, joining};
    // The number of remote players is taken from this list and not from the members, so it is 2
    // while there are three members.
    app->fRemotePlayers = {SO("Npc"), SO("Friend")};
    // Ignoring affects the two lists and nothing else here: the ignored player's avatar still
    // leads to id 77. An id without an avatar gives None, a key that is no member's avatar gives
    // an empty name, and the local id 100 gives the local avatar.
    Check({
        {"[(p.getPlayerName(), p.getPlayerID(), p.getDistanceSq(), p.isQSA(), p.isServer()) "
         "for p in VtGetPlayerList()]",
         "[('Friend', 55, 4.0, True, False)]"},
        {"[p.getPlayerID() for p in VtGetPlayerListDistanceSorted()]", "[55]"},
        // The ignored player still counts.
        {"(VtIsSolo(), VtGetNumRemotePlayers())", "(False, 2)"},
        {"(VtGetAvatarKeyFromClientID(55).getName(), VtGetAvatarKeyFromClientID(66))",
         "('Friend', None)"},
        {"(VtGetClientIDFromAvatarKey(t_npc), VtGetClientIDFromAvatarKey(t_friend))", "(77, 55)"},
        {"(VtGetClientName(t_friend), VtGetClientName(u))", "('Friend', '')"},
        {"VtGetClientName(3)", "TypeError: VtGetClientName expects a vtKey"},
        {"VtGetAvatarKeyFromClientID('x')",
         "TypeError: VtGetAvatarKeyFromClientID expects an integer"},
        {"VtGetClientIDFromAvatarKey(3)", "TypeError: VtGetClientIDFromAvatarKey expects a vtKey"},
        {"VtGetAvatarKeyFromClientID(100).getName()", "Avatar"},
        {"(lambda p: (p.getPlayerName(), p.getPlayerID(), p.getDistanceSq()))(VtGetLocalPlayer())",
         "('Me', 100, 0.0)"},
    });

    // The ignored member moves close: the sorted list still leaves it out,
    // and an unignored near one comes first.
    app->fMembers[1].fDistSq = 50.f;
    // Member 2 is Joining, at a squared distance of 1. With an avatar key it can be listed, and it
    // comes before Friend, who is now at 50.
    app->fMembers[2].fAvatarKey = SO("Avatar");
    EXPECT_EQ(test::EvalScript("[p.getPlayerID() for p in VtGetPlayerListDistanceSorted()]"),
              "[66, 55]");
    // The plain list keeps the order of the members, 55 before 66, so sorting is the one
    // difference between the two calls.
    EXPECT_EQ(test::EvalScript("[p.getPlayerID() for p in VtGetPlayerList()]"), "[55, 66]");
    EXPECT_EQ(test::EvalScript("[p.isServer() for p in VtGetPlayerList()]"), "[False, True]");
    app->fRemotePlayers.clear();
    app->fMembers.clear();
}

TEST_F(SessionTest, TheListenLimitsAreTheConsolesSettings) {
    // The default size prints as 4294967295, the unsigned 32-bit reading of -1. The distance is
    // held squared: 5625 is 75 times 75.
    Check({{"(VtMaxListenListSize(), VtMaxListenDistSq())", "(4294967295, 5625.0)"}});
    // The settings are static, so they are kept here and put back at the end.
    const int size = voNetListenList::kMaxListenListSize;
    const float distSq = voNetListenList::kMaxListenDistSq;
    voNetListenList::kMaxListenListSize = 3;
    voNetListenList::kMaxListenDistSq = 100.f;
    Check({{"(VtMaxListenListSize(), VtMaxListenDistSq())", "(3, 100.0)"}});
    voNetListenList::kMaxListenListSize = size;
    voNetListenList::kMaxListenDistSq = distSq;
}

TEST_F(SessionTest, NonPlayerCharactersAndTheLocalAvatar) {
    // There is no network application yet. Counts and ids fall back to 0, the name to an empty
    // text and the session to solo, while calls that must return an object raise NameError.
    Check({
        {"VtGetNPCByID(-1)", "NameError: NPC not found"},
        {"VtGetNPCCount()", "0"},
        {"VtGetLocalAvatar()", "NameError: Local avatar not found"},
        {"(VtGetLocalClientID(), VtGetNumRemotePlayers(), VtIsSolo(), VtGetClientName())",
         "(0, 0, True, '')"},
    });
    test::NetAppScope app;
    // The local avatar is read as an object here, so it has to be loaded; the members test sets
    // the local player's key instead.
    app->fLocalPlayerObject = LoadObject("Avatar");
    EXPECT_EQ(test::EvalScript("VtGetLocalAvatar().getName()"), "Avatar");
    app->fLocalPlayerObject = nullptr;
    // The id is a position in this list. Both entries are counted, but position 1 gives an error
    // because Friend is not loaded, the same error as for a position outside the list.
    app->fNPCs = {SO("Npc"), SO("Friend")};
    ASSERT_NE(LoadObject("Npc"), nullptr);
    Check({
        {"VtGetNPCCount()", "2"},
        {"VtGetNPCByID(0).getName()", "Npc"},
        {"VtGetNPCByID(1)", "NameError: NPC not found"}, // not loaded
        {"VtGetNPCByID(2)", "NameError: NPC not found"},
        {"VtGetNPCByID(-1)", "NameError: NPC not found"},
        {"VtGetNPCByID('x')", "TypeError: VtGetNPCByID expects an integer"},
    });
    app->fNPCs.clear();
}

// The client manager's own lists of non-player characters and remote
// avatars, and its local player.
TEST_F(SessionTest, TheClientManagersCharactersAndLocalAvatar) {
    // The same questions as with the double, now answered by the real manager. This variable owns
    // it, and the instance set below must be cleared before it goes.
    crRef<voNetClientMgr> mgr(new voNetClientMgr, crStealRef);
    voNetApp::SetInstance(mgr.Get());
    ASSERT_NE(LoadObject("Npc"), nullptr);
    ASSERT_NE(LoadObject("Avatar"), nullptr);
    mgr->AddNPCKey(SO("Npc"));
    mgr->AddNPCKey(SO("Friend")); // not loaded
    mgr->AddRemotePlayerKey(SO("Friend"));
    mgr->SetLocalPlayerKey(SO("Avatar"));
    // The answers are collected as text while the manager is in place and checked after it is
    // removed. The last one goes from local id to avatar key, so it holds whatever id the manager
    // has.
    const std::string answers =
        test::EvalScript("(VtGetNPCCount(), VtGetNPCByID(0).getName(), VtGetNumRemotePlayers(), "
                         "VtGetLocalAvatar().getName(), VtGetAvatarKeyFromClientID("
                         "VtGetLocalClientID()).getName())");
    const std::string unloaded = test::EvalScript("VtGetNPCByID(1)");
    const std::string beyond = test::EvalScript("VtGetNPCByID(2)");
    // The manager gives up the avatar's key before it stops being the instance.
    mgr->SetLocalPlayerKey(voKey());
    voNetApp::SetInstance(nullptr);
    EXPECT_EQ(answers, "(2, 'Npc', 1, 'Avatar', 'Avatar')");
    EXPECT_EQ(unloaded, "NameError: NPC not found");
    EXPECT_EQ(beyond, "NameError: NPC not found");
}

TEST_F(SessionTest, KeysNotificationsAndLanguage) {
    // Of the three keys published below, Friend's is loaded, Npc's is valid but not loaded, and
    // the last wraps no key. VtValidateKey says True for the first alone.
    ASSERT_NE(LoadObject("Friend"), nullptr);
    Publish("t_friend", pyKey::NewCopy(SO("Friend")));
    Publish("t_npc", pyKey::NewCopy(SO("Npc")));
    Publish("t_none", pyKey::NewCopy(voKey()));
    // VtValidateKey answers False for a plain string, where VtWasLocallyNotified raises an error
    // for a wrong type. Yes is a second name for the value of OK; Python leaves such aliases out
    // when it walks an enum, so three names are listed and Yes reports itself as OK.
    Check({
        {"(VtValidateKey(t_friend), VtValidateKey(t_npc), VtValidateKey(t_none), "
         "VtValidateKey('x'))",
         "(True, False, False, False)"},
        {"(VtWasLocallyNotified(u), VtWasLocallyNotified(t_friend))", "(True, True)"},
        {"VtWasLocallyNotified(3)", "TypeError: VtWasLocallyNotified expects a vtKey"},
        {"VtGetLanguage() == __import__('VosmarConstants').VtLanguage.kEnglish", "True"},
        {"[m.name for m in __import__('VosmarConstants').VtConfirmationResult]",
         "['OK', 'Cancel', 'Logout']"},
        {"__import__('VosmarConstants').VtConfirmationResult.Yes.name", "OK"},
        {"[(m.name, m.value) for m in __import__('VosmarConstants').VtLOSObjectType]",
         "[('kClickables', 0), ('kCameraBlockers', 1), ('kCustom', 2), ('kShootable', 3)]"},
        {"len(__import__('VosmarConstants').VtQSAPetitionType), "
         "__import__('VosmarConstants').VtConfirmationType.YesNo.value",
         "(7, 3)"},
        {"VtIsSolo.__doc__", "Type: () -> bool\nReturns whether we are the only player in the Age"},
    });
    NetCommGetAge().ageDatasetName = "Garden";
    EXPECT_EQ(test::EvalScript("VtGetAgeName()"), "Garden");
    // The age name is global and is emptied again for later tests.
    NetCommGetAge().ageDatasetName = ST::string();
}

TEST_F(SessionTest, TheCurrentAndPreviousAgesComeFromTheLinkingManager) {
    // Drops a manager that an earlier test may have filled; GetInstance then starts a new one.
    voNetLinkingMgr::DestroyInstance();
    voNetLinkingMgr* linking = voNetLinkingMgr::GetInstance();
    linking->GetAgeLink()->GetAgeInfo()->SetAgeFilename("Teledahn");
    linking->GetAgeLink()->GetAgeInfo()->SetAgeInstanceName("Tel");
    linking->GetPrevAgeLink()->GetAgeInfo()->SetAgeFilename("Garden");
    // The case with "or" sets a filename on one returned record and reads it from a second: the
    // setter returns None, so the right side is evaluated. It gives Teledahn, so the first record
    // was a copy.
    Check({
        {"VtGetPrevAgeName()", "Garden"},
        {"(VtGetAgeInfo().getAgeFilename(), VtGetAgeInfo().getAgeInstanceName())",
         "('Teledahn', 'Tel')"},
        {"type(VtGetPrevAgeInfo()).__name__, VtGetPrevAgeInfo().getAgeFilename()",
         "('vtAgeInfoStruct', 'Garden')"},
        // Each call gives a copy of its own.
        {"VtGetAgeInfo().setAgeFilename('Other') or VtGetAgeInfo().getAgeFilename()", "Teledahn"},
        {"VtGetPrevAgeName.__doc__", "Returns filename of previous age visited"},
        {"VtGetAgeInfo.__doc__", "Returns vtAgeInfoStruct of the current Age"},
        {"VtGetPrevAgeInfo.__doc__", "Returns vtAgeInfoStruct of previous age visited"},
    });
    // The engine's own record is checked too, as the script side would not show a change that both
    // shared.
    EXPECT_EQ(linking->GetAgeLink()->GetAgeInfo()->GetAgeFilename(), "Teledahn");
    voNetLinkingMgr::DestroyInstance();
}

// ---------------------------------------------------------------------------
// Draw control and the global helpers

TEST_F(SessionTest, DrawControlSettings) {
    // The quality and the click-to-turn switch are kept so that they can be put back below.
    const float savedVis = voShadowMaster::GetGlobalShadowQuality();
    const bool savedTurn = voArmatureMod::fClickToTurn;
    // The distance is held between 0 and 1: -3 becomes 0.0 and 7.5 becomes 1.0. Switching shadows
    // off leaves VtCanShadowCast true, so it tells what is possible and not what is on.
    // Click-to-turn takes a number and treats 2 as true.
    Check({
        {"(VtSetShadowVisDistance(-3), VtGetShadowVisDistance())", "(None, 0.0)"},
        {"(VtSetShadowVisDistance(7.5), VtGetShadowVisDistance())", "(None, 1.0)"},
        {"VtSetShadowVisDistance('x')", "TypeError: VtSetShadowVisDistance expects a float"},
        {"(VtDisableShadows(), VtIsShadowsEnabled(), VtCanShadowCast())", "(None, False, True)"},
        {"(VtEnableShadows(), VtIsShadowsEnabled())", "(None, True)"},
        {"(VtSetMouseInverted(), VtIsMouseInverted())", "(None, True)"},
        {"(VtSetMouseUninverted(), VtIsMouseInverted())", "(None, False)"},
        {"(VtSetClickToTurn(0), VtIsClickToTurn())", "(None, False)"},
        {"(VtSetClickToTurn(2), VtIsClickToTurn())", "(None, True)"},
        {"VtSetClickToTurn('x')", "TypeError: VtSetClickToTurn expects a boolean"},
        {"VtSetShadowVisDistance.__doc__",
         "Params: distance\nSet the maximum shadow visibility distance"},
    });
    // The checks from here on read the engine's values after the last call of each kind. The call
    // with 'x' failed after 7.5 was set, so the quality must still be 1.
    EXPECT_EQ(voShadowMaster::GetGlobalShadowQuality(), 1.0f);
    EXPECT_TRUE(voArmatureMod::fClickToTurn);
    EXPECT_FALSE(voShadowCaster::ShadowCastDisabled());
    EXPECT_FALSE(voMouseDevice::GetInverted());
    voShadowMaster::SetGlobalShadowQuality(savedVis);
    voArmatureMod::fClickToTurn = savedTurn;
}

TEST_F(SessionTest, TheClientHandsOverItsPipelineAtStartUp) {
    int stand = 0; // never used through the pointer
    // The address serves as a value to compare and is never read through; no real pipeline is
    // needed to see that the pointer is stored.
    auto* pipeline = reinterpret_cast<voPipeline*>(&stand);
    koMisc::SetPipeline(pipeline);
    EXPECT_EQ(koMisc::fPipeline, pipeline);
    // The pipeline pointer is static, so it is cleared before the local variable behind it goes
    // out of scope.
    koMisc::SetPipeline(nullptr);
    EXPECT_EQ(koMisc::fPipeline, nullptr);
}

TEST_F(SessionTest, DeviceCommandsAndClickabilityMessages) {
    auto* receiver = new test::RecordingReceiver;
    const voKey key = fMgr->NewKey("Listener", receiver, kScriptLoc);
    // These messages are sent to whoever registered for their type, so the receiver has to sign up
    // for both classes to see them.
    crgResMgr::Dispatch()->RegisterForType(vfTakMsg::Index(), key);
    crgResMgr::Dispatch()->RegisterForType(voInputIfaceMgrMsg::Index(), key);
    std::vector<std::string> seen;
    // Writes each message as one line with its command, its values and its flags. It refers to the
    // local list, so it must not run after the test has ended.
    receiver->fOnReceive = [&seen](voMessage* msg) {
        if (auto* tak = vfTakMsg::ConvertNoRef(msg))
            seen.push_back(ST::format("tak {} {} {} {#x}", tak->fCommand, tak->fDelay, tak->fFlags,
                                      tak->GetAllBCastFlags())
                               .c_str());
        else if (auto* input = voInputIfaceMgrMsg::ConvertNoRef(msg))
            seen.push_back(ST::format("click {} {} {#x}", input->GetCommand(),
                                      input->GetAvKey() ? input->GetAvKey()->GetName() : "nil",
                                      input->GetAllBCastFlags())
                               .c_str());
    };
    test::NetAppScope app;
    // The clickability message carries the local avatar's key, which is where "Avatar" in the
    // expected lines comes from.
    app->fLocalPlayer = SO("Avatar");
    // The number lands in different fields by command: the fade delay goes to fDelay as 4.5, while
    // the admin mode leaves the delay 0 and sets the flags. There 1.0 gives 2 but 1.5 gives 0, so
    // it is not a test for nonzero.
    koMisc::SendTakMessage(vfTakMsg::kSetChatFadeDelay, 4.5f);
    koMisc::SendTakMessage(vfTakMsg::kSetTextChatAdminMode, 1.0f);
    koMisc::SendTakMessage(vfTakMsg::kSetTextChatAdminMode, 1.5f);
    // True sends command 12 and false command 11.
    koMisc::ToggleAvatarClickability(true);
    koMisc::ToggleAvatarClickability(false);
    crgResMgr::Dispatch()->MsgQueueProcess();
    const std::vector<std::string> expected = {
        "tak 2 4.5 0 0x808",
        "tak 3 0 2 0x808",
        "tak 3 0 0 0x808",
        // Handed to the network as well (kNetSent).
        "click 12 Avatar 0xac8",
        "click 11 Avatar 0xac8",
    };
    EXPECT_EQ(seen, expected);
    const std::vector<std::string> toNet = {"voInputIfaceMgrMsg", "voInputIfaceMgrMsg"};
    // The chat commands are missing from this list, so they stay on this machine; their flags are
    // 0x808 against 0xac8 for the clickability messages.
    EXPECT_EQ(app->fSentClasses, toNet);
    // Both registrations are undone before the key is handed to the fixture, so the dispatcher no
    // longer knows the receiver when the pages go.
    crgResMgr::Dispatch()->UnRegisterForType(vfTakMsg::Index(), key);
    crgResMgr::Dispatch()->UnRegisterForType(voInputIfaceMgrMsg::Index(), key);
    fKeys.push_back(key);
}

} // namespace
