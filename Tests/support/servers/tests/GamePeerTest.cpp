#include "support/servers/GamePeer.h"
#include "ChannelTestClient.h"
#include "support/servers/NetResults.h"
#include "support/servers/state/ServerStateMerge.h"

#include "CoreLib/crStream.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgPlayerPage.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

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
    // A client connected, through the handshake and joined: the join's
    // reply, then the message that says whether it owns the age's group
    // (returned in owns).
    std::unique_ptr<ChannelTestClient> Join(uint32_t playerId, bool* owns = nullptr) {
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
        auto ownership = NextNetMsg<voNetMsgGroupOwner>(*client);
        EXPECT_TRUE(ownership && ownership->GetGroups().size() == 1);
        if (owns && ownership && !ownership->GetGroups().empty())
            *owns = ownership->GetGroups().front().fOwnIt;
        return client;
    }

    static void SendNetMsg(ChannelTestClient& client, voNetMessage& msg) {
        const std::string bytes = Poke(msg);
        client.Send(kCli2Game_PropagateBuffer,
                    {uint32_t(msg.ClassIndex()), static_cast<uint32_t>(bytes.size()), bytes});
    }

    // The next propagated net message, when it is of class T (else null).
    template <class T>
    static crRef<T> NextNetMsg(ChannelTestClient& client) {
        auto buffer = client.ReceiveId(kGame2Cli_PropagateBuffer);
        if (!buffer) {
            ADD_FAILURE() << "nothing arrived";
            return crRef<T>();
        }
        if (buffer->U32(0) != T::Index()) {
            ADD_FAILURE() << "class " << buffer->U32(0) << " arrived";
            return crRef<T>();
        }
        crRef<T> msg(new T, crStealRef);
        return Peek(*msg, buffer->Bytes(2)) ? msg : crRef<T>();
    }

    GamePeer peer;
};

