// Engine messages, default keys and vault changes reaching the event methods
// of a packed script ("xEvents", attached by a script modifier read from an
// engine-written page), and the chat, device, staff, line-of-sight and
// bullet functions that scripts call. What the script heard is read back
// from xRecord.events with its arguments made plain.
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "support/VaultPeer.h"
#include "vfPython/koMisc.h"
#include "vfPython/vfPythonKeyCatcher.h"

#include "CoreLib/crStream.h"
#include "support/PumpUntil.h"
#include "support/servers/GameClientSession.h"
#include "support/servers/GamePeer.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vfMessage/vfGameScoreMsg.h"
#include "vfMessage/vfMarkerMsg.h"
#include "vfMessage/vfMovieEventMsg.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnAsyncCore/voNetError.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRemoteAvatarInfoMsg.h"
#include "vnMessage/voSDLNotificationMsg.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voGImage/voMipmap.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAIMsg.h"
#include "voMessage/voAccountUpdateMsg.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClimbMsg.h"
#include "voMessage/voClothingMsg.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voMovieMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRoomLoadNotifyMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voMessage/voVaultNotifyMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetTransport.h"
#include "voNetClientComm/voNetClientComm.h"
#include "voNetCommon/voNetCommonConstants.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliGame.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voPhysX/voSimulationMgr.h"
#include "voPipeline/voNullPipeline.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using P = voPythonParameter;
using namespace voVault;

// How many calls the scripts noted, and the last one.
size_t Count() {
    return std::stoul(test::EvalScript("len(__import__('xRecord').events)"));
}
std::string Last() {
    return test::EvalScript("repr(__import__('xRecord').events[-1])");
}

class ScriptEventsTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        fLamp = AddSceneObject("Lamp");
        fDialog = AddSceneObject("Dialog");
        const voKey object = AddSceneObject("Events_01");
        AddScriptMod("cPyEvents", "xEvents",
                     {KeyParam(10, P::kGUIDialog, fDialog), KeyParam(11, P::kGUIPopUpMenu, fDialog),
                      KeyParam(12, P::kGUIDialog, fLamp)},
                     {object});
        WritePages();
        ASSERT_NE(LoadObject("Events_01"), nullptr);
        fMod = LoadedScriptMod("cPyEvents");
        ASSERT_NE(fMod, nullptr);
        ASSERT_NE(fMod->GetInstance(), nullptr);
        fLamp = Find("Lamp", voSceneObject::Index());
        fDialog = Find("Dialog", voSceneObject::Index());
        ASSERT_TRUE(test::RunScript("import sys, xRecord\n"
                                    "gi = sys.modules['Events01cPyEvents'].glue_inst\n"));
    }
    void TearDown() override {
        EXPECT_TRUE(test::RunScript("gi = None\n"));
        fLamp = fDialog = voKey();
        ScriptPageFixture::TearDown();
    }

    // Hands the message to the modifier as the dispatcher would (the
    // message is released after); whether it was handled.
    bool Deliver(voMessage* msg) {
        crRef<voMessage> held(msg, crStealRef);
        return fMod->MsgReceive(msg);
    }
    // A loaded receiver that notes what it gets; unloaded at teardown.
    test::RecordingReceiver* Recorder(const char* name) {
        auto* recorder = new test::RecordingReceiver;
        fKeys.push_back(fMgr->NewKey(name, recorder, kScriptLoc));
        return recorder;
    }

    voPythonFileMod* fMod = nullptr;
    voKey fLamp;   // a scene object that is not loaded
    voKey fDialog; // the sender named by the dialog parameters 10 and 11
};

// ---------------------------------------------------------------------------
// The event rows

struct Row {
    const char* fName;
    std::function<voMessage*()> fMake;
    const char* fCall; // the call noted last; null: no call
};

