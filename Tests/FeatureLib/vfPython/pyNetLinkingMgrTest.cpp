// Python code of a packed script, attached by a script modifier on a page
// the engine wrote, calling the linking manager class, the link-book offer
// functions and the vault classes without a vault: what reaches the network
// client manager, the scene input layer and the network is read back here.
#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"

#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnUUID/voUUID.h"
#include "voDispatchBase.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voNetClient/voNetLinkingMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Evaluates expressions through a loaded script's check method and compares both the answers and
// the messages they cause. Two receivers turn what is delivered on this client into short texts in
// fLocal, and a hook on the network double does the same for outgoing game messages in fWire. Sent
// delivers what is queued, then returns and empties both lists, so each comparison covers only the
// calls made since the one before. Player 55 is the local one and 77 somebody else, which decides
// whether a call stays here or goes out.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// The Python expressions and expected texts spell this id out as 55, so a change here has to be
// made there as well.
constexpr uint32_t kLocalId = 55;
constexpr uint32_t kOtherId = 77;

// The local avatar, noting the personal links it is asked for (the link
// itself is the avatar's own business).
class BookAvatar : public test::TestAvatar {
public:
    // Only counts, so a test can tell one request from none or several without a real link
    // starting.
    void PersonalLink() override { ++fPersonalLinks; }
    int fPersonalLinks = 0;
};

class LinkingScriptTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before anything builds on a half-made fixture.
        if (HasFatalFailure())
            return;
        const voKey object = AddSceneObject("Link_01");
        AddScriptMod("cPyLink_01", "xVaultCases", {}, {object});
        // This object's key becomes the local player below, which is why the expected texts say
        // "from LocalPlayer".
        fLocalPlayer = AddSceneObject("LocalPlayer");
        WritePages();
        ASSERT_NE(LoadObject("Link_01"), nullptr);
        ASSERT_NE(LoadObject("LocalPlayer"), nullptr);
        // The module name is the object's and the modifier's names without underscores: Link_01
        // and cPyLink_01 give Link01cPyLink01.
        ASSERT_EQ(test::ExecScript("import sys\nV = sys.modules['Link01cPyLink01'].glue_inst\n"),
                  "");
        fNet->fPlayerID = kLocalId;
        fNet->fPlayerName = "Ann";
        fNet->fLocalPlayer = fLocalPlayer;
        // The hook captures this fixture, so TearDown has to clear it.
        fNet->fOnGameMessage = [this](voMessage* msg) { fWire.push_back(Describe(msg)); };

        fClientMgr = new test::RecordingReceiver;
        // Link requests are addressed to this fixed key, so the receiver has to be registered
        // under it to see them.
        fClientMgr->RegisterAs(kNetClientMgr_KEY); // the key holds it
        fClientMgr->fOnReceive = [this](voMessage* msg) { fLocal.push_back(Describe(msg)); };
        fInput = new test::RecordingReceiver;
        fInputKey = fMgr->NewKey("InputIface", fInput, kScriptLoc);
        fKeys.push_back(fInputKey);
        fInput->fOnReceive = [this](voMessage* msg) { fLocal.push_back(Describe(msg)); };
        // Input messages are delivered by type, not to a named receiver. Without this registration
        // fLocal would contain no "input" lines.
        crgResMgr::Dispatch()->RegisterForExactType(voInputIfaceMgrMsg::Index(), fInputKey);
        // Every test starts with linking on, so a test of the disabled state has to switch it off
        // itself.
        voNetLinkingMgr::GetInstance()->SetEnabled(true);
    }
    void TearDown() override {
        // The Python names go first, while the objects they refer to are still there. link is
        // assigned even in tests that never made one, which Python allows.
        EXPECT_EQ(test::ExecScript("V = link = None\n"), "");
        // Unregistering needs the key, so fInputKey is cleared only afterwards.
        crgResMgr::Dispatch()->UnRegisterForExactType(voInputIfaceMgrMsg::Index(), fInputKey);
        fInputKey = voKey();
        fClientMgr->UnRegisterAs(kNetClientMgr_KEY);
        // Delivers whatever a test left in the queue while the network hook and the player key are
        // still in place.
        crgResMgr::Dispatch()->MsgQueueProcess();
        fNet->fOnGameMessage = nullptr;
        fNet->fLocalPlayer = voKey();
        fLocalPlayer = voKey();
        // The linking manager lasts beyond a single test unless destroyed, and with it the enabled
        // flag and the current and previous links.
        voNetLinkingMgr::DestroyInstance();
        ScriptPageFixture::TearDown();
    }

    // A message as the tests compare it: what it is, its flags that matter
    // here and its net receivers.
    std::string Describe(voMessage* msg) const {
        // Optional parts are added only when set, so an expected text lists just what the message
        // carries. An offer thus reads "input 4 page 0 age Garden/Eden from cPyLink_01", without
        // spawn point or guid.
        std::string text;
        if (auto* link = voLinkToAgeMsg::ConvertNoRef(msg)) {
            text = "link " + std::string(link->GetAgeLink()->GetParentAgeFilename().c_str()) +
                   " rule " + std::to_string(link->GetAgeLink()->GetLinkingRules()) + " anim '" +
                   link->GetLinkInAnimName().c_str() + "' flags " +
                   std::to_string(link->GetFlags());
        } else if (auto* input = voInputIfaceMgrMsg::ConvertNoRef(msg)) {
            text = "input " + std::to_string(input->GetCommand()) + " page " +
                   std::to_string(input->GetPageID());
            if (!input->GetAgeFileName().empty() || !input->GetAgeName().empty())
                text += " age " + std::string(input->GetAgeFileName().c_str()) + "/" +
                        input->GetAgeName().c_str();
            if (!input->GetSpawnPoint().empty())
                text += " spawn " + std::string(input->GetSpawnPoint().c_str());
            if (input->GetAgeInstanceGuid().IsSet())
                text += " guid " + std::string(input->GetAgeInstanceGuid().AsString().c_str());
            // A message without a sender reads "from nobody", which keeps a missing sender apart
            // from a wrong one.
            const voKey sender = msg->GetSender();
            text += " from " + std::string(sender ? sender->GetName().c_str() : "nobody");
        } else {
            // A message of any other type still leaves an entry, so an unexpected one makes the
            // comparison fail instead of passing unnoticed.
            text = "other";
        }
        // The receivers come last, as in "to 77". A message without a receiver list gets no such
        // ending.
        if (const std::vector<uint32_t>* to = msg->GetNetReceivers())
            for (uint32_t id : *to)
                text += " to " + std::to_string(id);
        return text;
    }

    // Each expression becomes a quoted string inside V.check('...'), so PyQuoted has to take care
    // of quotes and the like in it. Answers come back as repr texts: a string is expected with its
    // quotes, as in "'Garden'", while an error is expected as its plain type and text.
    static void Check(const std::vector<test::ScriptCase>& cases) {
        std::vector<test::ScriptCase> checked;
        for (const test::ScriptCase& c : cases)
            checked.push_back({"V.check('" + test::PyQuoted(c.fExpression) + "')", c.fResult});
        test::CheckScript(checked);
    }
    // What was delivered here and what went to the network since the last
    // call.
    std::pair<std::vector<std::string>, std::vector<std::string>> Sent() {
        // Queued messages have to be delivered first, or they would turn up in the next call's
        // result instead of this one.
        crgResMgr::Dispatch()->MsgQueueProcess();
        return {std::exchange(fLocal, {}), std::exchange(fWire, {})};
    }

    test::NetAppScope fNet;
    voKey fLocalPlayer;
    // The receivers are held through their keys, so these pointers are not deleted by the fixture.
    test::RecordingReceiver* fClientMgr = nullptr;
    test::RecordingReceiver* fInput = nullptr;
    voKey fInputKey;
    // Both receivers write into this one list, so the order of arrival between link and input
    // messages is kept.
    std::vector<std::string> fLocal;
    std::vector<std::string> fWire;
};

using Strings = std::vector<std::string>;

