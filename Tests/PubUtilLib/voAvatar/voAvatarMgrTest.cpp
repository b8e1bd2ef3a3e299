// The avatar manager: its log, the choice of the avatar page to clone, load
// reports that arrive before their armature, and the page-out report of the
// last remote player.
#include "voAvatar/voAvatarMgr.h"
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests the avatar manager in two settings that share the global manager instance and message
// dispatcher. AvatarLoadTest starts it with Init over real pages and judges LoadAvatar by the
// voLoadAvatarMsg that reaches the network double. AvatarReportTest installs a manager by hand,
// sends it load reports and clone notices, and watches what the armature receives and which
// voPlayerPageMsg goes out. Delivery is queued, so a test has to pump the dispatcher or run a
// frame before it looks at results. Each TearDown gives up the instance before the base fixture
// goes.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

// ---- Loading over real pages ----

class AvatarLoadTest : public test::PageResMgrFixture {
protected:
    static constexpr voLocation kMaleLoc = voLocation(0x1A0);
    static constexpr voLocation kCustomLoc = voLocation(0x1A1);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        // Each model exists on one page only, which lets the load test tell from name and location
        // where the manager found its template.
        ASSERT_TRUE(fMgr->CreatePage(kMaleLoc, "GlobalAvatars", "Male"));
        ASSERT_TRUE(fMgr->CreatePage(kCustomLoc, "CustomAvatars", "Female"));
        fKeys.push_back(fMgr->NewKey("Male", new voSceneObject, kMaleLoc));
        fKeys.push_back(fMgr->NewKey("Female", new voSceneObject, kCustomLoc));
        // The clone key's uoid shows the manager's choice: the object name is the model picked and
        // the location is its page. Other game messages are ignored.
        fApp->fOnGameMessage = [this](voMessage* msg) {
            if (auto* load = voLoadAvatarMsg::ConvertNoRef(msg)) {
                const voUoid& uoid = load->GetCloneKey()->GetUoid();
                fLoads.push_back(uoid.GetObjectName().c_str());
                fLoadLocs.push_back(uoid.GetLocation());
                fPlayers.push_back(load->GetIsPlayer());
            }
        };
        // Comes last, so the pages, the model keys and the message hook are in place before the
        // manager starts.
        fAvatarMgr = voAvatarMgr::Init();
    }
    void TearDown() override {
        voAvatarMgr::ShutDown();
        // Works off whatever the shutdown left in the queue while the resource manager is still
        // there to serve it.
        crgResMgr::Dispatch()->MsgQueueProcess();
        PageResMgrFixture::TearDown();
    }

    test::NetAppScope fApp;
    voAvatarMgr* fAvatarMgr = nullptr;
    std::vector<std::string> fLoads;
    std::vector<voLocation> fLoadLocs;
    std::vector<bool> fPlayers;
};

TEST_F(AvatarLoadTest, InitOpensTheLogAndRegistersTheManager) {
    ASSERT_NE(fAvatarMgr, nullptr);
    EXPECT_EQ(voAvatarMgr::GetInstance(), fAvatarMgr);
    EXPECT_EQ(voAvatarMgr::Init(), fAvatarMgr) << "one manager";
    EXPECT_EQ(fMgr->FindKey(voUoid(kAvatarMgr_KEY))->ObjectIsLoaded(), fAvatarMgr);
    ASSERT_NE(fAvatarMgr->GetLog(), nullptr);
    EXPECT_EQ(fAvatarMgr->GetLog()->GetFileName().AsString(), "Avatar.log");
    // TearDown calls ShutDown again after this test, so it must also cope with having no instance.
    voAvatarMgr::ShutDown();
    EXPECT_EQ(voAvatarMgr::GetInstance(), nullptr);
    // The log calls itself Avatar.log, while the file read back carries a number in its name. The
    // text searched for must match the logged line letter for letter.
    EXPECT_NE(test::ReadLog("Avatar.0.log").find("Initalized avatar mgr"), std::string::npos);
}