TEST_F(ScriptEventsTest, EachEngineMessageCallsItsMethodWithItsArguments) {
    test::NetAppScope app;
    const voKey events = Find("Events_01", voSceneObject::Index());
    app->fLocalPlayer = events;
    app->fMembers = {{fLamp, "Ben", 21, 4.f, 0, false}};
    // A vault age link node that the client holds.
    crRef<RelVaultNode> link = VaultGetOrAddNode(500);
    link->SetNodeType(kNodeType_AgeLink);
    voSimpleVarDescriptor desc;
    desc.SetName("doorPos");
    ASSERT_TRUE(desc.SetType("float"));
    voSimpleStateVariable var(&desc);

    auto tak = [this](uint8_t command, const char* text = "", uint32_t flags = 0,
                      int32_t value = 0) {
        auto* msg = new vfTakMsg(command);
        msg->fString = text;
        msg->fFlags = flags;
        msg->fValue = value;
        msg->SetSender(fLamp);
        return msg;
    };
    auto notice = [](uint16_t type, ENetError result = kNetSuccess) {
        auto* msg = new voVaultNotifyMsg;
        msg->SetType(type);
        msg->SetResultCode(result);
        return msg;
    };
    const std::vector<Row> rows = {
        {"control",
         [] {
             auto* msg = new voControlEventMsg;
             msg->SetControlCode(5);
             msg->SetControlActivated(true);
             return msg;
         },
         "('OnControlKeyEvent', 5, True)"},
        {"timer", [this] { return new voTimerCallbackMsg(fMod->GetKey(), 42); }, "('OnTimer', 42)"},
        {"GUI notice of the dialog: the later parameter wins",
         [this] {
             auto* msg = new vfGUINotifyMsg;
             msg->SetSender(fDialog);
             msg->fControlKey = fLamp;
             msg->fEvent = 2;
             return msg;
         },
         "('OnGUINotify', 11, ('vtKey', 'Lamp'), 2)"},
        {"GUI notice without sender or control",
         [] {
             auto* msg = new vfGUINotifyMsg;
             msg->fEvent = 4;
             return msg;
         },
         "('OnGUINotify', -1, None, 4)"},
        {"room loaded without room key",
         [] {
             auto* msg = new voRoomLoadNotifyMsg;
             msg->SetWhatHappen(voRoomLoadNotifyMsg::kLoaded);
             return msg;
         },
         "('OnPageLoad', 1, '')"},
        {"room unloaded",
         [this] {
             auto* msg = new voRoomLoadNotifyMsg;
             msg->SetRoom(fDialog);
             msg->SetWhatHappen(voRoomLoadNotifyMsg::kUnloaded);
             return msg;
         },
         "('OnPageLoad', 2, 'Dialog')"},
        {"clothing", [] { return new voClothingUpdateBCMsg; }, "('OnClothingUpdate',)"},
        {"device 7 without text", [&] { return tak(7); }, "('OnTakMsg', 7, None)"},
        {"device 7 with text", [&] { return tak(7, "camera"); }, "('OnTakMsg', 7, 'camera')"},
        {"device 3 with the admin flag", [&] { return tak(3, "", 2); }, "('OnTakMsg', 3, 1)"},
        {"device 3 without", [&] { return tak(3, "", 1); }, "('OnTakMsg', 3, 0)"},
        {"device 2",
         [&] {
             vfTakMsg* msg = tak(2);
             msg->fDelay = 2.5f;
             return msg;
         },
         "('OnTakMsg', 2, 2.5)"},
        {"device 6", [&] { return tak(6, "Sure?"); },
         "('OnTakMsg', 6, ('Sure?', ('vtKey', 'Lamp')))"},
        {"device 11",
         [&] {
             vfTakMsg* msg = tak(11, "How was it?", 0, 1);
             msg->fUser = "Rating";
             return msg;
         },
         "('OnTakMsg', 11, ('Rating', 'How was it?', 1))"},
        {"device 25", [&] { return tak(25, "status"); }, "('OnTakMsg', 25, 'status')"},
        {"device 47", [&] { return tak(47, "", 0, 9); },
         "('OnTakMsg', 47, (9, ('vtKey', 'Lamp')))"},
        {"device 62", [&] { return tak(62, "cam"); },
         "('OnTakMsg', 62, ('cam', ('vtKey', 'Lamp')))"},
        {"device 9", [&] { return tak(9, "ignored", 0, -4); }, "('OnTakMsg', 9, -4)"},
        {"member update", [] { return new voMemberUpdateMsg; }, "('OnMemberUpdate',)"},
        {"avatar info of a member",
         [this] {
             auto* msg = new voRemoteAvatarInfoMsg;
             msg->SetAvatarKey(fLamp);
             return msg;
         },
         "('OnRemoteAvatarInfo', ('vtPlayer', 'Ben', 21))"},
        {"avatar info of nobody",
         [this] {
             auto* msg = new voRemoteAvatarInfoMsg;
             msg->SetAvatarKey(fDialog);
             return msg;
         },
         "('OnRemoteAvatarInfo', 0)"},
        {"staff",
         [] {
             auto* msg = new voQSACommunicationMsg;
             msg->SetType(voQSACommunicationMsg::kChat);
             msg->SetMessageText("hello");
             msg->SetQSAPlayerID(77);
             return msg;
         },
         "('OnQSAMsg', 2, 'hello', 77)"},
        {"vault notice 15", [&] { return notice(15); }, "('OnVaultNotify', 15, ())"},
        {"vault notice 16", [&] { return notice(16); }, "('OnVaultNotify', 16, ())"},
        {"vault notice 9 of a held link",
         [&] {
             voVaultNotifyMsg* msg = notice(9);
             msg->GetArgs()->AddInt(voNetCommon::kAgeLinkNode, 500);
             return msg;
         },
         "('OnVaultNotify', 9, (('vtVaultAgeLinkNode', 500),))"},
        {"vault notice 10 of a missing link",
         [&] {
             voVaultNotifyMsg* msg = notice(10);
             msg->GetArgs()->AddInt(voNetCommon::kAgeLinkNode, 501);
             return msg;
         },
         "('OnVaultNotify', 10, (None,))"},
        {"vault notice 13",
         [&] {
             voVaultNotifyMsg* msg = notice(13);
             msg->GetArgs()->AddString(voNetCommon::kAgeFilename, "Garden");
             return msg;
         },
         "('OnVaultNotify', 13, ('Garden',))"},
        {"vault notice 14 without file name", [&] { return notice(14); },
         "('OnVaultNotify', 14, (None,))"},
        {"failed vault notice", [&] { return notice(15, kNetErrInternalError); }, nullptr},
        {"avatar paged in",
         [this] {
             auto* msg = new voPlayerPageMsg;
             msg->fPlayer = fLamp;
             msg->fLastOut = true;
             return msg;
         },
         "('AvatarPage', ('vtSceneobject', 'Lamp'), True, True)"},
        {"avatar paged out",
         [this] {
             auto* msg = new voPlayerPageMsg;
             msg->fPlayer = fLamp;
             msg->fUnload = true;
             return msg;
         },
         "('AvatarPage', ('vtSceneobject', 'Lamp'), False, False)"},
        {"age begins loading", [] { return new voAgeBeginLoadingMsg; },
         "('BeginAgeUnLoad', ('vtSceneobject', 'Events_01'))"},
        {"state notice",
         [&] {
             auto* msg = new voSDLNotificationMsg;
             msg->fVar = &var;
             msg->fSDLName = "Door";
             msg->fPlayerID = 5;
             msg->fHintString = "hint";
             return msg;
         },
         "('OnSDLNotify', 'doorPos', 'Door', 5, 'hint')"},
        {"ownership", [] { return new voNetOwnershipMsg; }, "('OnOwnershipChanged',)"},
        {"marker captured",
         [] {
             auto* msg = new vfMarkerMsg;
             msg->fMarkerID = 12;
             return msg;
         },
         "('OnMarkerMsg', 0, (12,))"},
        {"other marker message",
         [] {
             auto* msg = new vfMarkerMsg;
             msg->fType = 3;
             return msg;
         },
         "('OnMarkerMsg', 3, ())"},
        {"line of sight on a loaded object",
         [&] {
             auto* msg = new voLOSHitMsg;
             msg->fObj = events;
             msg->fHitPoint = crPoint3(1, 2, 3);
             msg->fRequestID = 3;
             msg->fDistance = 4.5f;
             return msg;
         },
         "('OnLOSNotify', 3, False, ('vtSceneobject', 'Events_01'), ('vtPoint3', 1.0, 2.0, 3.0), "
         "4.5)"},
        {"line of sight on an unloaded object",
         [this] {
             auto* msg = new voLOSHitMsg;
             msg->fObj = fLamp;
             msg->fNoHit = true;
             msg->fRequestID = 4;
             return msg;
         },
         "('OnLOSNotify', 4, True, None, None, 0.0)"},
        {"behaviour of a modifier's target",
         [this] {
             auto* msg = new voAvatarBehaviorNotifyMsg;
             msg->SetSender(fMod->GetKey());
             msg->fType = 4;
             msg->state = true;
             return msg;
         },
         "('OnBehaviorNotify', 4, ('vtSceneobject', 'Events_01'), True)"},
        {"behaviour without sender", [] { return new voAvatarBehaviorNotifyMsg; },
         "('OnBehaviorNotify', 0, None, False)"},
        {"movie", [] { return new vfMovieEventMsg(voFileName("avi/intro.webm")); },
         "('OnMovieEvent', 'avi/intro.webm', 0)"},
        {"capture",
         [] {
             auto* msg = new voCaptureRenderMsg;
             crRef<voMipmap> shot(new voMipmap(4, 4, voMipmap::kARGB32Config, 1), crStealRef);
             msg->SetMipmap(shot.Get());
             return msg;
         },
         "('OnScreenCaptureDone', 'vtImage')"},
        {"capture without image", [] { return new voCaptureRenderMsg; },
         "('OnScreenCaptureDone', None)"},
        {"climbing blocker",
         [this] {
             auto* msg = new voClimbEventMsg;
             msg->SetSender(fLamp);
             return msg;
         },
         "('OnClimbingBlockerEvent', ('vtSceneobject', 'Lamp'))"},
        {"spawn", [] { return new voAvatarSpawnNotifyMsg; }, "('OnAvatarSpawn', True)"},
        {"account",
         [] {
             auto* msg = new voAccountUpdateMsg;
             msg->SetUpdateType(voAccountUpdateMsg::kCreatePlayer);
             msg->SetResult(6);
             msg->SetPlayerInt(7);
             return msg;
         },
         "('OnAccountUpdate', 1, 6, 7)"},
        {"public ages",
         [] {
             NetAgeInfo age;
             age.ageFilename = "Garden";
             age.ageInstName = "Garden";
             age.ageSequenceNumber = 3;
             age.ageLanguage = 0xFFFFFFFF;
             age.population = 10;
             age.currentPopulation = 2;
             auto* msg = new voNetCommPublicAgeListMsg;
             msg->SetAges(std::vector<NetAgeInfo>{age});
             return msg;
         },
         "('gotPublicAgeList', ((('vtAgeInfoStruct', 'Garden', 'Garden', 3), 2, 10),))"},
        {"brain created", [] { return new voAIBrainCreatedMsg; }, "('OnAIMsg', None, 1, '', None)"},
        {"arrived at goal",
         [] {
             auto* msg = new voAIArrivedAtGoalMsg;
             msg->Goal(crPoint3(1, 2, 3));
             return msg;
         },
         "('OnAIMsg', None, 2, '', (('vtPoint3', 1.0, 2.0, 3.0),))"},
        {"going to goal",
         [] {
             auto* msg = new voAIGoToGoalMsg;
             msg->Goal(crPoint3(0, 0, 1));
             return msg;
         },
         "('OnAIMsg', None, 4, '', (('vtPoint3', 0.0, 0.0, 1.0), False))"},
        {"other creature message", [] { return new voAIMsg; }, "('OnAIMsg', None, 0, '', None)"},
        {"score message of the base class", [] { return new vfGameScoreMsg; },
         "('OnGameScoreMsg', 'vtGameScoreMsg')"},
        {"score list", [] { return new vfGameScoreListMsg; },
         "('OnGameScoreMsg', 'vtGameScoreListMsg')"},
        {"subtitle", [] { return new voSubtitleMsg("Hello", "Ann"); },
         "('OnSubtitleMsg', 'Hello', 'Ann')"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fName);
        const size_t before = Count();
        EXPECT_TRUE(Deliver(row.fMake()));
        if (row.fCall) {
            ASSERT_EQ(Count(), before + 1);
            EXPECT_EQ(Last(), row.fCall);
        } else {
            EXPECT_EQ(Count(), before);
        }
    }
    link = crRef<RelVaultNode>();
    VaultRemoveNode(500);
}