// The server keeps state records whole, merged with the state descriptions
// of its age: a lamp of the age, and an avatar's place and pose.
class GamePeerStateTest : public GamePeerTest {
protected:
    static constexpr const char* kDescs = R"(STATEDESC Lamp
{
    VERSION 1
    VAR int on[1]
    VAR int level[1]
}
STATEDESC Place
{
    VERSION 1
    VAR int x[1]
    VAR int y[1]
}
STATEDESC Pose
{
    VERSION 1
    VAR int stance[1]
}
)";
    void SetUp() override {
        ASSERT_TRUE(LoadServerStateDescriptions({{"server-test.sdl", kDescs}}));
        peer.SetStateMerger(MergeStateStreams);
    }
    void TearDown() override { voSDLMgr::GetInstance()->DeInit(); }

    // A state message for object with a record of desc in which only the
    // variables given are set, as a client sends what changed.
    static void Fill(voNetMsgSDLState& msg, const voUoid& object, const char* desc,
                     const std::map<std::string, int>& values, bool avatar) {
        voStateDataRecord record{ST::string(desc)};
        for (const auto& [name, value] : values)
            ASSERT_TRUE(record.FindVar(name.c_str())->Set(value)) << name;
        crRAMStream stream;
        record.WriteStreamHeader(&stream);
        ASSERT_TRUE(record.Write(&stream));
        msg.ObjectInfo()->SetUoid(object);
        msg.StreamInfo()->CopyStream(&stream);
        msg.SetPersistOnServer(!avatar);
        msg.SetIsAvatarState(avatar);
    }
    static void SendState(ChannelTestClient& client, const voUoid& object, const char* desc,
                          const std::map<std::string, int>& values, bool avatar) {
        voNetMsgSDLStateBCast msg;
        Fill(msg, object, desc, values, avatar);
        SendNetMsg(client, msg);
    }
    // The description and the used variables of the record a message
    // carries.
    static std::pair<std::string, std::map<std::string, int>> Values(const voNetMsgSDLState& msg) {
        const voNetMsgStreamHelper* part = msg.StreamInfo();
        crReadOnlyStream in(static_cast<int>(part->GetStreamLen()), part->GetStreamBuf());
        ST::string name;
        int version = 0;
        if (!voStateDataRecord::ReadStreamHeader(&in, &name, &version))
            return {};
        voStateDataRecord record(voSDLMgr::GetInstance()->FindDescriptor(name, version));
        if (!record.GetDescriptor() || !record.Read(&in))
            return {};
        std::map<std::string, int> values;
        std::vector<voSimpleStateVariable*> used;
        record.GetUsedVars(&used);
        for (const voSimpleStateVariable* var : used) {
            int value = 0;
            var->Get(&value);
            values[var->GetName().to_std_string()] = value;
        }
        return {name.to_std_string(), values};
    }
    // What a newcomer's game-state request brings: the avatars' load-clone
    // messages, the records (description and values) and the count.
    struct GameState {
        std::vector<voUoid> clones;
        std::vector<std::pair<voUoid, std::pair<std::string, std::map<std::string, int>>>> records;
        uint32_t count = 0;
    };
    GameState AskGameState(ChannelTestClient& client) {
        voNetMsgGameStateRequest request;
        SendNetMsg(client, request);
        GameState state;
        while (auto buffer = client.ReceiveId(kGame2Cli_PropagateBuffer)) {
            const uint32_t index = buffer->U32(0);
            if (index == voNetMsgInitialAgeStateSent::Index()) {
                voNetMsgInitialAgeStateSent sent;
                EXPECT_TRUE(Peek(sent, buffer->Bytes(2)));
                state.count = sent.GetNumInitialSDLStates();
                break;
            }
            if (index == voNetMsgLoadClone::Index()) {
                voNetMsgLoadClone clone;
                EXPECT_TRUE(Peek(clone, buffer->Bytes(2)));
                EXPECT_TRUE(clone.GetIsInitialState());
                state.clones.push_back(clone.ObjectInfo()->GetUoid());
            } else if (index == voNetMsgSDLStateBCast::Index()) {
                voNetMsgSDLStateBCast record;
                EXPECT_TRUE(Peek(record, buffer->Bytes(2)));
                EXPECT_TRUE(record.IsInitialState());
                state.records.push_back({record.ObjectInfo()->GetUoid(), Values(record)});
            } else {
                ADD_FAILURE() << "class " << index << " in the game state";
            }
        }
        return state;
    }
    static voUoid AvatarOf(uint32_t playerId) {
        voUoid avatar(voLocation(0x00010021, 0), 1, "Male");
        avatar.SetClone(playerId, 1);
        return avatar;
    }
    static void LoadAvatar(ChannelTestClient& client, const voUoid& avatar, bool loading) {
        voNetMsgLoadClone clone;
        clone.ObjectInfo()->SetUoid(avatar);
        clone.SetIsPlayer(true);
        clone.SetIsLoading(loading);
        SendNetMsg(client, clone);
    }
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

