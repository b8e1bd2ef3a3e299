// The frame of the tests of the incoming net messages that change the
// session's member list and voice lists, of the state records that wait for
// their objects, of the game messages and voice from the network, and of
// the client manager's network displays: the manager's fixture with a
// "Lamp" state description, this client's player 7, the client stand-in
// registered for the manager's notices, and helpers that make avatars with
// a recording two-way audible and the state messages another player sends.
#pragma once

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

constexpr uint32_t kMe = 7;
const voLocation kRoom(0x00010031, 0);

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

inline std::vector<std::string> VoiceLines(const std::string& part) {
    return logtest::Peek::LinesWith(voStatusLog::IFindLog("voice.log"), part);
}

// The engine's debug-text writer with its text queue, as the pipeline
// installs it; the queued items are read back as "x,y text" lines.
class RecordingText : public voDebugText {
public:
    RecordingText() { SetManager(&fQueue); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const voDebugTextNode& node : fQueue.GetList())
            out.push_back(std::to_string(node.fX) + "," + std::to_string(node.fY) + " " +
                          node.fText.c_str() + (node.fStyle == kStyleBold ? " (bold)" : ""));
        return out;
    }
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
    bool MsgReceive(voMessage* msg) override {
        if (auto* state = voSDLModifierStateMsg::ConvertNoRef(msg)) {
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
    void PlayNetworkedSpeech(const void* data, uint32_t size, int numFrames,
                             uint8_t flags) override {
        fPlayed.push_back(std::string(static_cast<const char*>(data), size) + "/" +
                          std::to_string(numFrames) + "/" + std::to_string(flags));
    }
    std::vector<std::string> fPlayed;
};

class MsgHandlerTest : public NetClientMgrTest, public sdltest::SDLEnv {
protected:
    void SetUp() override {
        NetClientMgrTest::SetUp();
        Begin();
        Parse(kLampDesc);
        NetCommPlayer player;
        player.playerInt = kMe;
        player.playerName = "Me";
        NetCommSetPlayerList({player});
        NetCommSetActivePlayerRecord(kMe);
        voDispatchBase* dispatch = crgResMgr::Dispatch();
        dispatch->RegisterForType(voNetClientMgrMsg::Index(), fClient->GetKey());
        dispatch->RegisterForExactType(voMemberUpdateMsg::Index(), fClient->GetKey());
        dispatch->RegisterForType(voNetOwnershipMsg::Index(), fClient->GetKey());
    }
    void TearDown() override {
        voNetListenList::kMaxListenListSize = -1;
        voNetListenList::kMaxListenDistSq = 5625.0f;
        voSDLMgr::GetInstance()->SetNetApp(nullptr);
        NetCommSetPlayerList({});
        // The parts go with their keys in any order: detach them first.
        for (voSceneObject* so : fAvatars) {
            so->ISetCoordinateInterface(nullptr);
            so->SetAudioInterface(nullptr);
        }
        NetClientMgrTest::TearDown();
        End();
    }

    voNetMsgHandler::Status Receive(voNetMessage& msg) {
        return fNet->GetMsgHandler().ReceiveMsg(&msg);
    }
    // What the wire gives back of msg: poked and peeked into a fresh one.
    template <class T>
    static crRef<T> Wire(T& sent) {
        crRAMStream wire;
        sent.PokeBuffer(&wire);
        wire.Rewind();
        crRef<T> got(new T, crStealRef);
        EXPECT_NE(got->PeekBuffer(&wire), 0);
        return got;
    }

    static voNetMsgMemberInfoHelper* Info(uint32_t id, const char* name,
                                          const voUoid& avatar = {}) {
        auto* info = new voNetMsgMemberInfoHelper;
        info->GetClientGuid()->SetPlayerID(id);
        info->GetClientGuid()->SetPlayerName(name);
        info->SetAvatarUoid(avatar);
        return info;
    }

    // A scene object with a coordinate interface at (x, 0, 0).
    voKey AvatarAt(const char* name, float x) {
        voKey key;
        auto* so = fMgr->AddLoaded<voSceneObject>(name, &key);
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(ST::format("{}_ci", name));
        so->ISetCoordinateInterface(ci);
        fAvatars.push_back(so);
        crMatrix44 l2w, w2l;
        l2w.MakeTranslateMat(crVector3(x, 0, 0));
        l2w.GetInverse(&w2l);
        ci->SetTransform(l2w, w2l);
        ci->FlushTransform();
        return key;
    }

    // Gives the avatar an audio interface with a speech recorder (or a plain
    // audible when twoWay is false).
    SpeechRecorder* GiveVoice(const voKey& avatar) {
        auto* so = voSceneObject::ConvertNoRef(avatar->ObjectIsLoaded());
        auto* ai = fMgr->AddLoaded<voAudioInterface>(ST::format("{}_ai", avatar->GetName()));
        so->SetAudioInterface(ai);
        auto* audible = fMgr->AddLoaded<SpeechRecorder>(ST::format("{}_aud", avatar->GetName()));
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
        voStateDataRecord rec(desc);
        if (rec.FindVar("count"))
            rec.FindVar("count")->Set(count);
        if (rec.FindVar("pos"))
            rec.FindVar("pos")->Set(count);
        crRAMStream stream;
        rec.WriteStreamHeader(&stream);
        EXPECT_TRUE(rec.Write(&stream, 0.f, voSDL::kDirtyOnly));
        stream.Rewind();
        voNetMsgSDLState msg;
        msg.StreamInfo()->CopyStream(&stream);
        msg.ObjectInfo()->SetUoid(obj);
        msg.SetIsInitialState(initial);
        msg.SetPlayerID(3);
        return Wire(msg);
    }

    // The server gave the age's group to another member.
    void OwnedByAnother() { fNet->SetIsOwner(false); }

    size_t Received(uint16_t index) const { return fClient->Count(index); }
    // The manager's commands reach only the manager: what the client
    // receives by type are the all-states notices.
    size_t AllStatesNotices() const { return Received(voNetClientMgrMsg::Index()); }
    void Pump() { crgResMgr::Dispatch()->MsgQueueProcess(); }

    std::vector<voSceneObject*> fAvatars; // owned by their keys
};

} // namespace test