TEST_F(ScriptEventsTest, ChatCallsOnlyOnRTChatAndGoesOnToTheModifierBase) {
    test::NetAppScope app;
    app->fLocalPlayer = fLamp;
    app->fMembers = {{fDialog, "Ben", 21, 4.f, 0, false}};

    auto chat = [](const char* user, uint32_t id, uint32_t flags) {
        auto* msg = new vfTakMsg(vfTakMsg::kHACKChatMsg);
        msg->fUser = user;
        msg->fPlayerID = id;
        msg->fString = "hi";
        msg->fFlags = flags;
        return msg;
    };
    // Local chat names its player: a member by id under the message's name,
    // anyone else as the local avatar.
    const size_t before = Count();
    EXPECT_FALSE(Deliver(chat("", 99, 1))) << "the modifier base has no use for it";
    EXPECT_EQ(Count(), before + 1) << "OnTakMsg is not called for command 0";
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Anonymous Coward', 99), 'hi', 1)");
    Deliver(chat("Benny", 21, 6));
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Benny', 21), 'hi', 6)");

    // Through the dispatcher, as the registration of OnTakMsg brings it.
    auto* sent = chat("Cy", 30, 0);
    crgResMgr::Dispatch()->MsgSend(sent);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Cy', 30), 'hi', 0)");
}

TEST_F(ScriptEventsTest, ChatFromTheNetworkIsTheSendingMembersAndStaffFlagsNeedStaff) {
    test::NetAppScope app;
    app->fMembers = {{fDialog, "Ben", 21, 4.f, 0, false}, {fLamp, "Cy", 22, 9.f, 1, false}};
    auto remote = [](uint32_t sender, uint32_t flags) {
        auto* msg = new vfTakMsg(vfTakMsg::kHACKChatMsg);
        msg->fUser = "Forged";
        msg->fPlayerID = 22;
        msg->fString = "hello";
        msg->fFlags = flags;
        msg->fNetSenderID = sender;
        msg->SetBCastFlag(voMessage::kNetCreatedRemotely | voMessage::kNetNonLocal);
        return msg;
    };
    const uint32_t staffFlags =
        vfTakMsg::kAdminMsg | vfTakMsg::kGlobalMsg | vfTakMsg::kInterAgeMsg | vfTakMsg::kPrivateMsg;
    Deliver(remote(21, staffFlags));
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Ben', 21), 'hello', 1)");
    Deliver(remote(22, staffFlags));
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Cy', 22), 'hello', 15)");
    const size_t before = Count();
    Deliver(remote(0, 0));  // the network named no member
    Deliver(remote(40, 0)); // nor one of the session
    EXPECT_EQ(Count(), before);
}

TEST_F(ScriptEventsTest, ScriptsWithoutTheMethodLeaveTheMessageToTheBase) {
    // xRecorder defines none of these methods.
    const voKey door = AddSceneObject("Door_01", kOtherLoc);
    AddScriptMod("cPyDoor_01", "xRecorder", {}, {door}, kOtherLoc);
    WritePages();
    ASSERT_NE(LoadObject("Door_01", kOtherLoc), nullptr);
    voPythonFileMod* recorder = LoadedScriptMod("cPyDoor_01", kOtherLoc);
    ASSERT_NE(recorder, nullptr);
    const size_t before = Count();
    for (voMessage* msg : std::vector<voMessage*>{new vfTakMsg(3), new voSubtitleMsg("x"),
                                                  new voAvatarSpawnNotifyMsg}) {
        crRef<voMessage> held(msg, crStealRef);
        EXPECT_FALSE(recorder->MsgReceive(msg)) << msg->ClassName();
    }
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(recorder->GetKeyCatcher(), nullptr);
    EXPECT_EQ(recorder->GetVaultCallback(), nullptr);
}

// ---------------------------------------------------------------------------
// Default key catcher

TEST_F(ScriptEventsTest, DefaultKeysReachTheLastScriptAndItsCatcherGoesWithIt) {
    auto* input = new voInputInterfaceMgr; // its fixed key holds it after Init
    input->Init();
    struct Shut {
        ~Shut() {
            if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
                mgr->Shutdown();
        }
    } shut;
    // The manager came after the first script: a second one installs its
    // catcher, then a third.
    auto attach = [this](const char* object, const char* mod) {
        auto* so = new voSceneObject;
        const voKey soKey = fMgr->NewKey(object, so, kScriptLoc);
        auto* pm = new voPythonFileMod;
        pm->SetSourceFile("xEvents");
        const voKey modKey = fMgr->NewKey(mod, pm, kScriptLoc);
        fKeys.push_back(soKey); // the object lets go of its modifier first
        fKeys.push_back(modKey);
        so->AddModifier(pm);
        return pm;
    };
    // Takes the modifier off its object and destroys it.
    auto destroy = [this](voPythonFileMod* pm) {
        const voKey modKey = pm->GetKey(); // the modifier's own goes with it
        pm->GetTarget(0)->RemoveModifier(pm);
        fMgr->Unload(modKey);
        crgResMgr::Dispatch()->MsgQueueProcess();
    };
    voPythonFileMod* second = attach("Keys_02", "cPyKeys_02");
    ASSERT_NE(second->GetKeyCatcher(), nullptr);
    EXPECT_EQ(input->GetDefaultKeyCatcher(), second->GetKeyCatcher());
    voPythonFileMod* third = attach("Keys_03", "cPyKeys_03");
    EXPECT_EQ(input->GetDefaultKeyCatcher(), third->GetKeyCatcher());

    voKeyEventMsg key;
    key.SetKeyChar(U'A');
    key.SetKeyDown(true);
    key.SetShiftKeyDown(true);
    key.SetCapsLockKeyDown(true);
    key.SetKeyCode(65);
    const size_t before = Count();
    input->MsgReceive(&key);
    ASSERT_EQ(Count(), before + 1) << Events();
    EXPECT_EQ(Last(), "('OnDefaultKeyCaught', 'A', True, False, True, False, 65)");

    // The catcher not installed goes without taking the installed one along.
    destroy(second);
    EXPECT_EQ(input->GetDefaultKeyCatcher(), third->GetKeyCatcher());
    destroy(third);
    EXPECT_EQ(input->GetDefaultKeyCatcher(), nullptr);
    const size_t after = Count();
    input->MsgReceive(&key);
    EXPECT_EQ(Count(), after) << "nobody catches default keys any more";
}