TEST_F(GamePeerTest, RelaysBroadcastsToTheOtherMembersAndVoiceToItsReceivers) {
    auto a = Join(1);
    auto b = Join(2);
    auto c = Join(3);
    // The member updates of the joins.
    ASSERT_TRUE(NextNetMsg<voNetMsgMemberUpdate>(*a));
    ASSERT_TRUE(NextNetMsg<voNetMsgMemberUpdate>(*a));
    ASSERT_TRUE(NextNetMsg<voNetMsgMemberUpdate>(*b));

    // Each message goes in its sender's name, as a client sends it.
    voNetMsgGameMessage game;
    game.SetPlayerID(1);
    SendNetMsg(*a, game);
    for (auto* other : {b.get(), c.get()}) {
        auto relayed = other->ReceiveId(kGame2Cli_PropagateBuffer);
        ASSERT_TRUE(relayed);
        EXPECT_EQ(relayed->U32(0), voNetMsgGameMessage::Index());
        EXPECT_EQ(relayed->Bytes(2), Poke(game));
    }

    // Voice reaches the members its receiver list names, and with an empty
    // list nobody; a directed message names its sender to have it back.
    voNetMsgVoice toB;
    toB.SetPlayerID(1);
    toB.SetVoiceData("abcd", 4);
    toB.Receivers()->AddReceiverPlayerID(2);
    SendNetMsg(*a, toB);
    voNetMsgVoice toNobody;
    toNobody.SetPlayerID(1);
    SendNetMsg(*a, toNobody);
    voNetMsgGameMessageDirected toCAndMe;
    toCAndMe.SetPlayerID(1);
    toCAndMe.Receivers()->AddReceiverPlayerID(3);
    toCAndMe.Receivers()->AddReceiverPlayerID(1);
    SendNetMsg(*a, toCAndMe);
    // A state that does not ask for broadcast stays with the server.
    voNetMsgSDLState state;
    state.SetPlayerID(1);
    SendNetMsg(*a, state);
    // What each receives next shows what it got in between: a broadcast
    // for b and c, a ping's reply for a.
    SendNetMsg(*a, game);
    a->Send(kCli2Game_PingRequest, {77u});
    const auto next = [](ChannelTestClient& client) {
        auto msg = client.Receive();
        return !msg ? -1 : msg->id == kGame2Cli_PingReply ? 0 : int(msg->U32(0));
    };
    auto voice = b->Receive();
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->Bytes(2), Poke(toB));
    EXPECT_EQ(next(*b), voNetMsgGameMessage::Index()) << "b got nothing else";
    EXPECT_EQ(next(*c), voNetMsgGameMessageDirected::Index());
    EXPECT_EQ(next(*c), voNetMsgGameMessage::Index()) << "c got nothing else";
    EXPECT_EQ(next(*a), voNetMsgGameMessageDirected::Index()) << "the sender named itself";
    EXPECT_EQ(next(*a), 0) << "a got nothing else";
}

// What only a server sends (member updates, group ownership, the count of
// the initial state) is relayed from no member; a member's state record
// flagged as initial state goes on as a plain change, and its time sent as
// the member's own, in the member's name.
TEST_F(GamePeerTest, AMembersServerMessagesGoNowhereAndItsFlagsStayItsOwn) {
    auto a = Join(1);
    auto b = Join(2);
    ASSERT_TRUE(NextNetMsg<voNetMsgMemberUpdate>(*a));

    voNetMsgMemberUpdate staff;
    staff.SetAddingMember(true);
    staff.MemberInfo()->GetClientGuid()->SetPlayerID(1);
    staff.MemberInfo()->GetClientGuid()->SetQSALevel(3);
    SendNetMsg(*a, staff);
    voNetMsgGroupOwner owner;
    owner.GetGroups().push_back({voNetGroup::kNetGroupUnknown, true});
    SendNetMsg(*a, owner);
    voNetMsgInitialAgeStateSent count;
    count.SetNumInitialSDLStates(0);
    SendNetMsg(*a, count);
    voNetMsgMembersList list;
    SendNetMsg(*a, list);

    voUnifiedTime sent;
    sent.SetSecs(4102444800);
    voNetMsgSDLStateBCast state;
    state.SetIsInitialState(true);
    state.SetTimeSent(sent);
    state.ObjectInfo()->SetUoid(voUoid(voLocation(0x00010021, 0), 1, "Door"));
    SendNetMsg(*a, state);
    voUoid avatar(voLocation(0x00010021, 0), 1, "Male");
    avatar.SetClone(1, 1);
    voNetMsgLoadClone clone;
    clone.ObjectInfo()->SetUoid(avatar);
    clone.SetIsPlayer(true);
    clone.SetIsLoading(true);
    clone.SetIsInitialState(true);
    SendNetMsg(*a, clone);

    // What b receives next shows that it got nothing in between.
    auto relayed = NextNetMsg<voNetMsgSDLStateBCast>(*b);
    ASSERT_TRUE(relayed) << "b got a message that only a server sends";
    EXPECT_FALSE(relayed->IsInitialState());
    EXPECT_TRUE(relayed->GetHasPlayerID());
    EXPECT_EQ(relayed->GetPlayerID(), 1u);
    EXPECT_EQ(relayed->GetTimeSent().GetSecs(), 4102444800) << "the member's clock, in its name";
    auto loaded = NextNetMsg<voNetMsgLoadClone>(*b);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->GetIsInitialState());
    EXPECT_EQ(loaded->GetPlayerID(), 1u);

    // The server's own messages name nobody: a leave's update and the
    // group handed on.
    ASSERT_TRUE(peer.WaitForNetMsg(voNetMsgLoadClone::Index()));
    a.reset();
    auto unload = NextNetMsg<voNetMsgLoadClone>(*b);
    ASSERT_TRUE(unload);
    auto left = NextNetMsg<voNetMsgMemberUpdate>(*b);
    ASSERT_TRUE(left);
    EXPECT_FALSE(left->GetHasPlayerID());
    auto heir = NextNetMsg<voNetMsgGroupOwner>(*b);
    ASSERT_TRUE(heir);
    EXPECT_FALSE(heir->GetHasPlayerID());
    // With the server's own clock.
    const int64_t now = voUnifiedTime::GetCurrent(voUnifiedTime::kGmt).GetSecs();
    ASSERT_TRUE(heir->GetHasTimeSent());
    EXPECT_LE(std::abs(heir->GetTimeSent().GetSecs() - now), 60);
}

