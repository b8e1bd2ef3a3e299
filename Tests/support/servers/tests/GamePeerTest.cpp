#include "support/servers/GamePeer.h"
#include "ChannelTestClient.h"
#include "support/servers/NetResults.h"

#include "CoreLib/crStream.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voNetMessage/voNetMsgVoice.h"

#include <gtest/gtest.h>

namespace test {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

std::string Poke(voNetMessage& msg) {
    crRAMStream out;
    msg.PokeBuffer(&out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetEOF());
}

template <class T>
bool Peek(T& msg, const std::string& bytes) {
    crReadOnlyStream in(static_cast<int>(bytes.size()), bytes.data());
    return msg.PeekBuffer(&in) != 0;
}

class GamePeerTest : public ::testing::Test {
protected:
    // A client connected, through the handshake and joined.
    std::unique_ptr<ChannelTestClient> Join(uint32_t playerId) {
        auto client = std::make_unique<ChannelTestClient>(GameCli2Srv(), GameSrv2Cli());
        EXPECT_TRUE(client->Open(peer.Port(), MakeGameConnect(TestProductId(), {}, {})));
        EXPECT_TRUE(client->HandshakeClear());
        client->Send(kCli2Game_JoinAgeRequest, {playerId, 5u, std::string(16, '\x01'), playerId});
        auto reply = client->ReceiveId(kGame2Cli_JoinAgeReply);
        EXPECT_TRUE(reply);
        if (reply) {
            EXPECT_EQ(reply->U32(0), playerId);
            EXPECT_EQ(reply->U32(1), kNetSuccess);
        }
        return client;
    }

    static void SendNetMsg(ChannelTestClient& client, voNetMessage& msg) {
        const std::string bytes = Poke(msg);
        client.Send(kCli2Game_PropagateBuffer,
                    {uint32_t(msg.ClassIndex()), static_cast<uint32_t>(bytes.size()), bytes});
    }

    GamePeer peer;
};

TEST_F(GamePeerTest, AnswersJoinAndPing) {
    auto client = Join(7);
    EXPECT_EQ(peer.JoinedConnections().size(), 1u);
    client->Send(kCli2Game_PingRequest, {1234u});
    EXPECT_EQ(client->ReceiveId(kGame2Cli_PingReply)->U32(0), 1234u);

    peer.SetJoinResult(kNetErrAgeNotFound);
    ChannelTestClient refused(GameCli2Srv(), GameSrv2Cli());
    ASSERT_TRUE(refused.Open(peer.Port(), MakeGameConnect(TestProductId(), {}, {})));
    ASSERT_TRUE(refused.HandshakeClear());
    refused.Send(kCli2Game_JoinAgeRequest, {9u, 5u, std::string(16, '\0'), 9u});
    EXPECT_EQ(refused.ReceiveId(kGame2Cli_JoinAgeReply)->U32(1), kNetErrAgeNotFound);
    EXPECT_EQ(peer.JoinedConnections().size(), 1u);
}

TEST_F(GamePeerTest, AnswersTheGameStateRequestWithTheStatesAndTheirCount) {
    for (int i = 0; i < 3; ++i) {
        voNetMsgSDLState state;
        state.SetIsInitialState(true);
        state.SetPersistOnServer(i != 1);
        peer.AddInitialState(state);
    }
    auto client = Join(1);
    voNetMsgGameStateRequest request;
    SendNetMsg(*client, request);
    for (int i = 0; i < 3; ++i) {
        auto buffer = client->ReceiveId(kGame2Cli_PropagateBuffer);
        ASSERT_TRUE(buffer);
        ASSERT_EQ(buffer->U32(0), voNetMsgSDLState::Index());
        voNetMsgSDLState state;
        ASSERT_TRUE(Peek(state, buffer->Bytes(2)));
        EXPECT_TRUE(state.IsInitialState());
        EXPECT_EQ(state.GetPersistOnServer(), i != 1);
    }
    auto last = client->ReceiveId(kGame2Cli_PropagateBuffer);
    ASSERT_TRUE(last);
    ASSERT_EQ(last->U32(0), voNetMsgInitialAgeStateSent::Index());
    voNetMsgInitialAgeStateSent sent;
    ASSERT_TRUE(Peek(sent, last->Bytes(2)));
    EXPECT_EQ(sent.GetNumInitialSDLStates(), 3u);
    EXPECT_TRUE(peer.WaitForNetMsg(voNetMsgGameStateRequest::Index()));
}

TEST_F(GamePeerTest, AnswersTheMemberListRequest) {
    voNetMsgMembersList list;
    auto* member = new voNetMsgMemberInfoHelper;
    member->SetFlags(0x5);
    list.MemberListInfo()->AddMember(member);
    peer.SetMembersList(list);
    auto client = Join(1);
    voNetMsgMembersListReq request;
    SendNetMsg(*client, request);
    auto reply = client->ReceiveId(kGame2Cli_PropagateBuffer);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->U32(0), voNetMsgMembersList::Index());
    voNetMsgMembersList got;
    ASSERT_TRUE(Peek(got, reply->Bytes(2)));
    ASSERT_EQ(got.MemberListInfo()->GetNumMembers(), 1u);
    EXPECT_EQ(got.MemberListInfo()->GetMember(0)->GetFlags(), 0x5u);
}