// ---------------------------------------------------------------------------
// Line of sight and bullets

// The null pipeline over a 1024 x 768 surface whose camera sits at the
// origin; every screen point lies straight ahead along +Y, at its depth.
class LOSPipeline : public voNullPipeline {
public:
    LOSPipeline() : voNullPipeline(nullptr, 0, nullptr) {}
    uint32_t Width() const override { return 1024; }
    uint32_t Height() const override { return 768; }
    crPoint3 GetViewPositionWorld() const override { return crPoint3(0, 0, 0); }
    void ScreenToWorldPoint(int n, uint32_t, const int32_t* scrX, const int32_t* scrY, float dist,
                            uint32_t, crPoint3* worldOut) override {
        for (int i = 0; i < n; ++i) {
            fPixels.emplace_back(scrX[i], scrY[i]);
            worldOut[i] = crPoint3(0, dist, 0);
        }
    }
    std::vector<std::pair<int32_t, int32_t>> fPixels;
};

class LineOfSightTest : public ScriptEventsTest {
protected:
    void SetUp() override {
        ScriptEventsTest::SetUp();
        ASSERT_TRUE(test::RunScript("import Vosmar\n"));
    }
    // The pipeline reaches the script modifier with the render message it
    // registered for.
    void Render() {
        crgResMgr::Dispatch()->MsgSend(new voRenderMsg(&fPipe));
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
    LOSPipeline fPipe;
};

TEST_F(LineOfSightTest, AScreenRequestAsksThePhysicsWhoseAnswerReachesOnLOSNotify) {
    EXPECT_EQ(test::EvalScript("Vosmar.VtRequestLOSScreen(gi.key, 7, 0.5, 0.5, 10.0, 0, 2)"),
              "False")
        << "no pipeline before the render message";
    Render();
    EXPECT_EQ(fMod->GetPipeline(), &fPipe);

    ASSERT_TRUE(voSimulationMgr::Init());
    struct Shut {
        ~Shut() { voSimulationMgr::Shutdown(); }
    } shut;
    const size_t before = Count();
    EXPECT_EQ(test::EvalScript("Vosmar.VtRequestLOSScreen(gi.key, 7, 0.5, 0.5, 10.0, 0, 2)"),
              "True");
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(fPipe.fPixels.size(), 1u);
    EXPECT_EQ(fPipe.fPixels[0], std::make_pair(512, 384));
    ASSERT_EQ(Count(), before + 1) << "nothing lies along the ray: a miss, reported";
    EXPECT_EQ(Last(), "('OnLOSNotify', 7, True, None, None, 0.0)");
}

TEST_F(LineOfSightTest, RequestsByKindAndWhatNoKindSends) {
    Render();
    auto* recorder = new test::RecordingReceiver;
    recorder->RegisterAs(kLOSObject_KEY); // the key holds it
    struct Unregister {
        test::RecordingReceiver* fRecorder;
        ~Unregister() { fRecorder->UnRegisterAs(kLOSObject_KEY); }
    } unregister{recorder};
    struct Seen {
        uint32_t fRequest, fCull, fReport, fID;
        std::string fName;
        crPoint3 fFrom, fTo;
        voKey fSender;
    };
    std::vector<Seen> seen;
    recorder->fOnReceive = [&seen](voMessage* msg) {
        if (auto* req = voLOSRequestMsg::ConvertNoRef(msg))
            seen.push_back({req->GetRequestType(), req->GetCullDB(), req->GetReportType(),
                            req->GetRequestID(), req->GetRequestName().c_str(), req->GetFrom(),
                            req->GetTo(), req->GetSender()});
    };
    const std::vector<test::ScriptCase> cases = {
        {"Vosmar.VtRequestLOSScreen(gi.key, 0x1FFFFFFFF, 0.25, 2.0, 8.0, 0, 1)", "True"},
        {"Vosmar.VtRequestLOSScreen(gi.key, 2, 0.5, 0.5, 8.0, 1, 0)", "True"},
        {"Vosmar.VtRequestLOSScreen(gi.key, 3, 0.5, 0.5, 8.0, 2, 9)", "True"},
        {"Vosmar.VtRequestLOSScreen(gi.key, 4, 0.5, 0.5, 8.0, 3, 2)", "True"},
        {"Vosmar.VtRequestLOSScreen(gi.key, 5, 0.5, 0.5, 8.0, 4, 2)", "False"},
        // A key that belongs to no script modifier has no pipeline.
        {"Vosmar.VtRequestLOSScreen(gi.sceneobject.getKey(), 6, 0.5, 0.5, 8.0, 0, 2)", "False"},
    };
    test::CheckScript(cases);
    ASSERT_EQ(seen.size(), 4u);
    using namespace voSimDefs;
    EXPECT_EQ(seen[0].fRequest, kLOSDBUIItems);
    EXPECT_EQ(seen[0].fCull, kLOSDBUIBlockers);
    EXPECT_EQ(seen[0].fID, 0xFFFFFFFFu) << "the low 32 bits";
    EXPECT_EQ(seen[0].fReport, 1u);
    EXPECT_EQ(seen[0].fName, "Python [cPyEvents]: Clickables");
    EXPECT_EQ(seen[0].fSender, fMod->GetKey());
    EXPECT_EQ(fPipe.fPixels.front(), std::make_pair(256, 1536)) << "fractions are not clamped";
    // The ray starts 1.5 in front of the camera and ends at the depth.
    EXPECT_EQ(seen[1].fFrom, crPoint3(0, 1.5f, 0));
    EXPECT_EQ(seen[1].fTo, crPoint3(0, 8, 0));
    EXPECT_EQ(seen[1].fRequest, kLOSDBCameraBlockers);
    EXPECT_EQ(seen[1].fName, "Python [cPyEvents]: Camera Blockers");
    EXPECT_EQ(seen[2].fRequest, kLOSDBCustom);
    EXPECT_EQ(seen[2].fReport, 9u) << "passed on unchecked";
    EXPECT_EQ(seen[2].fName, "Python [cPyEvents]: Custom");
    EXPECT_EQ(seen[3].fRequest, kLOSDBShootableItems);
    EXPECT_EQ(seen[3].fName, "Python [cPyEvents]: Shootables");
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(seen[i].fCull, kLOSDBNone) << i;
}

TEST_F(LineOfSightTest, BulletsArePropagatedNotForced) {
    Render();
    auto* recorder = Recorder("Decals");
    std::vector<std::string> bullets;
    recorder->fOnReceive = [&bullets](voMessage* msg) {
        if (auto* b = voBulletMsg::ConvertNoRef(msg))
            bullets.push_back(ST::format("{#x} {} ({} {} {}) ({} {} {}) {} {} {}",
                                         b->GetAllBCastFlags(), b->GetCmd(), b->From().fX,
                                         b->From().fY, b->From().fZ, b->Dir().fX, b->Dir().fY,
                                         b->Dir().fZ, b->Range(), b->Radius(), b->PartyTime())
                                  .c_str());
    };
    crgResMgr::Dispatch()->RegisterForType(voBulletMsg::Index(), recorder->GetKey());
    test::NetAppScope app; // takes what goes to the network
    const std::vector<test::ScriptCase> cases = {
        {"Vosmar.VtShootBulletFromScreen(gi.key, 0.5, 0.5, 0.25, 20.0)", "None"},
        {"Vosmar.VtShootBulletFromObject(gi.key, gi.sceneobject, 0.5, 30.0)", "None"},
        {"Vosmar.VtShootBulletFromScreen(gi.sceneobject.getKey(), 0.5, 0.5, 0.25, 20.0)", "None"},
    };
    test::CheckScript(cases);
    crgResMgr::Dispatch()->UnRegisterForType(voBulletMsg::Index(), recorder->GetKey());
    // Broadcast by type, propagated (and so marked sent), never forced. The
    // gun object has no coordinates: its origin, and its -X axis of the
    // identity.
    ASSERT_EQ(bullets.size(), 2u);
    EXPECT_EQ(bullets[0], "0x8c1 1 (0 1.5 0) (0 1 0) 20 0.25 -1");
    EXPECT_EQ(bullets[1], "0x8c1 1 (0 0 0) (-1 -0 -0) 30 0.5 -1");
    EXPECT_EQ(app->fSentClasses, (std::vector<std::string>{"voBulletMsg", "voBulletMsg"}));
}

TEST_F(LineOfSightTest, WrongArgumentsRaiseTheirTypeErrors) {
    test::CheckScript({
        {"Vosmar.VtRequestLOSScreen(1, 7, 0.5, 0.5, 10.0, 0, 2)",
         "TypeError: VtRequestLOSScreen expects a vtKey, a long, three floats, and two ints"},
        {"Vosmar.VtCheckVisLOS(Vosmar.vtPoint3(), 3)",
         "TypeError: VtCheckVisLOS expects two vtPoint3 objects"},
        {"Vosmar.VtShootBulletFromScreen(gi.key, 'x', 0.5, 0.25, 20.0)",
         "TypeError: VtShootBulletFromScreen expects a vtKey and four floats"},
        {"Vosmar.VtShootBulletFromObject(gi.key, gi.key, 0.5, 30.0)",
         "TypeError: VtShootBulletFromObject expects a vtKey, a vtSceneobject, and two floats"},
        {"Vosmar.VtRequestLOSScreen.__doc__",
         "Params: selfKey,ID,xPos,yPos,distance,what,reportType\nRequest a LOS check from a "
         "point on the screen"},
        {"Vosmar.VtCheckVisLOS.__doc__", "Params: startPoint,endPoint\nDoes LOS check from start "
                                         "to end"},
        {"Vosmar.VtCheckVisLOSFromCursor.__doc__",
         "Does LOS check from where the mouse cursor is, into the screen"},
        {"Vosmar.VtShootBulletFromScreen.__doc__",
         "Params: selfkey, xPos, yPos, radius, range\nShoots a bullet from a position on the "
         "screen"},
        {"Vosmar.VtShootBulletFromObject.__doc__",
         "Params: selfkey, gunObj, radius, range\nShoots a bullet from an object"},
        // Nothing visible to hit.
        {"Vosmar.VtCheckVisLOS(Vosmar.vtPoint3(0, 0, 0), Vosmar.vtPoint3(0, 10, 0))", "None"},
    });
}

// ---------------------------------------------------------------------------
// Chat, device and staff functions (the network double takes what goes out)

class ChatFunctionsTest : public ScriptEventsTest {
protected:
    void SetUp() override {
        ScriptEventsTest::SetUp();
        ASSERT_TRUE(test::RunScript("import Vosmar\n"
                                    "ben = Vosmar.vtPlayer('Ben', 21)\n"
                                    "cy = Vosmar.vtPlayer('Cy', 22)\n"));
        fApp->fOnGameMessage = [this](voMessage* msg) {
            auto* tak = vfTakMsg::ConvertNoRef(msg);
            if (!tak)
                return;
            const std::vector<uint32_t>* ids = msg->GetNetReceivers();
            std::string receivers = ids ? "" : "none";
            for (uint32_t id : ids ? *ids : std::vector<uint32_t>{})
                receivers += std::to_string(id) + " ";
            fSent.push_back(ST::format("{} {#x} {} {} {} '{}' {}", tak->fCommand,
                                       msg->GetAllBCastFlags(), tak->fFlags, tak->fUser,
                                       tak->fPlayerID, tak->fString, receivers)
                                .c_str());
        };
    }
    void TearDown() override {
        fApp->fLocalPlayer = voKey(); // the keys go before the fixture's check
        EXPECT_TRUE(test::RunScript("ben = cy = None\n"));
        ScriptEventsTest::TearDown();
    }
    test::NetAppScope fApp;
    std::vector<std::string> fSent;
};

TEST_F(ChatFunctionsTest, RealTimeChatGoesToTheNetworkOnlyWithItsFlags) {
    const size_t before = Count();
    test::CheckScript({
        {"Vosmar.VtSendRTChat(ben, [], 'hi')", "0"},
        {"Vosmar.VtSendRTChat(ben, [cy, ben], 'hi', 12)", "12"},
        {"Vosmar.VtSendRTChat(ben, (cy,), 'hi', 1)", "1"},
    });
    // Handed to the network without kLocalPropagate.
    const uint32_t base =
        voMessage::kBCastByExactType | voMessage::kNetPropagate | voMessage::kNetForce;
    ASSERT_EQ(fSent.size(), 3u);
    EXPECT_EQ(fSent[0], ST::format("0 {#x} 0 Ben 21 'hi' none", base).c_str());
    EXPECT_EQ(fSent[1],
              ST::format("0 {#x} 12 Ben 21 'hi' 22 21 ",
                         base | voMessage::kQSASendToAllPlayers | voMessage::kNetAllowInterAge)
                  .c_str());
    EXPECT_EQ(fSent[2], ST::format("0 {#x} 1 Ben 21 'hi' 22 ", base).c_str());
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Count(), before) << "the local scripts do not hear their own chat";
}

