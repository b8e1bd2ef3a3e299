// The session's member list and voice lists, the incoming net messages that
// change them, the state records that wait for their objects and the
// network displays of the client manager.
#include "voNetClient/voNetClientMsgHandler.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crStream.h"
#include "NetClientMgrFixture.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/GameClock.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAudible/vo2WayWinAudible.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvTasks.h"
#include "voDebugText.h"
#include "voDispatchBase.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voNetClient/voNetTransport.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voPipeline/voDebugTextManager.h"
#include "voSDL/voStateDataRecord.h"
#include "voScene/voRelevanceMgr.h"
#include "voScene/voRelevanceRegion.h"
#include "voUnifiedTime/voClientUnifiedTime.h"

#include <cmath>
#include <limits>

namespace test {
namespace {

// The local player's id. SetUp makes it the active player, the forced listener list must contain
// it to apply here, and the lists display prints it as PlyrID=7.
constexpr uint32_t kMe = 7;
// Keys that a net message names by identity are made in this location, and the ownership test
// hands out its group, voNetGroupId(kRoom, 0).
const voLocation kRoom(0x00010031, 0);

// The two descriptions share no variable name, which lets LampState fill either of them. Lamp is
// at version 2, so a record header that says 9 matches nothing parsed here.
const char* const kLampDesc = R"(
STATEDESC Lamp
{
    VERSION 2
    VAR int   count[1]
    VAR float level[1] DEFAULT=0.25
}
STATEDESC AvatarPhysical
{
    VERSION 1
    VAR int   pos[1]
}
)";

// Matches by substring and keeps the log's order. A caller that compares whole lists needs a name
// that occurs in no other line, such as "AnnOnce".
std::vector<std::string> VoiceLines(const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& line : logtest::Peek::Lines(voStatusLog::IFindLog("voice.log")))
        if (line.find(part) != std::string::npos)
            out.push_back(line);
    return out;
}

// The engine's debug-text writer with its text queue, as the pipeline
// installs it; the queued items are read back as "x,y text" lines.
class RecordingText : public voDebugText {
public:
    // The queue is a member, so it is already constructed when its address is handed over, and it
    // lasts as long as the writer that draws into it.
    RecordingText() { SetManager(&fQueue); }
    // One space separates the position from the text; further spaces belong to the text itself.
    // "10,80    Members (bold)" is thus a bold item at x=10, y=80 whose text begins with three
    // spaces.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const voDebugTextNode& node : fQueue.GetList())
            out.push_back(std::to_string(node.fX) + "," + std::to_string(node.fY) + " " +
                          node.fText.c_str() + (node.fStyle == kStyleBold ? " (bold)" : ""));
        return out;
    }
    // Walks the queue in the same order as Lines(), so entry i of both results describes the same
    // drawn item.
    std::vector<uint32_t> Colors() const {
        std::vector<uint32_t> out;
        for (const voDebugTextNode& node : fQueue.GetList())
            out.push_back(node.fColor);
        return out;
    }

private:
    voDebugTextManager fQueue;
};

// Notes, for each state record it receives, whether the record is dirty.
class DirtyRecorder : public voSynchedObject {
public:
    // A state message ends here and is not passed to the base class, so the record is noted but
    // not applied to the object. Other messages take the normal path.
    bool MsgReceive(voMessage* msg) override {
        if (auto* state = voSDLModifierStateMsg::ConvertNoRef(msg)) {
            // A message that carries no record is noted as false, so each state message leaves
            // exactly one entry and the entries keep the order of arrival.
            fDirty.push_back(state->GetState() && state->GetState()->IsDirty());
            return true;
        }
        return voSynchedObject::MsgReceive(msg);
    }
    std::vector<bool> fDirty;
};

// A two-way audible that notes the speech it is given instead of playing it
// (the test has no audio device).
class SpeechRecorder : public vo2WayWinAudible {
public:
    // Three bytes "abc" with 2 frames and flags 5 become "abc/2/5". The string is built from
    // pointer and size because voice data need not end in a zero byte, and to_string prints the
    // 8-bit flags as a number, not a character.
    void PlayNetworkedSpeech(const void* data, uint32_t size, int numFrames,
                             uint8_t flags) override {
        fPlayed.push_back(std::string(static_cast<const char*>(data), size) + "/" +
                          std::to_string(numFrames) + "/" + std::to_string(flags));
    }
    std::vector<std::string> fPlayed;
};

class MsgHandlerTest : public NetClientMgrTest, public sdltest::SDLEnv {
protected:
    // The client manager fixture goes up first, then the SDL environment with the descriptions,
    // which must be parsed before LampState can build a record from them by name.
    void SetUp() override {
        NetClientMgrTest::SetUp();
        Begin();
        Parse(kLampDesc);
        // Without a player record for kMe in the player list there would be nothing for the next
        // calls to make active, and the displays could not show the name "Me".
        NetCommPlayer player;
        player.playerInt = kMe;
        player.playerName = "Me";
        NetCommSetPlayerList({player});
        NetCommSetActivePlayerRecord(kMe);
        // Messages sent by type reach the client through these registrations; without them the
        // counts read by Received() would stay at zero for the three classes.
        voDispatchBase* dispatch = crgResMgr::Dispatch();
        dispatch->RegisterForType(voNetClientMgrMsg::Index(), fClient->GetKey());
        dispatch->RegisterForExactType(voMemberUpdateMsg::Index(), fClient->GetKey());
        dispatch->RegisterForType(voNetOwnershipMsg::Index(), fClient->GetKey());
    }
    // The two limits are static and outlive a test. They go back to -1, which sets no size limit,
    // and to 5625, the square of 75, so that a test that lowered the size to 2 does not shorten
    // the lists of the next one.
    void TearDown() override {
        voNetListenList::kMaxListenListSize = -1;
        voNetListenList::kMaxListenDistSq = 5625.0f;
        // The SDL manager is shared by the tests, so it has to let go of this test's client
        // application before the base fixture takes that down.
        voSDLMgr::GetInstance()->SetNetApp(nullptr);
        NetCommSetPlayerList({});
        // The parts go with their keys in any order: detach them first.
        for (voSceneObject* so : fAvatars) {
            // Both links are cut while the scene objects still exist, which is why this loop runs
            // before the base TearDown.
            so->ISetCoordinateInterface(nullptr);
            so->SetAudioInterface(nullptr);
        }
        NetClientMgrTest::TearDown();
        // The SDL environment closes after the client manager, not in the mirror order of SetUp,
        // so descriptions are still there while records held by the manager go away.
        End();
    }