// A game server relays in the name of the connection that sent a message:
// a message that claims another player, or no player, goes on as the
// sender's, and so does what a newcomer is handed later; a connection that
// has not joined is relayed nothing.
TEST_F(GamePeerTest, RelaysInTheNameOfTheSendingConnection) {
    auto a = Join(1);
    auto b = Join(2);
    ASSERT_TRUE(NextNetMsg<voNetMsgMemberUpdate>(*a));

    voNetMsgGameMessage asB;
    asB.SetPlayerID(2);
    SendNetMsg(*a, asB);
    voNetMsgVoice unnamed;
    unnamed.SetVoiceData("abcd", 4);
    unnamed.Receivers()->AddReceiverPlayerID(2);
    SendNetMsg(*a, unnamed);
    voUoid avatar(voLocation(0x00010021, 0), 1, "Male");
    avatar.SetClone(1, 1);
    voNetMsgLoadClone clone;
    clone.SetPlayerID(2);
    clone.ObjectInfo()->SetUoid(avatar);
    clone.SetIsPlayer(true);
    clone.SetIsLoading(true);
    SendNetMsg(*a, clone);
    auto game = NextNetMsg<voNetMsgGameMessage>(*b);
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->GetHasPlayerID());
    EXPECT_EQ(game->GetPlayerID(), 1u);
    auto voice = NextNetMsg<voNetMsgVoice>(*b);
    ASSERT_TRUE(voice);
    EXPECT_TRUE(voice->GetHasPlayerID());
    EXPECT_EQ(voice->GetPlayerID(), 1u);
    auto loaded = NextNetMsg<voNetMsgLoadClone>(*b);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetPlayerID(), 1u);

    // A newcomer gets the avatar in its owner's name too.
    auto c = Join(3);
    ASSERT_TRUE(NextNetMsg<voNetMsgMemberUpdate>(*b));
    voNetMsgGameStateRequest stateRequest;
    SendNetMsg(*c, stateRequest);
    auto initialClone = NextNetMsg<voNetMsgLoadClone>(*c);
    ASSERT_TRUE(initialClone);
    EXPECT_EQ(initialClone->GetPlayerID(), 1u);

    // A connection that has not joined speaks to nobody: what b receives
    // next is a member's broadcast.
    ChannelTestClient stranger(GameCli2Srv(), GameSrv2Cli());
    ASSERT_TRUE(stranger.Open(peer.Port(), MakeGameConnect(TestProductId(), {}, {})));
    ASSERT_TRUE(stranger.HandshakeClear());
    voNetMsgGameMessageDirected toB;
    toB.SetPlayerID(9);
    toB.Receivers()->AddReceiverPlayerID(2);
    SendNetMsg(stranger, toB);
    ASSERT_TRUE(peer.WaitForNetMsg(voNetMsgGameMessageDirected::Index()));
    SendNetMsg(*c, asB);
    auto next = NextNetMsg<voNetMsgGameMessage>(*b);
    ASSERT_TRUE(next) << "b got the stranger's message";
    EXPECT_EQ(next->GetPlayerID(), 3u);
}