TEST_F(ChatFunctionsTest, DeviceMessagesCarryTheirValueByType) {
    auto* recorder = Recorder("Tak");
    std::vector<std::string> seen;
    recorder->fOnReceive = [&seen](voMessage* msg) {
        if (auto* tak = vfTakMsg::ConvertNoRef(msg))
            seen.push_back(ST::format("{} {} {} '{}' {} {} {}", tak->fCommand, tak->fFlags,
                                      tak->fUser, tak->fString, tak->fDelay, tak->fValue,
                                      tak->fPlayerID)
                               .c_str());
    };
    crgResMgr::Dispatch()->RegisterForExactType(vfTakMsg::Index(), recorder->GetKey());
    test::CheckScript({
        {"Vosmar.VtSendTakMessage(3, 1)", "None"},
        {"Vosmar.VtSendTakMessage(3, 1.5)", "None"},
        {"Vosmar.VtSendTakMessage(2, '5')", "None"},
        {"Vosmar.VtSendTakMessage(2, 4.0)", "None"},
        {"Vosmar.VtSendTakMessage(258, 4.0)", "None"},
        {"Vosmar.VtSendTakMessage(256, 'x')", "None"},
        {"Vosmar.VtSendTakMessageInt(47, 0x1FFFFFFFF)", "None"},
        {"Vosmar.VtRateIt('Visits', 'Rate it', 2)", "None"},
    });
    crgResMgr::Dispatch()->UnRegisterForExactType(vfTakMsg::Index(), recorder->GetKey());
    // Command, flags, user, text, delay, value, player id.
    EXPECT_EQ(seen, (std::vector<std::string>{"3 2  '' 0 0 0", "3 0  '' 0 0 0", "2 0  '5' 0 0 0",
                                              "2 0  '' 4 0 0", "2 0  '' 0 0 0", "0 0  'x' 0 0 0",
                                              "47 0  '' 0 -1 0", "11 0 Visits 'Rate it' 0 1 0"}));
    EXPECT_TRUE(fSent.empty()) << "device commands stay in this client";
    // The script's own OnTakMsg heard them too, by its registration.
    EXPECT_EQ(Last(), "('OnTakMsg', 11, ('Visits', 'Rate it', 1))");
}