    // Runs the handler directly, so its status and its changes to the lists are there on return.
    // Messages that the handler sends on are delivered by Pump().
    voNetMsgHandler::Status Receive(voNetMessage& msg) {
        return fNet->GetMsgHandler().ReceiveMsg(&msg);
    }
    // What the wire gives back of msg: poked and peeked into a fresh one.
    template <class T>
    static crRef<T> Wire(T& sent) {
        // The message is read from the same stream it was written to, so the stream must be
        // rewound in between. A field that the message class does not write is lost here, just as
        // it would be between two clients.
        crRAMStream wire;
        sent.PokeBuffer(&wire);
        wire.Rewind();
        crRef<T> got(new T, crStealRef);
        // PeekBuffer gives 0 when reading fails. The expectation does not stop the test, so the
        // caller still gets the message.
        EXPECT_NE(got->PeekBuffer(&wire), 0);
        return got;
    }

    // Allocates one entry for a members-list message and leaves it to the caller, who passes it to
    // the list's AddMember. With the default avatar the entry describes a member that has none.
    static voNetMsgMemberInfoHelper* Info(uint32_t id, const char* name,
                                          const voUoid& avatar = {}) {
        auto* info = new voNetMsgMemberInfoHelper;
        info->GetClientGuid()->SetPlayerID(id);
        info->GetClientGuid()->SetPlayerName(name);
        info->SetAvatarUoid(avatar);
        return info;
    }

    // Id, name and avatar are set before the member joins, because joining already writes the name
    // to the voice log. AddMember returns an index, or -1 for a member that is in the list
    // already, hence the check for 0 or more.
    voNetTransportMember* AddMember(uint32_t id, const char* name, const voKey& avatar = {}) {
        auto* member = new voNetTransportMember(fNet);
        member->SetPlayerID(id);
        member->SetPlayerName(name);
        member->SetAvatarKey(avatar);
        EXPECT_GE(fNet->GetTransport().AddMember(member), 0);
        return member;
    }

    // A scene object with a coordinate interface at (x, 0, 0).
    voKey AvatarAt(const char* name, float x) {
        voKey key;
        auto* so = fMgr->AddLoaded<voSceneObject>(name, &key);
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(ST::format("{}_ci", name));
        so->ISetCoordinateInterface(ci);
        fAvatars.push_back(so);
        // SetTransform takes the matrix and its inverse, and the two must agree. For x = 3 they
        // move by +3 and by -3.
        crMatrix44 l2w, w2l;
        l2w.MakeTranslateMat(crVector3(x, 0, 0));
        l2w.GetInverse(&w2l);
        ci->SetTransform(l2w, w2l);
        // Brings the new transform into effect at once, so that distances and displays can read
        // the position without a frame passing in between.
        ci->FlushTransform();
        return key;
    }

