// The frame of the tests of messages that another player's client sends this
// one: the network client manager's fixture with member 50 ("Eve") in the
// session and, as the engine builds them, the parts of this client that such
// messages must leave alone: the local player's avatar (an armature with a
// capsule, its human brain, its outfit and the state modifier that dresses
// it from "Clothing" records, the avatar manager's local avatar), the
// virtual camera with a camera to push, the input interface manager, a scene
// object whose audio interface plays through a recording audible, a logic
// modifier with its activator condition, and the link effects manager.
// Messages reach the client through the real incoming handler and screen,
// read from the bytes of a game message; state records through the handler
// and the pending-load pass.
#pragma once

#include "NetClientMgrFixture.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/AvatarDoubles.h"
#include "support/ClothingStateDescs.h"

#include "CoreLib/crStream.h"
#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vfConditional/voActivatorConditionalObject.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudible/voWinAudible.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voMessage/voCondRefMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voModifier/voLogicModifier.h"
#include "voNetClient/voNetLinkEffectsMgr.h"
#include "voNetClient/voNetTransport.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voPhysX/voSimulationMgr.h"

#include <cctype>
#include <string>

namespace test {

// An audible that notes what it is told to play instead of playing it (the
// test has no audio device); the audio interface in front of it is real.
class PlayRecorder : public voWinAudible {
public:
    void Play(int index) override { fPlayed.push_back(index); }
    std::vector<int> fPlayed;
};

// Its parts are public: the tables of cases reach them from outside.
class RemoteClientTest : public NetClientMgrTest, public sdltest::SDLEnv {
public:
    using NetClientMgrTest::fClient;
    using NetClientMgrTest::fMgr;
    using NetClientMgrTest::fNet;
    using NetClientMgrTest::AddMember;

    static constexpr uint32_t kMe = 7;
    static constexpr uint32_t kEve = 50;

    void SetUp() override {
        NetClientMgrTest::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
        NetCommPlayer player;
        player.playerInt = kMe;
        player.playerName = "Me";
        NetCommSetPlayerList({player});
        NetCommSetActivePlayerRecord(kMe);

        // Eve and her avatar.
        fEveAvatar = Object("EveAvatar")->GetKey();
        fEve = AddMember(kEve, "Eve", fEveAvatar);

        // The local player's avatar.
        fAvatar = Object("MyAvatar");
        fArmature = fMgr->AddLoaded<TestAvatar>("MyArmature");
        fArmature->fObject = fAvatar->GetKey();
        fAvatars.fAvatars.push_back(fArmature);
        LinkModifier(fAvatar, fArmature);
        auto controller = voPhysicalControllerCore::Create(fAvatar->GetKey(), 6.f, 2.f);
        ASSERT_NE(controller, nullptr);
        controller->SetGlobalLoc(fAvatar->GetLocalToWorld(), false);
        fArmature->SetController(std::move(controller));
        fHuman = new voAvBrainHuman; // the stack takes the reference
        fArmature->PushBrain(fHuman);
        fOutfit = fMgr->AddLoaded<voClothingOutfit>("MyOutfit");
        fMgr->AddViaNotify(fOutfit->GetKey(),
                           new voGenRefMsg(fArmature->GetKey(), voRefMsg::kOnCreate, -1, -1),
                           voRefFlags::kActiveRef);
        fAvatars.fLocal = fArmature;
        fNet->SetLocalPlayerKey(fAvatar->GetKey());
        // The avatar's appearance as the state records carry it.
        Begin();
        Parse(kClothingStateDescText, "clothing.sdl");
        fClothingState = fMgr->AddLoaded<voClothingSDLModifier>("MyClothingState");
        fClothingState->SetClothingOutfit(fOutfit);
        LinkModifier(fAvatar, fClothingState);
        fOutfit->SetAvatar(fArmature);

        // The camera, with a camera to push and first person allowed.
        fCamera = fMgr->AddLoaded<voVirtualCam1>("VirtualCam");
        fCamera->SetFlag(voVirtualCam1::kFirstPersonEnabled);
        fPushable = fMgr->AddLoaded<voCameraModifier1>("PushableCam");
        fPushable->SetBrain(fMgr->AddLoaded<voCameraBrain1>("PushableCamBrain"));

        // The input interface manager, held by its fixed key.
        fInput = new voInputInterfaceMgr;
        fInput->Init();
        crRef<voInputIfaceMgrMsg> clickable(
            new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kEnableClickables), crStealRef);
        fInput->MsgReceive(clickable.Get());

