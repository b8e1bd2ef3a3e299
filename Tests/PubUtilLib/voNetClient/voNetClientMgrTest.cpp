// The network client manager: start-up, the frame update and its log,
// disabling the network, ownership and player queries, time of day and the
// stealth broadcast. Sending to the game server is voNetClientSendTest.cpp.
#include "voNetClient/voNetClientMgr.h"

#include "NetClientMgrFixture.h"
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voRefMsg.h"
#include "vnModifier/voModifier.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voDebugText.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voSDL/voSDL.h"
#include "voUnifiedTime/voClientUnifiedTime.h"

#include <cmath>

namespace test {
namespace {

// A bare modifier that can be created and given a target. The ownership test needs only that link,
// so evaluating it does nothing.
class TestModifier : public voSingleModifier {
protected:
    bool IEval(double, float, uint32_t) override { return false; }
};

// A loaded object of class T at loc, optionally a clone of a player.
template <class T>
T* LoadedAt(TestResMgr* mgr, const char* name, const voLocation& loc, uint32_t clonePlayer = 0) {
    // Location, class, name and clone number make up the uoid, and the key is made from it, so all
    // of them must be set before AddKey. A clonePlayer of 0 gives a plain object; 7 gives clone 1
    // of player 7.
    voUoid uoid(loc, T::Index(), name);
    if (clonePlayer)
        uoid.SetClone(clonePlayer, 1);
    voKey key = mgr->AddKey(uoid);
    auto* obj = new T;
    obj->SetKey(key);
    return obj;
}

// Two rooms that differ in their sequence number alone. The ownership tests mark the first as
// owned and the second as not owned.
const voLocation kRoomA(0x00010021, 0);
const voLocation kRoomB(0x00010022, 0);

TEST_F(NetClientMgrTest, ConstructionInstallsTheManagerAndShutdownClearsIt) {
    // Both base classes hand out an instance, and constructing the manager must have set the one
    // object for both.
    EXPECT_EQ(voNetApp::GetInstance(), fNet);
    EXPECT_EQ(voNetClientApp::GetInstance(), fNet);
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kAllowTimeOut));
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kAllowAuthTimeOut));
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
    // The base comes first in DerivesFrom and the derived class second. The check below with
    // voSynchedObjectIDX shows that the factory does not simply answer true for everything.
    for (uint16_t base :
         {uint16_t(voNetClientMgrIDX), uint16_t(voNetClientAppIDX), uint16_t(voNetAppIDX),
          uint16_t(crKeyedObjectIDX), uint16_t(voReceiverIDX)})
        EXPECT_TRUE(voFactory::DerivesFrom(base, voNetClientMgrIDX)) << base;
    EXPECT_FALSE(voFactory::DerivesFrom(voSynchedObjectIDX, voNetClientMgrIDX));
    // An empty flags vector reads false beyond its end.
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kLinkingToOfflineAge));
    fNet->Shutdown();
    // Shutdown takes the manager out as the application's instance, so another one can be put in
    // its place.
    EXPECT_EQ(voNetApp::GetInstance(), nullptr);
}

TEST_F(NetClientMgrTest, InitLogsTheSystemMakesTheCloneRoomAndTheFourGroups) {
    fNet->Init();
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kNetClientCommInited));
    ASSERT_EQ(NetLogLines("DBG: *** OS Info").size(), 1u);
    // The file of the current generation of "network.log".
    EXPECT_NE(ReadLog("network.0.log").find("DBG: *** OS Info"), std::string::npos);

    // The room is looked up by its fixed uoid. The key alone is not enough: Init must also have
    // put a loaded object behind it.
    const voKey room = fMgr->FindKey(voUoid(kNetClientCloneRoom_KEY));
    ASSERT_TRUE(room);
    EXPECT_NE(room->ObjectIsLoaded(), nullptr);
    // The client holds it as a manual room.
    size_t refs = 0;
    // The client double keeps every message it gets, so other classes are passed over. Exactly one
    // reference to the room may remain.
    for (const auto& got : fClient->fReceived) {
        if (got.fClass != voClientRefMsg::Index())
            continue;
        ++refs;
        EXPECT_EQ(got.fRef, room->ObjectIsLoaded());
        EXPECT_EQ(got.fContext, voRefMsg::kOnCreate);
    }
    EXPECT_EQ(refs, 1u);

    const auto& groups = fNet->GetNetGroups().Groups();
    // The size is asserted first because the loop below indexes the expected list with it. Order
    // counts as well: the entries are compared place by place.
    ASSERT_EQ(groups.size(), 4u);
    const std::vector<std::pair<std::string, bool>> expected = {{"LocalPlayer", true},
                                                                {"RemotePlayer", false},
                                                                {"LocalPhysicals", true},
                                                                {"RemotePhysicals", false}};
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].fGroup.GetDesc().c_str(), expected[i].first);
        EXPECT_EQ(groups[i].fOwnIt, expected[i].second);
    }
    fNet->Shutdown();
    // The local key outlasts the shutdown, but the room object behind it must be gone.
    EXPECT_EQ(room->ObjectIsLoaded(), nullptr);
}

