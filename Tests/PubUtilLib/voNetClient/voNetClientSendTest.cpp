// Sending: engine messages and net messages from the network client
// manager to the loopback game server, read back there as the server reads
// them.
#include "support/PumpUntil.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetTransport.h"

#include "CoreLib/crStream.h"
#include "NetClientMgrFixture.h"
#include "support/GameClock.h"
#include "support/servers/GameClientSession.h"
#include "support/servers/GamePeer.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetGameLib/voNetCliGame.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voUnifiedTime/voClientUnifiedTime.h"

#include <chrono>
#include <functional>
#include <thread>

namespace test {
namespace {

constexpr uint32_t kLoopbackHost = 0x0100007F;
constexpr uint32_t kMe = 7;
const voLocation kRoom(0x00010021, 0);

class SendTest : public NetClientMgrTest {
protected:
    void SetUp() override {
        NetClientMgrTest::SetUp();
        test::StartGameClientSession(fPeer.Port(), kMe);

        NetCliGameStartConnect(kLoopbackHost);
        bool joined = false;
        NetCliGameJoinAgeRequest(1, voUUID(), kMe, [&](ENetError) { joined = true; });
        ASSERT_TRUE(PumpUntil([&] { return joined; }));
        fReceiver = fMgr->AddKey(voUoid(kRoom, voNotifyMsg::Index(), "Door"));
    }
    void TearDown() override {
        fReceiver = nullptr;
        test::StopGameClientSession();
        NetClientMgrTest::TearDown();
    }

    static bool PumpUntil(const std::function<bool()>& done) {
        return test::PumpUntil(done, NetClientUpdate, std::chrono::seconds(5));
    }

    // Sends a marker and waits for it: everything sent before it has then
    // arrived, in order. The messages before the marker are returned.
    std::vector<GamePeer::NetMsg> Arrived() {
        voNetMsgPlayerPageMarker();
        EXPECT_TRUE(fPeer.WaitForNetMsg(voNetMsgPagingRoom::Index(), ++fMarkers));
        std::vector<GamePeer::NetMsg> out;
        for (const auto& msg : fPeer.NetMessages()) {
            if (msg.classIndex != voNetMsgPagingRoom::Index())
                out.push_back(msg);
        }
        return out;
    }
    void voNetMsgPlayerPageMarker() {
        voNetMsgPagingRoom marker;
        fNet->SendMsg(&marker);
    }

    template <class T>
    static crRef<T> Read(const GamePeer::NetMsg& got) {
        crRef<T> msg(new T, crStealRef);
        crReadOnlyStream stream(static_cast<int>(got.bytes.size()),
                                reinterpret_cast<const uint8_t*>(got.bytes.data()));
        EXPECT_NE(msg->PeekBuffer(&stream), 0);
        return msg;
    }

    crRef<voNotifyMsg> Notify() {
        crRef<voNotifyMsg> msg(new voNotifyMsg, crStealRef);
        msg->AddReceiver(fReceiver);
        msg->SetBCastFlag(voMessage::kNetPropagate);
        return msg;
    }

    GamePeer fPeer;
    voKey fReceiver;
    size_t fMarkers = 0;
};

TEST_F(SendTest, APropagatedMessageReachesTheGameServerWrapped) {
    // Through the dispatcher, as every engine message for the network goes.
    auto notify = Notify();
    notify->Ref(); // the dispatcher takes one reference
    notify->Send();
    const auto got = Arrived();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].classIndex, voNetMsgGameMessage::Index());
    auto net = Read<voNetMsgGameMessage>(got[0]);
    EXPECT_TRUE(net->IsBitSet(voNetMessage::kHasGameMsgRcvrs));
    EXPECT_TRUE(net->IsBitSet(voNetMessage::kNeedsReliableSend));
    EXPECT_TRUE(net->IsBitSet(voNetMessage::kHasTimeSent));
    EXPECT_TRUE(net->IsBitSet(voNetMessage::kHasPlayerID));
    EXPECT_EQ(net->GetPlayerID(), kMe);
    EXPECT_EQ(net->StreamInfo()->GetStreamType(), static_cast<int16_t>(voNotifyMsg::Index()));
    EXPECT_EQ(net->StreamInfo()->GetCompressionType(), voNetMessage::kCompressionDont);
    EXPECT_TRUE(net->GetDeliveryTime().AtEpoch());
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kSendingActions));
}