TEST_F(GamePeerTest, AnnouncesMembersAndHandsTheirAvatarsAndStatesToThoseWhoComeLater) {
    peer.SetPlayerName(2, "Ada");
    auto a = Join(1);
    auto b = Join(2);
    auto joined = NextNetMsg<voNetMsgMemberUpdate>(*a);
    ASSERT_TRUE(joined);
    EXPECT_TRUE(joined->AddingMember());
    EXPECT_EQ(joined->MemberInfo()->GetClientGuid()->GetPlayerID(), 2u);
    EXPECT_EQ(joined->MemberInfo()->GetClientGuid()->GetPlayerName(), "Ada");

    // b pages its avatar in, announces it and sets a state of the age.
    voUoid avatar(voLocation(0x00010021, 0), 1, "Male");
    avatar.SetClone(2, 1);
    voNetMsgPlayerPage page;
    page.SetUoid(avatar);
    SendNetMsg(*b, page);
    auto paged = NextNetMsg<voNetMsgMemberUpdate>(*a);
    ASSERT_TRUE(paged);
    EXPECT_EQ(paged->MemberInfo()->GetAvatarUoid(), avatar);
    voNetMsgLoadClone clone;
    clone.ObjectInfo()->SetUoid(avatar);
    clone.SetIsPlayer(true);
    clone.SetIsLoading(true);
    SendNetMsg(*b, clone);
    ASSERT_TRUE(NextNetMsg<voNetMsgLoadClone>(*a)) << "relayed as it came";
    voNetMsgSDLStateBCast lamp;
    lamp.ObjectInfo()->SetUoid(voUoid(voLocation(0x00010021, 0), 1, "Lamp"));
    lamp.SetDescName("Lamp");
    lamp.SetPersistOnServer(true);
    SendNetMsg(*b, lamp);
    ASSERT_TRUE(NextNetMsg<voNetMsgSDLStateBCast>(*a));

    // A newcomer is told the others, their avatar and the age's state.
    auto c = Join(3);
    voNetMsgMembersListReq listRequest;
    SendNetMsg(*c, listRequest);
    auto list = NextNetMsg<voNetMsgMembersList>(*c);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->MemberListInfo()->GetNumMembers(), 2u);
    EXPECT_EQ(list->MemberListInfo()->GetMember(0)->GetClientGuid()->GetPlayerName(), "Player 1");
    EXPECT_EQ(list->MemberListInfo()->GetMember(1)->GetAvatarUoid(), avatar);
    voNetMsgGameStateRequest stateRequest;
    SendNetMsg(*c, stateRequest);
    auto initialClone = NextNetMsg<voNetMsgLoadClone>(*c);
    ASSERT_TRUE(initialClone);
    EXPECT_TRUE(initialClone->GetIsInitialState());
    EXPECT_EQ(initialClone->ObjectInfo()->GetUoid(), avatar);
    auto initialLamp = NextNetMsg<voNetMsgSDLStateBCast>(*c);
    ASSERT_TRUE(initialLamp);
    EXPECT_TRUE(initialLamp->IsInitialState());
    auto count = NextNetMsg<voNetMsgInitialAgeStateSent>(*c);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->GetNumInitialSDLStates(), 2u);
}