    // Gives the avatar an audio interface with a speech recorder (or a plain
    // audible when twoWay is false).
    SpeechRecorder* GiveVoice(const voKey& avatar) {
        // The key must belong to a loaded scene object, as one from AvatarAt does, since the
        // result is used without a check.
        auto* so = voSceneObject::ConvertNoRef(avatar->ObjectIsLoaded());
        auto* ai = fMgr->AddLoaded<voAudioInterface>(ST::format("{}_ai", avatar->GetName()));
        so->SetAudioInterface(ai);
        auto* audible = fMgr->AddLoaded<SpeechRecorder>(ST::format("{}_aud", avatar->GetName()));
        // The audio interface gets its audible by a reference message of type kAudible. Handing it
        // over directly, not through the dispatcher, means the recorder is in place when this
        // function returns.
        crRef<voIntRefMsg> ref(
            new voIntRefMsg(ai->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
            crStealRef);
        ref->SetRef(audible);
        ai->MsgReceive(ref.Get());
        return audible;
    }

    // A state message of a "Lamp" record written by the state glue's writer,
    // as player 3 sends it; a change (no initial record) applies where player
    // 3 owns the room's group (OwnedByAnother).
    crRef<voNetMsgSDLState> LampState(const voUoid& obj, int count, bool initial,
                                      const char* desc = "Lamp") {
        // Only the variables that the chosen description has are set: "Lamp" takes the number as
        // count, "AvatarPhysical" takes it as pos.
        voStateDataRecord rec(desc);
        if (rec.FindVar("count"))
            rec.FindVar("count")->Set(count);
        if (rec.FindVar("pos"))
            rec.FindVar("pos")->Set(count);
        crRAMStream stream;
        rec.WriteStreamHeader(&stream);
        // With kDirtyOnly just the variables set above are written. A Lamp record therefore
        // carries count but not level, whose default of 0.25 the receiving side has to supply.
        EXPECT_TRUE(rec.Write(&stream, 0.f, voSDL::kDirtyOnly));
        stream.Rewind();
        voNetMsgSDLState msg;
        msg.StreamInfo()->CopyStream(&stream);
        msg.ObjectInfo()->SetUoid(obj);
        msg.SetIsInitialState(initial);
        // None of the tests that use this function add a member 3, so the records are accepted
        // from a sender who is not in the member list.
        msg.SetPlayerID(3);
        return Wire(msg);
    }

    // The server gave the age's group to another member.
    void OwnedByAnother() { fNet->SetIsOwner(false); }

    size_t Received(uint16_t index) const { return fClient->Count(index); }
    // The manager's commands reach only the manager: what the client
    // receives by type are the all-states notices.
    size_t AllStatesNotices() const { return Received(voNetClientMgrMsg::Index()); }
    // Delivers what is queued at the dispatcher. Counts of received messages are meaningful only
    // after this call.
    void Pump() { crgResMgr::Dispatch()->MsgQueueProcess(); }

    std::vector<voSceneObject*> fAvatars; // owned by their keys
};

// ---------------------------------------------------------------------------
// The member list and the voice lists

TEST_F(MsgHandlerTest, MembersJoinBothVoiceListsOnceAndLeaveThemFirst) {
    voNetTransport& members = fNet->GetTransport();
    voNetTransportMember* ann = AddMember(11, "AnnOnce");
    // Adding the same member again is refused with -1 and writes nothing: the comparison below
    // covers the whole list and finds one line for each voice list, not two.
    EXPECT_EQ(members.AddMember(ann), -1);
    EXPECT_EQ(VoiceLines("AnnOnce"), (std::vector<std::string>{"Adding AnnOnce to listen list ",
                                                               "Adding AnnOnce to talk list"}));
    EXPECT_EQ(fNet->GetListenList().FindMember(ann), 0);
    EXPECT_EQ(fNet->GetTalkList().FindMember(ann), 0);

    // The client-application questions answer from the list.
    voNetClientApp* app = fNet;
    EXPECT_EQ(app->GetNumMembers(), 1u);
    EXPECT_EQ(app->GetMemberPlayerID(0), 11u);
    // An index past the end answers with player id 0 and leaves the list alone.
    EXPECT_EQ(app->GetMemberPlayerID(5), 0u);

    // With one member this passes index 1, just past the end, and nothing is removed.
    members.RemoveMember(members.GetNumMembers());
    EXPECT_EQ(members.GetNumMembers(), 1u);
    // The typed zero makes the argument an index; a bare 0 is also a null pointer constant in C++.
    members.RemoveMember(size_t{0});
    EXPECT_EQ(members.GetNumMembers(), 0u);
    EXPECT_EQ(fNet->GetListenList().GetNumMembers(), 0u);
    EXPECT_EQ(fNet->GetTalkList().GetNumMembers(), 0u);
    const auto lines = VoiceLines("AnnOnce");
    // Stops the test here if lines are missing, since the next two checks index into the vector.
    ASSERT_EQ(lines.size(), 4u);
    // Joining goes listen list, then talk list; leaving goes the other way round. Both lists must
    // drop the member before it is gone, or they would hold a pointer to nothing.
    EXPECT_EQ(lines[2], "Removing AnnOnce from talklist");
    EXPECT_EQ(lines[3], "Removing AnnOnce from listen list");
    EXPECT_FALSE(NetLogLines("Num Mbrs=0").empty());
}

TEST_F(MsgHandlerTest, MemberInfoShowsALoadedAvatarOnly) {
    const voKey loaded = AvatarAt("BenAvatar", 3.f);
    // A key without an object behind it: the member has an avatar, but the avatar is not loaded.
    const voKey unloaded = fMgr->AddKey(ST::string("CyAvatar"));
    voNetTransportMember* ben = AddMember(21, "Ben", loaded);
    ben->SetQSALevel(2);
    ben->SetDistSq(9.f);
    voNetTransportMember* cy = AddMember(22, "Cy", unloaded);
    cy->SetIsServer(true);

    const voNetClientApp* app = fNet;
    voNetClientApp::MemberInfo info;
    ASSERT_TRUE(app->GetMemberInfo(0, &info));
    EXPECT_EQ(info.fAvatarKey, loaded);
    EXPECT_EQ(info.fPlayerName, "Ben");
    EXPECT_EQ(info.fPlayerID, 21u);
    EXPECT_EQ(info.fDistSq, 9.f);
    EXPECT_EQ(info.fQSALevel, 2);
    EXPECT_FALSE(info.fIsServer);
    // The same struct is filled again on purpose. It still holds Ben's avatar key, so the call
    // must clear the field for Cy and not merely skip it.
    ASSERT_TRUE(app->GetMemberInfo(1, &info));
    EXPECT_FALSE(info.fAvatarKey) << "its avatar is not loaded";
    EXPECT_EQ(info.fPlayerID, 22u);
    EXPECT_TRUE(info.fIsServer);
    // With two members index 2 is past the end. The call reports false before it writes anything,
    // so a caller must look at the result and not at the struct.
    EXPECT_FALSE(app->GetMemberInfo(2, &info));
    EXPECT_EQ(info.fPlayerID, 22u) << "left untouched";
}

TEST_F(MsgHandlerTest, TheSortedListPutsUnknownDistancesLastAndKeysFindMembers) {
    const voKey avatar = fMgr->AddKey("someAvatar");
    voNetTransportMember* nine = AddMember(1, "nine", avatar);
    voNetTransportMember* one = AddMember(2, "one");
    voNetTransportMember* unknown = AddMember(3, "unknown");
    nine->SetDistSq(9.f);
    one->SetDistSq(1.f);
    unknown->SetDistSq(voNetTransportMember::kUnknownDistSq);
    // The members joined in the order 9, 1, unknown, so the expected order can come only from the
    // sort.
    EXPECT_EQ(fNet->GetTransport().GetMemberListDistSorted(),
              (std::vector<voNetTransportMember*>{one, nine, unknown}));

    EXPECT_EQ(fNet->GetTransport().GetMemberByKey(avatar), nine);
    // An empty key is compared like another key and finds the first member that has no avatar.
    // Here that is the member with id 2, although id 3 has none either; code that looks up a
    // possibly empty key must expect a hit.
    EXPECT_EQ(fNet->GetTransport().GetMemberByKey(voKey()), one);
    EXPECT_EQ(fNet->GetPlayerName(avatar), "nine");
    one->SetIsServer(true);
    // Once the server flag is set, the text no longer contains the member's name.
    EXPECT_EQ(one->AsString(), "(server)");
    EXPECT_TRUE(nine->IsEqualTo(nine));
    EXPECT_FALSE(nine->IsEqualTo(one));
    EXPECT_FALSE(nine->IsEqualTo(nullptr));
}

TEST_F(MsgHandlerTest, TheListenListKeepsTheNearestWithinTheLimitAndTheRange) {
    // The local player stands at x = 0, so an avatar at x has the squared distance x * x: 100 for
    // ten, 25 for five and 1 for one. Without a local avatar there would be no point to measure
    // from.
    fNet->SetLocalPlayerKey(AvatarAt("me", 0.f));
    voNetTransportMember* ten = AddMember(1, "ten", AvatarAt("a10", 10.f));
    voNetTransportMember* five = AddMember(2, "five", AvatarAt("a5", 5.f));
    voNetTransportMember* one = AddMember(3, "one", AvatarAt("a1", 1.f));
    voNetTransportMember* none = AddMember(4, "none");

    voNetListenList::kMaxListenListSize = 2;
    // All four members are in both lists since they joined. With a limit of 2 the update keeps one
    // and five, nearest first, and gives the talk list the same members.
    fNet->IUpdateListenList(100.0);
    EXPECT_EQ(fNet->GetListenList().GetNumMembers(), 2u);
    EXPECT_EQ(fNet->GetListenList().GetMember(0), one);
    EXPECT_EQ(fNet->GetListenList().GetMember(1), five);
    EXPECT_EQ(fNet->GetTalkList().GetNumMembers(), 2u);
    EXPECT_EQ(fNet->GetTalkList().GetMember(0), one);
    // The distance is computed for a member that the limit then leaves out, so the sorted list and
    // the displays have it as well.
    EXPECT_FLOAT_EQ(ten->GetDistSq(), 100.f);
    EXPECT_EQ(none->GetDistSq(), voNetTransportMember::kUnknownDistSq);
    EXPECT_FALSE(NetLogLines("ListenList changed, forceSynch=false").empty());

    // At most twice a second.
    voNetListenList::kMaxListenListSize = -1;
    // Only 0.2 s after the update at 100.0, so the call does nothing even though the limit has
    // been lifted: the list still has 2 members. The call at 101.0 is late enough.
    fNet->IUpdateListenList(100.2);
    EXPECT_EQ(fNet->GetListenList().GetNumMembers(), 2u);

    // Exactly at the largest distance is still in range.
    voNetTransportMember* far = AddMember(5, "far", AvatarAt("a75", 75.f));
    // 76 squared is 5776, above the limit of 5625, while 75 squared meets it exactly. Both members
    // joined the list when they were added, so the update has to take this one out again.
    voNetTransportMember* beyond = AddMember(6, "beyond", AvatarAt("a76", 76.f));
    fNet->IUpdateListenList(101.0);
    EXPECT_FLOAT_EQ(far->GetDistSq(), 5625.f);
    EXPECT_GE(fNet->GetListenList().FindMember(far), 0);
    EXPECT_LT(fNet->GetListenList().FindMember(beyond), 0);
    // Ten, five, one and far remain. The member without an avatar stays out because its distance
    // is unknown, even with no size limit.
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
    // Moves the raw timer well past the half second, so the first Update does rebuild the list and
    // the count read next is a true starting point.
    crTimer::GetTheTimer().IAdvanceRawSeconds(1.0);
    fNet->Update(GameClock::Now());
    const int updates = fNet->GetListenList().GetNumUpdates();
    // The raw timer runs on between the update and this check, hence a tolerance and not an exact
    // comparison.
    EXPECT_NEAR(fNet->GetListenList().GetLastUpdateTime(), crTimer::GetSeconds(), 0.25);

    // Five seconds would allow a rebuild if the frame clock were used. The raw timer has moved
    // only by the running time of the test, far less than half a second.
    fNet->Update(clock.Advance(5.0));
    EXPECT_EQ(fNet->GetListenList().GetNumUpdates(), updates) << "only the frame clock moved";
    // 0.6 s is just over the half second, so exactly one more rebuild is due.
    crTimer::GetTheTimer().IAdvanceRawSeconds(0.6);
    fNet->Update(GameClock::Now());
    EXPECT_EQ(fNet->GetListenList().GetNumUpdates(), updates + 1);
}

TEST_F(MsgHandlerTest, ForcedModeFollowsTheVoiceListMessages) {
    fNet->SetLocalPlayerKey(AvatarAt("me", 0.f));
    voNetTransportMember* near = AddMember(21, "near", AvatarAt("n", 1.f));
    AddMember(22, "other", AvatarAt("o", 2.f));
    const int updates = fNet->GetListenList().GetNumUpdates();

    crRef<voNetVoiceListMsg> notMine(new voNetVoiceListMsg(voNetVoiceListMsg::kForcedListenerMode),
                                     crStealRef);
    // Neither id is kMe, so the message is meant for others and the mode stays as it is, although
    // 21 is a member here.
    notMine->GetClientList() = {21, 99};
    fNet->MsgReceive(notMine.Get());
    EXPECT_EQ(fNet->GetListenListMode(), voNetClientMgr::kListenList_Distance);

    crRef<voNetVoiceListMsg> forced(new voNetVoiceListMsg(voNetVoiceListMsg::kForcedListenerMode),
                                    crStealRef);
    // Having its own id in the list puts this client into forced mode. The listen list is then
    // filled from the ids that are members: 21 is kept, 7 is the local player and no member, and
    // 22 drops out because it is not named.
    forced->GetClientList() = {kMe, 21};
    fNet->MsgReceive(forced.Get());
    EXPECT_EQ(fNet->GetListenListMode(), voNetClientMgr::kListenList_Forced);
    ASSERT_EQ(fNet->GetListenList().GetNumMembers(), 1u);
    EXPECT_EQ(fNet->GetListenList().GetMember(0), near);
    EXPECT_EQ(fNet->GetListenList().GetNumUpdates(), updates + 1);
    // The time of the last update goes back to 0, so the next update is not held off by the
    // half-second limit and the talk list can follow without delay.
    EXPECT_EQ(fNet->GetListenList().GetLastUpdateTime(), 0.0);
    // The talk list follows at the next update, not by distance.
    fNet->IUpdateListenList(50.0);
    ASSERT_EQ(fNet->GetTalkList().GetNumMembers(), 1u);
    EXPECT_EQ(fNet->GetTalkList().GetMember(0), near);

    crRef<voNetVoiceListMsg> back(new voNetVoiceListMsg(voNetVoiceListMsg::kDistanceMode),
                                  crStealRef);
    // Leaving forced mode depends on the key that was removed. Someone else's key changes nothing;
    // only the local player's own key, set below, returns the client to distance mode.
    back->SetRemovedKey(fMgr->AddKey("someoneElse"));
    fNet->MsgReceive(back.Get());
    EXPECT_EQ(fNet->GetListenListMode(), voNetClientMgr::kListenList_Forced);
    back->SetRemovedKey(fNet->GetLocalPlayerKey());
    fNet->MsgReceive(back.Get());
    EXPECT_EQ(fNet->GetListenListMode(), voNetClientMgr::kListenList_Distance);
    // The switch back empties the listen list at once, so the forced members are not carried over
    // into distance mode.
    EXPECT_EQ(fNet->GetListenList().GetNumMembers(), 0u);
}

// ---------------------------------------------------------------------------
// Member and listen-list messages

TEST_F(MsgHandlerTest, MemberListsKeepServersAndUpdatesRefillAKnownId) {
    // A new member list replaces the old members but not the servers. Member 2 is not in the
    // message and goes; the server is not in it either and stays, still at index 0. With Bob and
    // Cid that makes three.
    voNetTransportMember* server = AddMember(1, "srv");
    server->SetIsServer(true);
    AddMember(2, "stale");

    voNetMsgMembersList list;
    // The key has to exist before the message arrives, because the message carries an identity and
    // the member is given the key found for it.
    const voKey avatar = fMgr->AddKey(voUoid(kRoom, voSceneObject::Index(), "bobAvatar"));
    list.MemberListInfo()->AddMember(Info(30, "Bob", avatar->GetUoid()));
    list.MemberListInfo()->AddMember(Info(31, "Cid"));
    EXPECT_EQ(Receive(*Wire(list)), voNetMsgHandler::kHandled);
    voNetTransport& members = fNet->GetTransport();
    ASSERT_EQ(members.GetNumMembers(), 3u);
    EXPECT_EQ(members.GetMember(0), server);
    EXPECT_EQ(members.GetMemberByID(2), nullptr);
    ASSERT_NE(members.GetMemberByID(30), nullptr);
    EXPECT_EQ(members.GetMemberByID(30)->GetAvatarKey(), avatar);
    EXPECT_EQ(members.GetMemberByID(31)->GetPlayerName(), "Cid");
    Pump();
    // One notice for the whole list, not one for each member that came or went.
    EXPECT_EQ(Received(voMemberUpdateMsg::Index()), 1u);
}

TEST_F(MsgHandlerTest, MemberUpdatesAddRefillAndRemove) {
    const voKey avatar = fMgr->AddKey(voUoid(kRoom, voSceneObject::Index(), "danAvatar"));
    voNetMsgMemberUpdate add;
    add.SetAddingMember(true);
    add.MemberInfo()->GetClientGuid()->SetPlayerID(40);
    add.MemberInfo()->GetClientGuid()->SetPlayerName("Dan");
    add.MemberInfo()->SetAvatarUoid(avatar->GetUoid());
    EXPECT_EQ(Receive(*Wire(add)), voNetMsgHandler::kHandled);
    voNetTransport& members = fNet->GetTransport();
    ASSERT_EQ(members.GetNumMembers(), 1u);
    // The pointer is kept to show below that a second message with the same id changes this very
    // object and does not put a new one in its place. The voice lists hold such pointers, so
    // replacing the member would leave them stale.
    voNetTransportMember* dan = members.GetMember(0);

    add.MemberInfo()->GetClientGuid()->SetPlayerName("Daniel");
    // No key has this identity. The name is still taken over, but the member keeps the avatar key
    // it had instead of losing it.
    add.MemberInfo()->SetAvatarUoid(voUoid(kRoom, voSceneObject::Index(), "notThere"));
    EXPECT_EQ(Receive(*Wire(add)), voNetMsgHandler::kHandled);
    ASSERT_EQ(members.GetNumMembers(), 1u);
    EXPECT_EQ(members.GetMember(0), dan);
    EXPECT_EQ(dan->GetPlayerName(), "Daniel");
    EXPECT_EQ(dan->GetAvatarKey(), avatar);

    // The listen-list update of that member changes the talk list.
    fNet->GetTalkList().Clear();
    voNetMsgListenListUpdate listen;
    listen.SetAdding(true);
    listen.SetPlayerID(40);
    EXPECT_EQ(Receive(*Wire(listen)), voNetMsgHandler::kHandled);
    EXPECT_EQ(fNet->GetTalkList().FindMember(dan), 0);
    listen.SetAdding(false);
    EXPECT_EQ(Receive(*Wire(listen)), voNetMsgHandler::kHandled);
    EXPECT_EQ(fNet->GetTalkList().GetNumMembers(), 0u);
    listen.SetAdding(true);
    // Player 41 is not a member. The message still counts as handled, and no entry is made for it.
    listen.SetPlayerID(41);
    EXPECT_EQ(Receive(*Wire(listen)), voNetMsgHandler::kHandled);
    EXPECT_EQ(fNet->GetTalkList().GetNumMembers(), 0u);

    add.SetAddingMember(false);
    EXPECT_EQ(Receive(*Wire(add)), voNetMsgHandler::kHandled);
    EXPECT_EQ(members.GetNumMembers(), 0u);
    Pump();
    // Adding, refilling and removing send one notice each. The three listen-list messages send
    // none.
    EXPECT_EQ(Received(voMemberUpdateMsg::Index()), 3u);
}

TEST_F(MsgHandlerTest, GroupOwnershipAndUnknownClassesAndTheServerTime) {
    // A message without groups is handled but sends no ownership notice, since nothing changed
    // hands.
    voNetMsgGroupOwner none;
    EXPECT_EQ(Receive(*Wire(none)), voNetMsgHandler::kHandled);
    Pump();
    EXPECT_EQ(Received(voNetOwnershipMsg::Index()), 0u);
    const voUoid unowned(kRoom, voSceneObject::Index(), "thing");
    // Before the server has named an owner for the room's group, its objects count as owned by
    // this client.
    EXPECT_EQ(fNet->IsLocallyOwned(unowned), voSynchedObject::kYes);

    voNetMsgGroupOwner owner;
    // The group covers the objects in kRoom, so the false here, not owned, turns the answer for
    // the same identity from kYes into kNo.
    owner.GetGroups().push_back({voNetGroupId(kRoom, 0), false});
    EXPECT_EQ(Receive(*Wire(owner)), voNetMsgHandler::kHandled);
    Pump();
    EXPECT_EQ(Received(voNetOwnershipMsg::Index()), 1u);
    EXPECT_EQ(fNet->IsLocallyOwned(unowned), voSynchedObject::kNo);

    // The handler has no case for this class: it returns kError and writes one line with the class
    // name. The message goes in directly, without the trip over the wire.
    voNetMsgMembersListReq unknown;
    EXPECT_EQ(Receive(unknown), voNetMsgHandler::kError);
    EXPECT_EQ(NetLogLines("Unknown msg: voNetMsgMembersListReq").size(), 1u);

    // The reference moves at most once a second.
    fNet->SetServerTime(voUnifiedTime(), -10.0);
    // The message names no groups, so it leaves ownership alone and serves only to carry a sent
    // time.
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
    EXPECT_EQ(fNet->GetLastLocalTime(), taken);
    // The second message came within the second and was ignored. 1500 lies halfway between the two
    // sent times, so a value below it shows that the server time still counts from 1000.
    EXPECT_LT(fNet->GetServerTime().GetSecs(), 1500);
}

// ---------------------------------------------------------------------------
// State records and the initial state

TEST_F(MsgHandlerTest, InitialRecordsWaitForTheCountAndLoadsWaitForTheirObjects) {
    OwnedByAnother();
    // This flag with the one below describes a client in the middle of joining: initial records
    // are coming in, but it does not yet know how many to expect.
    fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    fNet->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount);
    const voKey notLoaded = fMgr->AddKey(voUoid(kRoom, voSceneObject::Index(), "later"));
    voKey loadedKey;
    auto* loaded = fMgr->AddLoaded<SynchedRecorder>("lamp", &loadedKey);
    (void)loaded;