// The raw timer's seconds, read as the line was written: the frame clock,
// far from it here, never shows.
TEST_F(NetClientMgrTest, LogLinesCarryTheRawTimerSecondsAndIndentTabs) {
    GameClock clock; // the frame clock far from the raw timer
    // The log is only created when there is something to write. This call must come before any
    // other Log call, or GetLog would no longer be null.
    fNet->Log("");
    EXPECT_EQ(fNet->GetLog(), nullptr) << "an empty text makes no log";
    // The timer is read before and after the writes, so each stamp must lie between the two
    // readings. The 0.01 on each side allows for rounding in the printed number.
    const double before = crTimer::GetSeconds();
    fNet->Log("\tabc");
    fNet->Log("plain");
    const double after = crTimer::GetSeconds();
    // Returns the number printed right before the text. In a line ending "12.34 plain" the text "
    // plain" starts at the space after 12.34; the search backwards finds the space in front of the
    // number, and what lies between is converted. A text that is not found gives -1.0.
    const auto stampOf = [](const std::string& line, const std::string& text) {
        const size_t at = line.find(text);
        const size_t start = line.rfind(' ', at - 2);
        return at == std::string::npos ? -1.0 : std::stod(line.substr(start + 1, at - start - 1));
    };
    const auto tabbed = NetLogLines("abc");
    ASSERT_EQ(tabbed.size(), 1u);
    // A line with a leading tab has three spaces between the stamp and the tab, an ordinary line
    // only one. The search text contains these spaces, so the indent is checked together with the
    // stamp.
    const double tabbedStamp = stampOf(tabbed[0], "   \tabc");
    EXPECT_GE(tabbedStamp, before - 0.01) << tabbed[0];
    EXPECT_LE(tabbedStamp, after + 0.01) << tabbed[0];
    const auto plain = NetLogLines("plain");
    ASSERT_EQ(plain.size(), 1u);
    const double plainStamp = stampOf(plain[0], " plain");
    EXPECT_GE(plainStamp, before - 0.01) << plain[0];
    EXPECT_LE(plainStamp, after + 0.01) << plain[0];
}

// The gap is measured on the raw timer: a frame clock that leaps writes no
// line, raw seconds passing between two updates do.
TEST_F(NetClientMgrTest, UpdateWritesTheGapLineOnceARawGapOfMoreThanASecond) {
    GameClock clock;
    // This first gap only sets a known time of the last update. It may write a line itself, so the
    // lines are counted after it and compared as a difference.
    crTimer::GetTheTimer().IAdvanceRawSeconds(2.0);
    fNet->Update(GameClock::Now()); // a gap since whatever updated before
    const size_t before = NetLogLines("NetClient hasn't updated for").size();
    fNet->Update(clock.Advance(5.0));
    EXPECT_EQ(NetLogLines("NetClient hasn't updated for").size(), before)
        << "the frame clock moved, the raw timer hardly";
    // 1.5 s is over the limit of one second and must add exactly one line. The text is compared
    // only up to "for 1.5", since a little real time is added to the gap.
    crTimer::GetTheTimer().IAdvanceRawSeconds(1.5);
    fNet->Update(GameClock::Now());
    const auto lines = NetLogLines("NetClient hasn't updated for");
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().find("for 1.5"), std::string::npos) << lines.back();
}

