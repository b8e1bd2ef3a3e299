// Linking: the linking manager's rules and queue, and the age joiner and
// leaver carrying a link out offline, over the real resource manager, age
// loader, network client manager and link-effects manager. The test plays
// the client's part: it reports the rooms the age loader asks for as paged
// in or out, and drives the frames (update, evaluation, time tick).
#include "voNetClient/voNetLinkingMgr.h"

#include "LinkingFixture.h"

#include "../voStatusLog/LogTestSupport.h"
#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDispatchBase.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voLoadAgeMsg.h"
#include "voMessage/voVaultNotifyMsg.h"
#include "voNetClient/voNCAgeJoiner.h"
#include "voNetClient/voNCAgeLeaver.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetLinkEffectsMgr.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetCommon/voNetCommonConstants.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voScene/voSceneNode.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace test {
namespace {

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

using Rules = voNetCommon::LinkingRules::Rules;
constexpr int kJoin = 2;
constexpr int kLeave = 3;

class LinkingTest : public LinkingFixture {
protected:
    void SetUp() override {
        LinkingFixture::SetUp();
        std::ofstream(fDir / "StartUp.age") << "SequencePrefix=5\nPage=Entry,1\n";
        std::ofstream(fDir / "Teledahn.age") << "SequencePrefix=6\nPage=Dock,1\n";
        Room(5, "StartUp", "Entry");
        Room(6, "Teledahn", "Dock");

        NetCommPlayer player;
        player.playerInt = 0;
        player.playerName = "Elena";
        NetCommSetPlayerList({player});
        NetCommSetActivePlayerRecord(0);
    }
};

TEST_F(LinkingTest, StartUpJoinsOfflineAndALaterLinkLeavesBeforeJoining) {
    // The client's start-up links to the start age.
    auto* init = new voClientMsg(voClientMsg::kInitComplete);
    init->Send(fNet->GetKey());
    EXPECT_EQ(CurrentAge(), "StartUp");
    EXPECT_EQ(Linking()->GetAgeLink()->GetLinkingRules(), Rules::kBasicLink) << "always basic";
    EXPECT_FALSE(Linking()->GetAgeLink()->GetAgeInfo()->GetAgeInstanceGuid().IsNull());
    EXPECT_EQ(Linking()->GetQueuedOpcodes(), (std::vector<int>{kJoin})) << "first link: join only";

    // The manager tells scripts whether an age is loading while the age
    // loader loads it.
    EXPECT_FALSE(fNet->IsLoadingAge());
    bool sawLoading = false;
    ASSERT_TRUE(FramesUntil([&] {
        sawLoading = sawLoading || fNet->IsLoadingAge();
        return Logged("Local: Loading player Male");
    }));
    EXPECT_TRUE(sawLoading);
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kLinkingToOfflineAge));
    EXPECT_FALSE(Linking()->IsEnabled() && Linking()->IsLinkedIn());
    AvatarPagesIn();
    ASSERT_TRUE(FramesUntil([&] { return Logged("Age joined") || !Linking()->IsJoining(); }));
    EXPECT_FALSE(Linking()->IsJoining());
    EXPECT_TRUE(Linking()->IsLinkedIn());
    EXPECT_TRUE(Linking()->IsEnabled());
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kPlayingGame));
    EXPECT_FALSE(fNet->IsLoadingAge()) << "the age is loaded";
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kLoadingInitialAgeState));
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
    EXPECT_EQ(Linking()->GetNumQueuedOps(), 0u);
    EXPECT_EQ(fClient->Count(voInputIfaceMgrMsg::Index()), 1u) << "clickables enabled";
    EXPECT_EQ(JoinerSteps(),
              (std::vector<std::string>{
                  "Next:kNoOp (age updated)", "Next:kLoadAge (no vault)", "Exec:kLoadAge",
                  "Next:kLoadPlayer", "Exec:kLoadPlayer", "Next:kPropagatePlayer",
                  "Exec:kPropagatePlayer", "Next:kRequestAgeState", "Exec:kRequestAgeState",
                  "Next:kSimStateRcvd", "Next:kEnableClickables", "Exec:kEnableClickables",
                  "Next:kNotifyAgeLoaded", "Exec:kNotifyAgeLoaded"}));
    EXPECT_TRUE(Logged("Got all initial SDL states")) << "offline: no request, by itself";

    // The next link leaves first: link-out effects, unload, then the join.
    SendLink("teledahn", Rules::kBasicLink);
    EXPECT_EQ(CurrentAge(), "Teledahn") << "the .age file's spelling";
    EXPECT_EQ(Linking()->GetPrevAgeLink()->GetAgeInfo()->GetAgeFilename(), "StartUp");
    EXPECT_EQ(Linking()->GetQueuedOpcodes(), (std::vector<int>{kLeave, kJoin}));
    Frame();
    EXPECT_TRUE(Linking()->IsLeaving());
    EXPECT_FALSE(Linking()->IsEnabled()) << "disabled while leaving";
    EXPECT_FALSE(Linking()->IsLinkedIn());
    SendLink("StartUp", Rules::kBasicLink); // dropped: linking is disabled
    EXPECT_EQ(CurrentAge(), "Teledahn");
    ASSERT_TRUE(FramesUntil([&] { return !Linking()->IsLeaving(); }));
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kPlayingGame));
    // The join of Teledahn names no active player here: it is refused with
    // its text before anything is asked of a server, and the network is
    // disabled.
    ASSERT_TRUE(FramesUntil([&] { return !Linking()->IsJoining() && Linking()->IsLinkedIn(); }));
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kLinkingToOfflineAge));
    EXPECT_TRUE(Linking()->IsEnabled()) << "enabled again after a failed join too";
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
    EXPECT_TRUE(Logged("ERR: ")) << "the refusal is logged";
}