    EXPECT_EQ(Receive(*LampState(notLoaded->GetUoid(), 1, true)), voNetMsgHandler::kHandled);
    EXPECT_EQ(NetLogLines("Need initial SDL state count").size(), 1u);
    EXPECT_EQ(Receive(*LampState(loadedKey->GetUoid(), 2, true)), voNetMsgHandler::kHandled);
    // The log is counted from the start of the test, so 2 means that each of the two early records
    // wrote the line.
    EXPECT_EQ(NetLogLines("Need initial SDL state count").size(), 2u);
    EXPECT_EQ(NetLogLines("Received 2 initial SDL states").size(), 1u);
    // A change that is no initial record waits for nothing: it is dropped.
    EXPECT_EQ(Receive(*LampState(loadedKey->GetUoid(), 3, false)), voNetMsgHandler::kHandled);
    // Both initial records are queued, also the one for the loaded object. The change sent last
    // would have made it three.
    EXPECT_EQ(fNet->GetNumPendingLoads(), 2u);

    voNetMsgInitialAgeStateSent count;
    // The count equals the number already received, so the initial state is complete with this
    // message and no further record is needed to trigger the notice.
    count.SetNumInitialSDLStates(2);
    EXPECT_EQ(Receive(*Wire(count)), voNetMsgHandler::kHandled);
    EXPECT_EQ(NetLogLines("Initial age SDL count: 2").size(), 1u);
    EXPECT_EQ(NetLogLines("Got all initial SDL states").size(), 1u);
    Pump();
    EXPECT_EQ(AllStatesNotices(), 1u);
    // The loaded object got its record, defaults merged in; the other waits.
    EXPECT_EQ(fNet->GetNumPendingLoads(), 1u);
    // Exactly one state message reached the object: the initial record with count 2. The dropped
    // change with count 3 did not turn up later.
    ASSERT_EQ(std::count(loaded->fClasses.begin(), loaded->fClasses.end(),
                         voSDLModifierStateMsg::Index()),
              1);

