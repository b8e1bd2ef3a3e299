// The link-effects manager: reports counted before a link finishes on the
// next time tick, and the backup trigger of an avatar that paged in, which
// plays when the remote trigger never comes and is dropped when it does.
#include "voNetClient/voNetLinkEffectsMgr.h"
#include "voNetClient/voNetLinkingMgr.h"

#include "NetClientMgrFixture.h"
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDispatchBase.h"
#include "voMessage/voLinkEffectsMsg.h"

#include <algorithm>

namespace test {
namespace {

class LinkEffectsTest : public NetClientMgrTest {
protected:
    void SetUp() override {
        NetClientMgrTest::SetUp();
        fEffects = new voNetLinkEffectsMgr;
        fEffects->RegisterAs(kLinkEffectsMgr_KEY);
        fEffects->Init();
        fAvatar = fMgr->AddLoaded<voSceneObject>("Avatar", &fAvatarKey);
    }
    void TearDown() override {
        fEffects->UnRegisterAs(kLinkEffectsMgr_KEY);
        fAvatarKey = voKey(); // the keys go with the resource manager
        NetClientMgrTest::TearDown();
    }
    void Tick() {
        // The frame's time tick also releases messages whose time has come.
        auto* tick = new voTimeMsg;
        tick->SetSeconds(crTimer::GetSysSeconds());
        tick->SetBCastFlag(voMessage::kBCastByExactType);
        tick->Send();
    }
    void SendTrigger(bool leaving, bool remote, int invisLevel = 0) {
        auto* trigger = new voLinkEffectsTriggerMsg;
        trigger->SetInvisLevel(invisLevel);
        trigger->SetLeavingAge(leaving);
        trigger->SetLinkKey(fAvatarKey);
        if (remote)
            trigger->SetBCastFlag(voMessage::kNetNonLocal);
        trigger->Send(fEffects->GetKey());
    }
    void PageIn() {
        auto* page = new voPlayerPageMsg;
        page->fPlayer = fAvatarKey;
        page->SetBCastFlag(voMessage::kBCastByExactType);
        page->Send();
    }