TEST_F(ChatFunctionsTest, VoiceListsAndStaffMessages) {
    fApp->fLocalPlayer = fLamp;
    auto* recorder = Recorder("Net");
    std::vector<std::string> seen;
    recorder->fOnReceive = [&seen](voMessage* msg) {
        if (auto* list = voNetVoiceListMsg::ConvertNoRef(msg)) {
            std::string ids;
            for (uint32_t id : list->GetClientList())
                ids += std::to_string(id) + " ";
            seen.push_back(ST::format("voice {} {}{}", list->GetCmd(), ids,
                                      list->GetRemovedKey() ? list->GetRemovedKey()->GetName()
                                                            : ST::string("nil"))
                               .c_str());
        } else if (auto* petition = voQSAPetitionMsg::ConvertNoRef(msg)) {
            seen.push_back(ST::format("petition {} {} '{}' '{}'", petition->GetAllBCastFlags(),
                                      petition->GetType(), petition->GetNote(),
                                      petition->GetTitle())
                               .c_str());
        }
    };
    crgResMgr::Dispatch()->RegisterForExactType(voNetVoiceListMsg::Index(), recorder->GetKey());
    crgResMgr::Dispatch()->RegisterForType(voQSAPetitionMsg::Index(), recorder->GetKey());
    std::vector<std::string> staff;
    fApp->fOnGameMessage = [&staff](voMessage* msg) {
        if (auto* qsa = voQSACommunicationMsg::ConvertNoRef(msg)) {
            const std::vector<uint32_t>* ids = msg->GetNetReceivers();
            staff.push_back(ST::format("{} {} '{}' {} {}", qsa->GetAllBCastFlags(), qsa->GetType(),
                                       qsa->GetMessageText(), qsa->GetQSAPlayerID(),
                                       ids ? ids->at(0) : 0)
                                .c_str());
        }
    };
    test::CheckScript({
        {"Vosmar.VtSendPrivateChatList([])", "None"},
        {"Vosmar.VtSendPrivateChatList([cy, ben])", "None"},
        {"Vosmar.VtClearPrivateChatList(gi.key)", "None"},
        {"Vosmar.VtSendPetitionToQSA('help')", "None"},
        {"Vosmar.VtSendPetitionToQSA('stuck', 3, 'Title')", "None"},
        {"Vosmar.VtSendChatToQSA('thanks', 0x100000005)", "None"},
        {"Vosmar.VtAmQSA()", "False"},
        {"Vosmar.VtIsQSAAway()", "True"},
    });
    crgResMgr::Dispatch()->UnRegisterForExactType(voNetVoiceListMsg::Index(), recorder->GetKey());
    crgResMgr::Dispatch()->UnRegisterForType(voQSAPetitionMsg::Index(), recorder->GetKey());
    EXPECT_EQ(seen, (std::vector<std::string>{"voice 0 22 21 Lamp", "voice 1 cPyEvents",
                                              "petition 2049 0 'help' ''",
                                              "petition 2049 3 'stuck' 'Title'"}));
    // Sent as a net message only: not delivered in this client.
    EXPECT_EQ(staff, (std::vector<std::string>{"16961 4 'thanks' 0 5"}));

    // The staff status lives in the system node below the player's node.
    NetCommSetPlayerList({{700, "Ann", "female", 0}});
    NetCommSetActivePlayerRecord(700);
    crRef<RelVaultNode> player = VaultGetOrAddNode(700);
    player->SetNodeType(kNodeType_VNodeMgrPlayer);
    crRef<RelVaultNode> system = VaultGetOrAddNode(600);
    system->SetNodeType(kNodeType_System);
    RelVaultNode::Link(player.Get(), system.Get(), 0, false);
    system->SetInt32(1, 1);
    EXPECT_EQ(test::EvalScript("Vosmar.VtIsQSAAway()"), "False");
    system->SetInt32(1, 0);
    EXPECT_EQ(test::EvalScript("Vosmar.VtIsQSAAway()"), "True");
    system->state->Unlink(player.Get());
    player = system = crRef<RelVaultNode>();
    VaultRemoveNode(600);
    VaultRemoveNode(700);
    NetCommSetPlayerList({});
}