        // A speaker: an audio interface in front of a recording audible.
        fSpeaker = Object("Speaker");
        auto* audio = fMgr->AddLoaded<voAudioInterface>("SpeakerAudio");
        fSpeaker->SetAudioInterface(audio);
        fAudible = fMgr->AddLoaded<PlayRecorder>("SpeakerAudible");
        crRef<voIntRefMsg> ref(
            new voIntRefMsg(audio->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
            crStealRef);
        ref->SetRef(fAudible);
        audio->MsgReceive(ref.Get());

        // A logic modifier that triggers on this client alone, with an
        // activator condition listening to one detector.
        fNet->SetFlagsBit(voNetClientApp::kLocalTriggers);
        fDetector = fMgr->AddKey("Detector");
        fLogic = fMgr->AddLoaded<voLogicModifier>("Logic");
        fActivator = fMgr->AddLoaded<voActivatorConditionalObject>("Activator");
        fActivator->AddActivator(fDetector);
        fMgr->AddViaNotify(fActivator->GetKey(), new voCondRefMsg(fLogic->GetKey(), 0),
                           voRefFlags::kActiveRef);

        fEffects = new voNetLinkEffectsMgr;
        fEffects->RegisterAs(kLinkEffectsMgr_KEY);
        fEffects->Init();
    }
    void TearDown() override {
        fInput->Shutdown();
        fEffects->UnRegisterAs(kLinkEffectsMgr_KEY);
        fSpeaker->SetAudioInterface(nullptr);
        fAvatars.fLocal = nullptr;
        fAvatars.fAvatars.clear();
        fDetector = voKey();
        fEveAvatar = voKey();
        // The manager's own shutdown first, then every object (the avatar
        // and its capsule among them) before the simulation, then the rest
        // of the manager's fixture.
        voNetLinkingMgr::DestroyInstance();
        fNet->Shutdown();
        fClient->UnRegisterAs(kClient_KEY);
        fMgr->UnloadAll();
        voSimulationMgr::Shutdown();
        std::vector<voSynchedObject::StateDefn> none;
        voSynchedObject::ClearDirtyState(none);
        NetCommSetPlayerList({});
        TestResMgrFixture::TearDown();
        End();
    }