    voNetLinkEffectsMgr* fEffects = nullptr; // owned by its fixed key
    voSceneObject* fAvatar = nullptr;
    voKey fAvatarKey;
};

TEST_F(LinkEffectsTest, ALinkWaitsForEveryProviderAndFinishesOnTheNextTick) {
    fNet->SetLocalPlayerKey(fAvatarKey);
    // A provider that promises one report and gives it when told.
    auto* provider = fMgr->AddLoaded<RecordingReceiver>("Provider");
    fMgr->GetDispatch()->RegisterForExactType(voLinkEffectBCMsg::Index(), provider->GetKey());
    uint32_t flags = 0;
    provider->fOnReceive = [&](voMessage* msg) {
        auto* bc = voLinkEffectBCMsg::ConvertNoRef(msg);
        flags = (bc->HasLinkFlag(voLinkEffectBCMsg::kLeavingAge) ? 1 : 0) |
                (bc->HasLinkFlag(voLinkEffectBCMsg::kSendCallback) ? 2 : 0);
        voLinkEffectsMgr* mgr = voLinkEffectsMgr::ConvertNoRef(fEffects);
        ASSERT_NE(mgr, nullptr);
        if (voLinkEffectsTriggerMsg* trigger = mgr->IFindLinkTriggerMsg(bc->fLinkKey))
            ++trigger->fEffects;
    };

    SendTrigger(true, false);
    EXPECT_EQ(flags, 3u);
    ASSERT_EQ(fEffects->GetNumLinks(), 1u) << "the provider's report is awaited";
    EXPECT_EQ(fEffects->IFindLinkTriggerMsg(fAvatarKey)->fEffects, 1);
    Tick();
    EXPECT_EQ(fEffects->GetNumLinks(), 1u) << "not registered for the tick yet";

    auto* report = new voLinkCallbackMsg;
    report->fLinkKey = fAvatarKey;
    report->Send(fEffects->GetKey());
    EXPECT_EQ(NetLogLines("All link callbacks received.").size(), 1u);
    // A late extra report drives the count below 0; the link still finishes.
    auto* extra = new voLinkCallbackMsg;
    extra->fLinkKey = fAvatarKey;
    extra->Send(fEffects->GetKey());
    EXPECT_EQ(NetLogLines("Too many link callbacks received for avatar Avatar").size(), 1u);
    Tick();
    EXPECT_EQ(fEffects->GetNumLinks(), 0u);
    // A report after the end finds no link.
    auto* late = new voLinkCallbackMsg;
    late->fLinkKey = fAvatarKey;
    late->Send(fEffects->GetKey());
    EXPECT_EQ(fEffects->GetNumLinks(), 0u);
}

TEST_F(LinkEffectsTest, ARemoteTriggerMakesTheBackupObsolete) {
    PageIn();
    EXPECT_EQ(fEffects->GetNumWaiting(), 1u);
    SendTrigger(false, true);
    EXPECT_EQ(fEffects->GetNumWaiting(), 0u);
    EXPECT_EQ(fEffects->GetNumDead(), 1u);
    EXPECT_EQ(fEffects->GetNumLinks(), 1u) << "the remote trigger plays";
    Tick();
    EXPECT_EQ(fEffects->GetNumLinks(), 0u);

    // The backup arrives later and is dropped.
    GameClock clock;
    for (int i = 0; i < 31; ++i)
        clock.Advance(1.0);
    Tick();
    EXPECT_EQ(fEffects->GetNumDead(), 0u);
    EXPECT_EQ(fEffects->GetNumLinks(), 0u);
    EXPECT_EQ(NetLogLines("Cleanly ignoring since we received remote trigger.").size(), 1u);
}

TEST_F(LinkEffectsTest, WithoutARemoteTriggerTheBackupPlays) {
    GameClock clock;
    PageIn();
    for (int i = 0; i < 29; ++i)
        clock.Advance(1.0);
    Tick();
    EXPECT_EQ(fEffects->GetNumWaiting(), 1u) << "not yet";
    clock.Advance(1.0);
    clock.Advance(1.0);
    Tick();
    EXPECT_EQ(fEffects->GetNumWaiting(), 0u);
    EXPECT_EQ(NetLogLines("Never got remote trigger!").size(), 1u);
    // It played: its own report came in (the released backup arrives ahead of
    // the tick that released it, so that tick already finishes it).
    EXPECT_EQ(NetLogLines("All link callbacks received.").size(), 1u);
}

TEST_F(LinkEffectsTest, NoBackupWhileLoadingTheInitialStateSoTheRemoteTriggerIsUnexpected) {
    fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    PageIn();
    EXPECT_EQ(fEffects->GetNumWaiting(), 0u);
    SendTrigger(false, true);
    EXPECT_EQ(NetLogLines("Unexpected linkEffectsTriggerMsg. Ignoring").size(), 1u);
    EXPECT_EQ(fEffects->GetNumLinks(), 0u);
    // A link-out of another avatar needs no backup.
    SendTrigger(true, true);
    EXPECT_EQ(fEffects->GetNumLinks(), 1u);
}

TEST_F(LinkEffectsTest, StealthFromAMemberWhoIsNoStaffIsRefusedButTheLinkPlays) {
    PageIn();
    SendTrigger(false, true, 1);
    EXPECT_EQ(
        NetLogLines("Remote Avatar trying to be stealthy - REJECTING since he's not a QSA").size(),
        1u);
    EXPECT_EQ(NetLogLines("Remote Avatar is in stealth mode").size(), 0u);
    EXPECT_EQ(fEffects->GetNumLinks(), 1u);
}

TEST_F(LinkEffectsTest, TheLinkingManagersQuietLinksMuteOnlyTheLocalPlayer) {
    fNet->SetLocalPlayerKey(fAvatarKey);
    auto* provider = fMgr->AddLoaded<RecordingReceiver>("Provider");
    fMgr->GetDispatch()->RegisterForExactType(voLinkEffectBCMsg::Index(), provider->GetKey());
    std::vector<bool> muted;
    provider->fOnReceive = [&](voMessage* msg) {
        muted.push_back(
            voLinkEffectBCMsg::ConvertNoRef(msg)->HasLinkFlag(voLinkEffectBCMsg::kMute));
    };
    voAgeLinkStruct* cur = voNetLinkingMgr::GetInstance()->GetAgeLink();
    voAgeLinkStruct* prev = voNetLinkingMgr::GetInstance()->GetPrevAgeLink();
    struct Case {
        const char* cur;
        const char* prev;
        const char* spawnName;
        const char* spawnTitle;
        bool mute;
    };
    for (const Case& c :
         {Case{"Teledahn", "Gira", "", "", false}, Case{"startup", "Gira", "", "", true},
          Case{"Teledahn", "AVATARCUSTOMIZATION", "", "", true},
          Case{"Teledahn", "Gira", "LinkInPointFissureDrop", "", true},
          Case{"Teledahn", "Gira", "", "kolvShaftFromShell", true}}) {
        cur->GetAgeInfo()->SetAgeFilename(c.cur);
        prev->GetAgeInfo()->SetAgeFilename(c.prev);
        cur->SetSpawnPoint(voSpawnPointInfo(c.spawnTitle, c.spawnName));
        muted.clear();
        SendTrigger(true, false);
        ASSERT_EQ(muted.size(), 1u) << c.cur;
        EXPECT_EQ(muted[0], c.mute) << c.cur << " " << c.prev << " " << c.spawnName;
        Tick();
    }
    // Another player's link is not silenced by this client's links.
    cur->GetAgeInfo()->SetAgeFilename("StartUp");
    fNet->SetLocalPlayerKey(voKey());
    muted.clear();
    SendTrigger(true, true);
    ASSERT_EQ(muted.size(), 1u);
    EXPECT_FALSE(muted[0]);
}

TEST_F(LinkEffectsTest, APageOutMovesTheWaitingBackupToTheDeadList) {
    PageIn();
    auto* out = new voPlayerPageMsg;
    out->fPlayer = fAvatarKey;
    out->fUnload = true;
    out->SetBCastFlag(voMessage::kBCastByExactType);
    out->Send();
    EXPECT_EQ(fEffects->GetNumWaiting(), 0u);
    EXPECT_EQ(fEffects->GetNumDead(), 1u);
}

TEST_F(LinkEffectsTest, APseudoLinkFadesOutWarpsAndFadesInOnlyForAPlayer) {
    auto* fades = fMgr->AddLoaded<RecordingReceiver>("Fades");
    fMgr->GetDispatch()->RegisterForExactType(voPseudoLinkAnimTriggerMsg::Index(), fades->GetKey());
    std::vector<bool> forward;
    fades->fOnReceive = [&](voMessage* msg) {
        forward.push_back(voPseudoLinkAnimTriggerMsg::ConvertNoRef(msg)->fForward);
    };
    voKey target;
    auto* targetObj = fMgr->AddLoaded<voSceneObject>("Target", &target);
    targetObj->SetCoordinateInterface(fMgr->AddLoaded<voCoordinateInterface>("TargetCI"));
    auto request = [&](bool fromOtherClient = false) {
        auto* pseudo = new voPseudoLinkEffectMsg;
        pseudo->SetBCastFlag(voMessage::kNetPropagate, false);
        pseudo->SetBCastFlag(voMessage::kNetNonLocal | voMessage::kNetStartCascade,
                             fromOtherClient);
        pseudo->fAvatarKey = fAvatarKey;
        pseudo->fLinkObjKey = target;
        pseudo->Send();
    };
    request(); // not a player's avatar yet
    EXPECT_TRUE(forward.empty());
    EXPECT_EQ(fEffects->GetNumPseudoLinks(), 0u);

    fNet->SetLocalPlayerKey(fAvatarKey);
    request(true); // another client never moves this client's avatar
    EXPECT_TRUE(forward.empty());
    EXPECT_EQ(fEffects->GetNumPseudoLinks(), 0u);
    request();
    EXPECT_EQ(forward, std::vector<bool>{true});
    EXPECT_EQ(fEffects->GetNumPseudoLinks(), 1u);

    auto* stranger = new voPseudoLinkAnimCallbackMsg;
    stranger->fAvatarKey = target;
    stranger->Send(fEffects->GetKey());
    EXPECT_EQ(fEffects->GetNumPseudoLinks(), 1u) << "no pseudo link of that avatar";

    auto* faded = new voPseudoLinkAnimCallbackMsg;
    faded->fAvatarKey = fAvatarKey;
    faded->Send(fEffects->GetKey());
    EXPECT_EQ(forward, (std::vector<bool>{true, false}));
    EXPECT_EQ(fEffects->GetNumPseudoLinks(), 0u);
    // The resource manager frees its objects in no set order.
    targetObj->SetCoordinateInterface(nullptr);
}

// The manager's lines end in a line feed where its texts have one (the
// network application is handed them whole; the log splits them into lines).
TEST_F(LinkEffectsTest, ItsLinesKeepTheirLineFeeds) {
    crRef<NetAppDouble> app(new NetAppDouble, crStealRef);
    voNetApp::SetInstance(app.Get());
    auto* provider = fMgr->AddLoaded<RecordingReceiver>("Provider");
    fMgr->GetDispatch()->RegisterForExactType(voLinkEffectBCMsg::Index(), provider->GetKey());
    bool promise = false; // the provider promises a report of its own
    provider->fOnReceive = [&](voMessage* msg) {
        auto* bc = voLinkEffectBCMsg::ConvertNoRef(msg);
        if (voLinkEffectsTriggerMsg* trigger = fEffects->IFindLinkTriggerMsg(bc->fLinkKey);
            trigger && promise)
            ++trigger->fEffects;
    };
    auto report = [&] {
        auto* callback = new voLinkCallbackMsg;
        callback->fLinkKey = fAvatarKey;
        callback->Send(fEffects->GetKey());
    };
    GameClock clock;

    PageIn();                 // the backup waits
    SendTrigger(false, true); // the remote trigger makes it obsolete and plays
    report();                 // one too many
    for (int i = 0; i < 31; ++i)
        clock.Advance(1.0);
    Tick();   // the backup arrives and is dropped
    PageIn(); // a backup that plays: no remote trigger comes
    for (int i = 0; i < 31; ++i)
        clock.Advance(1.0);
    Tick();
    Tick();
    promise = true;
    SendTrigger(true, true);  // a link-out that waits for the provider
    SendTrigger(false, true); // nothing waits for this link-in
    auto* ghost = new voLinkEffectsTriggerMsg;
    ghost->SetLeavingAge(true);
    ghost->SetLinkKey(fMgr->AddKey("Nobody"));
    ghost->Send(fEffects->GetKey());

    voNetApp::SetInstance(fNet);
    for (const char* line : {
             "DBG: Received LinkEffectsTriggerPREPMsg\n",
             "DBG: Received remote LinkEffectsTriggerMsg. Awaiting backup.\n",
             "DBG: Received pLinkCallbackMsg, localmsg=true\n",
             "DBG: All link callbacks received.\n",
             "DBG: Too many link callbacks received for avatar Avatar. Ignoring extras.\n",
             "DBG: Received backup LinkEffectsTriggerMsg. Cleanly ignoring since we received "
             "remote trigger.\n",
             "DBG: Received backup LinkEffectsTriggerMsg. Never got remote trigger!\n",
             "DBG: 1 link callbacks left until avatar Avatar links...\n",
             "DBG: Unexpected linkEffectsTriggerMsg. Ignoring\n",
             "DBG: Can't find avatar, mod=Nobody\n",
         })
        EXPECT_NE(std::find(app->fLines.begin(), app->fLines.end(), line), app->fLines.end())
            << line;
    // The first line of a trigger has none.
    EXPECT_TRUE(std::any_of(app->fLines.begin(), app->fLines.end(), [](const std::string& line) {
        return line.starts_with("DBG: Received LinkEffectsTriggerMsg, local=") &&
               line.ends_with(", stealth=0");
    }));
}

} // namespace
} // namespace test