// A player asking for "Female" gets Male, because the custom page is not used for players; a
// creature asking for the same name finds it there. "Stranger" is on neither page, so even a
// creature ends up with Male.
TEST_F(AvatarLoadTest, AMissingModelFallsBackToMaleForAPlayerAndToCustomForOthers) {
    struct Case {
        const char* name;
        bool player;
        const char* loaded;
        voLocation loc;
    };
    const Case cases[] = {
        {"Female", true, "Male", kMaleLoc},
        {"Female", false, "Female", kCustomLoc},
        {"Stranger", false, "Male", kMaleLoc},
        {"Male", true, "Male", kMaleLoc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.player ? " player" : " creature"));
        // The three lists grow through the hook, so they are emptied for each case; otherwise the
        // size check of one load would fail from the second case on.
        fLoads.clear();
        fLoadLocs.clear();
        fPlayers.clear();
        const voKey clone = fAvatarMgr->LoadAvatar(c.name, c.player, voKey(), "");
        ASSERT_TRUE(clone);
        fKeys.insert(fKeys.begin(), clone);
        EXPECT_TRUE(clone->GetUoid().IsClone());
        EXPECT_EQ(fLoads, (std::vector<std::string>{c.loaded}));
        ASSERT_EQ(fLoadLocs.size(), 1u);
        EXPECT_EQ(fLoadLocs[0], c.loc);
        EXPECT_EQ(fPlayers, (std::vector<bool>{c.player}));
        // The log names the model asked for, not the one substituted: the first case logs Female
        // while Male is loaded.
        EXPECT_TRUE(fApp->Logged(std::string("Local: Loading player ") + c.name));
    }
}

TEST_F(AvatarLoadTest, WithoutANetworkApplicationNothingIsSent) {
    voNetApp::SetInstance(nullptr);
    EXPECT_FALSE(fAvatarMgr->LoadAvatar("Male", true, voKey(), ""));
    // Put back before the assertion and before TearDown, which shuts the manager down with the
    // fixture's application installed.
    voNetApp::SetInstance(fApp.Get());
    EXPECT_TRUE(fLoads.empty());
}

// ---- Reports and pages ----

// An avatar that notes the load reports it receives.
class ReportingArmature : public voArmatureMod {
public:
    // Notes the message and then hands it to the base class, so the armature still behaves as
    // usual. The avatar type is tested first, so a message that answers to both types is noted by
    // its text and not as "clone".
    bool MsgReceive(voMessage* msg) override {
        if (auto* load = voLoadAvatarMsg::ConvertNoRef(msg))
            fReports.push_back(load->GetUserStr().c_str());
        else if (voLoadCloneMsg::ConvertNoRef(msg))
            fReports.push_back("clone");
        return voArmatureMod::MsgReceive(msg);
    }
    std::vector<std::string> fReports;
};

class AvatarReportTest : public avtest::ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        // Added as a loaded object and made the instance by hand, without Init, so the fixture
        // holds the key that reports are sent to.
        fAvatarMgr = fMgr->AddLoaded<voAvatarMgr>("AvatarMgr", &fAvatarMgrKey);
        voAvatarMgr::SetInstance(fAvatarMgr);
        fPages = fMgr->AddLoaded<test::RecordingReceiver>("Pages", &fPagesKey);
        fMgr->GetDispatch()->RegisterForExactType(voPlayerPageMsg::Index(), fPagesKey);
        // Turns a page message into a short word: "out" when fUnload is set and "in" otherwise,
        // with " last" added when fLastOut is set.
        fPages->fOnReceive = [this](voMessage* msg) {
            if (auto* page = voPlayerPageMsg::ConvertNoRef(msg))
                fPageLog.push_back(std::string(page->fUnload ? "out" : "in") +
                                   (page->fLastOut ? " last" : ""));
        };
    }
    void TearDown() override {
        voAvatarMgr::SetInstance(nullptr);
        fApp->fRemotePlayers.clear();
        // The keys are let go before the base fixture takes down the resource manager behind them.
        fAvatarMgrKey = fPagesKey = nullptr;
        ArmatureFixture::TearDown();
    }

    // A report about the avatar of so, carrying text to tell reports apart.
    void Report(voSceneObject* so, bool loading, bool player, const char* text) {
        // The message takes player before loading, the reverse of this helper's parameters. Both
        // are bools, so a swap would compile without complaint.
        auto* msg = new voLoadAvatarMsg(so->GetKey(), fAvatarMgrKey, 0, player, loading, text);
        msg->Send(fAvatarMgrKey);
        // Empties the queue, so the manager has already reacted when Report returns and callers
        // can assert at once.
        crgResMgr::Dispatch()->MsgQueueProcess();
    }

    test::NetAppScope fApp;
    voAvatarMgr* fAvatarMgr = nullptr;
    voKey fAvatarMgrKey;
    test::RecordingReceiver* fPages = nullptr;
    voKey fPagesKey;
    std::vector<std::string> fPageLog;
};