TEST_F(GamePeerTest, ALeaversAvatarIsUnloadedInItsNameBeforeOrAfterItsRemoval) {
    auto a = Join(1);
    auto b = Join(2);
    ASSERT_TRUE(NextNetMsg<voNetMsgMemberUpdate>(*a));
    voUoid avatar(voLocation(0x00010021, 0), 1, "Male");
    avatar.SetClone(2, 1);
    voNetMsgLoadClone clone;
    clone.ObjectInfo()->SetUoid(avatar);
    clone.SetIsPlayer(true);
    clone.SetIsLoading(true);
    SendNetMsg(*b, clone);
    voNetMsgSDLStateBCast avatarState;
    avatarState.ObjectInfo()->SetUoid(avatar);
    avatarState.SetDescName("AvatarPhysical");
    avatarState.SetPersistOnServer(true);
    SendNetMsg(*b, avatarState);
    ASSERT_TRUE(NextNetMsg<voNetMsgLoadClone>(*a));
    ASSERT_TRUE(NextNetMsg<voNetMsgSDLStateBCast>(*a));

    b.reset();
    std::optional<ChannelMsg> first = a->ReceiveId(kGame2Cli_PropagateBuffer);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->U32(0), voNetMsgLoadClone::Index());
    voNetMsgLoadClone unload;
    ASSERT_TRUE(Peek(unload, first->Bytes(2)));
    EXPECT_FALSE(unload.GetIsLoading());
    EXPECT_EQ(unload.GetPlayerID(), 2u) << "in the leaver's name";
    EXPECT_EQ(unload.ObjectInfo()->GetUoid(), avatar);
    auto removed = NextNetMsg<voNetMsgMemberUpdate>(*a);
    ASSERT_TRUE(removed);
    EXPECT_FALSE(removed->AddingMember());
    EXPECT_EQ(removed->MemberInfo()->GetClientGuid()->GetPlayerID(), 2u);
    EXPECT_TRUE(peer.WaitForMembers(1));

    // The leaver's avatar and its states are not handed to a newcomer.
    auto c = Join(3);
    ASSERT_TRUE(NextNetMsg<voNetMsgMemberUpdate>(*a));
    voNetMsgGameStateRequest stateRequest;
    SendNetMsg(*c, stateRequest);
    auto count = NextNetMsg<voNetMsgInitialAgeStateSent>(*c);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->GetNumInitialSDLStates(), 0u);

    // A server may drop the member first and unload its avatar after.
    peer.SetRemoveBeforeUnload(true);
    avatar.SetClone(3, 1);
    clone.ObjectInfo()->SetUoid(avatar);
    SendNetMsg(*c, clone);
    ASSERT_TRUE(NextNetMsg<voNetMsgLoadClone>(*a));
    c.reset();
    removed = NextNetMsg<voNetMsgMemberUpdate>(*a);
    ASSERT_TRUE(removed);
    EXPECT_FALSE(removed->AddingMember());
    EXPECT_EQ(removed->MemberInfo()->GetClientGuid()->GetPlayerID(), 3u);
    auto late = NextNetMsg<voNetMsgLoadClone>(*a);
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->GetIsLoading());
    EXPECT_EQ(late->GetPlayerID(), 3u);
    EXPECT_EQ(late->ObjectInfo()->GetUoid(), avatar);
}

