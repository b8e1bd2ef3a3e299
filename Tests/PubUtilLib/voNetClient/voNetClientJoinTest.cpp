// The incoming side of a join against the loopback game server: the age's
// initial state records and their count, members and game messages, read
// by the comm layer from the connection and applied by the manager's
// incoming handler.
#include "voNetClient/voNetClientMgr.h"

#include "CoreLib/crStream.h"
#include "LampState.h"
#include "NetClientMgrFixture.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/servers/GameClientSession.h"
#include "support/servers/GamePeer.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voNetClient/voNCAgeJoiner.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetGameLib/voNetCliGame.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voSDL/voStateDataRecord.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace test {
namespace {

// On a little-endian host the lowest byte, 7F, comes first in memory, so the value is already in
// network byte order.
constexpr uint32_t kLoopbackHost = 0x0100007F;
constexpr uint32_t kMe = 7;
const voLocation kRoom(0x00010041, 0);

// Each test starts with the game join answered but no age state requested, so it can still add
// initial states to fPeer before it asks for them. TearDown undoes SetUp in roughly the reverse
// order.
class JoinTest : public NetClientMgrTest, public sdltest::SDLEnv {
protected:
    void SetUp() override {
        NetClientMgrTest::SetUp();
        Begin();
        Parse(kLampStateDesc);
        // The session is given the port of fPeer and must be started before the client connects.
        // It gets the same player id as the join request below.
        test::StartGameClientSession(fPeer.Port(), kMe);
        fNet->Init();
        // Lets the tests count the manager's own notices, or catch them through fOnReceive.
        crgResMgr::Dispatch()->RegisterForType(voNetClientMgrMsg::Index(), fClient->GetKey());

        NetCliGameStartConnect(kLoopbackHost);
        bool joined = false;
        // The callback captures a local by reference, so SetUp pumps here until the answer has
        // come.
        NetCliGameJoinAgeRequest(1, voUUID(), kMe, [&](ENetError) { joined = true; });
        ASSERT_TRUE(PumpUntil([&] { return joined; }));
    }
    void TearDown() override {
        test::StopGameClientSession();
        // The SDL manager is reached through a singleton, so its pointer to the net client is
        // cleared before the base fixture is torn down.
        voSDLMgr::GetInstance()->SetNetApp(nullptr);
        NetClientMgrTest::TearDown();
        End();
    }

    // The client's network work is driven from the test's own thread by NetClientUpdate. The
    // condition is tested before the deadline and before the first update, so one that already
    // holds returns true at once. After five seconds without success the result is false, and a
    // lost message fails the test instead of hanging it.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            NetClientUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    bool Logged(const std::string& part) const { return !NetLogLines(part).empty(); }

    // Held by value, so it exists before SetUp asks for its port and outlives TearDown.
    GamePeer fPeer;
};

TEST_F(JoinTest, InitialStatesThenTheCountFinishTheLoadAndLaterOnesAreKeptOrDiscarded) {
    voKey lampKey;
    auto* lamp = fMgr->AddLoaded<SynchedRecorder>("lamp", &lampKey);
    // Only a key, with no object loaded behind it. Its record can't be applied and is the one that
    // stays pending below.
    const voKey later = fMgr->AddKey(voUoid(kRoom, voSceneObject::Index(), "later"));
    fPeer.AddInitialState(*LampState(lampKey->GetUoid(), 4, true));
    fPeer.AddInitialState(*LampState(later->GetUoid(), 5, true));

    // Both flags are set by hand because no joiner runs in this test; creating an online one sets
    // them, as a later test checks.
    fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    fNet->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount);
    voNetMsgGameStateRequest request;
    fNet->SendMsg(&request);
    ASSERT_TRUE(PumpUntil([&] { return Logged("Got all initial SDL states"); }));
    EXPECT_TRUE(Logged("Initial age SDL count: 2"));
    // One line for each of the two records, which arrive while the count is still outstanding.
    EXPECT_EQ(NetLogLines("Need initial SDL state count").size(), 2u);
    // The end of the load is announced once, not once per record.
    EXPECT_EQ(fClient->Count(voNetClientMgrMsg::Index()), 1u);
    EXPECT_EQ(
        std::count(lamp->fClasses.begin(), lamp->fClasses.end(), voSDLModifierStateMsg::Index()),
        1);
    EXPECT_EQ(fNet->GetNumPendingLoads(), 1u) << "kept while loading";

    fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState, false);
    fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
    // The object for the pending record is still not loaded, so this single update has to drop the
    // record rather than apply it.
    fNet->Update(1.0);
    EXPECT_EQ(fNet->GetNumPendingLoads(), 0u) << "discarded once playing";
}

TEST_F(JoinTest, MembersAndGameMessagesFromTheServerArrive) {
    ASSERT_EQ(fPeer.JoinedConnections().size(), 1u);
    const auto conn = fPeer.JoinedConnections()[0];
    voKey lampKey;
    auto* lamp = fMgr->AddLoaded<SynchedRecorder>("lamp", &lampKey);

    voNetMsgMembersList list;
    auto* info = new voNetMsgMemberInfoHelper;
    info->GetClientGuid()->SetPlayerID(30);
    info->GetClientGuid()->SetPlayerName("Bob");
    list.MemberListInfo()->AddMember(info);
    fPeer.SendNetMsg(conn, list);
    // Player 30 must be a member before the game message is sent: the last check looks that member
    // up by id and uses the result directly.
    ASSERT_TRUE(PumpUntil([&] { return fNet->GetNumMembers() == 1; }));
    EXPECT_EQ(fNet->GetMemberPlayerID(0), 30u);

    crRef<voNotifyMsg> notify(new voNotifyMsg, crStealRef);
    notify->AddReceiver(lampKey);
    notify->SetBCastFlag(voMessage::kNetPropagate);
    crRAMStream stream;
    crgResMgr::ResMgr()->WriteCreatable(&stream, notify.Get());
    voNetMsgGameMessage game;
    game.StreamInfo()->CopyStream(&stream);
    game.SetPlayerID(30);
    fPeer.SendNetMsg(conn, game);
    ASSERT_TRUE(PumpUntil([&] {
        return std::count(lamp->fClasses.begin(), lamp->fClasses.end(), voNotifyMsg::Index()) == 1;
    }));
    // Receiving the game message also marks its sender as sending actions.
    EXPECT_TRUE(fNet->GetTransport().GetMemberByID(30)->GetTransportFlags() &
                voNetTransportMember::kSendingActions);
}

TEST_F(JoinTest, AnOnlineJoinerAsksTheGameServerForMembersAndStateAndMovesOnWhenAllArrive) {
    voKey lampKey;
    fMgr->AddLoaded<SynchedRecorder>("lamp", &lampKey);
    fPeer.AddInitialState(*LampState(lampKey->GetUoid(), 4, true));
    NetCommAge age;
    age.ageDatasetName = "Teledahn";
    int completions = 0;
    voNCAgeJoiner* joiner = nullptr;
    // The callback captures nothing and reaches the counter through the user pointer, so
    // completions has to outlive the joiner's use of it.
    NCAgeJoinerCreate(
        &joiner, age, false, [](voNCAgeJoiner*, int, void*, void* n) { ++*static_cast<int*>(n); },
        &completions);
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kLinkingToOfflineAge));
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kLoadingInitialAgeState));
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount));

    // The state the joiner is forwarded while the game server answers.
    std::vector<crRef<voMessage>> notices;
    // The notices are held by reference count, so one can be handed to the joiner after its
    // dispatch is over.
    fClient->fOnReceive = [&](voMessage* msg) {
        if (voNetClientMgrMsg::ConvertNoRef(msg))
            notices.emplace_back(msg);
    };
    // Setting the step by hand skips the earlier ones, so ExecNextOp goes straight to the requests
    // for members and state.
    joiner->nextOp = voNCAgeJoiner::kRequestAgeState;
    joiner->ExecNextOp();
    ASSERT_TRUE(fPeer.WaitForNetMsg(voNetMsgMembersListReq::Index()));
    ASSERT_TRUE(fPeer.WaitForNetMsg(voNetMsgGameStateRequest::Index()));
    EXPECT_EQ(joiner->nextOp, voNCAgeJoiner::kNoOp) << "waits for the states";
    ASSERT_TRUE(PumpUntil([&] { return !notices.empty(); }));
    EXPECT_TRUE(Logged("Initial age SDL count: 1"));
    EXPECT_TRUE(joiner->MsgReceive(notices[0].Get()));
    // The log line below shows that kEnableClickables was passed on the way, so one notice carries
    // the joiner over more than one step.
    EXPECT_EQ(joiner->nextOp, voNCAgeJoiner::kDestroyProgressBar);
    EXPECT_TRUE(Logged("AgeJoiner: Next:kEnableClickables"));

    // A failed link to the age ends the join with its text.
    crRef<voNetCommLinkToAgeMsg> failed(new voNetCommLinkToAgeMsg, crStealRef);
    failed->result = kNetErrAgeNotFound;
    EXPECT_TRUE(joiner->MsgReceive(failed.Get()));
    EXPECT_EQ(completions, 1);
}