TEST_F(AvatarReportTest, AReportBeforeTheArmatureIsDeliveredWhenItAttaches) {
    voSceneObject* so = MakeObject("Avatar");
    Report(so, true, false, "first");
    Report(so, true, false, "second");
    EXPECT_EQ(fAvatarMgr->NumDeferredInits(), 1u) << "the second replaces the first";

    auto* arm = fMgr->AddLoaded<ReportingArmature>("AvatarArmature");
    LinkModifier(so, arm);
    // Attaching the armature sets off the delivery, but the kept report shows up only once the
    // queue has been processed.
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(arm->fReports, (std::vector<std::string>{"second"}));
    EXPECT_EQ(fAvatarMgr->NumAvatars(), 1u);
    EXPECT_EQ(fAvatarMgr->FindAvatar(so->GetKey()), arm);

    // Attached now: a later report goes straight to the armature.
    Report(so, true, false, "third");
    EXPECT_EQ(arm->fReports, (std::vector<std::string>{"second", "third"}));
}

// PlayerA leaves while PlayerB is still listed, which gives a plain "out"; PlayerB then leaves
// with the list empty, which gives "out last".
TEST_F(AvatarReportTest, ThePageOutOfTheLastRemotePlayerIsMarkedLast) {
    voSceneObject* a = MakeObject("PlayerA");
    voSceneObject* b = MakeObject("PlayerB");
    Report(a, true, true, "");
    fApp->fRemotePlayers = {b->GetKey()};
    Report(a, false, true, "");
    fApp->fRemotePlayers.clear();
    Report(b, false, true, "");
    Report(b, false, false, ""); // not a player: no page message
    EXPECT_EQ(fPageLog, (std::vector<std::string>{"in", "out", "out last"}));
}

// The page-out is reported before the network client manager drops the
// leaving player from its list: the last remote player to go is still
// listed then, and is the last out all the same.
TEST_F(AvatarReportTest, TheLastRemotePlayerIsLastOutWhileStillListed) {
    voSceneObject* a = MakeObject("PlayerA");
    voSceneObject* b = MakeObject("PlayerB");
    struct Case {
        std::vector<voKey> remote; // the manager's list when b goes
        const char* page;
    };
    const Case cases[] = {
        {{b->GetKey()}, "out last"},
        {{}, "out last"},
        {{a->GetKey(), b->GetKey()}, "out"},
        {{a->GetKey()}, "out"},
    };
    // What counts is whether anyone other than b is listed. With b alone or nobody, b is the last
    // out; with a listed, whether or not b is too, a player remains and the page-out is plain.
    for (const Case& c : cases) {
        fPageLog.clear();
        fApp->fRemotePlayers = c.remote;
        Report(b, false, true, "");
        EXPECT_EQ(fPageLog, (std::vector<std::string>{c.page})) << c.remote.size();
    }
}

TEST_F(AvatarReportTest, ACloneNoticeWaitsForItsPlayersAvatar) {
    voSceneObject* so = MakeObject("Avatar");
    voSceneObject* thing = MakeObject("Thing");
    // User data names the player whose avatar gets the notice: 0 here, the
    // clone player id of keys that are no clones.
    (new voLoadCloneMsg(thing->GetKey(), fAvatarMgrKey, 0, true))->Send(fAvatarMgrKey);
    // A whole frame is run because the manager retries waiting notices on evaluation messages; a
    // try that finds no avatar must leave the notice queued.
    Frame(1.0 / 30);
    EXPECT_EQ(fAvatarMgr->NumQueuedCloneMsgs(), 1u) << "no avatar yet";

    auto* arm = fMgr->AddLoaded<ReportingArmature>("AvatarArmature");
    LinkModifier(so, arm);
    Frame(1.0 / 30);
    EXPECT_EQ(fAvatarMgr->NumQueuedCloneMsgs(), 0u);
    EXPECT_EQ(arm->fReports, (std::vector<std::string>{"clone"}));
    EXPECT_EQ(fMgr->GetDispatch()->GetNumRegistered(voEvalMsg::Index()), 1u)
        << "the manager stops listening; the armature still evaluates";
}

} // namespace