TEST_F(LinkingTest, RulesRefuseAndRestoreWithoutChangingTheCurrentLink) {
    SendLink("StartUp", Rules::kOwnedBook);
    ASSERT_EQ(CurrentAge(), "StartUp");

    // Refused before anything changes, from anywhere.
    for (const char* bad : {"../x", "sub/x", ""}) {
        SendLink(bad, Rules::kBasicLink);
        EXPECT_EQ(CurrentAge(), "StartUp") << bad;
        EXPECT_EQ(Linking()->GetPrevAgeLink()->GetAgeInfo()->GetAgeFilename(), "") << bad;
    }
    EXPECT_TRUE(Logged("Link refused: age name \"../x\" is not a plain age name"));

    // Without the vault there is nothing to visit or own: the links are
    // restored, with one line only for a peer's request.
    SendLink("Teledahn", Rules::kVisitBook);
    EXPECT_EQ(CurrentAge(), "StartUp");
    EXPECT_FALSE(Logged("sent by another player"));
    SendLink("Teledahn", Rules::kOwnedBook, true);
    EXPECT_EQ(CurrentAge(), "StartUp");
    EXPECT_EQ(Linking()->GetPrevAgeLink()->GetAgeInfo()->GetAgeFilename(), "");
    EXPECT_TRUE(Logged("Link refused: another player's link to Teledahn uses linking rule 3"));

    // An unknown age keeps its spelling; a null-send client links nowhere.
    SendLink("Nowhere", Rules::kBasicLink);
    EXPECT_EQ(CurrentAge(), "Nowhere");
    fNet->SetNullSend(true);
    SendLink("Teledahn", Rules::kBasicLink);
    EXPECT_EQ(CurrentAge(), "Nowhere");
    EXPECT_EQ(Linking()->GetPrevAgeLink()->GetAgeInfo()->GetAgeFilename(), "StartUp");
    SendLink("Teledahn", Rules::kBasicLink, true);
    EXPECT_EQ(CurrentAge(), "Nowhere");
    EXPECT_TRUE(Logged("Link refused: a link to Teledahn sent by another player cannot be made"));
    fNet->SetNullSend(false);

    // Another player's request for a link here names a member, or is dropped.
    auto* ask = new voLinkingMgrMsg;
    ask->SetCmd(voNetLinkingMgr::kLinkPlayerHere);
    ask->GetArgs()->AddInt(0, 44);
    ask->SetBCastFlag(voMessage::kNetNonLocal);
    fNet->MsgReceive(ask);
    ask->UnRef();
    EXPECT_TRUE(Logged("Link request refused: player 44 is not a member here"));
}