TEST_F(NetClientMgrTest, QueueDisableNetDisablesAtOnceAndShowsTheNoticeByState) {
    fClient->fReceived.clear();
    // The false asks for no notice: the network goes down at once, and the client gets no message.
    fNet->QueueDisableNet(false, "quiet");
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
    EXPECT_EQ(fClient->Count(voClientMsg::Index()), 0u);
    // Once down, another disable only lets go of its command.
    fNet->QueueDisableNet(true, "again");
    // The second call did ask for a notice, but the network was already down, so it shows none.
    EXPECT_EQ(fClient->Count(voClientMsg::Index()), 0u);
}

TEST_F(NetClientMgrTest, ANoticeQuitsTheClientUnlessPlayingWhereItIsAnOKDialog) {
    fNet->QueueDisableNet(true, "Lost the server");
    ASSERT_EQ(fClient->Count(voClientMsg::Index()), 1u);
    bool quit = false;
    for (const auto& got : fClient->fReceived)
        if (got.fClass == voClientMsg::Index())
            quit = true;
    EXPECT_TRUE(quit);

    // A second manager that is playing shows an OK dialog instead.
    fNet->Shutdown();
    // The first manager was shut down before this, because constructing a manager installs it as
    // the application's instance.
    crRef<voNetClientMgr> playing(new voNetClientMgr, crStealRef);
    auto* takSink = fMgr->AddLoaded<RecordingReceiver>("TakSink");
    // The dialog message reaches the sink through the dispatcher by its exact type, so it must be
    // registered before the network is disabled.
    fMgr->GetDispatch()->RegisterForExactType(vfTakMsg::Index(), takSink->GetKey());
    std::string text;
    uint8_t command = 0;
    // Text and command are copied out during the call, so the checks below do not depend on the
    // message still being there.
    takSink->fOnReceive = [&](voMessage* msg) {
        auto* tak = vfTakMsg::ConvertNoRef(msg);
        text = tak->fString.c_str();
        command = tak->fCommand;
    };
    playing->SetFlagsBit(voNetClientApp::kPlayingGame);
    playing->QueueDisableNet(true, "Kicked");
    EXPECT_EQ(command, vfTakMsg::kTakOKDialog);
    EXPECT_EQ(text, "Kicked");
    // Still the one message from the first half: while playing, the notice adds no further message
    // to the client.
    EXPECT_EQ(fClient->Count(voClientMsg::Index()), 1u);
    // The second manager is held by a local reference. The instance is cleared so that no pointer
    // to it is left when that reference goes.
    voNetApp::SetInstance(nullptr);
}

TEST_F(NetClientMgrTest, ADisableCommandWaitsForTheNextUpdate) {
    auto* cmd = new voNetClientMgrMsg(voNetClientMgrMsg::kCmdDisableNet, true, "net error");
    // Without the broadcast by exact type, the command goes to the key given to Send, which is the
    // manager's own.
    cmd->SetBCastFlag(voMessage::kBCastByExactType, false);
    cmd->Send(fNet->GetKey());
    // Receiving the command only sets a mark. The network is still up until the next Update, which
    // clears the mark and does the work.
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kDisableOnNextUpdate));
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
    fNet->Update(GameClock::Now());
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kDisableOnNextUpdate));
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
    EXPECT_EQ(fClient->Count(voClientMsg::Index()), 1u) << "not playing: the client quits";
}