TEST_F(LinkingScriptTest, DisabledLinkingSendsNothingAndTheFlagTakesAByte) {
    ASSERT_EQ(test::ExecScript("import Vosmar\nlink = Vosmar.vtAgeLinkStruct()\n"
                               "link.setParentAgeFilename('Garden')\n"),
              "");
    // Each link call answers None whether or not it did anything, so the answers alone prove
    // nothing. The pair of empty lists checked afterwards shows that linking was really held back.
    Check({
        {"vtNetLinkingMgr().setEnabled(0)", "None"},
        {"vtNetLinkingMgr(1, x=2).isEnabled()", "False"},
        {"vtNetLinkingMgr().linkToAge(link, 'Walk')", "None"},
        {"vtNetLinkingMgr().linkToMyPersonalAge()", "None"},
        {"vtNetLinkingMgr().linkToMyNeighborhoodAge()", "None"},
        {"vtNetLinkingMgr().linkPlayerHere(77)", "None"},
        {"vtNetLinkingMgr().linkPlayerToAge(link, 77)", "None"},
        {"vtNetLinkingMgr().linkToPlayersAge(77)", "None"},
        // Without a local avatar the book that links home does nothing.
        {"vtNetLinkingMgr().linkToMyPersonalAgeWithIlvaneBook()", "None"},
    });
    EXPECT_EQ(Sent(), std::make_pair(Strings{}, Strings{}));

    // The book is the avatar's own and is not held back.
    {
        // The avatar doubles exist in this block only; the calls before and after it run without a
        // local avatar.
        test::TestAvatarMgr avatars;
        BookAvatar avatar;
        avatars.fLocal = &avatar;
        // Linking is still disabled here, yet the avatar receives its one request.
        Check({{"vtNetLinkingMgr().linkToMyPersonalAgeWithIlvaneBook()", "None"}});
        EXPECT_EQ(avatar.fPersonalLinks, 1);
    }

    // Any nonzero byte counts as true, so 2 enables linking. 256 does not fit into a byte and is
    // refused, where cutting it down would have given 0 and switched linking off. The last case
    // shows that refused calls leave the flag as it was.
    Check({
        {"vtNetLinkingMgr().setEnabled(2)", "None"},
        {"vtNetLinkingMgr().isEnabled()", "True"},
        {"vtNetLinkingMgr().setEnabled(256)", "TypeError: setEnabled expects a boolean"},
        {"vtNetLinkingMgr().setEnabled('yes')", "TypeError: setEnabled expects a boolean"},
        {"vtNetLinkingMgr().isEnabled()", "True"},
    });
}

TEST_F(LinkingScriptTest, LinksCarryTheirSoundSwitchesAndGoToTheRightPlayer) {
    ASSERT_EQ(test::ExecScript("import Vosmar\nlink = Vosmar.vtAgeLinkStruct()\n"
                               "link.setParentAgeFilename('Garden')\n"
                               "link.setLinkingRules(3)\n"),
              "");
    // Switching off linkInSfx gives flags 2 and switching off linkOutSfx gives flags 1. The other
    // arguments work by position or by the keywords ageLink and anim, and the animation name may
    // be left out.
    Check({
        {"vtNetLinkingMgr().linkToAge(link, anim='Walk', linkInSfx=0)", "None"},
        {"vtNetLinkingMgr().linkToAge(ageLink=link, linkOutSfx=0)", "None"},
        {"vtNetLinkingMgr().linkToAge(link.getAgeInfo())",
         "TypeError: linkToAge expects a vtAgeLinkStruct and an optional link anim name"},
        {"vtNetLinkingMgr().linkToAge(link, 5)",
         "TypeError: linkToAge expects a vtAgeLinkStruct and an optional link anim name"},
    });
    // Linking oneself is a message to the local client manager, so the network list stays empty.
    // The two refused calls add nothing.
    EXPECT_EQ(Sent(), std::make_pair(Strings{"link Garden rule 3 anim 'Walk' flags 2",
                                             "link Garden rule 3 anim '' flags 1"},
                                     Strings{}));

    // linkPlayerToAge changes the struct it is given: the rules were set to 3 above and read 0
    // after the call, which is also the rule the message carries.
    Check({
        {"vtNetLinkingMgr().linkPlayerToAge(link, 77)", "None"},
        {"link.getLinkingRules()", "0"},
        {"vtNetLinkingMgr().linkPlayerToAge(link, 'x')",
         "TypeError: linkPlayerToAge expects a vtAgeLinkStruct and an unsigned long"},
        {"vtNetLinkingMgr().linkPlayerHere('x')",
         "TypeError: linkPlayerHere expects an unsigned long"},
        {"vtNetLinkingMgr().linkToPlayersAge(None)",
         "TypeError: linkToPlayersAge expects an unsigned long"},
    });
    // Sending another player is the reverse case: nothing is delivered here, and the network
    // message names 77 as its receiver.
    EXPECT_EQ(Sent(),
              std::make_pair(Strings{}, Strings{"link Garden rule 0 anim '' flags 0 to 77"}));
}