    // Once playing, what is still not ready is discarded.
    fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
    // A record whose key exists but whose object is not loaded stays in the queue during loading.
    // In play the same check gives it up, which keeps the queue from growing.
    fNet->ICheckPendingStateLoad(0);
    EXPECT_EQ(fNet->GetNumPendingLoads(), 0u);

    // A record for an identity no key has is discarded with a line.
    EXPECT_EQ(Receive(*LampState(voUoid(kRoom, voSceneObject::Index(), "nobody"), 1, false)),
              voNetMsgHandler::kHandled);
    // The handler accepted and queued the record without looking for its key. The key is looked up
    // only when the queue is checked, which is where the line is written.
    fNet->ICheckPendingStateLoad(0);
    EXPECT_EQ(NetLogLines("Key `nobody` not found. Discarding state for `Lamp`").size(), 1u);
}

TEST_F(MsgHandlerTest, TheCountFirstOrZeroNotifiesWhenComplete) {
    fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    fNet->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount);
    voNetMsgInitialAgeStateSent count;
    // With nothing to wait for, the notice must come from the count itself, since no record will
    // arrive to bring it on.
    count.SetNumInitialSDLStates(0);
    Receive(*Wire(count));
    Pump();
    EXPECT_EQ(AllStatesNotices(), 1u);

    // Starts a second round: the received number is cleared and the count is needed again. The
    // notice from the first round stays in the total, so the next completion shows as 2.
    fNet->ResetNumInitialSDLStates();
    fNet->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount);
    count.SetNumInitialSDLStates(2);
    Receive(*Wire(count));
    const voUoid later(kRoom, voSceneObject::Index(), "later");
    fMgr->AddKey(later);
    // One of two records has arrived, so there is no new notice yet.
    Receive(*LampState(later, 1, true));
    Pump();
    EXPECT_EQ(AllStatesNotices(), 1u);
    // Changes are still dropped until the count is complete.
    Receive(*LampState(later, 5, false));
    EXPECT_EQ(fNet->GetNumPendingLoads(), 1u);
    Receive(*LampState(later, 2, true));
    Pump();
    EXPECT_EQ(AllStatesNotices(), 2u);
    // Both initial records are for the same object and both are kept; a later one does not replace
    // an earlier one. The object is not loaded, so they wait.
    EXPECT_EQ(fNet->GetNumPendingLoads(), 2u);
}