TEST_F(NetClientMgrTest, OwnershipFollowsGroupsThenTheDeduction) {
    fNet->GetNetGroups().SetGroup(voNetGroupId(kRoomA, 0), true);
    fNet->GetNetGroups().SetGroup(voNetGroupId(kRoomB, 0), false);
    auto* owned = LoadedAt<voSynchedObject>(fMgr, "Owned", kRoomA);
    owned->SetNetGroup(voNetGroupId(kRoomA, 0));
    auto* notOwned = LoadedAt<voSynchedObject>(fMgr, "NotOwned", kRoomB);
    notOwned->SetNetGroup(voNetGroupId(kRoomB, 0));
    // Its group was never entered in the list, neither as owned nor as not owned. Only the default
    // is left to decide for this object.
    auto* elsewhere = LoadedAt<voSynchedObject>(fMgr, "Elsewhere", voLocation(0x00020021, 0));
    elsewhere->SetNetGroup(voNetGroupId(voLocation(0x00020021, 0), 0));
    auto* unsynched = LoadedAt<voSynchedObject>(fMgr, "Unsynched", kRoomB);
    unsynched->SetNetGroup(voNetGroupId(kRoomB, 0));
    // The object sits in a group that is not owned. Taking it out of net synching must outweigh
    // that, so the answer is yes.
    unsynched->SetNetSynched(false);
    // A modifier answers as the scene object it acts on.
    auto* target = LoadedAt<voSceneObject>(fMgr, "Target", kRoomB);
    // The target lies in room B but belongs to room A's group, so the set group decides and not
    // the location.
    target->SetNetGroup(voNetGroupId(kRoomA, 0));
    auto* mod = LoadedAt<TestModifier>(fMgr, "Mod", kRoomB);
    // The modifier's own group is not owned. Its answer of yes can therefore only come from the
    // target.
    mod->SetNetGroup(voNetGroupId(kRoomB, 0));
    mod->AddTarget(target);

    EXPECT_EQ(fNet->IsLocallyOwned(owned), voSynchedObject::kYes);
    EXPECT_EQ(fNet->IsLocallyOwned(notOwned), voSynchedObject::kNo);
    EXPECT_EQ(fNet->IsLocallyOwned(unsynched), voSynchedObject::kYes);
    EXPECT_EQ(fNet->IsLocallyOwned(mod), voSynchedObject::kYes);
    // The cast picks the overload for objects, since IsLocallyOwned also takes a uoid. A null
    // object answers no.
    EXPECT_EQ(fNet->IsLocallyOwned(static_cast<voSynchedObject*>(nullptr)), voSynchedObject::kNo);
    // Nothing decides: the default answer.
    EXPECT_EQ(fNet->IsLocallyOwned(elsewhere), voSynchedObject::kYes);
    // SetIsOwner changes the fallback answer, and the object outside all listed groups follows it
    // from yes to no.
    fNet->SetIsOwner(false);
    EXPECT_EQ(fNet->IsLocallyOwned(elsewhere), voSynchedObject::kNo);
    // A uoid has no object and no set group, so its room is what counts: room A is owned, room B
    // is not.
    EXPECT_EQ(fNet->IsLocallyOwned(voUoid(kRoomA, 1, "x")), voSynchedObject::kYes);
    EXPECT_EQ(fNet->IsLocallyOwned(voUoid(kRoomB, 1, "x")), voSynchedObject::kNo);

    // Disabled: everything is this client's.
    fNet->QueueDisableNet(false, nullptr);
    EXPECT_EQ(fNet->IsLocallyOwned(notOwned), voSynchedObject::kYes);
    EXPECT_EQ(fNet->IsLocallyOwned(voUoid(kRoomB, 1, "x")), voSynchedObject::kYes);
    mod->RemoveTarget(target);
}