TEST_F(SendTest, ReceiversBroadcastAndDeliveryTime) {
    GameClock clock;
    const double saved = voClientUnifiedTime::GetSysTimeOffset();
    voClientUnifiedTime::SetSysTimeOffset(1000.0);

    auto byType = Notify();
    byType->SetBCastFlag(voMessage::kBCastByType);
    fNet->ISendGameMessage(byType.Get());

    crRef<voNotifyMsg> reserved(new voNotifyMsg, crStealRef);
    reserved->AddReceiver(fMgr->FindKey(voUoid(kClient_KEY)));
    fNet->ISendGameMessage(reserved.Get());

    auto later = Notify();
    const double when = GameClock::Now() + 10.5;
    later->SetTimeStamp(when);
    fNet->ISendGameMessage(later.Get());

    auto past = Notify();
    past->SetTimeStamp(GameClock::Now() - 1);
    fNet->ISendGameMessage(past.Get());
    EXPECT_EQ(past->GetTimeStamp(), 0.0);

    auto unreliable = Notify();
    unreliable->SetBCastFlag(voMessage::kNetSendUnreliable);
    unreliable->SetBCastFlag(voMessage::kNetAllowInterAge);
    fNet->ISendGameMessage(unreliable.Get());

    const auto got = Arrived();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_FALSE(Read<voNetMsgGameMessage>(got[0])->IsBitSet(voNetMessage::kHasGameMsgRcvrs));
    EXPECT_FALSE(Read<voNetMsgGameMessage>(got[1])->IsBitSet(voNetMessage::kHasGameMsgRcvrs));
    const voUnifiedTime delivery = Read<voNetMsgGameMessage>(got[2])->GetDeliveryTime();
    const double expected = when - 1000.0;
    EXPECT_EQ(delivery.GetSecs(), static_cast<int64_t>(expected) & 0xFFFFFFFF);
    EXPECT_NEAR(delivery.GetMicros(), (expected - std::floor(expected)) * 1e6, 2);
    EXPECT_TRUE(Read<voNetMsgGameMessage>(got[3])->GetDeliveryTime().AtEpoch());
    auto last = Read<voNetMsgGameMessage>(got[4]);
    EXPECT_FALSE(last->IsBitSet(voNetMessage::kNeedsReliableSend));
    EXPECT_TRUE(last->IsBitSet(voNetMessage::kInterAgeRouting));
    voClientUnifiedTime::SetSysTimeOffset(saved);
}

TEST_F(SendTest, DirectedAndCloneMessages) {
    auto directed = Notify();
    directed->AddNetReceivers({kMe, 9, 11});
    fNet->ISendGameMessage(directed.Get());
    auto toMe = Notify();
    toMe->AddNetReceiver(kMe);
    fNet->ISendGameMessage(toMe.Get());
    crRef<voLoadCloneMsg> clone(new voLoadCloneMsg, crStealRef);
    clone->AddReceiver(fReceiver);
    fNet->ISendGameMessage(clone.Get());

    const auto got = Arrived();
    ASSERT_EQ(got.size(), 3u);
    ASSERT_EQ(got[0].classIndex, voNetMsgGameMessageDirected::Index());
    auto first = Read<voNetMsgGameMessageDirected>(got[0]);
    ASSERT_EQ(first->Receivers()->GetNumReceivers(), 2u);
    EXPECT_EQ(first->Receivers()->GetReceiverPlayerID(0), 9u);
    EXPECT_EQ(first->Receivers()->GetReceiverPlayerID(1), 11u);
    EXPECT_EQ(Read<voNetMsgGameMessageDirected>(got[1])->Receivers()->GetNumReceivers(), 0u);
    ASSERT_EQ(got[2].classIndex, voNetMsgLoadClone::Index());
    auto load = Read<voNetMsgLoadClone>(got[2]);
    EXPECT_FALSE(load->GetIsPlayer());
    EXPECT_EQ(load->GetIsLoading(), clone->GetIsLoading());
    EXPECT_FALSE(load->GetIsInitialState());
}