// The instance's group belongs to one member: the first to join, then, as
// owners leave, the member that has been there longest. Each is told in a
// group-owner message that names the group, after what the others hear of
// a leave.
TEST_F(GamePeerTest, TheFirstMemberOwnsTheAgesGroupAndALeavingOwnerHandsItOn) {
    const voNetGroupId plaza(voLocation(0x005C0021, 0), 0);
    peer.SetAgeGroup(plaza);
    bool owns = false;
    auto a = Join(1, &owns);
    EXPECT_TRUE(owns) << "the first member";
    EXPECT_EQ(peer.Owner(), 1u);
    auto b = Join(2, &owns);
    EXPECT_FALSE(owns) << "a later member";
    auto c = Join(3, &owns);
    EXPECT_FALSE(owns) << "a later member";
    ASSERT_TRUE(NextNetMsg<voNetMsgMemberUpdate>(*b)) << "c's join";

    // A member that does not own the group leaves: ownership stays.
    c.reset();
    auto removed = NextNetMsg<voNetMsgMemberUpdate>(*b);
    ASSERT_TRUE(removed);
    EXPECT_FALSE(removed->AddingMember());
    ASSERT_TRUE(peer.WaitForMembers(2));
    EXPECT_EQ(peer.Owner(), 1u);

    // The owner leaves: the next member hears of the leave, then that it
    // owns the group now.
    a.reset();
    removed = NextNetMsg<voNetMsgMemberUpdate>(*b);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->MemberInfo()->GetClientGuid()->GetPlayerID(), 1u);
    auto handed = NextNetMsg<voNetMsgGroupOwner>(*b);
    ASSERT_TRUE(handed);
    ASSERT_EQ(handed->GetGroups().size(), 1u);
    EXPECT_EQ(handed->GetGroups()[0].fGroupID, plaza);
    EXPECT_TRUE(handed->GetGroups()[0].fOwnIt);
    EXPECT_EQ(peer.Owner(), 2u);

    // A newcomer does not own it; once the owner is the last to go, the
    // next to join is the first member again.
    auto d = Join(4, &owns);
    EXPECT_FALSE(owns);
    b.reset();
    ASSERT_TRUE(NextNetMsg<voNetMsgMemberUpdate>(*d)) << "b's leave";
    auto toD = NextNetMsg<voNetMsgGroupOwner>(*d);
    ASSERT_TRUE(toD);
    EXPECT_TRUE(toD->GetGroups().at(0).fOwnIt);
    d.reset();
    ASSERT_TRUE(peer.WaitForMembers(0));
    EXPECT_EQ(peer.Owner(), 0u);
    auto e = Join(5, &owns);
    EXPECT_TRUE(owns) << "the first member of an empty instance";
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

// A client sends only the variables that changed: what a later joiner gets
// is the whole record, the age's and an avatar's alike, one for each object
// and description.
TEST_F(GamePeerStateTest, KeepsEachRecordWholeMergingWhatEachSendChanged) {
    auto a = Join(1);
    auto b = Join(2);
    const voUoid lamp(voLocation(0x00010021, 0), 1, "Lamp");
    const voUoid avatar = AvatarOf(2);
    LoadAvatar(*b, avatar, true);
    SendState(*b, lamp, "Lamp", {{"on", 1}}, false);
    SendState(*b, avatar, "Place", {{"x", 4}}, true);
    SendState(*b, avatar, "Pose", {{"stance", 7}}, true);
    SendState(*b, lamp, "Lamp", {{"level", 5}}, false);
    SendState(*b, avatar, "Place", {{"y", 2}}, true);
    SendState(*b, avatar, "Place", {{"x", 6}}, true);
    ASSERT_TRUE(peer.WaitForNetMsg(voNetMsgSDLStateBCast::Index(), 6));

    auto c = Join(3);
    const GameState state = AskGameState(*c);
    EXPECT_EQ(state.clones, std::vector<voUoid>{avatar});
    using Record = std::pair<voUoid, std::pair<std::string, std::map<std::string, int>>>;
    const std::vector<Record> expected = {
        {avatar, {"Place", {{"x", 6}, {"y", 2}}}},
        {avatar, {"Pose", {{"stance", 7}}}},
        {lamp, {"Lamp", {{"on", 1}, {"level", 5}}}},
    };
    EXPECT_EQ(state.records, expected);
    EXPECT_EQ(state.count, 4u);
}