TEST_F(ChatFunctionsTest, DocstringsAndTypeErrors) {
    test::CheckScript({
        {"Vosmar.VtSendRTChat(ben, [3], 'hi')",
         "TypeError: VtSendRTChat expects a vtPlayer, a sequence of vtPlayers, a string, and an "
         "optional long"},
        {"Vosmar.VtSendRTChat(1, [], 'hi')",
         "TypeError: VtSendRTChat expects a vtPlayer, a sequence of vtPlayers, a string, and an "
         "optional long"},
        {"Vosmar.VtSendRTChat(ben, 5, 'hi')",
         "TypeError: VtSendRTChat expects a vtPlayer, a sequence of vtPlayers, a string, and an "
         "optional long"},
        {"Vosmar.VtSendTakMessage(3, [])",
         "TypeError: VtSendTakMessage expects a long and either a float or a string"},
        {"Vosmar.VtSendTakMessageInt(3, 'x')", "TypeError: VtSendTakMessageInt expects two longs"},
        {"Vosmar.VtRateIt('a', 2, 1)", "TypeError: VtRateIt expects two strings and a boolean"},
        {"Vosmar.VtSendPrivateChatList((ben,))",
         "TypeError: VtSendPrivateChatList expects a list of vtPlayers"},
        {"Vosmar.VtSendPrivateChatList([ben, 2])",
         "TypeError: VtSendPrivateChatList expects a list of vtPlayers"},
        {"Vosmar.VtClearPrivateChatList(ben)", "TypeError: VtClearPrivateChatList expects a vtKey"},
        {"Vosmar.VtSendPetitionToQSA('a', 300)",
         "TypeError: VtSendPetitionToQSA expects a string, and an optional unsigned 8-bit int "
         "and optional string"},
        {"Vosmar.VtSendChatToQSA('a', 'b')",
         "TypeError: VtSendChatToQSA expects a string and a long"},
        {"Vosmar.VtSendRTChat.__doc__",
         "Params: fromPlayer,toPlayerList,message,flags\nSends a realtime chat message to the "
         "list of vtPlayers\nIf toPlayerList is an empty list, it is a broadcast message"},
        {"Vosmar.VtSendTakMessage.__doc__",
         "Params: command,value\nSends a command message to the Tak frontend.\nSee "
         "VosmarTakTypes.py for list of commands"},
        {"Vosmar.VtSendTakMessageInt.__doc__",
         "Params: command,value\nSame as VtSendTakMessage except the value is guaranteed to be a "
         "uint32_t\n(for things like player IDs)"},
        {"Vosmar.VtRateIt.__doc__",
         "Params: chronicleName,dialogPrompt,onceFlag\nShows a dialog with dialogPrompt and "
         "stores user input rating into chronicleName"},
        {"Vosmar.VtSendPrivateChatList.__doc__",
         "Params: chatList\nLock the local avatar into private vox messaging, and / or add new "
         "members to his chat list"},
        {"Vosmar.VtClearPrivateChatList.__doc__",
         "Params: memberKey\nRemove the local avatar from private vox messaging, and / or clear "
         "members from his chat list"},
        {"Vosmar.VtSendPetitionToQSA.__doc__",
         "Params: message,reason=0,title=\"\"\nSends a petition with a message to the QSA group"},
        {"Vosmar.VtSendChatToQSA.__doc__",
         "Params: message,QSAPlayerID\nSends a chat message to a QSA that has contacted this "
         "player"},
        {"Vosmar.VtAmQSA.__doc__", "Returns true if local player is a QSA"},
        {"Vosmar.VtIsQSAAway.__doc__", "Returns current status of QSA dept"},
    });
    EXPECT_TRUE(fSent.empty());
}

// ---------------------------------------------------------------------------
// Vault callbacks, from the auth peer's notices

class VaultEventsTest : public test::VaultPeerFixture<test::ScriptPageFixture> {
protected:
    void SetUp() override {
        VaultPeerFixture::SetUp();
        if (HasFatalFailure())
            return;
        AddNode(kFolder, kNodeType_Folder);
        AddNode(kNote, kNodeType_TextNote);
        Download(kFolder);
        Download(kNote);
        const voKey object = AddSceneObject("Vault_01");
        AddScriptMod("cPyVault_01", "xEvents", {}, {object});
        WritePages();
        ASSERT_NE(LoadObject("Vault_01"), nullptr);
        fMod = LoadedScriptMod("cPyVault_01");
        ASSERT_NE(fMod, nullptr);
        ASSERT_NE(fMod->GetVaultCallback(), nullptr);
    }
    static test::Uuid Bytes(const voUUID& uuid) {
        test::Uuid out{};
        std::memcpy(out.data(), uuid.fData, out.size());
        return out;
    }
    static std::string VaultEvents() {
        return Eval("repr([e for e in __import__('xRecord').events if e[0] == 'OnVaultEvent'])");
    }

    static constexpr uint32_t kFolder = 40;
    static constexpr uint32_t kNote = 41;
    voPythonFileMod* fMod = nullptr;
};

TEST_F(VaultEventsTest, LinksUnlinksAndChangesReachOnVaultEvent) {
    fPeer.SendVaultNodeAdded(Conn(), kFolder, kNote, 0);
    ASSERT_TRUE(PumpUntil([&] { return !fRecorder.fEvents.empty(); }));
    EXPECT_EQ(VaultEvents(), "[('OnVaultEvent', 3, (('vtVaultNodeRef', 40, 41),))]");

    fPeer.SendVaultNodeChanged(Conn(), kNote, Bytes(VaultGetNode(kNote)->GetRevision()));
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.fEvents.size() == 2; }));
    EXPECT_EQ(VaultEvents(), "[('OnVaultEvent', 3, (('vtVaultNodeRef', 40, 41),)), "
                             "('OnVaultEvent', 2, (('vtVaultNode', 41),))]");

    fPeer.SendVaultNodeRemoved(Conn(), kFolder, kNote);
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.fEvents.size() == 3; }));
    EXPECT_NE(VaultEvents().find("('OnVaultEvent', 4, (('vtVaultNodeRef', 40, 41),))"),
              std::string::npos)
        << VaultEvents();

    // A destroyed modifier's callback has left the list: the vault goes on
    // without it.
    const voKey modKey = fMod->GetKey(); // the modifier's own goes with it
    fMgr->Unload(Find("Vault_01", voSceneObject::Index()));
    fMgr->Unload(modKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(LoadedScriptMod("cPyVault_01"), nullptr);
    const std::string before = VaultEvents();
    fPeer.SendVaultNodeAdded(Conn(), kFolder, kNote, 0);
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.fEvents.size() == 4; }));
    EXPECT_EQ(VaultEvents(), before);
}

// ---------------------------------------------------------------------------
// Chat over the loopback game server

class ChatNetworkTest : public test::ScriptPageFixture {
protected:
    static constexpr uint32_t kLoopbackHost = 0x0100007F;
    static constexpr uint32_t kMe = 7;
    static constexpr uint32_t kIgnoreList = 800;
    static constexpr uint32_t kIgnoredCard = 801;