TEST_F(SendTest, SilenceDropsOnlyVoiceAndChat) {
    fNet->SetFlagsBit(voNetClientApp::kSilencePlayer);
    crRef<vfTakMsg> chat(new vfTakMsg(vfTakMsg::kHACKChatMsg), crStealRef);
    chat->SetBCastFlag(voMessage::kNetPropagate);
    fNet->ISendGameMessage(chat.Get());
    voNetMsgVoice voice;
    EXPECT_EQ(fNet->SendMsg(&voice), -1);
    // A chat message wrapped by someone else is read back to tell.
    crRef<vfTakMsg> inner(new vfTakMsg(vfTakMsg::kHACKChatMsg), crStealRef);
    crRAMStream bytes;
    fMgr->WriteCreatable(&bytes, inner.Get());
    voNetMsgGameMessage wrapped;
    wrapped.StreamInfo()->CopyStream(&bytes);
    EXPECT_EQ(fNet->SendMsg(&wrapped), -1);
    fNet->ISendGameMessage(Notify().Get());

    const auto got = Arrived();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Read<voNetMsgGameMessage>(got[0])->StreamInfo()->GetStreamType(),
              static_cast<int16_t>(voNotifyMsg::Index()));
}

// Voice goes to the members of the talk list, in its order, and to this
// client too when it asked for its own voice back.
TEST_F(SendTest, VoiceGoesToTheTalkListAndEchoAddsTheSender) {
    voNetTransport& members = fNet->GetTransport();
    for (uint32_t id : {50u, 60u, 70u}) {
        auto* member = new voNetTransportMember(fNet);
        member->SetPlayerID(id);
        ASSERT_GE(members.AddMember(member), 0);
    }
    // Member 60 stopped listening to this client.
    fNet->GetTalkList().RemoveMember(members.GetMemberByID(60));
    const auto receivers = [](const GamePeer::NetMsg& got) {
        auto voice = Read<voNetMsgVoice>(got);
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < voice->Receivers()->GetNumReceivers(); ++i)
            ids.push_back(voice->Receivers()->GetReceiverPlayerID(i));
        return ids;
    };

    voNetMsgVoice voice;
    voice.Receivers()->AddReceiverPlayerID(99); // whatever it held is replaced
    EXPECT_EQ(fNet->SendMsg(&voice), 0);
    voNetMsgVoice echoed;
    echoed.SetBit(voNetMessage::kEchoBackToSender);
    EXPECT_EQ(fNet->SendMsg(&echoed), 0);
    fNet->GetTalkList().Clear();
    voNetMsgVoice alone;
    EXPECT_EQ(fNet->SendMsg(&alone), 0);

    const auto got = Arrived();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(receivers(got[0]), (std::vector<uint32_t>{50, 70}));
    EXPECT_EQ(receivers(got[1]), (std::vector<uint32_t>{50, 70, kMe}));
    EXPECT_EQ(receivers(got[2]), std::vector<uint32_t>{}) << "off the talk list: nobody";
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kSendingVoice));
}

TEST_F(SendTest, TheScreenDropsOnlyWhenAskedAndNothingGoesOnceDisabled) {
    crRef<voConsoleMsg> console(new voConsoleMsg, crStealRef);
    console->AddReceiver(fReceiver);
    fNet->ISendGameMessage(console.Get()); // refused, logged, still sent
    fNet->SetFlagsBit(voNetApp::kScreenMessages);
    fNet->ISendGameMessage(console.Get()); // refused and dropped
    const auto got = Arrived();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Read<voNetMsgGameMessage>(got[0])->StreamInfo()->GetStreamType(),
              static_cast<int16_t>(voConsoleMsg::Index()));

    fNet->QueueDisableNet(false, nullptr);
    voNetMsgPagingRoom room;
    EXPECT_EQ(fNet->SendMsg(&room), -1);
}

TEST_F(SendTest, QueuedPagingRoomsGoOutOnTheFirstUpdateWhilePlaying) {
    auto* room = new voNetMsgPagingRoom;
    room->AddRoom(fReceiver);
    ASSERT_TRUE(fNet->AddPendingPagingRoomMsg(room));
    fNet->Update(GameClock::Now());
    EXPECT_EQ(fNet->GetNumPendingPagingRoomMsgs(), 1u) << "not playing yet";
    fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
    fNet->Update(GameClock::Now());
    EXPECT_EQ(fNet->GetNumPendingPagingRoomMsgs(), 0u);
    ASSERT_TRUE(fPeer.WaitForNetMsg(voNetMsgPagingRoom::Index(), 1));
    auto sent = Read<voNetMsgPagingRoom>(fPeer.NetMessages().at(0));
    ASSERT_EQ(sent->GetNumRooms(), 1u);
    EXPECT_EQ(sent->GetRoom(0), kRoom);
    EXPECT_EQ(sent->GetPlayerID(), kMe);
}

} // namespace
} // namespace test