TEST_F(LinkingScriptTest, CurrentAndPreviousLinksStayApart) {
    // The script's own records are copies: the engine's are set here.
    voNetLinkingMgr* mgr = voNetLinkingMgr::GetInstance();
    // The two records get different names, so an answer taken from the wrong one shows at once.
    mgr->GetAgeLink()->GetAgeInfo()->SetAgeFilename("Garden");
    mgr->GetPrevAgeLink()->GetAgeInfo()->SetAgeFilename("city");
    // The first case fetches the current link, then the previous one, and only then reads the
    // first. It must still say Garden, which would fail if the second call overwrote the object
    // that the first had returned.
    Check({
        {"(lambda m: (lambda c: (m.getPrevAgeLink(), c.getAgeInfo().getAgeFilename())[1])("
         "m.getCurrAgeLink()))(vtNetLinkingMgr())",
         "'Garden'"},
        {"vtNetLinkingMgr().getPrevAgeLink().getAgeInfo().getAgeFilename()", "'city'"},
        {"type(vtNetLinkingMgr().getCurrAgeLink()).__name__", "'vtAgeLinkStructRef'"},
        {"[(m.name, m.value) for m in __import__('VosmarNetConstants').VtLinkingRules]",
         "[('kBasicLink', 0), ('kOriginalBook', 1), ('kSubAgeBook', 2), ('kOwnedBook', 3), "
         "('kVisitBook', 4), ('kChildAgeBook', 5)]"},
    });
}

