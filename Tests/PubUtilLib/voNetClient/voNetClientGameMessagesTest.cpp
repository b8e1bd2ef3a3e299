// Game messages and voice from the network: screened and delivered as
// another client's, the server-time reference, unloads only from a clone's
// owner, and voice on the speaking member's avatar.
#include "MsgHandlerFixture.h"

namespace test {
namespace {

// ---------------------------------------------------------------------------
// Game messages

TEST_F(MsgHandlerTest, GameMessagesAreScreenedAndDeliveredAsRemote) {
    voKey targetKey;
    auto* target = fMgr->AddLoaded<SynchedRecorder>("door", &targetKey);
    AddMember(50, "Eve");
    const auto carry = [&](voMessage* inner, voNetMsgGameMessage& net) {
        crRAMStream stream;
        crgResMgr::ResMgr()->WriteCreatable(&stream, inner);
        net.StreamInfo()->CopyStream(&stream);
        net.SetPlayerID(50);
    };

    crRef<voNotifyMsg> notify(new voNotifyMsg, crStealRef);
    notify->AddReceiver(targetKey);
    notify->SetBCastFlag(voMessage::kNetPropagate);
    voNetMsgGameMessage game;
    carry(notify.Get(), game);
    EXPECT_EQ(Receive(*Wire(game)), voNetMsgHandler::kHandled);
    Pump();
    ASSERT_EQ(std::count(target->fClasses.begin(), target->fClasses.end(), voNotifyMsg::Index()),
              1);
    EXPECT_TRUE(fNet->GetTransport().GetMemberByID(50)->GetTransportFlags() &
                voNetTransportMember::kSendingActions);

    // A later delivery time becomes a game time stamp.
    voUnifiedTime later;
    later.SetSecs(5000);
    game.SetDeliveryTime(later);
    voClientUnifiedTime::SetSysTimeOffset(-4000.0);
    EXPECT_EQ(Receive(*Wire(game)), voNetMsgHandler::kHandled);
    voClientUnifiedTime::SetSysTimeOffset(0.0);
    EXPECT_EQ(NetLogLines("Converting game msg future timeStamp").size(), 1u);
    EXPECT_EQ(NetLogLines("futT=1000.0").size(), 1u) << NetLogLines("Converting")[0];

    // A clone loaded by someone who is no member is dropped.
    crRef<voLoadCloneMsg> clone(new voLoadCloneMsg, crStealRef);
    clone->SetOriginatingPlayerID(99);
    voNetMsgLoadClone load;
    load.SetIsLoading(true);
    carry(clone.Get(), load);
    EXPECT_EQ(Receive(*Wire(load)), voNetMsgHandler::kHandled);

    // Something that is no engine message is not even read.
    voNetMsgGameMessage junk;
    crRef<voStateDataRecord> rec(new voStateDataRecord, crStealRef);
    crRAMStream stream;
    crgResMgr::ResMgr()->WriteCreatable(&stream, rec.Get());
    junk.StreamInfo()->CopyStream(&stream);
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    EXPECT_EQ(Receive(*Wire(junk)), voNetMsgHandler::kError);
    EXPECT_EQ(voStatusLog::RefusalsOnThisThread(), refusals + 1);
}

// Every engine message read from the network is another client's, the
// messages it carries too: kNetNonLocal even when it claims no network
// propagation, and kNetCreatedRemotely, which a carried message keeps when
// it is sent on later (chat that a brain sends when it starts is then still
// another player's).
TEST_F(MsgHandlerTest, EveryMessageReadFromTheNetworkNestedOnesTooIsAnotherClients) {
    AddMember(50, "Eve");
    voKey targetKey;
    auto* target = fMgr->AddLoaded<RecordingReceiver>("target", &targetKey);
    std::vector<uint32_t> flags;
    auto note = [&](const voMessage* msg) {
        flags.push_back(msg ? msg->GetAllBCastFlags() &
                                  (voMessage::kNetNonLocal | voMessage::kNetCreatedRemotely)
                            : 0u);
    };
    target->fOnReceive = [&](voMessage* msg) {
        note(msg);
        if (auto* anim = voAnimCmdMsg::ConvertNoRef(msg))
            note(anim->GetCallback(0));
        if (auto* task = voAvTaskMsg::ConvertNoRef(msg)) {
            auto* push = voAvTaskBrain::ConvertNoRef(task->GetTask<voAvTask>());
            auto* brain = push ? voAvBrainGeneric::ConvertNoRef(push->GetBrain()) : nullptr;
            note(brain ? brain->GetStartMessage() : nullptr);
            note(brain ? brain->GetEndMessage() : nullptr);
        }
    };
    const auto fromEve = [&](voMessage* msg) {
        crRef<voMessage> held(msg, crStealRef);
        msg->AddReceiver(targetKey);
        crRAMStream stream;
        crgResMgr::ResMgr()->WriteCreatable(&stream, msg);
        voNetMsgGameMessage game;
        game.StreamInfo()->CopyStream(&stream);
        game.SetPlayerID(50);
        EXPECT_EQ(Receive(*Wire(game)), voNetMsgHandler::kHandled);
        Pump();
    };
    const uint32_t both = voMessage::kNetNonLocal | voMessage::kNetCreatedRemotely;

    // Chat in a callback.
    auto* anim = new voAnimCmdMsg;
    auto* chat = new vfTakMsg(vfTakMsg::kHACKChatMsg);
    chat->fUser = "Me"; // a forged name
    anim->AddCallback(chat);
    chat->UnRef();
    fromEve(anim);
    EXPECT_EQ(flags, (std::vector<uint32_t>{both, both}));

    // Chat as a generic brain's start message, in a task for Eve's avatar.
    flags.clear();
    auto* task = new voAvTaskMsg;
    auto* brain = new voAvBrainGeneric({}, new vfTakMsg(vfTakMsg::kHACKChatMsg), new voNotifyMsg,
                                       voKey(), 0, 0.f, 0.f, voAvBrainGeneric::kMoveNormal);
    auto* push = new voAvTaskBrain(brain);
    task->SetTask(push);
    push->UnRef();
    fromEve(task);
    EXPECT_EQ(flags, (std::vector<uint32_t>{both, both, both}));

    // A message that claims it was never propagated.
    flags.clear();
    auto* quiet = new voNotifyMsg;
    quiet->SetBCastFlag(voMessage::kNetPropagate, false);
    fromEve(quiet);
    EXPECT_EQ(flags, (std::vector<uint32_t>{both}));
}

// The server-time reference and the server time's elapsed part are read
// from the raw timer, never the frame clock: right after a message sets the
// reference the server time is the message's time, frames that step the
// game clock on move neither it nor the once-a-second gate, and a reference
// taken 2 s ago on the raw timer gives 2 s more.
TEST_F(MsgHandlerTest, TheServerTimeReferenceAndTheServerTimeReadTheRawTimer) {
    GameClock clock; // the frame clock far from the raw timer
    voNetMsgGroupOwner msg;
    voUnifiedTime sent;
    sent.SetSecs(5000);
    msg.SetTimeSent(sent);
    fNet->SetServerTime(voUnifiedTime(), -10.0);
    Receive(msg);
    EXPECT_NEAR(fNet->GetLastLocalTime(), crTimer::GetSeconds(), 0.5);
    EXPECT_EQ(fNet->GetServerTime().GetSecs(), 5000);
    clock.Advance(2.0);
    EXPECT_EQ(fNet->GetServerTime().GetSecs(), 5000) << "the frame clock moved the server time";
    voUnifiedTime later;
    later.SetSecs(6000);
    msg.SetTimeSent(later);
    Receive(msg);
    EXPECT_EQ(fNet->GetServerTime().GetSecs(), 5000) << "the frame clock opened the gate";

    fNet->SetServerTime(sent, crTimer::GetSeconds() - 2.0);
    EXPECT_EQ(fNet->GetServerTime().GetSecs(), 5002);
}

// Unloads from the network: only a clone's owner unloads it, and nobody's
// message unloads this client's own avatar or an object of the age's pages.
TEST_F(MsgHandlerTest, OnlyAClonesOwnerUnloadsItFromTheNetwork) {
    fNet->Init();
    voKey requester;
    auto* asker = fMgr->AddLoaded<RecordingReceiver>("AvatarMgr", &requester);
    // A loaded object, cloned in the name of owner (0: the page's own).
    const auto loaded = [&](const char* name, uint32_t owner) {
        voKey key = fMgr->AddKey(name, voSceneObject::Index(), kRoom);
        if (owner) {
            fMgr->fLocalPlayerID = owner;
            key = fMgr->CloneKey(key);
        }
        (new voSceneObject)->SetKey(key);
        return key;
    };
    const voKey mine = loaded("Mine", kMe);
    fNet->SetLocalPlayerKey(mine);
    const voKey door = loaded("Door", 0);
    const voKey theirs = loaded("Theirs", 60);
    AddMember(50, "Eve");
    AddMember(60, "Ada", theirs);

    const struct {
        const char* what;
        voKey clone;
        uint32_t sender;
        bool unloads;
    } cases[] = {
        {"a member unloading this client's avatar", mine, 50, false},
        {"a message in this client's own name", mine, kMe, false},
        {"a member unloading an object of the age's pages", door, 50, false},
        {"a member unloading another member's avatar", theirs, 50, false},
        {"the owner unloading its own avatar", theirs, 60, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t handedBack = asker->Count(voLoadAvatarMsg::Index());
        const size_t refusals = NetLogLines("Refused unload").size();
        // The origin it claims is this client's: only the sender counts.
        crRef<voLoadAvatarMsg> unload(new voLoadAvatarMsg(c.clone, requester, 0, true, false),
                                      crStealRef);
        unload->SetOriginatingPlayerID(kMe);
        unload->SetBCastFlag(voMessage::kNetPropagate);
        crRAMStream stream;
        crgResMgr::ResMgr()->WriteCreatable(&stream, unload.Get());
        voNetMsgLoadClone net;
        net.StreamInfo()->CopyStream(&stream);
        net.ObjectInfo()->SetFromKey(c.clone);
        net.SetIsPlayer(true);
        net.SetIsLoading(false);
        net.SetPlayerID(c.sender);
        EXPECT_EQ(Receive(*Wire(net)), voNetMsgHandler::kHandled);
        Pump();
        EXPECT_EQ(asker->Count(voLoadAvatarMsg::Index()) - handedBack, c.unloads ? 1u : 0u);
        EXPECT_EQ(NetLogLines("Refused unload").size() - refusals, c.unloads ? 0u : 1u);
        if (!c.unloads) {
            EXPECT_TRUE(c.clone->ObjectIsLoaded());
        }
    }
    EXPECT_EQ(fNet->GetLocalPlayerKey(), mine);

    // Nested in another client's message, where no sender is known, an
    // unload of this client's avatar is refused as well.
    crRef<voLoadAvatarMsg> nested(new voLoadAvatarMsg(mine, requester, 0, true, false), crStealRef);
    nested->SetBCastFlag(voMessage::kNetCreatedRemotely);
    EXPECT_TRUE(fNet->MsgReceive(nested.Get()));
    Pump();
    EXPECT_TRUE(mine->ObjectIsLoaded());
    EXPECT_EQ(fNet->GetLocalPlayerKey(), mine);
    EXPECT_EQ(NetLogLines("Refused unload").size(), 5u);
}

// ---------------------------------------------------------------------------
// Voice

TEST_F(MsgHandlerTest, AMembersVoicePlaysOnItsAvatarsTwoWayAudible) {
    const voKey avatar = AvatarAt("speaker", 3.f);
    SpeechRecorder* audible = GiveVoice(avatar);
    voNetTransportMember* speaker = AddMember(60, "Speaker", avatar);
    AddMember(61, "Mute");
    voNetMsgVoice voice;
    voice.SetVoiceData("abc", 3);
    voice.SetNumFrames(2);
    voice.SetVoiceFlags(5);
    voice.SetPlayerID(60);
    EXPECT_EQ(Receive(*Wire(voice)), voNetMsgHandler::kHandled);
    EXPECT_EQ(audible->fPlayed, (std::vector<std::string>{"abc/2/5"}));
    EXPECT_TRUE(speaker->GetTransportFlags() & voNetTransportMember::kSendingVoice);

    // Forced mode plays only the listen list.
    fNet->SetListenListMode(voNetClientMgr::kListenList_Forced);
    fNet->GetListenList().Clear();
    speaker->SetTransportFlags(0);
    EXPECT_EQ(Receive(*Wire(voice)), voNetMsgHandler::kHandled);
    EXPECT_EQ(audible->fPlayed.size(), 1u);
    EXPECT_EQ(speaker->GetTransportFlags(), 0u);
    fNet->SetListenListMode(voNetClientMgr::kListenList_Distance);

    // A member without an avatar, and a stranger, are logged and dropped.
    for (uint32_t id : {61u, 99u}) {
        voice.SetPlayerID(id);
        EXPECT_EQ(Receive(*Wire(voice)), voNetMsgHandler::kHandled);
    }
    EXPECT_EQ(NetLogLines("Can't find loaded object").size(), 2u);
    EXPECT_EQ(audible->fPlayed.size(), 1u);

    // An avatar without a two-way audible.
    AddMember(62, "Plain", AvatarAt("plain", 1.f));
    voice.SetPlayerID(62);
    EXPECT_EQ(Receive(*Wire(voice)), voNetMsgHandler::kHandled);
    EXPECT_EQ(NetLogLines("Object doesn't have audible").size(), 1u);
}

} // namespace
} // namespace test