TEST_F(GamePeerTest, RelaysBroadcastMessagesToTheOtherJoinedClientsOnly) {
    auto a = Join(1);
    auto b = Join(2);
    voNetMsgVoice voice;
    voice.SetNumFrames(2);
    voice.SetVoiceData("abcd", 4);
    SendNetMsg(*a, voice);
    auto relayed = b->ReceiveId(kGame2Cli_PropagateBuffer);
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed->U32(0), voNetMsgVoice::Index());
    EXPECT_EQ(relayed->Bytes(2), Poke(voice));
    EXPECT_FALSE(a->Receive(100ms));

    // A message that does not ask for broadcast stays with the server.
    voNetMsgSDLState state;
    SendNetMsg(*a, state);
    ASSERT_TRUE(peer.WaitForNetMsg(voNetMsgSDLState::Index()));
    EXPECT_FALSE(b->Receive(100ms));
}

TEST_F(GamePeerTest, ClosesTheConnectionOfABufferThatDoesNotRead) {
    auto good = Join(1);
    auto bad = Join(2);
    const std::string cut = Poke(*crRef<voNetMsgVoice>(new voNetMsgVoice, crStealRef)).substr(0, 3);
    bad->Send(kCli2Game_PropagateBuffer,
              {uint32_t(voNetMsgVoice::Index()), static_cast<uint32_t>(cut.size()), cut});
    EXPECT_EQ(bad->Socket().WaitForEnd(), 0);
    EXPECT_TRUE(peer.WaitForRecord("does not read"));
    bad = Join(3);
    bad->Send(kCli2Game_PropagateBuffer, {0xFFFFu, 0u, ""s});
    EXPECT_EQ(bad->Socket().WaitForEnd(), 0);
    good->Send(kCli2Game_PingRequest, {1u});
    EXPECT_TRUE(good->ReceiveId(kGame2Cli_PingReply));
}

TEST_F(GamePeerTest, CarriesGameManagerMessagesBothWaysAndNetMessagesOnDemand) {
    auto client = Join(1);
    const std::string mgrMsg = "\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x14\x00\x00\x00"
                               "\x07\x00\x00\x00"s;
    client->Send(kCli2Game_GameMgrMsg, {static_cast<uint32_t>(mgrMsg.size()), mgrMsg});
    ASSERT_TRUE(peer.WaitForMessage(kCli2Game_GameMgrMsg));
    EXPECT_EQ(peer.Messages(kCli2Game_GameMgrMsg)[0].msg.Bytes(1), mgrMsg);

    const auto conn = peer.JoinedConnections().at(0);
    peer.SendGameMgrMsg(conn, mgrMsg);
    EXPECT_EQ(client->ReceiveId(kGame2Cli_GameMgrMsg)->Bytes(1), mgrMsg);
    voNetMsgInitialAgeStateSent sent;
    sent.SetNumInitialSDLStates(4);
    peer.SendNetMsg(conn, sent);
    auto buffer = client->ReceiveId(kGame2Cli_PropagateBuffer);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Bytes(2), Poke(sent));
}

} // namespace
} // namespace test