TEST_F(LinkingTest, OriginalBooksRegisterWithThePlayersNameAndWaitForTheVault) {
    struct Case {
        const char* player;
        const char* file;
        int rules;
        const char* userName;
        const char* description;
    };
    for (const Case& c :
         {Case{"Marcus", "Ulmeth", Rules::kBasicLink, "Marcus'", "Marcus' Ulmeth"},
          Case{"Elena", "AvatarCustomization", Rules::kVisitBook, "Elena's",
               "Elena's AvatarCustomization"},
          Case{"JAMES", "Teledahn", Rules::kOriginalBook, "JAMES'", "JAMES' Teledahn"}}) {
        voNetLinkingMgr::DestroyInstance();
        NetCommPlayer player;
        player.playerInt = 3;
        player.playerName = c.player;
        NetCommSetPlayerList({player});
        NetCommSetActivePlayerRecord(3);
        SendLink(c.file, c.rules);
        const voAgeInfoStruct* info = Linking()->GetAgeLink()->GetAgeInfo();
        EXPECT_EQ(Linking()->GetAgeLink()->GetLinkingRules(), Rules::kOriginalBook) << c.file;
        EXPECT_TRUE(Linking()->HasDeferredLink()) << c.file;
        EXPECT_EQ(info->GetAgeUserDefinedName(), c.userName) << c.file;
        EXPECT_EQ(info->GetAgeDescription(), c.description) << c.file;
        EXPECT_FALSE(info->GetAgeInstanceGuid().IsNull()) << c.file;
        EXPECT_EQ(Linking()->GetNumQueuedOps(), 0u) << "waits for the vault";

        // A visit registration never completes it, nor a node not held.
        auto* visit = new voVaultNotifyMsg;
        visit->SetType(voVaultNotifyMsg::kRegisteredVisitAge);
        visit->GetArgs()->AddInt(voNetCommon::kAgeLinkNode, 5);
        visit->Send(fNet->GetKey());
        auto* owned = new voVaultNotifyMsg;
        owned->SetType(voVaultNotifyMsg::kRegisteredOwnedAge);
        owned->GetArgs()->AddInt(voNetCommon::kAgeLinkNode, 5);
        owned->Send(fNet->GetKey());
        EXPECT_TRUE(Linking()->HasDeferredLink());
        EXPECT_EQ(Linking()->GetNumQueuedOps(), 0u);
    }
}

TEST_F(LinkingTest, APersonalLinkOfTheLocalAvatarReachesTheLinkingManager) {
    auto* avatar = new voArmatureMod;
    const voKey key = fMgr->NewKey("Armature", avatar, voLocation(0x7777, 0));
    fKeys.push_back(key);
    avatar->PersonalLink();
    EXPECT_EQ(CurrentAge(), "Personal");
    EXPECT_EQ(Linking()->GetAgeLink()->GetLinkingRules(), Rules::kOriginalBook);
    EXPECT_TRUE(Linking()->HasDeferredLink()) << "the vault registers the owned age first";
}

TEST_F(LinkingTest, ALinkForAnotherPlayerTravelsThroughTheGameServer) {
    NetCommPlayer me;
    me.playerInt = 9;
    NetCommSetPlayerList({me});
    NetCommSetActivePlayerRecord(9);
    for (uint32_t to : {0u, 9u, 12u}) {
        voAgeLinkStruct link;
        link.GetAgeInfo()->SetAgeFilename("Teledahn");
        crRef<voLinkToAgeMsg> msg(new voLinkToAgeMsg(&link), crStealRef);
        msg->Ref();                                   // the send takes one
        fNet->SetFlagsBit(voNetClientApp::kDisabled); // nothing really goes out
        voNetLinkingMgr::IDispatchMsg(msg.Get(), to);
        const bool remote = to == 12;
        EXPECT_EQ(msg->HasBCastFlag(voMessage::kNetPropagate), remote) << to;
        EXPECT_EQ(msg->HasBCastFlag(voMessage::kNetForce), remote) << to;
        EXPECT_EQ(msg->HasBCastFlag(voMessage::kNetAllowInterAge), remote) << to;
        EXPECT_EQ(msg->HasBCastFlag(voMessage::kLocalPropagate), !remote) << to;
        EXPECT_EQ(msg->GetNetReceivers() != nullptr, remote) << to;
        EXPECT_EQ(CurrentAge(), remote ? "" : "Teledahn") << to;
        voNetLinkingMgr::DestroyInstance();
    }
}