    // A loaded scene object with a coordinate interface at the origin.
    voSceneObject* Object(const std::string& name) {
        auto* so = fMgr->AddLoaded<voSceneObject>(ST::string(name.c_str()));
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(ST::format("{}Coord", name));
        fMgr->AddViaNotify(
            ci->GetKey(),
            new voObjRefMsg(so->GetKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            voRefFlags::kActiveRef);
        return so;
    }
    void LinkModifier(voSceneObject* so, voModifier* mod) {
        fMgr->AddViaNotify(
            mod->GetKey(),
            new voObjRefMsg(so->GetKey(), voRefMsg::kOnCreate, -1, voObjRefMsg::kModifier),
            voRefFlags::kActiveRef);
    }

    // net as the game server hands it on: poked, peeked into a fresh one of
    // its class and given to the incoming handler; the dispatcher's queue is
    // run afterwards.
    template <class T>
    void Receive(T& net) {
        crRAMStream wire;
        net.PokeBuffer(&wire);
        wire.Rewind();
        T got;
        ASSERT_NE(got.PeekBuffer(&wire), 0);
        fNet->GetMsgHandler().ReceiveMsg(&got);
        Pump();
    }
    // What the game server hands this client of msg sent by player id: the
    // message written into a game message, the game message poked and
    // peeked, then given to the incoming handler; the dispatcher's queue is
    // run afterwards.
    void FromPlayer(uint32_t id, voMessage* msg) {
        crRef<voMessage> held(msg, crStealRef);
        crRAMStream stream;
        crgResMgr::ResMgr()->WriteCreatable(&stream, msg);
        voNetMsgGameMessage game;
        game.StreamInfo()->CopyStream(&stream);
        game.SetPlayerID(id);
        crRAMStream wire;
        game.PokeBuffer(&wire);
        wire.Rewind();
        voNetMsgGameMessage got;
        ASSERT_NE(got.PeekBuffer(&wire), 0);
        fNet->GetMsgHandler().ReceiveMsg(&got);
        Pump();
    }
    // The same message sent by this client itself.
    static void FromHere(voMessage* msg) {
        msg->Send();
        Pump();
    }
    static void Pump() { crgResMgr::Dispatch()->MsgQueueProcess(); }

    // The lines of the screener's log ("NetScreener.log") that contain part.
    std::vector<std::string> ScreenLines(const std::string& part) const {
        return logtest::Peek::LinesWith(
            dynamic_cast<const voStatusLog*>(fNet->GetScreener().GetLog()), part);
    }
    // Every line of the avatar's log that contains part.
    static std::vector<std::string> AvatarLines(const std::string& part) {
        return logtest::Peek::LinesWith(voStatusLog::IFindLog("Avatar.log"), part);
    }

    TestAvatarMgr fAvatars;
    voKey fEveAvatar;
    voNetTransportMember* fEve = nullptr;            // owned by the member list
    voSceneObject* fAvatar = nullptr;                // the local player's; owned by its key
    TestAvatar* fArmature = nullptr;                 // owned by its key
    voAvBrainHuman* fHuman = nullptr;                // owned by the armature's stack
    voClothingOutfit* fOutfit = nullptr;             // owned by its key
    voClothingSDLModifier* fClothingState = nullptr; // owned by its key
    voVirtualCam1* fCamera = nullptr;                // owned by its key
    voCameraModifier1* fPushable = nullptr;          // owned by its key
    voInputInterfaceMgr* fInput = nullptr;           // owned by its fixed key
    voSceneObject* fSpeaker = nullptr;               // owned by its key
    PlayRecorder* fAudible = nullptr;                // owned by its key
    voKey fDetector;
    voLogicModifier* fLogic = nullptr;                  // owned by its key
    voActivatorConditionalObject* fActivator = nullptr; // owned by its key
    voNetLinkEffectsMgr* fEffects = nullptr;            // owned by its fixed key
};

// A link message to age under rule, as another client's linking code
// sends it.
inline voLinkToAgeMsg* LinkTo(const char* age, int rule) {
    voAgeLinkStruct link;
    link.GetAgeInfo()->SetAgeFilename(age);
    link.SetLinkingRules(rule);
    return new voLinkToAgeMsg(&link);
}

// The age of this client's current link.
inline std::string CurrentLinkAge(RemoteClientTest&) {
    return voNetLinkingMgr::GetInstance()
        ->GetAgeLink()
        ->GetAgeInfo()
        ->GetAgeFilename()
        .to_std_string();
}

// An avatar clone that player owner made (its key carries owner's id),
// loaded by nobody yet.
inline voKey AvatarClone(RemoteClientTest& t, const char* name, uint32_t owner) {
    const voKey original = t.fMgr->AddKey(name, voSceneObject::Index());
    const uint32_t was = t.fMgr->fLocalPlayerID;
    t.fMgr->fLocalPlayerID = owner;
    voKey clone = t.fMgr->CloneKey(original);
    t.fMgr->fLocalPlayerID = was;
    return clone;
}

// A load of that clone as a player's avatar, in origin's name, handed on by
// the game server from sender as a clone-load message.
inline void CloneLoad(RemoteClientTest& t, const voKey& clone, uint32_t origin, uint32_t sender) {
    crRef<voLoadAvatarMsg> load(new voLoadAvatarMsg(clone, t.fClient->GetKey(), 0, true, true),
                                crStealRef);
    load->SetOriginatingPlayerID(origin);
    crRAMStream stream;
    crgResMgr::ResMgr()->WriteCreatable(&stream, load.Get());
    voNetMsgLoadClone net;
    net.StreamInfo()->CopyStream(&stream);
    net.ObjectInfo()->SetFromKey(clone);
    net.SetIsPlayer(true);
    net.SetIsLoading(true);
    net.SetPlayerID(sender);
    t.Receive(net);
}

// A case's name as a test name: its letters and digits.
inline std::string CaseTestName(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            out += *p;
    return out;
}

} // namespace test