// Another client's record that this client cannot read is that record's
// loss: one line, and the session goes on.
TEST_F(MsgHandlerTest, AnUnknownDescriptionDropsTheRecordAndTheSessionGoesOn) {
    OwnedByAnother();
    // Written against a description of another version.
    voStateDataRecord other("Lamp");
    crRAMStream stream;
    other.WriteStreamHeader(&stream);
    // The body is written in full, without kDirtyOnly, because no variable has been set on this
    // record.
    other.Write(&stream, 0.f, 0);
    std::vector<uint8_t> bytes(stream.GetEOF());
    stream.Rewind();
    stream.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    // The version field follows the name; make it 9.
    const size_t nameEnd = 2 + 2 + 4; // flags, length, "Lamp"
    // The version is 16 bits with the low byte first, so 9 is written as 9, 0. The log line below
    // confirms it by printing v=9.
    bytes[nameEnd] = 9;
    bytes[nameEnd + 1] = 0;
    crRAMStream changed;
    changed.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    changed.Rewind();
    voNetMsgSDLState msg;
    msg.StreamInfo()->CopyStream(&changed);
    // An unreadable record is still a handled message. An error status would say that the handler
    // itself does not know what to do with it.
    EXPECT_EQ(Receive(*Wire(msg)), voNetMsgHandler::kHandled);
    EXPECT_EQ(NetLogLines("SDL descriptor Lamp missing, v=9").size(), 1u);
    EXPECT_EQ(NetLogLines("ERR: ").size(), 1u) << "one line";
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
    EXPECT_EQ(fNet->GetNumPendingLoads(), 0u);

    // The next record that matches is queued as before.
    const voUoid lamp(kRoom, voSceneObject::Index(), "lamp");
    // The key has no object behind it, so the record stays in the queue and can be counted.
    fMgr->AddKey(lamp);
    EXPECT_EQ(Receive(*LampState(lamp, 1, false)), voNetMsgHandler::kHandled);
    EXPECT_EQ(fNet->GetNumPendingLoads(), 1u);
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
}

TEST_F(MsgHandlerTest, AvatarPhysicalStatesKeepTheirDirtyVariables) {
    OwnedByAnother();
    fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
    voKey key;
    auto* obj = fMgr->AddLoaded<DirtyRecorder>("physical", &key);
    // Both records go to the same object with the same number, so the description is the only
    // difference between them.
    Receive(*LampState(key->GetUoid(), 1, false, "Lamp"));
    Receive(*LampState(key->GetUoid(), 1, false, "AvatarPhysical"));
    fNet->ICheckPendingStateLoad(0);
    // The Lamp record arrives with its dirty marks cleared, the AvatarPhysical record with them
    // kept. The pair also shows that records are delivered in the order they came in.
    EXPECT_EQ(obj->fDirty, (std::vector<bool>{false, true}));
}

// ---------------------------------------------------------------------------
// Game messages