TEST_F(LinkingTest, TheLeaverMovesOnOnlyForItsOwnLinkOutAndTheUnload) {
    bool done = false;
    voNCAgeLeaver* leaver = nullptr;
    NCAgeLeaverCreate(
        &leaver, false,
        [](voNCAgeLeaver*, int type, void* notify, void* state) {
            const auto* n = static_cast<voNCAgeLeaver::CompleteNotify*>(notify);
            EXPECT_EQ(type, voNCAgeLeaver::kAgeLeaveComplete);
            EXPECT_TRUE(n->success);
            EXPECT_EQ(n->msg, "Age unloaded");
            *static_cast<bool*>(state) = true;
        },
        &done);
    EXPECT_EQ(leaver->nextOp, voNCAgeLeaver::kLinkOutFX);
    leaver->ExecNextOp();

    crRef<voLinkOutUnloadMsg> remote(new voLinkOutUnloadMsg, crStealRef);
    remote->SetPlayerID(0);
    remote->SetBCastFlag(voMessage::kNetNonLocal);
    EXPECT_TRUE(leaver->MsgReceive(remote.Get()));
    crRef<voLinkOutUnloadMsg> other(new voLinkOutUnloadMsg, crStealRef);
    other->SetPlayerID(3);
    EXPECT_TRUE(leaver->MsgReceive(other.Get()));
    EXPECT_EQ(leaver->nextOp, voNCAgeLeaver::kNoOp) << "consumed, but not moved on";
    crRef<voAgeLoadedMsg> loaded(new voAgeLoadedMsg, crStealRef);
    EXPECT_FALSE(leaver->MsgReceive(loaded.Get())) << "an age loaded goes on";

    crRef<voLinkOutUnloadMsg> mine(new voLinkOutUnloadMsg, crStealRef);
    mine->SetPlayerID(0);
    EXPECT_TRUE(leaver->MsgReceive(mine.Get()));
    EXPECT_EQ(leaver->nextOp, voNCAgeLeaver::kUnloadAge);
    leaver->ExecNextOp();
    loaded->fLoaded = false;
    EXPECT_TRUE(leaver->MsgReceive(loaded.Get()));
    leaver->ExecNextOp();
    EXPECT_TRUE(done);
}

// The avatar is loaded for the spawn point the link names, and while the
// rooms load every message the dispatcher delivers moves the load display
// on, until the display goes with the join's progress bar.
TEST_F(LinkingTest, TheJoinSpawnsAtTheLinksPointAndCountsDeliveredMessages) {
    voProgressMgr progress;
    voArmatureMod::fSpawnPointOverride = "";
    voAgeLinkStruct link;
    link.GetAgeInfo()->SetAgeFilename("StartUp");
    link.SetLinkingRules(Rules::kBasicLink);
    link.SetSpawnPoint(voSpawnPointInfo("Dock", "DockSpawnPoint"));
    (new voLinkToAgeMsg(&link))->Send(fNet->GetKey());

    ASSERT_TRUE(FramesUntil(
        [] { return voNCAgeJoiner::s_instance && voNCAgeJoiner::s_instance->progressBar; }));
    voOperationProgress* bar = voNCAgeJoiner::s_instance->progressBar.get();
    bar->SetLength(1000.f);
    const float before = bar->GetProgress();
    for (int i = 0; i < 3; ++i)
        (new voEvalMsg)->Send(fClient->GetKey());
    EXPECT_GE(bar->GetProgress(), before + 3.f) << "one step for each delivery";

    ASSERT_TRUE(FramesUntil([&] { return Logged("Local: Loading player Male"); }));
    EXPECT_EQ(voArmatureMod::fSpawnPointOverride, "dockspawnpoint");
    AvatarPagesIn();
    ASSERT_TRUE(FramesUntil([&] { return !Linking()->IsJoining(); }));
    EXPECT_TRUE(Linking()->IsLinkedIn());
    EXPECT_EQ(voNCAgeJoiner::s_instance, nullptr);
    // The callback went with the progress bar: deliveries touch nothing.
    (new voEvalMsg)->Send(fClient->GetKey());
    voArmatureMod::fSpawnPointOverride = "";
}