TEST_F(LinkingScriptTest, OffersReachTheOffererOnly) {
    // Written in lower case because the same text is compared letter by letter with what AsString
    // gives for the guid received.
    const std::string guid = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    Check({
        {"VtSetShareAgeInstanceGuid('00000000-0000-0000-0000-000000000000')",
         "TypeError: VtSetShareAgeInstanceGuid string parameter is not a guid string"},
        {"VtSetShareAgeInstanceGuid('no guid')",
         "TypeError: VtSetShareAgeInstanceGuid string parameter is not a guid string"},
        {"VtSetShareAgeInstanceGuid(5)", "TypeError: VtSetShareAgeInstanceGuid expects a string"},
    });
    // A refused guid must not reach the input layer, so both lists have to be empty.
    EXPECT_EQ(Sent(), std::make_pair(Strings{}, Strings{}));

    Check({
        {"VtSetShareAgeInstanceGuid('" + guid + "')", "None"},
        {"VtSetShareSpawnPoint('LinkInPointDefault')", "None"},
        {"VtSetOfferBookMode(V.key, 'Garden', 'Eden')", "None"},
        {"VtClearOfferBookMode()", "None"},
    });
    // The messages arrive in the order of the calls, but their senders differ: the shared guid and
    // spawn point come from the local player, the offer from the key passed in, and clearing the
    // offer has no sender.
    EXPECT_EQ(Sent(), std::make_pair(Strings{"input 14 page 0 guid " + guid + " from LocalPlayer",
                                             "input 13 page 0 spawn LinkInPointDefault from "
                                             "LocalPlayer",
                                             "input 4 page 0 age Garden/Eden from cPyLink_01",
                                             "input 5 page 0 from nobody"},
                                     Strings{}));

    // Answering one's own offer stays on this client.
    Check({{"VtNotifyOffererLinkAccepted(55)", "None"}});
    EXPECT_EQ(Sent(), std::make_pair(Strings{"input 6 page 0 from LocalPlayer"}, Strings{}));
    Check({{"VtNotifyOffererLinkAccepted(77)", "None"}});
    // For another player the same command 6 leaves only through the network, addressed to 77, and
    // is not delivered here as well.
    EXPECT_EQ(Sent(), std::make_pair(Strings{}, Strings{"input 6 page 0 from LocalPlayer to 77"}));

    // A rejection makes the avatar clickable again, on every client, also
    // when the offer was one's own.
    Check({{"VtNotifyOffererLinkRejected(55)", "None"}});
    // Command 7, the answer itself, stays here because 55 is the local player. Command 12 appears
    // in both lists and names no receiver on the network, since it is not meant for one player.
    EXPECT_EQ(Sent(), std::make_pair(
                          Strings{"input 7 page 0 from LocalPlayer", "input 12 page 0 from nobody"},
                          Strings{"input 12 page 0 from nobody"}));

    // The completion names the offeree by the page id.
    Check({{"VtNotifyOffererLinkCompleted(77)", "None"}});
    // The 55 in the page field is the local player's id set in SetUp, while 77 is the player being
    // told.
    EXPECT_EQ(Sent(), std::make_pair(Strings{}, Strings{"input 8 page 55 from LocalPlayer to 77"}));

    // The invite call is accepted but sends nothing that these receivers or the network hook would
    // see. The refused calls send nothing either, so both lists end up empty.
    Check({
        {"VtAcceptInviteInGame('Jess', 'key')", "None"},
        {"VtAcceptInviteInGame('Jess')", "TypeError: VtAcceptInviteInGame expects two strings"},
        {"VtSetOfferBookMode('key', 'Garden', 'Eden')",
         "TypeError: VtSetOfferBookMode expects a vtKey, and two strings"},
        {"VtSetShareSpawnPoint(None)", "TypeError: VtSetShareSpawnPoint expects a string"},
        {"VtNotifyOffererLinkAccepted('x')",
         "TypeError: VtNotifyOffererLinkAccepted expects an unsigned long"},
        {"VtNotifyOffererLinkRejected('x')",
         "TypeError: VtNotifyOffererLinkRejected expects an unsigned long"},
        {"VtNotifyOffererLinkCompleted('x')",
         "TypeError: VtNotifyOffererLinkCompleted expects an unsigned long"},
    });
    EXPECT_EQ(Sent(), std::make_pair(Strings{}, Strings{}));
}