TEST_F(JoinTest, ALinkForAnotherPlayerReachesTheGameServerAddressedToThatPlayer) {
    voAgeLinkStruct link;
    link.GetAgeInfo()->SetAgeFilename("Teledahn");
    link.SetLinkingRules(voNetCommon::LinkingRules::kOwnedBook);
    voNetLinkingMgr::GetInstance()->LinkPlayerToAge(&link, 30);
    ASSERT_TRUE(fPeer.WaitForNetMsg(voNetMsgGameMessageDirected::Index()));
    EXPECT_EQ(voNetLinkingMgr::GetInstance()->GetAgeLink()->GetAgeInfo()->GetAgeFilename(), "")
        << "not linked here";

    GamePeer::NetMsg got;
    // The last directed message wins if there are several.
    for (const GamePeer::NetMsg& m : fPeer.NetMessages())
        if (m.classIndex == voNetMsgGameMessageDirected::Index())
            got = m;
    crRef<voNetMsgGameMessageDirected> directed(new voNetMsgGameMessageDirected, crStealRef);
    crReadOnlyStream outer(static_cast<int>(got.bytes.size()),
                           reinterpret_cast<const uint8_t*>(got.bytes.data()));
    ASSERT_NE(directed->PeekBuffer(&outer), 0);
    ASSERT_EQ(directed->Receivers()->GetNumReceivers(), 1u);
    EXPECT_EQ(directed->Receivers()->GetReceiverPlayerID(0), 30u);
    // The message has two layers: the directed net message names the receiver, and its stream
    // holds the serialized link message, which is read back as a creatable.
    const voNetMsgStreamHelper* inner = directed->StreamInfo();
    crReadOnlyStream body(static_cast<int>(inner->GetStreamBufLen()), inner->GetStreamBuf());
    crRef<voCreatable> sent(crgResMgr::ResMgr()->ReadCreatable(&body), crStealRef);
    auto* linkMsg = voLinkToAgeMsg::ConvertNoRef(sent.Get());
    ASSERT_NE(linkMsg, nullptr);
    EXPECT_EQ(linkMsg->GetAgeLink()->GetAgeInfo()->GetAgeFilename(), "Teledahn");
    // The link was given kOwnedBook above, so the rule is replaced before sending, while the age's
    // filename is kept.
    EXPECT_EQ(linkMsg->GetAgeLink()->GetLinkingRules(), voNetCommon::LinkingRules::kBasicLink);
    for (uint32_t flag : {uint32_t(voMessage::kNetAllowInterAge), uint32_t(voMessage::kNetForce),
                          uint32_t(voMessage::kNetPropagate)})
        EXPECT_TRUE(linkMsg->HasBCastFlag(flag)) << flag;
    // Without this flag the link message isn't meant for local delivery, which fits the empty age
    // link checked above.
    EXPECT_FALSE(linkMsg->HasBCastFlag(voMessage::kLocalPropagate));
}

} // namespace
} // namespace test
