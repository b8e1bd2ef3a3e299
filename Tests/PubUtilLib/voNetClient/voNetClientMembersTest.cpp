// The session's member list and voice lists, and the incoming net messages
// that change them: member lists and updates, listen-list updates, group
// ownership and the server time they carry.
#include "MsgHandlerFixture.h"

namespace test {
namespace {

// ---------------------------------------------------------------------------
// The member list and the voice lists

TEST_F(MsgHandlerTest, MembersJoinBothVoiceListsOnceAndLeaveThemFirst) {
    // Ann goes in twice: the fixture's call makes the member and returns it, then the transport is
    // handed the same pointer and must answer -1. VoiceLines gathers the log lines that name her,
    // so two lines and no more prove that the refused add left the voice lists alone.
    voNetTransport& members = fNet->GetTransport();
    voNetTransportMember* ann = AddMember(11, "AnnOnce");
    EXPECT_EQ(members.AddMember(ann), -1);
    EXPECT_EQ(VoiceLines("AnnOnce"), (std::vector<std::string>{"Adding AnnOnce to listen list ",
                                                               "Adding AnnOnce to talk list"}));
    // FindMember gives a place in the list, so 0 means first and present. A missing member gives a
    // negative number, which is why other tests compare with EXPECT_LT and EXPECT_GE.
    EXPECT_EQ(fNet->GetListenList().FindMember(ann), 0);
    EXPECT_EQ(fNet->GetTalkList().FindMember(ann), 0);

    // The client-application questions answer from the list.
    voNetClientApp* app = fNet;
    // Only index 0 exists here. Index 5 lies beyond the list and must answer player id 0 rather
    // than read past the end.
    EXPECT_EQ(app->GetNumMembers(), 1u);
    EXPECT_EQ(app->GetMemberPlayerID(0), 11u);
    EXPECT_EQ(app->GetMemberPlayerID(5), 0u);

    // With one member the count is 1, which as an index is one past the last. The call must remove
    // nothing.
    members.RemoveMember(members.GetNumMembers());
    EXPECT_EQ(members.GetNumMembers(), 1u);
    // The braces give the zero the type size_t, so it is taken as an index. A bare 0 is also a
    // null pointer constant in C++.
    members.RemoveMember(size_t{0});
    EXPECT_EQ(members.GetNumMembers(), 0u);
    EXPECT_EQ(fNet->GetListenList().GetNumMembers(), 0u);
    EXPECT_EQ(fNet->GetTalkList().GetNumMembers(), 0u);
    // The log still holds the two lines from joining, so the removals stand at places 2 and 3.
    // Their order is part of the check: the talk list lets go before the listen list.
    const auto lines = VoiceLines("AnnOnce");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Removing AnnOnce from talklist");
    EXPECT_EQ(lines[3], "Removing AnnOnce from listen list");
    EXPECT_FALSE(NetLogLines("Num Mbrs=0").empty());
}

TEST_F(MsgHandlerTest, MemberInfoShowsALoadedAvatarOnly) {
    // Ben's key has a loaded avatar object behind it, while Cy's is only a key in the manager.
    // That is the one difference that decides whether GetMemberInfo reports an avatar.
    const voKey loaded = AvatarAt("BenAvatar", 3.f);
    const voKey unloaded = fMgr->AddKey(ST::string("CyAvatar"));
    voNetTransportMember* ben = AddMember(21, "Ben", loaded);
    ben->SetQSALevel(2);
    ben->SetDistSq(9.f);
    voNetTransportMember* cy = AddMember(22, "Cy", unloaded);
    cy->SetIsServer(true);

    const voNetClientApp* app = fNet;
    // One record serves all three calls on purpose. The second call has to overwrite Ben's avatar
    // key with an empty one, and the failing third call has to leave Cy's values as they were.
    voNetClientApp::MemberInfo info;
    ASSERT_TRUE(app->GetMemberInfo(0, &info));
    EXPECT_EQ(info.fAvatarKey, loaded);
    EXPECT_EQ(info.fPlayerName, "Ben");
    EXPECT_EQ(info.fPlayerID, 21u);
    EXPECT_EQ(info.fDistSq, 9.f);
    EXPECT_EQ(info.fQSALevel, 2);
    EXPECT_FALSE(info.fIsServer);
    ASSERT_TRUE(app->GetMemberInfo(1, &info));
    EXPECT_FALSE(info.fAvatarKey) << "its avatar is not loaded";
    EXPECT_EQ(info.fPlayerID, 22u);
    EXPECT_TRUE(info.fIsServer);
    // Two members fill indexes 0 and 1, so 2 is the first bad index. The call answers false and
    // writes nothing into the record.
    EXPECT_FALSE(app->GetMemberInfo(2, &info));
    EXPECT_EQ(info.fPlayerID, 22u) << "left untouched";
}

TEST_F(MsgHandlerTest, TheSortedListPutsUnknownDistancesLastAndKeysFindMembers) {
    const voKey avatar = fMgr->AddKey("someAvatar");
    // The members join in the order nine, one, unknown, which is not the sorted order. A list that
    // merely came back as it was filled would fail the comparison below.
    voNetTransportMember* nine = AddMember(1, "nine", avatar);
    voNetTransportMember* one = AddMember(2, "one");
    voNetTransportMember* unknown = AddMember(3, "unknown");
    nine->SetDistSq(9.f);
    one->SetDistSq(1.f);
    unknown->SetDistSq(voNetTransportMember::kUnknownDistSq);
    EXPECT_EQ(fNet->GetTransport().GetMemberListDistSorted(),
              (std::vector<voNetTransportMember*>{one, nine, unknown}));

    EXPECT_EQ(fNet->GetTransport().GetMemberByKey(avatar), nine);
    // An empty key is compared like any other. Both "one" and "unknown" have no avatar, and the
    // earlier of them in the list is the answer.
    EXPECT_EQ(fNet->GetTransport().GetMemberByKey(voKey()), one);
    EXPECT_EQ(fNet->GetPlayerName(avatar), "nine");
    one->SetIsServer(true);
    // The server flag takes precedence over the name: this member is still called "one", yet its
    // text is "(server)".
    EXPECT_EQ(one->AsString(), "(server)");
    EXPECT_TRUE(nine->IsEqualTo(nine));
    EXPECT_FALSE(nine->IsEqualTo(one));
    EXPECT_FALSE(nine->IsEqualTo(nullptr));
}

TEST_F(MsgHandlerTest, TheListenListKeepsTheNearestWithinTheLimitAndTheRange) {
    fNet->SetLocalPlayerKey(AvatarAt("me", 0.f));
    // The avatars stand 10, 5 and 1 from the local player at 0, joined farthest first, so the
    // order in the list must come from the distances. The fourth member has no avatar and
    // therefore no distance.
    voNetTransportMember* ten = AddMember(1, "ten", AvatarAt("a10", 10.f));
    voNetTransportMember* five = AddMember(2, "five", AvatarAt("a5", 5.f));
    voNetTransportMember* one = AddMember(3, "one", AvatarAt("a1", 1.f));
    voNetTransportMember* none = AddMember(4, "none");

    // The limit is a writable static shared by every listen list, not a setting of this one. With
    // 2, the squared distances 1 and 25 get in and 100 stays out.
    voNetListenList::kMaxListenListSize = 2;
    fNet->IUpdateListenList(100.0);
    EXPECT_EQ(fNet->GetListenList().GetNumMembers(), 2u);
    EXPECT_EQ(fNet->GetListenList().GetMember(0), one);
    // The list is filled nearest first: "one" at place 0, "five" at place 1. The talk list takes
    // the same members in the same update.
    EXPECT_EQ(fNet->GetListenList().GetMember(1), five);
    EXPECT_EQ(fNet->GetTalkList().GetNumMembers(), 2u);
    EXPECT_EQ(fNet->GetTalkList().GetMember(0), one);
    // Being left out by the limit does not stop the measuring: "ten" still gets 10 * 10 = 100.
    // Only the member without an avatar is marked as unknown.
    EXPECT_FLOAT_EQ(ten->GetDistSq(), 100.f);
    EXPECT_EQ(none->GetDistSq(), voNetTransportMember::kUnknownDistSq);
    EXPECT_FALSE(NetLogLines("ListenList changed, forceSynch=false").empty());

    // At most twice a second.
    voNetListenList::kMaxListenListSize = -1;
    // Only 0.2 s have passed since the rebuild at 100.0, so this call is skipped and the raised
    // limit does not show yet. The call at 101.0 is the first to apply it.
    fNet->IUpdateListenList(100.2);
    EXPECT_EQ(fNet->GetListenList().GetNumMembers(), 2u);

    // Exactly at the largest distance is still in range.
    voNetTransportMember* far = AddMember(5, "far", AvatarAt("a75", 75.f));
    voNetTransportMember* beyond = AddMember(6, "beyond", AvatarAt("a76", 76.f));
    fNet->IUpdateListenList(101.0);
    // 75 * 75 = 5625 is the last squared distance that is accepted; the neighbour at 76 comes to
    // 5776 and stays out.
    EXPECT_FLOAT_EQ(far->GetDistSq(), 5625.f);
    EXPECT_GE(fNet->GetListenList().FindMember(far), 0);
    EXPECT_LT(fNet->GetListenList().FindMember(beyond), 0);
    // A limit of -1 means no limit. The four are one, five, ten and far; "none" lacks a distance
    // and "beyond" is out of range.
    EXPECT_EQ(fNet->GetListenList().GetNumMembers(), 4u);
}

// The frame update rebuilds the listen list twice a second of the raw
// timer: a leap of the frame clock alone does not hasten it, raw seconds
// passing with the frame clock still do.
TEST_F(MsgHandlerTest, TheFrameUpdatePacesTheListenListOnTheRawTimer) {
    GameClock clock; // the frame clock far from the raw timer
    fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
    fNet->SetLocalPlayerKey(AvatarAt("me", 0.f));
    AddMember(1, "near", AvatarAt("n", 1.f));
    // A whole raw second puts the half-second wait behind, whatever time the list was last
    // rebuilt, so the next Update is sure to rebuild it.
    crTimer::GetTheTimer().IAdvanceRawSeconds(1.0);
    fNet->Update(GameClock::Now());
    // The count is read after the first rebuild and only compared with itself later, so rebuilds
    // made during the set-up do not matter.
    const int updates = fNet->GetListenList().GetNumUpdates();
    // The stored time must lie close to the raw timer's present value. The quarter second allows
    // for the time that really passes between the update and this line.
    EXPECT_NEAR(fNet->GetListenList().GetLastUpdateTime(), crTimer::GetSeconds(), 0.25);

    fNet->Update(clock.Advance(5.0));
    EXPECT_EQ(fNet->GetListenList().GetNumUpdates(), updates) << "only the frame clock moved";
    // 0.6 s is just over the half-second wait, so this update makes exactly one more rebuild.
    crTimer::GetTheTimer().IAdvanceRawSeconds(0.6);
    fNet->Update(GameClock::Now());
    EXPECT_EQ(fNet->GetListenList().GetNumUpdates(), updates + 1);
}

TEST_F(MsgHandlerTest, ForcedModeFollowsTheVoiceListMessages) {
    fNet->SetLocalPlayerKey(AvatarAt("me", 0.f));
    voNetTransportMember* near = AddMember(21, "near", AvatarAt("n", 1.f));
    AddMember(22, "other", AvatarAt("o", 2.f));
    // Taken as a base because only the difference counts: the forced message below must add one
    // update to it.
    const int updates = fNet->GetListenList().GetNumUpdates();

    crRef<voNetVoiceListMsg> notMine(new voNetVoiceListMsg(voNetVoiceListMsg::kForcedListenerMode),
                                     crStealRef);
    // The message names 21 and 99 but not this client, so it is not meant for it. The mode stays
    // on distance although 21 is a known member.
    notMine->GetClientList() = {21, 99};
    fNet->MsgReceive(notMine.Get());
    EXPECT_EQ(fNet->GetListenListMode(), voNetClientMgr::kListenList_Distance);

    crRef<voNetVoiceListMsg> forced(new voNetVoiceListMsg(voNetVoiceListMsg::kForcedListenerMode),
                                    crStealRef);
    // Now kMe is among the ids, which switches the mode. Of the ids only 21 becomes an entry,
    // since the client does not list itself, and member 22 is left out because it is not named.
    forced->GetClientList() = {kMe, 21};
    fNet->MsgReceive(forced.Get());
    EXPECT_EQ(fNet->GetListenListMode(), voNetClientMgr::kListenList_Forced);
    ASSERT_EQ(fNet->GetListenList().GetNumMembers(), 1u);
    EXPECT_EQ(fNet->GetListenList().GetMember(0), near);
    EXPECT_EQ(fNet->GetListenList().GetNumUpdates(), updates + 1);
    // Filling the list by message resets its time to 0.0. The update at 50.0 is thus well past the
    // half-second wait and runs at once.
    EXPECT_EQ(fNet->GetListenList().GetLastUpdateTime(), 0.0);
    // The talk list follows at the next update, not by distance.
    fNet->IUpdateListenList(50.0);
    // "other" stands only 2 away and would be taken by distance. Its absence shows that forced
    // mode copies the forced listen list to the talk list.
    ASSERT_EQ(fNet->GetTalkList().GetNumMembers(), 1u);
    EXPECT_EQ(fNet->GetTalkList().GetMember(0), near);

    crRef<voNetVoiceListMsg> back(new voNetVoiceListMsg(voNetVoiceListMsg::kDistanceMode),
                                  crStealRef);
    // A return to distance mode counts only if the removed key is the local player's. Somebody
    // else's removal is received without effect.
    back->SetRemovedKey(fMgr->AddKey("someoneElse"));
    fNet->MsgReceive(back.Get());
    EXPECT_EQ(fNet->GetListenListMode(), voNetClientMgr::kListenList_Forced);
    back->SetRemovedKey(fNet->GetLocalPlayerKey());
    fNet->MsgReceive(back.Get());
    EXPECT_EQ(fNet->GetListenListMode(), voNetClientMgr::kListenList_Distance);
    // Leaving forced mode also empties the listen list, so no forced entry outlives the mode.
    EXPECT_EQ(fNet->GetListenList().GetNumMembers(), 0u);
}

// ---------------------------------------------------------------------------
// Member and listen-list messages

TEST_F(MsgHandlerTest, MemberListsKeepServersAndUpdatesRefillAKnownId) {
    voNetTransportMember* server = AddMember(1, "srv");
    // The server flag is what saves this member. Member 2 is just as absent from the incoming
    // list, but as an ordinary player it is dropped.
    server->SetIsServer(true);
    AddMember(2, "stale");

    voNetMsgMembersList list;
    // The key has to exist in the manager beforehand, because the message carries only the uoid
    // and the handler looks the key up from it.
    const voKey avatar = fMgr->AddKey(voUoid(kRoom, voSceneObject::Index(), "bobAvatar"));
    list.MemberListInfo()->AddMember(Info(30, "Bob", avatar->GetUoid()));
    list.MemberListInfo()->AddMember(Info(31, "Cid"));
    EXPECT_EQ(Receive(*Wire(list)), voNetMsgHandler::kHandled);
    voNetTransport& members = fNet->GetTransport();
    // Three are left: the server that was kept, then 30 and 31 from the message. Member 2 is gone.
    ASSERT_EQ(members.GetNumMembers(), 3u);
    EXPECT_EQ(members.GetMember(0), server);
    EXPECT_EQ(members.GetMemberByID(2), nullptr);
    ASSERT_NE(members.GetMemberByID(30), nullptr);
    EXPECT_EQ(members.GetMemberByID(30)->GetAvatarKey(), avatar);
    EXPECT_EQ(members.GetMemberByID(31)->GetPlayerName(), "Cid");
    // The notice is counted after Pump. There is one for the whole list, not one for each member
    // that came or went.
    Pump();
    EXPECT_EQ(Received(voMemberUpdateMsg::Index()), 1u);
}

TEST_F(MsgHandlerTest, MemberUpdatesAddRefillAndRemove) {
    const voKey avatar = fMgr->AddKey(voUoid(kRoom, voSceneObject::Index(), "danAvatar"));
    voNetMsgMemberUpdate add;
    add.SetAddingMember(true);
    // The player id in the guid is what identifies the member in all later messages; name and
    // avatar are only details that can change.
    add.MemberInfo()->GetClientGuid()->SetPlayerID(40);
    add.MemberInfo()->GetClientGuid()->SetPlayerName("Dan");
    add.MemberInfo()->SetAvatarUoid(avatar->GetUoid());
    EXPECT_EQ(Receive(*Wire(add)), voNetMsgHandler::kHandled);
    voNetTransport& members = fNet->GetTransport();
    ASSERT_EQ(members.GetNumMembers(), 1u);
    voNetTransportMember* dan = members.GetMember(0);

    // A second add with the known id 40 must refill the member in place. The pointer stays valid
    // and the name changes, but the unknown uoid "notThere" finds no key, so the old avatar key is
    // kept.
    add.MemberInfo()->GetClientGuid()->SetPlayerName("Daniel");
    add.MemberInfo()->SetAvatarUoid(voUoid(kRoom, voSceneObject::Index(), "notThere"));
    EXPECT_EQ(Receive(*Wire(add)), voNetMsgHandler::kHandled);
    ASSERT_EQ(members.GetNumMembers(), 1u);
    EXPECT_EQ(members.GetMember(0), dan);
    EXPECT_EQ(dan->GetPlayerName(), "Daniel");
    EXPECT_EQ(dan->GetAvatarKey(), avatar);

    // The listen-list update of that member changes the talk list.
    fNet->GetTalkList().Clear();
    // The talk list was emptied just before, so that Dan's place 0 can only come from this message
    // and not from his joining.
    voNetMsgListenListUpdate listen;
    listen.SetAdding(true);
    listen.SetPlayerID(40);
    EXPECT_EQ(Receive(*Wire(listen)), voNetMsgHandler::kHandled);
    EXPECT_EQ(fNet->GetTalkList().FindMember(dan), 0);
    listen.SetAdding(false);
    EXPECT_EQ(Receive(*Wire(listen)), voNetMsgHandler::kHandled);
    EXPECT_EQ(fNet->GetTalkList().GetNumMembers(), 0u);
    listen.SetAdding(true);
    // No member has the id 41. The message still counts as handled, but nothing is added.
    listen.SetPlayerID(41);
    EXPECT_EQ(Receive(*Wire(listen)), voNetMsgHandler::kHandled);
    EXPECT_EQ(fNet->GetTalkList().GetNumMembers(), 0u);

    add.SetAddingMember(false);
    EXPECT_EQ(Receive(*Wire(add)), voNetMsgHandler::kHandled);
    EXPECT_EQ(members.GetNumMembers(), 0u);
    Pump();
    // One notice each for the add, the refill and the removal. The three listen-list messages in
    // between send none of this class.
    EXPECT_EQ(Received(voMemberUpdateMsg::Index()), 3u);
}

TEST_F(MsgHandlerTest, GroupOwnershipAndUnknownClassesAndTheServerTime) {
    // A message without groups is handled but changes no ownership, so no notice goes out and the
    // object keeps the default answer, which is yes.
    voNetMsgGroupOwner none;
    EXPECT_EQ(Receive(*Wire(none)), voNetMsgHandler::kHandled);
    Pump();
    EXPECT_EQ(Received(voNetOwnershipMsg::Index()), 0u);
    const voUoid unowned(kRoom, voSceneObject::Index(), "thing");
    EXPECT_EQ(fNet->IsLocallyOwned(unowned), voSynchedObject::kYes);

    voNetMsgGroupOwner owner;
    // The false says that this client does not own the group of kRoom. The same uoid now answers
    // no, because it lies in that room.
    owner.GetGroups().push_back({voNetGroupId(kRoom, 0), false});
    EXPECT_EQ(Receive(*Wire(owner)), voNetMsgHandler::kHandled);
    Pump();
    EXPECT_EQ(Received(voNetOwnershipMsg::Index()), 1u);
    EXPECT_EQ(fNet->IsLocallyOwned(unowned), voSynchedObject::kNo);

    // The handler has no case for this class, so it returns an error and logs the class name once.
    voNetMsgMembersListReq unknown;
    EXPECT_EQ(Receive(unknown), voNetMsgHandler::kError);
    EXPECT_EQ(NetLogLines("Unknown msg: voNetMsgMembersListReq").size(), 1u);

    // The reference moves at most once a second.
    fNet->SetServerTime(voUnifiedTime(), -10.0);
    // The reference was just set at local time -10.0, which is more than a second ago. The first
    // message's send time of 1000 s is therefore taken, and the local time moves with it.
    voNetMsgGroupOwner first;
    voUnifiedTime t1;
    t1.SetSecs(1000);
    first.SetTimeSent(t1);
    Receive(first);
    const double taken = fNet->GetLastLocalTime();
    EXPECT_GT(taken, -10.0);
    voUnifiedTime t2;
    t2.SetSecs(2000);
    first.SetTimeSent(t2);
    Receive(first);
    // The second message follows within the same second and is passed over, although its time is
    // newer. The server time stays near 1000 s; 1500 lies halfway to the 2000 s it would otherwise
    // show.
    EXPECT_EQ(fNet->GetLastLocalTime(), taken);
    EXPECT_LT(fNet->GetServerTime().GetSecs(), 1500);
}

} // namespace
} // namespace test