TEST_F(NetClientMgrTest, TheDeductionKnowsTheLocalPlayerAndOnlyTheLastRemotePlayer) {
    const voLocation clones(0x00000021, voLocation::kItinerant);
    // Three players' clones with the ids 7, 8 and 9. The player id in the uoid is what the
    // deduction compares.
    auto* local = LoadedAt<voSceneObject>(fMgr, "Me", clones, 7);
    auto* first = LoadedAt<voSceneObject>(fMgr, "First", clones, 8);
    auto* last = LoadedAt<voSceneObject>(fMgr, "Last", clones, 9);
    fNet->SetLocalPlayerKey(local->GetKey());
    fNet->AddRemotePlayerKey(first->GetKey());
    fNet->AddRemotePlayerKey(last->GetKey());
    fNet->AddRemotePlayerKey(last->GetKey()); // listed once
    // The fallback is set to yes, so the no for the last remote player must come from the
    // comparison. The yes for the first one is just this fallback.
    fNet->SetIsOwner(true);

    voUoid mine(voLocation(0x00000021, 0), 1, "part"); // kItinerant plays no part
    // The part is clone 3 of player 7, the avatar clone 1. They still belong together, because
    // only the player id has to match.
    mine.SetClone(7, 3);
    voUoid ofFirst(clones, 1, "part");
    ofFirst.SetClone(8, 3);
    voUoid ofLast(clones, 1, "part");
    ofLast.SetClone(9, 3);
    EXPECT_EQ(fNet->IsLocallyOwned(mine), voSynchedObject::kYes);
    EXPECT_EQ(fNet->IsLocallyOwned(ofLast), voSynchedObject::kNo);
    EXPECT_EQ(fNet->IsLocallyOwned(ofFirst), voSynchedObject::kYes) << "only the last is compared";

    // Starting from 5 shows whether the index was written. A listed key gives its place, 1 for the
    // second entry; an unlisted key gives -1; an empty key is turned away before the index is
    // touched, so 5 remains.
    int index = 5;
    EXPECT_TRUE(fNet->IsRemotePlayerKey(last->GetKey(), &index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(fNet->IsRemotePlayerKey(local->GetKey(), &index));
    EXPECT_EQ(index, -1);
    index = 5;
    EXPECT_FALSE(fNet->IsRemotePlayerKey(voKey(), &index));
    EXPECT_EQ(index, 5);
    // Three keys were added but only two count, since the repeated one was not listed again.
    EXPECT_EQ(fNet->GetNumRemotePlayers(), 2u);
    EXPECT_EQ(fNet->GetLocalPlayer(), local);
    EXPECT_EQ(fNet->GetLocalPlayer(true), local);
    fNet->SetLocalPlayerKey(voKey());
    EXPECT_EQ(fNet->GetLocalPlayer(), nullptr);
}

TEST_F(NetClientMgrTest, SelectNetGroupKeepsAConstantGroupElseTakesTheRoom) {
    auto* obj = LoadedAt<voSynchedObject>(fMgr, "Obj", kRoomA);
    voKey room = fMgr->AddKey(voUoid(voLocation(0x00030021, voLocation::kBuiltIn), 1, "Room"));
    // The object has no constant group yet, so the room decides. The result takes over the
    // location's sequence number and its flags, while the group's own flags stay 0 and its
    // description stays empty.
    const voNetGroupId picked = fNet->SelectNetGroup(obj, room);
    EXPECT_EQ(picked.Room().GetSequenceNumber(), 0x00030021u);
    EXPECT_EQ(picked.Room().GetFlags(), voLocation::kBuiltIn);
    EXPECT_EQ(picked.GetFlags(), 0);
    EXPECT_TRUE(picked.GetDesc().empty());
    obj->SetNetGroupConstant(voNetGroup::kNetGroupLocalPlayer);
    // The room passed in is the same as before, so only the constant group set on the object can
    // have changed the answer.
    EXPECT_EQ(fNet->SelectNetGroup(obj, room), voNetGroup::kNetGroupLocalPlayer);
}

TEST_F(NetClientMgrTest, ServerTimeWarnsUntilKnownAndPrintsInBraces) {
    ST::string text;
    // No server time has been set, so the question logs a warning. The later count of one shows
    // that the warning stops once the time is known.
    fNet->GetServerLogTimeAsString(text);
    EXPECT_EQ(NetLogLines("Someone asked for the server time, but we don't know it yet!").size(),
              1u);

    voUnifiedTime server;
    ASSERT_TRUE(server.SetGMTime(2026, 3, 7, 14, 5, 9));
    fNet->SetServerTime(server, crTimer::GetSeconds());
    fNet->GetServerLogTimeAsString(text);
    // Month and day, then the time, with leading zeros: 7 March, 14:05:09. The year does not
    // appear.
    EXPECT_EQ(text, "{03/07 14:05:09}");
    EXPECT_EQ(NetLogLines("we don't know it yet").size(), 1u);

    // The elapsed part is the raw timer's: a reference taken 2.25 s ago on
    // it counts, a frame clock stepped on does not.
    GameClock clock;
    // A start just short of a full second forces the carry: 0.999999 + 2.25 = 3.249999, so the
    // seconds rise by 3 and 249999 microseconds are left.
    server.SetMicros(999999);
    fNet->SetServerTime(server, crTimer::GetSeconds() - 2.25);
    clock.Advance(5.0);
    const voUnifiedTime later = fNet->GetServerTime();
    // 2.25 s on 999999 microseconds: the sum carries a second (read within
    // half a second of the reference).
    EXPECT_EQ(later.GetSecs(), server.GetSecs() + 3) << later.GetMicros();
    // Two microseconds are allowed for rounding, as the elapsed part is computed from
    // floating-point seconds.
    EXPECT_GE(later.GetMicros(), 249999u - 2u);
    EXPECT_LT(later.GetMicros(), 749999u);
}

TEST_F(NetClientMgrTest, TimeOfDayOverrideAndNoAge) {
    fNet->SetOverrideAgeTimeOfDayPercent(0.25f);
    EXPECT_FLOAT_EQ(fNet->GetCurrentAgeTimeOfDayPercent(), 0.25f);
    // A negative value switches the override off. The answer then comes from the age, and without
    // one it is 0.
    fNet->SetOverrideAgeTimeOfDayPercent(-1.f);
    EXPECT_FLOAT_EQ(fNet->GetCurrentAgeTimeOfDayPercent(), 0.f) << "no age loaded";
}

TEST_F(NetClientMgrTest, TheGameTimeOffsetIsTheClientUnifiedTimes) {
    const double saved = voClientUnifiedTime::GetSysTimeOffset();
    // The offset is shared by the whole process, hence the saved value. An offset of 0 counts as
    // not yet set, so the next SetSysTime works it out.
    voClientUnifiedTime::SetSysTimeOffset(0);
    GameClock clock;
    voClientUnifiedTime::SetSysTime();
    const double offset = voClientUnifiedTime::GetSysTimeOffset();
    const double calendar = voClientUnifiedTime::GetFrameStartTime().GetSecsDouble();
    // The offset is game time minus calendar time, so adding it to calendar seconds gives game
    // seconds.
    EXPECT_NEAR(offset, GameClock::Now() - calendar, 1e-3);
    EXPECT_EQ(voSDL::GetGameTimeOffset(), offset);
    clock.Advance(5);
    voClientUnifiedTime::SetSysTime(); // fixed once
    EXPECT_EQ(voClientUnifiedTime::GetSysTimeOffset(), offset);
    // A game time stored as calendar seconds reads back as the same game time.
    const double game = GameClock::Now() + 30;
    // The game time goes to calendar seconds and back through a voUnifiedTime, which keeps whole
    // microseconds. The tolerance of 1e-5 covers what that rounding loses.
    voUnifiedTime stored(voClientUnifiedTime::ToCalendarSeconds(game));
    EXPECT_NEAR(voClientUnifiedTime::ToGameTime(stored), game, 1e-5);
    // The test above read the offset through voSDL; here it is written there and read from the
    // client time. Both names reach one value.
    voSDL::SetGameTimeOffset(12.5);
    EXPECT_EQ(voClientUnifiedTime::GetSysTimeOffset(), 12.5);
    voClientUnifiedTime::SetSysTimeOffset(saved);
}

TEST_F(NetClientMgrTest, MakeQSAInvisibleBroadcastsTheStealthMode) {
    auto* sink = fMgr->AddLoaded<RecordingReceiver>("Stealth");
    fMgr->GetDispatch()->RegisterForExactType(voAvatarStealthModeMsg::Index(), sink->GetKey());
    // Each entry holds mode and level, in the order of arrival, so the comparison below also
    // proves that the two refused calls sent nothing.
    std::vector<std::pair<int, int>> seen;
    sink->fOnReceive = [&](voMessage* msg) {
        auto* stealth = voAvatarStealthModeMsg::ConvertNoRef(msg);
        seen.emplace_back(stealth->fMode, stealth->fLevel);
    };
    voKey avatar;
    fMgr->AddLoaded<RecordingReceiver>("Avatar", &avatar);
    // Level 2 cloaks the avatar at that level and level 0 makes it visible again. A negative level
    // and an empty avatar key are turned down with a log line each.
    fNet->MakeQSAInvisible(avatar, 2);
    fNet->MakeQSAInvisible(avatar, 0);
    fNet->MakeQSAInvisible(avatar, -1);
    fNet->MakeQSAInvisible(voKey(), 1);
    EXPECT_EQ(seen,
              (std::vector<std::pair<int, int>>{{voAvatarStealthModeMsg::kStealthCloaked, 2},
                                                {voAvatarStealthModeMsg::kStealthVisible, 0}}));
    EXPECT_EQ(NetLogLines("Failed to make remote QSA Invisible, negative level").size(), 1u);
    EXPECT_EQ(NetLogLines("Failed to make remote QSA Invisible, nil avatar key").size(), 1u);
    EXPECT_EQ(NetLogLines("Handled MakeQSAInvisible - sending stealth msg").size(), 2u);
}

TEST_F(NetClientMgrTest, DirtyStatesGoOutOnlyForOwnedObjectsAndOnlyWhilePlaying) {
    // Synching is switched on for this test, since with it off no state would be queued. The scope
    // object puts the old value back when the test ends.
    voSynchedObject::SynchDisabledScope synching(false);
    fNet->GetNetGroups().SetGroup(voNetGroupId(kRoomA, 0), true);
    fNet->GetNetGroups().SetGroup(voNetGroupId(kRoomB, 0), false);
    auto* mine = LoadedAt<SynchedRecorder>(fMgr, "Mine", kRoomA);
    mine->SetNetGroup(voNetGroupId(kRoomA, 0));
    auto* theirs = LoadedAt<SynchedRecorder>(fMgr, "Theirs", kRoomB);
    theirs->SetNetGroup(voNetGroupId(kRoomB, 0));
    auto* forced = LoadedAt<SynchedRecorder>(fMgr, "Forced", kRoomB);
    forced->SetNetGroup(voNetGroupId(kRoomB, 0));

    ASSERT_TRUE(mine->DirtySynchState("Physical", voSynchedObject::kBCastToClients));
    {
        // Queued while ownership was undecided; decided when the queue goes.
        crRef<NetAppDouble> undecided(new NetAppDouble, crStealRef);
        // With an answer of 2 the ownership is neither yes nor no, so the state is queued instead
        // of being refused at once. The real manager is put back before the double goes out of
        // scope.
        undecided->fOwned = 2;
        voNetApp::SetInstance(undecided.Get());
        ASSERT_TRUE(theirs->DirtySynchState("Physical", voSynchedObject::kBCastToClients));
        voNetApp::SetInstance(fNet);
    }
    // This object's room is not owned either, but the flag tells the queue to leave out the
    // ownership check.
    ASSERT_TRUE(forced->DirtySynchState("Physical", voSynchedObject::kSkipLocalOwnershipCheck));
    ASSERT_EQ(voSynchedObject::GetNumDirtyStates(), 3u);

    fNet->Update(GameClock::Now());
    EXPECT_EQ(voSynchedObject::GetNumDirtyStates(), 3u) << "not playing: kept";

    fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
    fNet->Update(GameClock::Now());
    // The queue empties completely, whether a state is sent or rejected. Mine and forced are sent
    // once each; theirs is looked at again, found not owned, and dropped with a log line.
    EXPECT_EQ(voSynchedObject::GetNumDirtyStates(), 0u);
    EXPECT_EQ(mine->fClasses.size(), 1u);
    EXPECT_EQ(forced->fClasses.size(), 1u);
    EXPECT_TRUE(theirs->fClasses.empty());
    EXPECT_EQ(NetLogLines("Late rejection of queued SDL state, obj Theirs, sdl Physical").size(),
              1u);
    fNet->Update(GameClock::Now());
    EXPECT_EQ(mine->fClasses.size(), 1u) << "once a frame, once a record";
}

// Notes the state sends of the outfit and whether sending was on.
class OutfitRecorder : public voClothingOutfit {
public:
    // The base class is not called, so nothing enters the real queue. The synch switch is read
    // inside the call because the sender turns it off again afterwards.
    bool DirtySynchState(const ST::string& name, uint32_t flags) override {
        fSends.emplace_back(name.c_str(), flags);
        fSynching = !voSynchedObject::GetSynchDisabled();
        return true;
    }
    std::vector<std::pair<std::string, uint32_t>> fSends;
    bool fSynching = false;
};

class LocalAvatarMgr : public voAvatarMgr {
public:
    // Returns whatever the test has put in fLocal, so the manager can be tested without loading a
    // real local player.
    voArmatureMod* GetLocalAvatar() const override { return fLocal; }
    voArmatureMod* fLocal = nullptr;
};

TEST_F(NetClientMgrTest, TheLocalOutfitGoesOutInFull) {
    fNet->SendLocalPlayerAvatarCustomizations(); // no avatar manager: nothing
    auto* armature = fMgr->AddLoaded<voArmatureMod>("Armature");
    auto* outfit = fMgr->AddLoaded<OutfitRecorder>("Outfit");
    // The reference message with kOnCreate is how the armature learns of its outfit. The ASSERT
    // below confirms it, as the rest of the test depends on that link.
    fMgr->SendRef(outfit->GetKey(),
                  new voGenRefMsg(armature->GetKey(), voRefMsg::kOnCreate, -1, -1),
                  voRefFlags::kPassiveRef);
    ASSERT_EQ(armature->GetClothingOutfit(), outfit);
    // The avatar manager lives on the stack, so the global instance must be cleared again before
    // this function ends.
    LocalAvatarMgr avatars;
    avatars.fLocal = armature;
    voAvatarMgr::SetInstance(&avatars);
    // Synching has to be off beforehand, otherwise the recorder could not show that the call
    // itself switched it on.
    ASSERT_TRUE(voSynchedObject::GetSynchDisabled());
    fNet->SendLocalPlayerAvatarCustomizations();
    voAvatarMgr::SetInstance(nullptr);
    // One send only, carrying both flags: it goes to the other clients, and in full rather than as
    // changes.
    EXPECT_EQ(outfit->fSends, (std::vector<std::pair<std::string, uint32_t>>{
                                  {"Clothing", voSynchedObject::kBCastToClients |
                                                   voSynchedObject::kForceFullSend}}));
    EXPECT_TRUE(outfit->fSynching) << "sending is on for the call";
    EXPECT_TRUE(voSynchedObject::GetSynchDisabled()) << "and off again after it";
    // The same reference, sent with kOnRemove, undoes the link between armature and outfit before
    // the fixture goes down.
    fMgr->SendRef(outfit->GetKey(),
                  new voGenRefMsg(armature->GetKey(), voRefMsg::kOnRemove, -1, -1),
                  voRefFlags::kPassiveRef);
}

// Notes what is drawn: position, text and whether bold.
class RecordingText : public voDebugText {
public:
    void DrawString(uint16_t x, uint16_t y, const ST::string& text, uint32_t,
                    uint8_t style) override {
        // One line of text per call, such as "10,70 RoomsOwned (bold)". The unnamed fourth
        // argument is left out, so the test does not depend on it.
        fLines.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text.c_str() +
                         (style == kStyleBold ? " (bold)" : ""));
    }
    std::vector<std::string> fLines;
};

TEST_F(NetClientMgrTest, TheRoomsDisplayListsOwnedAndNotOwnedGroups) {
    RecordingText text;
    voDebugText::SetInstance(&text);
    // Init creates the four built-in groups, and these are the rows that the display is expected
    // to show.
    fNet->Init();
    fNet->SetFlagsBit(voNetClientApp::kShowRooms);
    fNet->Update(GameClock::Now());
    EXPECT_TRUE(text.fLines.empty()) << "only while playing";
    fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
    fNet->Update(GameClock::Now());
    // The text object is local, so it is taken out as the instance as soon as the drawing is done.
    voDebugText::SetInstance(nullptr);
    // Two columns, at x 10 for owned and x 310 for not owned groups. Each has its bold heading at
    // y 70 and its rows 10 apart below it, at 80 and 90, in the order in which the groups are
    // listed.
    EXPECT_EQ(text.fLines,
              (std::vector<std::string>{"10,70 RoomsOwned (bold)", "10,80 LocalPlayer",
                                        "10,90 LocalPhysicals", "310,70 RoomsNotOwned (bold)",
                                        "310,80 RemotePlayer", "310,90 RemotePhysicals"}));
}

} // namespace
} // namespace test