TEST_F(MsgHandlerTest, GameMessagesAreScreenedAndDeliveredAsRemote) {
    voKey targetKey;
    auto* target = fMgr->AddLoaded<SynchedRecorder>("door", &targetKey);
    AddMember(50, "Eve");
    // Packs an engine message into a net message from member 50. WriteCreatable puts the class in
    // front of the data, which lets the receiver build the right type. The net message is taken by
    // reference because one is filled and sent more than once.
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
    // The flag is set on the sender's member entry, found by the player id in the net message, and
    // the lists display reads it from there.
    EXPECT_TRUE(fNet->GetTransport().GetMemberByID(50)->GetTransportFlags() &
                voNetTransportMember::kSendingActions);

    // A later delivery time becomes a game time stamp.
    voUnifiedTime later;
    later.SetSecs(5000);
    game.SetDeliveryTime(later);
    // The offset takes 4000 s from the delivery time of 5000, which leaves the 1000.0 that the log
    // shows. It is global, so it goes back to 0 straight after the message.
    voClientUnifiedTime::SetSysTimeOffset(-4000.0);
    EXPECT_EQ(Receive(*Wire(game)), voNetMsgHandler::kHandled);
    voClientUnifiedTime::SetSysTimeOffset(0.0);
    EXPECT_EQ(NetLogLines("Converting game msg future timeStamp").size(), 1u);
    EXPECT_EQ(NetLogLines("futT=1000.0").size(), 1u) << NetLogLines("Converting")[0];

    // A clone loaded by someone who is no member is dropped.
    crRef<voLoadCloneMsg> clone(new voLoadCloneMsg, crStealRef);
    // No member has the id 99. The status is still kHandled, so dropping the clone does not count
    // as an error.
    clone->SetOriginatingPlayerID(99);
    voNetMsgLoadClone load;
    load.SetIsLoading(true);
    carry(clone.Get(), load);
    EXPECT_EQ(Receive(*Wire(load)), voNetMsgHandler::kHandled);

    // Something that is no engine message is not even read.
    voNetMsgGameMessage junk;
    // A state record can be written as a creatable but is not a message. The handler refuses it by
    // its class and returns kError.
    crRef<voStateDataRecord> rec(new voStateDataRecord, crStealRef);
    crRAMStream stream;
    crgResMgr::ResMgr()->WriteCreatable(&stream, rec.Get());
    junk.StreamInfo()->CopyStream(&stream);
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    EXPECT_EQ(Receive(*Wire(junk)), voNetMsgHandler::kError);
    // The refusal counter belongs to the thread and may already be above zero, so the test
    // compares it with the value from before.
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
    // Keeps just the two flags of interest. A missing message is noted as 0, so a part lost on the
    // way makes the comparison fail and is not passed over.
    auto note = [&](const voMessage* msg) {
        flags.push_back(msg ? msg->GetAllBCastFlags() &
                                  (voMessage::kNetNonLocal | voMessage::kNetCreatedRemotely)
                            : 0u);
    };
    // Notes the outer message first, then what it carries: the callback of an animation command,
    // or the start and end messages of the brain inside a task. The expected vectors below follow
    // this order.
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
        // Takes over the caller's reference, so the tests below do not release the messages they
        // pass in.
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
    // The animation command holds its own reference to the callback, so the local one is given up
    // here. The task and its brain are handled the same way further down.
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
    // Three entries: the task message, the chat that starts the brain and the notification that
    // ends it.
    EXPECT_EQ(flags, (std::vector<uint32_t>{both, both, both}));

    // A message that claims it was never propagated.
    flags.clear();
    auto* quiet = new voNotifyMsg;
    // The flag is cleared explicitly, so the two marks noted on arrival cannot depend on what the
    // sender claims.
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
    // GetSecs gives whole seconds, so the small raw time that passes between the message and this
    // line does not show.
    EXPECT_EQ(fNet->GetServerTime().GetSecs(), 5000);
    clock.Advance(2.0);
    EXPECT_EQ(fNet->GetServerTime().GetSecs(), 5000) << "the frame clock moved the server time";
    voUnifiedTime later;
    later.SetSecs(6000);
    msg.SetTimeSent(later);
    // Two seconds on the frame clock would be enough for a new reference. On the raw timer less
    // than one has passed, so 6000 is not taken.
    Receive(msg);
    EXPECT_EQ(fNet->GetServerTime().GetSecs(), 5000) << "the frame clock opened the gate";

    // Sets the reference 2 s in the past without waiting: 5000 plus the 2 elapsed seconds gives
    // 5002.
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
        // For owner 0 the key stays the page's own. Otherwise the manager's local player id is set
        // for a moment's cloning, so the clone's key carries that owner's id.
        if (owner) {
            fMgr->fLocalPlayerID = owner;
            key = fMgr->CloneKey(key);
        }
        (new voSceneObject)->SetKey(key);
        return key;
    };
    // The clone belongs to player 7, this client, and is then made the local avatar. The second
    // case sends the unload under that same id and is still refused.
    const voKey mine = loaded("Mine", kMe);
    fNet->SetLocalPlayerKey(mine);
    const voKey door = loaded("Door", 0);
    const voKey theirs = loaded("Theirs", 60);
    AddMember(50, "Eve");
    AddMember(60, "Ada", theirs);

    // The one case that unloads comes last, because the case before it needs the same avatar
    // loaded.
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
        // The counts run on through the loop, so each case compares with the values from just
        // before it.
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
        // A refused unload is also reported as handled. What tells the cases apart is the log line
        // and whether the requester gets the message back.
        EXPECT_EQ(Receive(*Wire(net)), voNetMsgHandler::kHandled);
        Pump();
        EXPECT_EQ(asker->Count(voLoadAvatarMsg::Index()) - handedBack, c.unloads ? 1u : 0u);
        EXPECT_EQ(NetLogLines("Refused unload").size() - refusals, c.unloads ? 0u : 1u);
        if (!c.unloads)
            EXPECT_TRUE(c.clone->ObjectIsLoaded());
    }
    EXPECT_EQ(fNet->GetLocalPlayerKey(), mine);

    // Nested in another client's message, where no sender is known, an
    // unload of this client's avatar is refused as well.
    crRef<voLoadAvatarMsg> nested(new voLoadAvatarMsg(mine, requester, 0, true, false), crStealRef);
    // The flag alone marks the message as another client's, since it goes straight to the manager
    // without a net message that could name a sender.
    nested->SetBCastFlag(voMessage::kNetCreatedRemotely);
    EXPECT_TRUE(fNet->MsgReceive(nested.Get()));
    Pump();
    EXPECT_TRUE(mine->ObjectIsLoaded());
    EXPECT_EQ(fNet->GetLocalPlayerKey(), mine);
    // Four refusals from the table and one for the nested message.
    EXPECT_EQ(NetLogLines("Refused unload").size(), 5u);
}

// ---------------------------------------------------------------------------
// Voice

TEST_F(MsgHandlerTest, AMembersVoicePlaysOnItsAvatarsTwoWayAudible) {
    const voKey avatar = AvatarAt("speaker", 3.f);
    SpeechRecorder* audible = GiveVoice(avatar);
    voNetTransportMember* speaker = AddMember(60, "Speaker", avatar);
    // This member has no avatar and so nothing its voice could play on.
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
    // With forced mode and an empty listen list no one may be heard, not even a member whose
    // avatar has a working audible.
    fNet->GetListenList().Clear();
    // The flag from the first message is cleared, so the 0 below proves that a voice that is not
    // played does not mark its sender either.
    speaker->SetTransportFlags(0);
    EXPECT_EQ(Receive(*Wire(voice)), voNetMsgHandler::kHandled);
    EXPECT_EQ(audible->fPlayed.size(), 1u);
    EXPECT_EQ(speaker->GetTransportFlags(), 0u);
    // Back to distance mode, or the next messages would be stopped by the listen list and would
    // not get as far as looking for the avatar.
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
    // This avatar is loaded but did not go through GiveVoice, so it has no audio interface. The
    // search gets past the object and ends with a different log line.
    voice.SetPlayerID(62);
    EXPECT_EQ(Receive(*Wire(voice)), voNetMsgHandler::kHandled);
    EXPECT_EQ(NetLogLines("Object doesn't have audible").size(), 1u);
}

// ---------------------------------------------------------------------------
// Displays

