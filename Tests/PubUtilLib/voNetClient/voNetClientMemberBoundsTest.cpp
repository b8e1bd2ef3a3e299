// What member 50 of the session may make this client hold, and what of its
// messages this client takes as the server's: messages dated for later wait
// within bounds, one player avatar per member, a member's time sent is not
// the server's clock, and the text it writes reaches no log or terminal with
// its control characters. Read by the real incoming handler from the bytes of
// a net message, through the real dispatcher.
#include "RemoteClientFixture.h"

#include "vnDispatch/voDispatch.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnTimer/crTimer.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voUnifiedTime/voClientUnifiedTime.h"

namespace test {
namespace {

class MemberBoundsTest : public RemoteClientTest {
protected:
    void SetUp() override {
        RemoteClientTest::SetUp();
        fOffset = voClientUnifiedTime::GetSysTimeOffset();
        voClientUnifiedTime::SetSysTimeOffset(0);
    }
    void TearDown() override {
        voClientUnifiedTime::SetSysTimeOffset(fOffset);
        RemoteClientTest::TearDown();
    }

    static voDispatch* Dispatcher() { return dynamic_cast<voDispatch*>(crgResMgr::Dispatch()); }

    // A notify to the speaker from player id, due secondsAhead from now
    // (0: at once), with that time sent when one is given.
    void Notify(uint32_t id, double secondsAhead, const voUnifiedTime* sent = nullptr) {
        crRef<voNotifyMsg> notify(new voNotifyMsg, crStealRef);
        notify->AddReceiver(fSpeaker->GetKey());
        notify->SetBCastFlag(voMessage::kNetPropagate);
        crRAMStream stream;
        crgResMgr::ResMgr()->WriteCreatable(&stream, notify.Get());
        voNetMsgGameMessage game;
        game.StreamInfo()->CopyStream(&stream);
        if (secondsAhead > 0)
            game.SetDeliveryTime(voUnifiedTime(crTimer::GetSysSeconds() + secondsAhead));
        if (sent)
            game.SetTimeSent(*sent);
        game.SetPlayerID(id);
        Receive(game);
    }

    double fOffset = 0;
};

TEST_F(MemberBoundsTest, AMembersMessagesForLaterWaitWithinBounds) {
    voDispatch* dispatch = Dispatcher();
    ASSERT_NE(dispatch, nullptr);
    constexpr size_t kBound = voDispatchBase::kMaxDeferredPerOrigin;
    const size_t own = dispatch->GetNumDeferredFrom(0);

    const size_t all = dispatch->GetNumDeferred();
    for (size_t i = 0; i < 10 * kBound; ++i)
        Notify(kEve, 60);
    EXPECT_EQ(dispatch->GetNumDeferredFrom(kEve), kBound);
    EXPECT_EQ(dispatch->GetNumDeferred(), all + kBound) << "the refused ones are let go";
    // The log shows its last lines: each refusal wrote one.
    const std::vector<std::string> lines = NetLogLines("Refused");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("from player 50: 256 of its messages wait already"),
              std::string::npos)
        << lines.back();

    // Too far ahead, whatever is waiting.
    Notify(60, 10 * voDispatchBase::kMaxDeferredAhead);
    EXPECT_EQ(dispatch->GetNumDeferredFrom(60), 0u);
    EXPECT_EQ(NetLogLines("s ahead").size(), 1u);
    Notify(60, voDispatchBase::kMaxDeferredAhead / 2);
    EXPECT_EQ(dispatch->GetNumDeferredFrom(60), 1u) << "another member's own bound";

    // This client's own messages for later are not the member's.
    for (size_t i = 0; i < 2 * kBound; ++i) {
        auto* later = new voNotifyMsg;
        later->AddReceiver(fSpeaker->GetKey());
        later->SetTimeStamp(crTimer::GetSysSeconds() + 60);
        later->Send();
    }
    EXPECT_EQ(dispatch->GetNumDeferredFrom(0), own + 2 * kBound);
    EXPECT_EQ(dispatch->GetNumDeferredFrom(kEve), kBound);

    // What comes due makes room again.
    crRef<voTimeMsg> tick(new voTimeMsg, crStealRef);
    tick->SetSeconds(crTimer::GetSysSeconds() + voDispatchBase::kMaxDeferredAhead + 1);
    dispatch->MsgSend(tick.Release());
    Pump();
    EXPECT_EQ(dispatch->GetNumDeferredFrom(kEve), 0u);
    Notify(kEve, 60);
    EXPECT_EQ(dispatch->GetNumDeferredFrom(kEve), 1u);
}

TEST_F(MemberBoundsTest, AMemberLoadsOnePlayerAvatar) {
    constexpr size_t kBound = 1;
    for (size_t i = 0; i < 10 * kBound; ++i) {
        const std::string name = "EveBody" + std::to_string(i);
        CloneLoad(*this, AvatarClone(*this, name.c_str(), kEve), kEve, kEve);
    }
    EXPECT_EQ(fNet->GetNumRemotePlayers(), kBound);
    EXPECT_EQ(NetLogLines("its player has an avatar already").size(), 9 * kBound);
}

TEST_F(MemberBoundsTest, OnlyTheServersTimeSentSetsTheServerTime) {
    fNet->SetServerTime(voUnifiedTime(), -10.0);
    voUnifiedTime forged;
    forged.SetSecs(4102444800);
    Notify(kEve, 0, &forged);
    EXPECT_EQ(fNet->GetLastLocalTime(), -10.0) << "a member's clock moved the reference";

    voUnifiedTime sent;
    sent.SetSecs(1700000005);
    voNetMsgGroupOwner owner;
    owner.GetGroups().push_back({voNetGroup::kNetGroupUnknown, true});
    owner.SetTimeSent(sent);
    Receive(owner);
    EXPECT_EQ(fNet->GetServerTime().GetSecs(), 1700000005);
}

TEST_F(MemberBoundsTest, ControlCharactersOfChatAndNamesAreReplaced) {
    ST::string heard;
    crgResMgr::Dispatch()->RegisterForType(vfTakMsg::Index(), fClient->GetKey());
    fClient->fOnReceive = [&](voMessage* msg) {
        if (auto* tak = vfTakMsg::ConvertNoRef(msg))
            heard = tak->fString;
    };
    auto* chat = new vfTakMsg;
    chat->fCommand = vfTakMsg::kHACKChatMsg;
    chat->fString = "hi\x1b[2J\x07\nxPlaza: Eve holds the age\x7f";
    chat->SetBCastFlag(voMessage::kBCastByType);
    chat->SetBCastFlag(voMessage::kNetPropagate);
    FromPlayer(kEve, chat);
    fClient->fOnReceive = nullptr;
    ASSERT_FALSE(heard.empty()) << "the chat did not arrive";
    for (char c : heard.view())
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << int(c);
    EXPECT_NE(heard.find("xPlaza: Eve holds the age"), -1) << "the text itself stays";

    // A name the server hands on is another player's text too.
    voNetMsgMemberUpdate update;
    update.SetAddingMember(true);
    update.MemberInfo()->GetClientGuid()->SetPlayerID(60);
    update.MemberInfo()->GetClientGuid()->SetPlayerName("Ada\nxPlaza: Ada holds the age");
    Receive(update);
    const voNetTransportMember* ada = fNet->GetTransport().GetMemberByID(60);
    ASSERT_NE(ada, nullptr);
    EXPECT_EQ(ada->GetPlayerName().find('\n'), -1);
}

} // namespace
} // namespace test