// Before log-in there is no player node and no age node.
TEST_F(LinkingScriptTest, VaultsWithoutNodesGiveNothing) {
    // Most getters answer None, but getPlayerInfo and getAgeJournalsFolder still return node
    // objects, of types 23 and 22, so a script cannot use a None check on those two to detect a
    // missing vault. Argument types are checked even so: a wrong one raises a TypeError instead of
    // giving the quiet None or False. The age info reached through the linking manager is refused
    // by amAgeOwner, so it is not interchangeable with a vtAgeInfoStruct that a script makes
    // itself.
    Check({
        {"[getattr(vtVault(), m)() for m in ('getInbox', 'getAvatarOutfitFolder', "
         "'getAvatarClosetFolder', 'getChronicleFolder', 'getAllPlayersFolder', "
         "'getIgnoreListFolder', 'getBuddyListFolder', 'getPeopleIKnowAboutFolder', "
         "'getAgesICanVisitFolder', 'getAgesIOwnFolder', 'getInviteFolder', "
         "'getLinkToMyNeighborhood', 'getLinkToCity', 'getGlobalInbox', 'getPsnlAgeSDL')]",
         "[None, None, None, None, None, None, None, None, None, None, None, None, None, None, "
         "None]"},
        {"(type(vtVault().getPlayerInfo()).__name__, vtVault().getPlayerInfo().getType())",
         "('vtVaultPlayerInfoNode', 23)"},
        {"(type(vtVault().getAgeJournalsFolder()).__name__, "
         "vtVault().getAgeJournalsFolder().getType())",
         "('vtVaultFolderNode', 22)"},
        {"vtVault().getTakUsage()", "(0, 0, 0)"},
        {"(vtVault().amAgeCzar(vtAgeInfoStruct()), vtVault().amAgeOwner(vtAgeInfoStruct()), "
         "vtVault().amCzarOfCurrentAge(), vtVault().amOwnerOfCurrentAge())",
         "(False, False, False, False)"},
        {"vtVault().setAgePublic(vtAgeInfoStruct(), 1)", "False"},
        {"vtVault().amAgeOwner(vtNetLinkingMgr().getCurrAgeLink().getAgeInfo())",
         "TypeError: amAgeOwner expects a vtAgeInfoStruct"},
        {"vtVault().setAgePublic(vtAgeLinkStruct(), 1)",
         "TypeError: setAgePublic expects a vtAgeInfoStruct or vtVaultAgeInfoNode and a boolean"},
        {"vtVault().findNode(vtVaultPlayerNode())", "None"},
        {"vtVault().offerLinkToPlayer(vtAgeLinkStruct(), 5)", "None"},
        {"vtVault().addChronicleEntry('a', 'b', 'c')",
         "TypeError: addChronicleEntry expects a string, an unsigned long, and a string"},
        {"[getattr(vtAgeVault(), m)() for m in ('getAgeInfo', 'getAgeDevicesFolder', "
         "'getSubAgesFolder', 'getChronicleFolder', 'getBookshelfFolder', "
         "'getPeopleIKnowAboutFolder', 'getAgeSDL')]",
         "[None, None, None, None, None, None, None]"},
        {"vtAgeVault().getAgeGuid()", "'00000000-0000-0000-0000-000000000000'"},
        {"(vtAgeVault().findChronicleEntry('x'), vtAgeVault().addChronicleEntry('x', 1, 'y'))",
         "(None, None)"},
        {"vtAgeVault().findChronicleEntry(1)", "TypeError: findChronicleEntry expects a string"},
        {"vtAgeVault().updateAgeSDL(None)",
         "TypeError: updateAgeSDL expects a vtSDLStateDataRecord"},
        {"vtAgeVault().addDevice('lamp', None, 'x')",
         "TypeError: addDevice expects a string, an optional object, and an optional unsigned "
         "long"},
    });
}

// The texts help() shows, as they stand.
TEST_F(LinkingScriptTest, DocumentationTexts) {
    // These results are repr texts as well. A text containing an apostrophe, such as "player's",
    // therefore comes back in double quotes and the others in single quotes, and a line break
    // shows as a backslash and an n.
    Check({
        {"(vtVault.__doc__, vtAgeVault.__doc__, vtNetLinkingMgr.__doc__)",
         "(\"Accessor class to the player's vault\", \"Accessor class to the Age's vault\", "
         "'Constructor to get access to the net link manager')"},
        {"vtVault.amCzarOfCurrentAge.__doc__",
         "'Are we the czar (WTH is this?) of the current age?'"},
        {"vtVault.getTakUsage.__doc__",
         "'Returns a tuple with usage statistics of the Tak (# of pics, # of text notes, # of "
         "marker games)'"},
        {"vtAgeVault.getBookshelfFolder.__doc__",
         "\"Personal age only: Returns a vtVaultFolderNode that contains the owning player's "
         "AgesIOwn age list\""},
        {"vtNetLinkingMgr.linkToAge.__doc__",
         "'Params: ageLink, linkAnim\\nLinks to ageLink (vtAgeLinkStruct, string)'"},
        {"VtSetShareAgeInstanceGuid.__doc__",
         "'Params: instanceGuid\\nThis sets the desired age instance guid for the receiver to "
         "link to'"},
        {"VtAcceptInviteInGame.__doc__",
         "'Params: friendName,inviteKey\\nSends a VaultTask to the server to perform the "
         "invite'"},
    });
}

} // namespace