    void SetUp() override {
        ScriptPageFixture::SetUp();
        fClient = new test::RecordingReceiver;
        fClient->RegisterAs(kClient_KEY);
        fNet = new voNetClientMgr;
        fNet->RegisterAs(kNetClientMgr_KEY);
        test::StartGameClientSession(fPeer.Port(), kMe);
        fNet->Init(); // installs its handler of incoming net messages
        NetCliGameStartConnect(kLoopbackHost);
        bool joined = false;
        NetCliGameJoinAgeRequest(1, voUUID(), kMe, [&](ENetError) { joined = true; });
        ASSERT_TRUE(PumpUntil([&] { return joined; }));
        fConn = fPeer.ReadyConnections().back();

        const voKey object = AddSceneObject("Chat_01");
        AddScriptMod("cPyChat_01", "xEvents", {}, {object});
        WritePages();
        ASSERT_NE(LoadObject("Chat_01"), nullptr);
        ASSERT_TRUE(test::RunScript("import Vosmar\n"
                                    "me = Vosmar.vtPlayer('Me', 7)\n"
                                    "cy = Vosmar.vtPlayer('Cy', 22)\n"
                                    "dan = Vosmar.vtPlayer('Dan', 23)\n"));
        // Ben is in the session; the local player ignores Dan.
        auto* ben = new voNetTransportMember(fNet);
        ben->SetPlayerID(21);
        ben->SetPlayerName("Ben");
        ASSERT_GE(fNet->GetTransport().AddMember(ben), 0);
        fPlayer = VaultGetOrAddNode(kMe);
        fPlayer->SetNodeType(kNodeType_VNodeMgrPlayer);
        fIgnores = VaultGetOrAddNode(kIgnoreList);
        fIgnores->SetNodeType(kNodeType_PlayerInfoList);
        fIgnores->SetInt32(1, kIgnoreListFolder);
        fCard = VaultGetOrAddNode(kIgnoredCard);
        fCard->SetNodeType(kNodeType_PlayerInfo);
        fCard->SetUInt32(1, 23);
        RelVaultNode::Link(fPlayer.Get(), fIgnores.Get(), 0, false);
        RelVaultNode::Link(fIgnores.Get(), fCard.Get(), 0, false);
    }
    void TearDown() override {
        EXPECT_TRUE(test::RunScript("me = cy = dan = None\n"));
        if (fCard) {
            fCard->state->Unlink(fIgnores.Get());
            fIgnores->state->Unlink(fPlayer.Get());
        }
        fPlayer = fIgnores = fCard = crRef<RelVaultNode>();
        for (uint32_t id : {kMe, kIgnoreList, kIgnoredCard})
            VaultRemoveNode(id);
        test::StopGameClientSession();
        if (voNetClientMgr::GetInstance() == fNet)
            fNet->Shutdown();
        fClient->UnRegisterAs(kClient_KEY);
        ScriptPageFixture::TearDown();
    }

    static bool PumpUntil(const std::function<bool()>& done) {
        return test::PumpUntil(done, NetClientUpdate, std::chrono::seconds(30));
    }

    // The chat messages the server received, in order: the net message's
    // class, its receivers and the engine message inside it.
    struct Arrived {
        uint16_t fNetClass;
        std::vector<uint32_t> fReceivers;
        uint32_t fBCastFlags;
        uint32_t fFlags;
        std::string fUser;
    };
    std::vector<Arrived> WaitArrived(size_t count) {
        EXPECT_TRUE(fPeer.WaitForNetMsgTotal(fSeen + count, std::chrono::seconds(30)));
        std::vector<Arrived> out;
        const auto messages = fPeer.NetMessages();
        for (size_t i = fSeen; i < messages.size(); ++i) {
            const auto& got = messages[i];
            const bool directed = got.classIndex == voNetMsgGameMessageDirected::Index();
            if (!directed && got.classIndex != voNetMsgGameMessage::Index())
                continue;
            crRef<voNetMsgGameMessage> net(
                directed ? new voNetMsgGameMessageDirected : new voNetMsgGameMessage, crStealRef);
            crReadOnlyStream stream(static_cast<int>(got.bytes.size()),
                                    reinterpret_cast<const uint8_t*>(got.bytes.data()));
            EXPECT_NE(net->PeekBuffer(&stream), 0);
            Arrived arrived{got.classIndex, {}, 0, 0, {}};
            if (directed) {
                auto* d = static_cast<voNetMsgGameMessageDirected*>(net.Get());
                for (size_t r = 0; r < d->Receivers()->GetNumReceivers(); ++r)
                    arrived.fReceivers.push_back(d->Receivers()->GetReceiverPlayerID(r));
            }
            const voNetMsgStreamHelper* part = net->StreamInfo();
            crReadOnlyStream inner(static_cast<int>(part->GetStreamBufLen()), part->GetStreamBuf());
            voCreatable* read = crgResMgr::ResMgr()->ReadCreatable(&inner);
            if (auto* tak = read ? vfTakMsg::ConvertNoRef(read) : nullptr) {
                arrived.fBCastFlags = tak->GetAllBCastFlags();
                arrived.fFlags = tak->fFlags;
                arrived.fUser = tak->fUser.c_str();
                out.push_back(std::move(arrived));
            }
            if (read)
                read->UnRef();
        }
        fSeen = messages.size();
        return out;
    }

    test::GamePeer fPeer;
    test::LoopbackServer::ConnId fConn{};
    test::RecordingReceiver* fClient = nullptr;
    voNetClientMgr* fNet = nullptr; // owned by its fixed key
    crRef<RelVaultNode> fPlayer, fIgnores, fCard;
    size_t fSeen = 0;
};

TEST_F(ChatNetworkTest, SentChatReachesTheServerWithItsReceiversAndFlags) {
    const size_t before = Count();
    test::CheckScript({
        {"Vosmar.VtSendRTChat(me, [], 'hi')", "0"},
        {"Vosmar.VtSendRTChat(me, [cy], 'hi', 12)", "12"},
        {"Vosmar.VtSendRTChat(me, [dan, cy], 'hi')", "0"},
        {"Vosmar.VtSendRTChat(me, [dan], 'hi')", "0"},
    });
    const auto arrived = WaitArrived(4);
    ASSERT_EQ(arrived.size(), 4u);
    EXPECT_EQ(arrived[0].fNetClass, voNetMsgGameMessage::Index()) << "no net receivers";
    EXPECT_EQ(arrived[0].fUser, "Me");
    EXPECT_EQ(arrived[0].fBCastFlags & voMessage::kLocalPropagate, 0u);
    EXPECT_EQ(arrived[1].fNetClass, voNetMsgGameMessageDirected::Index());
    EXPECT_EQ(arrived[1].fReceivers, std::vector<uint32_t>{22});
    EXPECT_EQ(arrived[1].fFlags, 12u);
    const uint32_t wide = voMessage::kQSASendToAllPlayers | voMessage::kNetAllowInterAge;
    EXPECT_EQ(arrived[1].fBCastFlags & wide, wide);
    EXPECT_EQ(arrived[0].fBCastFlags & wide, 0u);
    EXPECT_EQ(arrived[2].fReceivers, std::vector<uint32_t>{22}) << "the ignored player left out";
    EXPECT_EQ(arrived[3].fNetClass, voNetMsgGameMessage::Index()) << "only ignored players";
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Count(), before) << "the local script does not hear it";
}

TEST_F(ChatNetworkTest, ReceivedChatIsShownAsTheSendingMember) {
    auto deliver = [this](uint32_t from, uint32_t flags) {
        crRef<vfTakMsg> tak(new vfTakMsg(vfTakMsg::kHACKChatMsg), crStealRef);
        tak->fUser = "Forged";
        tak->fPlayerID = 99;
        tak->fString = "hello";
        tak->fFlags = flags;
        tak->SetBCastFlag(voMessage::kNetPropagate);
        crRAMStream stream;
        crgResMgr::ResMgr()->WriteCreatable(&stream, tak.Get());
        stream.Rewind();
        voNetMsgGameMessage net;
        net.StreamInfo()->CopyStream(&stream);
        net.SetPlayerID(from);
        fPeer.SendNetMsg(fConn, net);
    };
    const size_t before = Count();
    deliver(30, 0);                    // no member of the session
    deliver(21, vfTakMsg::kGlobalMsg); // Ben, who is no staff
    ASSERT_TRUE(PumpUntil([&] { return Count() > before; }));
    EXPECT_EQ(Count(), before + 1);
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Ben', 21), 'hello', 0)");
}

} // namespace