// An avatar's records are its member's, and only its own avatar's: they go
// when the avatar unloads or the member leaves, and a record another
// member sends for it is not kept.
TEST_F(GamePeerStateTest, AnAvatarsRecordsAreItsMembersWhileItIsIn) {
    auto a = Join(1);
    auto b = Join(2);
    LoadAvatar(*a, AvatarOf(1), true);
    LoadAvatar(*b, AvatarOf(2), true);
    SendState(*b, AvatarOf(1), "Place", {{"x", 9}}, true);
    SendState(*b, AvatarOf(2), "Place", {{"x", 3}}, true);
    ASSERT_TRUE(peer.WaitForNetMsg(voNetMsgSDLStateBCast::Index(), 2));
    auto c = Join(3);
    GameState state = AskGameState(*c);
    ASSERT_EQ(state.records.size(), 1u);
    EXPECT_EQ(state.records[0].first, AvatarOf(2));
    EXPECT_EQ(state.records[0].second.second, (std::map<std::string, int>{{"x", 3}}));

    struct Case {
        const char* what;
        std::function<void()> gone;
    };
    const Case cases[] = {
        {"the avatar unloads", [&] { LoadAvatar(*b, AvatarOf(2), false); }},
        {"the member leaves", [&] { b.reset(); }},
    };
    size_t clones = 2; // load-clone messages sent
    for (const Case& gone : cases) {
        LoadAvatar(*b, AvatarOf(2), true);
        SendState(*b, AvatarOf(2), "Place", {{"y", 8}}, true);
        gone.gone();
        // A connection's messages are handled in order: once its last has
        // been, so has the state before it.
        if (b)
            ASSERT_TRUE(peer.WaitForNetMsg(voNetMsgLoadClone::Index(), clones += 2)) << gone.what;
        else
            ASSERT_TRUE(peer.WaitForMembers(2)) << gone.what;
        auto d = Join(4);
        state = AskGameState(*d);
        EXPECT_TRUE(state.records.empty()) << gone.what;
        d.reset();
        ASSERT_TRUE(peer.WaitForMembers(b ? 3 : 2)) << gone.what;
    }
}

// A player is in the age once: a second join of a member's player is
// refused, and the member, its group and what it hears stay as they were.
TEST_F(GamePeerTest, RefusesASecondJoinOfAPlayerThatIsIn) {
    bool owns = false;
    auto first = Join(7, &owns);
    EXPECT_TRUE(owns);
    auto again = std::make_unique<ChannelTestClient>(GameCli2Srv(), GameSrv2Cli());
    ASSERT_TRUE(again->Open(peer.Port(), MakeGameConnect(TestProductId(), {}, {})));
    ASSERT_TRUE(again->HandshakeClear());
    again->Send(kCli2Game_JoinAgeRequest, {40u, 5u, std::string(16, '\x01'), 7u});
    auto reply = again->ReceiveId(kGame2Cli_JoinAgeReply);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->U32(0), 40u);
    EXPECT_EQ(reply->U32(1), kNetErrLoggedInElsewhere);
    EXPECT_EQ(peer.Members(), std::vector<uint32_t>{7});
    EXPECT_EQ(peer.Owner(), 7u);

    // The refused connection is no member: what it sends reaches nobody,
    // and the member hears the next one that joins and nothing before.
    voNetMsgGameMessage chat;
    SendNetMsg(*again, chat);
    auto other = Join(8);
    auto joined = NextNetMsg<voNetMsgMemberUpdate>(*first);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->MemberInfo()->GetClientGuid()->GetPlayerID(), 8u);
    EXPECT_EQ(peer.Members(), (std::vector<uint32_t>{7, 8}));

    // Once the member has left, the player joins again.
    first.reset();
    ASSERT_TRUE(peer.WaitForMembers(1));
    again->Send(kCli2Game_JoinAgeRequest, {41u, 5u, std::string(16, '\x01'), 7u});
    reply = again->ReceiveId(kGame2Cli_JoinAgeReply);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->U32(1), kNetSuccess);
    EXPECT_EQ(peer.Members(), (std::vector<uint32_t>{8, 7}));
}

} // namespace
} // namespace test