TEST_F(MsgHandlerTest, TheListsDisplayShowsDistancesAndClearsTheFlags) {
    RecordingText text;
    // The instance is a pointer to a local object, so it must be set back to null before the test
    // ends. That is done right after drawing, ahead of the checks.
    voDebugText::SetInstance(&text);
    voNetTransportMember* four = AddMember(1, "four");
    four->SetDistSq(16.f);
    four->AddTransportFlags(voNetTransportMember::kSendingVoice);
    voNetTransportMember* lost = AddMember(2, "lost");
    lost->SetDistSq(voNetTransportMember::kUnknownDistSq);
    // Shows as the "A" at the start of the first line, as the member's kSendingVoice shows as the
    // "V" in front of "four".
    fNet->SetFlagsBit(voNetClientApp::kSendingActions);
    fNet->IShowLists();
    voDebugText::SetInstance(nullptr);
    // The distance shown is the root of the stored square, 4.0 for 16, and an unknown one prints
    // as -1.0. Both members appear in the listen and talk columns because they joined those lists
    // when they were added.
    EXPECT_EQ(text.Lines(),
              (std::vector<std::string>{
                  "10,70  A PlyrName=Me PlyrID=7 Join#=0 ILIAS=false 0.0,0.0,0.0",
                  "10,80    Members (bold)", "10,90 V  four dist=4.0", "10,100    lost dist=-1.0",
                  "310,80 ListenList (bold)", "310,90 name=four", "310,100 name=lost",
                  "610,80 TalkList (bold)", "610,90 name=four", "610,100 name=lost"}));
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kSendingActions));
    // Drawing clears the activity flags, so a mark on the screen means activity since the last
    // time the lists were drawn.
    EXPECT_EQ(four->GetTransportFlags(), 0u);
}

TEST_F(MsgHandlerTest, TheAvatarsDisplayShowsPlacesInTheSmallFont) {
    RecordingText text;
    voDebugText::SetInstance(&text);
    fNet->SetLocalPlayerKey(AvatarAt("me", 2.f));
    // The squares set here decide the order: 1 comes before 49, so the member without an avatar is
    // listed first, with zeros for its place. The server gets no row.
    AddMember(1, "far", AvatarAt("farAvatar", 9.f))->SetDistSq(49.f);
    AddMember(2, "unloaded")->SetDistSq(1.f);
    AddMember(3, "srv")->SetIsServer(true);
    fNet->IShowAvatars();
    voDebugText::SetInstance(nullptr);
    EXPECT_EQ(text.Lines(), (std::vector<std::string>{
                                "10,70 Me: pos(2.00, 0.00, 0.00) ori(0.00, -1.00, 0.00)",
                                "10,100 unloaded: pos(0.00, 0.00, 0.00) ori(0.00, 0.00, 0.00)",
                                "10,110 far: pos(9.00, 0.00, 0.00) ori(0.00, -1.00, 0.00)"}));
    EXPECT_EQ(text.GetFontFace(), "Courier New");
    EXPECT_EQ(text.GetFontSize(), 8);
}

TEST_F(MsgHandlerTest, TheUpdateDrawsListsRoomsAvatarsThenRegions) {
    RecordingText text;
    voDebugText::SetInstance(&text);
    AddMember(1, "Ann");
    for (int flag :
         {voNetClientApp::kShowLists, voNetClientApp::kShowRooms, voNetClientApp::kShowAvatars,
          voNetClientApp::kShowRelevanceRegions, voNetClientApp::kPlayingGame})
        fNet->SetFlagsBit(flag);
    fNet->Update(1.0);
    voDebugText::SetInstance(nullptr);
    // Headings are picked out by their bold style, which leaves the order of the displays without
    // their changing rows.
    std::vector<std::string> heads;
    for (const std::string& line : text.Lines())
        if (line.find("(bold)") != std::string::npos)
            heads.push_back(line);
    EXPECT_EQ(heads, (std::vector<std::string>{
                         "10,80    Members (bold)", "310,80 ListenList (bold)",
                         "610,80 TalkList (bold)", "10,70 RoomsOwned (bold)",
                         "310,70 RoomsNotOwned (bold)", "10,58 Name / In / Care (bold)"}));
    // The relevance rows: the local player, then each member by distance.
    ASSERT_GE(text.Lines().size(), 2u);
    EXPECT_EQ(text.Lines()[text.Lines().size() - 2], "10,70 Me");
    EXPECT_EQ(text.Lines().back(), "10,82 Ann");
}

TEST_F(MsgHandlerTest, RegionBitsPrintOneCharacterABitAndGreenWhenShared) {
    RecordingText text;
    voDebugText::SetInstance(&text);
    crBitVector set;
    // Bits 0 and 3 print as "1001", lowest bit first. Of the two sets to compare with, one shares
    // bit 3 and the other, with bit 1, shares nothing.
    set.SetBit(0);
    set.SetBit(3);
    crBitVector other;
    other.SetBit(3);
    crBitVector apart;
    apart.SetBit(1);
    // Without a relevance manager only bit 0 counts.
    voNetClientMgr::IPrintRelRegion(set, 5, 6, nullptr);

    // Regions in slots 0 and 2, slot 1 emptied again.
    voRelevanceMgr::Init();
    voRelevanceMgr* rel = voRelevanceMgr::Instance();
    ASSERT_NE(rel, nullptr);
    std::vector<voRelevanceRegion*> regions;
    // Adds or removes a region by sending the manager a reference message directly, so the slots
    // are up to date when the call returns.
    const auto send = [&](voRelevanceRegion* region, uint8_t context) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(rel->GetKey(), context, -1, -1), crStealRef);
        msg->SetRef(region);
        rel->MsgReceive(msg.Get());
    };
    for (const char* name : {"r0", "r1", "r2"}) {
        regions.push_back(fMgr->AddLoaded<voRelevanceRegion>(name));
        send(regions.back(), voRefMsg::kOnCreate);
    }
    // Slot 1 becomes empty but is not closed up, so the region in slot 2 keeps its bit. Three
    // slots after bit 0 make four characters, and the empty slot still takes one.
    send(regions[1], voRefMsg::kOnRemove);
    ASSERT_EQ(rel->GetRegion(1), nullptr);
    voNetClientMgr::IPrintRelRegion(set, 5, 6, nullptr);
    voNetClientMgr::IPrintRelRegion(set, 5, 6, &other);
    voNetClientMgr::IPrintRelRegion(set, 5, 6, &apart);
    // The two regions that remain are taken out before the manager is shut down; the one in slot 1
    // has left already.
    for (voRelevanceRegion* region : {regions[0], regions[2]})
        send(region, voRefMsg::kOnRemove);
    voRelevanceMgr::DeInit();
    voDebugText::SetInstance(nullptr);
    EXPECT_EQ(text.Lines(),
              (std::vector<std::string>{"5,6 1", "5,6 1001", "5,6 1001", "5,6 1001"}));
    // Green appears only for the third call, where bit 3 is set in both sets. With no second set,
    // or with one that has no bit in common, the text stays white.
    EXPECT_EQ(text.Colors(),
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFF00FF00, 0xFFFFFFFF}));
}

} // namespace
} // namespace test