TEST_F(LinkingTest, AJoinerCompletesOnceAndFailsWithTheLoadersText) {
    NetCommAge age;
    age.ageDatasetName = "startup";
    std::vector<std::string> results;
    voNCAgeJoiner* joiner = nullptr;
    NCAgeJoinerCreate(
        &joiner, age, false,
        [](voNCAgeJoiner* self, int, void* notify, void* state) {
            const auto* n = static_cast<voNCAgeJoiner::CompleteNotify*>(notify);
            static_cast<std::vector<std::string>*>(state)->push_back(
                (n->success ? "ok " : "failed ") + std::string(n->msg.c_str()));
            self->Complete(true, "again"); // a second completion does nothing
        },
        &results);
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kLinkingToOfflineAge)) << "any letter case";
    // A player page of another player, of an unload, or without a key
    // leaves it waiting.
    for (int i = 0; i < 3; ++i) {
        crRef<voPlayerPageMsg> page(new voPlayerPageMsg, crStealRef);
        page->fPlayer = i == 2 ? voKey() : fAvatar;
        page->fLocallyOriginated = i != 0;
        page->fUnload = i == 1;
        EXPECT_FALSE(joiner->MsgReceive(page.Get()));
        EXPECT_NE(joiner->nextOp, voNCAgeJoiner::kPropagatePlayer) << i;
    }
    // The loader is busy with another age: the load cannot start.
    std::ofstream(fDir / "Other.age") << "SequencePrefix=7\nPage=Hall,1\n";
    Room(7, "Other", "Hall");
    ST::string error;
    ASSERT_TRUE(fLoader->LoadAge("Other", &error)) << error.c_str();
    joiner->nextOp = voNCAgeJoiner::kLoadAge;
    joiner->ExecNextOp();
    EXPECT_EQ(results,
              (std::vector<std::string>{
                  "failed Failed to load age startup: Already loading or unloading an age"}));
    EXPECT_EQ(voNCAgeJoiner::s_instance, nullptr);
}

// Another player links this one only by a basic link, as LinkPlayerToAge
// sends it: any other rule, also the one an age always takes, would register
// or look up ages in this player's vault on the other player's word.
TEST_F(LinkingTest, AnotherPlayersLinkIsABasicLinkOrRefused) {
    struct Case {
        const char* age;
        int rule;
        bool linked;
    };
    const Case cases[] = {
        {"Kadish", Rules::kBasicLink, true},
        {"Teledahn", Rules::kOriginalBook, false},
        {"Teledahn", Rules::kOwnedBook, false},
        {"Teledahn", Rules::kVisitBook, false},
        {"Teledahn", Rules::kSubAgeBook, false},
        {"Teledahn", Rules::kChildAgeBook, false},
        {"AvatarCustomization", Rules::kBasicLink, false}, // always an original-book link
        {"StartUp", Rules::kOwnedBook, true},              // always a basic link
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.age) + " " + std::to_string(c.rule));
        const ST::string before = CurrentAge();
        SendLink(c.age, c.rule, true);
        if (c.linked)
            EXPECT_EQ(CurrentAge(), c.age);
        else {
            EXPECT_EQ(CurrentAge(), before);
            EXPECT_TRUE(Logged(ST::format("Link refused: another player's link to {} uses "
                                          "linking rule",
                                          c.age)
                                   .to_std_string()));
        }
    }
}

} // namespace
} // namespace test
