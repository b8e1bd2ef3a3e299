// Engine messages, default keys and vault changes reaching the event methods of a script.
#include "ScriptEventsFixture.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

// Checks how the Python file modifier turns engine messages, default keys and vault changes into
// calls of a script's event methods. A message is delivered to the modifier or sent through the
// dispatcher, the xEvents script notes the call as a tuple, and the tests compare the number of
// notes and the text of the last one. Key catching and vault callbacks take other routes, through
// the input manager and through the notices of an auth peer, so those tests also watch the life of
// the helper objects a modifier installs. The notes pile up in one shared list, which is why
// counts are taken before and after a step.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using P = voPythonParameter;
using namespace voVault;
using namespace test::events;

// ---------------------------------------------------------------------------
// The event rows

struct Row {
    // Used as the trace text, so a failure in the loop names its row.
    const char* fName;
    // A maker rather than a finished message: each message is built just before it is delivered,
    // when the surrounding state is in place.
    std::function<voMessage*()> fMake;
    const char* fCall; // the call noted last; null: no call
};

TEST_F(ScriptEventsTest, EachEngineMessageCallsItsMethodWithItsArguments) {
    test::NetAppScope app;
    // The scene object of the script also plays the local avatar, which is why the age loading row
    // expects Events_01 as its argument.
    const voKey events = Find("Events_01", voSceneObject::Index());
    app->fLocalPlayer = events;
    // Makes Lamp the avatar of a session member, so a message about it resolves to a player.
    // Dialog is left out on purpose and serves as the avatar of nobody.
    app->fMembers = {{fLamp, "Ben", 21, 4.f, 0, false}};
    // A vault age link node that the client holds.
    crRef<RelVaultNode> link = VaultGetOrAddNode(500);
    // Node 500 is in the vault and 501 is not. The two link notices below differ in this alone.
    link->SetNodeType(kNodeType_AgeLink);
    voSimpleVarDescriptor desc;
    desc.SetName("doorPos");
    ASSERT_TRUE(desc.SetType("float"));
    // The state notice row points at this variable, and the variable at its descriptor, so both
    // have to live until the loop is over.
    voSimpleStateVariable var(&desc);

    // Which fields reach the script depends on the command. Commands 7 and 25 hand over the text,
    // with None for an empty one at 7; 3 gives 1 if flag 2 is set and 0 for flag 1; 9 gives the
    // value and drops the text; 6 and 62 pair the text, and 47 the value, with the sender's key.
    // That is why the sender is set for all of them.
    auto tak = [this](uint8_t command, const char* text = "", uint32_t flags = 0,
                      int32_t value = 0) {
        auto* msg = new vfTakMsg(command);
        msg->fString = text;
        msg->fFlags = flags;
        msg->fValue = value;
        msg->SetSender(fLamp);
        return msg;
    };
    // The result code defaults to success. With an error code the modifier makes no call at all,
    // which is the one row whose expected text is null.
    auto notice = [](uint16_t type, ENetError result = kNetSuccess) {
        auto* msg = new voVaultNotifyMsg;
        msg->SetType(type);
        msg->SetResultCode(result);
        return msg;
    };
    // Many makers capture by reference and call the helpers above, so the table can be used only
    // while these locals exist.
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
             // With neither sender nor control set, the call is still made, with -1 and None in
             // their places; the event number goes through unchanged.
             auto* msg = new vfGUINotifyMsg;
             msg->fEvent = 4;
             return msg;
         },
         "('OnGUINotify', -1, None, 4)"},
        {"room loaded without room key",
         [] {
             // A missing room key gives an empty name, not None and not a skipped call.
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
             // Command 2 takes its argument from the delay, so the value field, left at 0 here,
             // does not appear.
             vfTakMsg* msg = tak(2);
             msg->fDelay = 2.5f;
             return msg;
         },
         "('OnTakMsg', 2, 2.5)"},
        {"device 6", [&] { return tak(6, "Sure?"); },
         "('OnTakMsg', 6, ('Sure?', ('vtKey', 'Lamp')))"},
        {"device 11",
         [&] {
             // Command 11 packs three fields into one tuple in the order user, text, value.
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
             // An avatar without a member comes as the number 0, not as None, so a script has to
             // test for it in that way.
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
             // Vault arguments arrive in a tuple, even a single one. The id is looked up, and the
             // script gets a node object in place of the number.
             voVaultNotifyMsg* msg = notice(9);
             msg->GetArgs()->AddInt(voNetCommon::kAgeLinkNode, 500);
             return msg;
         },
         "('OnVaultNotify', 9, (('vtVaultAgeLinkNode', 500),))"},
        {"vault notice 10 of a missing link",
         [&] {
             // An id that is not held keeps its place in the tuple as None, so the script still
             // sees one argument.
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
             // The two booleans of AvatarPage are paging in and last out. Leaving fUnload unset
             // gives True for the first, and the unload row gives False for both.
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
             // The script receives the variable's name, "doorPos", taken from the descriptor,
             // rather than the variable itself.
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
             // The marker id is passed for type 0, the default of the message. Type 3 in the next
             // row gives an empty tuple.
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
             // A key becomes a scene object only if its object is loaded. Events_01 is, whereas
             // Lamp in the next row is not and comes as None.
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
             // This row combines an unloaded object with a miss. Object and hit point are both
             // None, while the request id is still passed so that the script can match the answer
             // to its question.
             msg->fNoHit = true;
             msg->fRequestID = 4;
             return msg;
         },
         "('OnLOSNotify', 4, True, None, None, 0.0)"},
        {"behaviour of a modifier's target",
         [this] {
             auto* msg = new voAvatarBehaviorNotifyMsg;
             // The sender is a modifier, and the script is given the object it is attached to,
             // Events_01, not the modifier.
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
             // The image is recorded by its class name alone, so the row shows that a wrapper was
             // made, not what it contains.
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
             // The two populations are swapped on the way: the current one, 2, comes before the
             // total, 10. The language is given to the message but is not part of what the
             // recorder notes.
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
             // The arguments of a creature message depend on its class: the arrival has the goal
             // alone, the departure has the goal and a boolean, and the base class has None
             // instead of a tuple. Without a sender the first argument is None.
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
        // Deliver has to report true for the failed vault notice as well: the modifier takes the
        // message even though the script hears nothing of it.
        EXPECT_TRUE(Deliver(row.fMake()));
        if (row.fCall) {
            // Exactly one more call. This catches a message that reaches two methods, which a look
            // at the last call would miss.
            ASSERT_EQ(Count(), before + 1);
            EXPECT_EQ(Last(), row.fCall);
        } else {
            EXPECT_EQ(Count(), before);
        }
    }
    // The reference is dropped before the node is taken out of the vault.
    link = crRef<RelVaultNode>();
    VaultRemoveNode(500);
}

TEST_F(ScriptEventsTest, ChatCallsOnlyOnRTChatAndGoesOnToTheModifierBase) {
    test::NetAppScope app;
    app->fLocalPlayer = fLamp;
    app->fMembers = {{fDialog, "Ben", 21, 4.f, 0, false}};

    // Flags and name are set as a local sender would set them, with no broadcast flag or net
    // sender, so the modifier treats the chat as coming from this client.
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
    // False although the script was called: chat is passed on to the base class after the call,
    // and the base's answer is returned. The empty name is replaced by a stock one, and the id 99
    // is kept.
    EXPECT_FALSE(Deliver(chat("", 99, 1))) << "the modifier base has no use for it";
    EXPECT_EQ(Count(), before + 1) << "OnTakMsg is not called for command 0";
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Anonymous Coward', 99), 'hi', 1)");
    // Id 21 belongs to the member Ben, yet the script is given the message's own name, Benny. For
    // chat from the network the next test expects the opposite.
    Deliver(chat("Benny", 21, 6));
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Benny', 21), 'hi', 6)");

    // Through the dispatcher, as the registration of OnTakMsg brings it.
    auto* sent = chat("Cy", 30, 0);
    crgResMgr::Dispatch()->MsgSend(sent);
    // The message has no receiver set here and reaches the script by its type, so the dispatcher's
    // queue is run before the note is read.
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Cy', 30), 'hi', 0)");
}

TEST_F(ScriptEventsTest, ChatFromTheNetworkIsTheSendingMembersAndStaffFlagsNeedStaff) {
    test::NetAppScope app;
    // The two members differ in their fifth value, 0 for Ben and 1 for Cy, and Cy is the one who
    // keeps the staff flags below.
    app->fMembers = {{fDialog, "Ben", 21, 4.f, 0, false}, {fLamp, "Cy", 22, 9.f, 1, false}};
    // Builds chat as the network would hand it over: flagged as created remotely, with the real
    // sender in fNetSenderID. The name and the id 22 inside the message point to somebody else, so
    // using them would show in the result.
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
    // The four flags add up to 15. Ben's message reaches the script with 1, so three of the bits
    // have been cleared, while Cy's keeps all 15.
    const uint32_t staffFlags =
        vfTakMsg::kAdminMsg | vfTakMsg::kGlobalMsg | vfTakMsg::kInterAgeMsg | vfTakMsg::kPrivateMsg;
    // The sender id 21 decides, not the 22 inside the message: the script sees Ben. Had the inner
    // id been used, this call would have shown Cy.
    Deliver(remote(21, staffFlags));
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Ben', 21), 'hello', 1)");
    Deliver(remote(22, staffFlags));
    EXPECT_EQ(Last(), "('OnRTChat', ('vtPlayer', 'Cy', 22), 'hello', 15)");
    const size_t before = Count();
    // Sender 0 and an id outside the session are both dropped without a call. There is no fallback
    // to the name in the message, as there is for local chat.
    Deliver(remote(0, 0));  // the network named no member
    Deliver(remote(40, 0)); // nor one of the session
    EXPECT_EQ(Count(), before);
}

TEST_F(ScriptEventsTest, ScriptsWithoutTheMethodLeaveTheMessageToTheBase) {
    // xRecorder defines none of these methods.
    const voKey door = AddSceneObject("Door_01", kOtherLoc);
    // The second script lives in a location of its own, and its modifier is looked up there, so
    // the one with the event methods stays out of the way.
    AddScriptMod("cPyDoor_01", "xRecorder", {}, {door}, kOtherLoc);
    WritePages();
    ASSERT_NE(LoadObject("Door_01", kOtherLoc), nullptr);
    voPythonFileMod* recorder = LoadedScriptMod("cPyDoor_01", kOtherLoc);
    ASSERT_NE(recorder, nullptr);
    const size_t before = Count();
    for (voMessage* msg : std::vector<voMessage*>{new vfTakMsg(3), new voSubtitleMsg("x"),
                                                  new voAvatarSpawnNotifyMsg}) {
        // MsgReceive is called directly on a message this test created. The reference held here is
        // released at the end of each turn.
        crRef<voMessage> held(msg, crStealRef);
        EXPECT_FALSE(recorder->MsgReceive(msg)) << msg->ClassName();
    }
    EXPECT_EQ(Count(), before);
    // Both helpers are made only for scripts that define the matching method, so a script without
    // them must not take the default keys or join the vault's callbacks.
    EXPECT_EQ(recorder->GetKeyCatcher(), nullptr);
    EXPECT_EQ(recorder->GetVaultCallback(), nullptr);
}

// ---------------------------------------------------------------------------
// Default key catcher

TEST_F(ScriptEventsTest, DefaultKeysReachTheLastScriptAndItsCatcherGoesWithIt) {
    auto* input = new voInputInterfaceMgr; // its fixed key holds it after Init
    input->Init();
    // Shuts the input manager down on every way out of the test, including an assertion that
    // returns early. The instance is asked for again because it may be gone by then.
    struct Shut {
        ~Shut() {
            if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
                mgr->Shutdown();
        }
    } shut;
    // The manager came after the first script: a second one installs its
    // catcher, then a third.
    auto attach = [this](const char* object, const char* mod) {
        // Builds an object and its modifier in memory instead of loading them from a page. Both
        // have their keys, and the modifier its source file, before they are joined.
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
        // The object gives up the modifier before the modifier is unloaded, and the queue is run
        // afterwards, so the destruction is complete when the caller looks at the input manager.
        pm->GetTarget(0)->RemoveModifier(pm);
        fMgr->Unload(modKey);
        crgResMgr::Dispatch()->MsgQueueProcess();
    };
    voPythonFileMod* second = attach("Keys_02", "cPyKeys_02");
    // Checked first, since two null pointers would satisfy the comparison in the next line.
    ASSERT_NE(second->GetKeyCatcher(), nullptr);
    EXPECT_EQ(input->GetDefaultKeyCatcher(), second->GetKeyCatcher());
    voPythonFileMod* third = attach("Keys_03", "cPyKeys_03");
    // A newly installed catcher replaces the one before it; there is one default catcher at a
    // time.
    EXPECT_EQ(input->GetDefaultKeyCatcher(), third->GetKeyCatcher());

    voKeyEventMsg key;
    key.SetKeyChar(U'A');
    key.SetKeyDown(true);
    key.SetShiftKeyDown(true);
    // Down, shift and caps lock are set, but the noted call has just two True among its four
    // booleans, so not every state of the key is handed to the script.
    key.SetCapsLockKeyDown(true);
    key.SetKeyCode(65);
    const size_t before = Count();
    input->MsgReceive(&key);
    // Three scripts with the method are loaded, and one call is expected: the key goes to the
    // installed catcher and not to all of them.
    ASSERT_EQ(Count(), before + 1) << Events();
    EXPECT_EQ(Last(), "('OnDefaultKeyCaught', 'A', True, False, True, False, 65)");

    // The catcher not installed goes without taking the installed one along.
    destroy(second);
    EXPECT_EQ(input->GetDefaultKeyCatcher(), third->GetKeyCatcher());
    destroy(third);
    // There is no return to an earlier script: once the installed catcher is gone, the manager has
    // none, although the first script is still loaded.
    EXPECT_EQ(input->GetDefaultKeyCatcher(), nullptr);
    const size_t after = Count();
    input->MsgReceive(&key);
    EXPECT_EQ(Count(), after) << "nobody catches default keys any more";
}

// ---------------------------------------------------------------------------
// Vault callbacks, from the auth peer's notices

class VaultEventsTest : public test::VaultPeerFixture<test::ScriptPageFixture> {
protected:
    void SetUp() override {
        VaultPeerFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before the peer is used.
        if (HasFatalFailure())
            return;
        // The nodes are first placed on the peer and then downloaded, so the client holds both
        // when the notices about them arrive.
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
        // The callback is what carries vault changes to the script. It exists because xEvents
        // defines the method; a script without it has none.
        ASSERT_NE(fMod->GetVaultCallback(), nullptr);
    }
    // Copies the raw bytes without reordering them, so the revision sent back matches the client's
    // own copy byte for byte.
    static test::Uuid Bytes(const voUUID& uuid) {
        test::Uuid out{};
        std::memcpy(out.data(), uuid.fData, out.size());
        return out;
    }
    // Picks out the vault events, so that other calls noted during loading or pumping do not
    // disturb the comparison.
    static std::string VaultEvents() {
        return Eval("repr([e for e in __import__('xRecord').events if e[0] == 'OnVaultEvent'])");
    }

    static constexpr uint32_t kFolder = 40;
    static constexpr uint32_t kNote = 41;
    voPythonFileMod* fMod = nullptr;
};

TEST_F(VaultEventsTest, LinksUnlinksAndChangesReachOnVaultEvent) {
    fPeer.SendVaultNodeAdded(Conn(), kFolder, kNote, 0);
    // The fixture's recorder hears the same vault changes as the script, so the tests wait for its
    // count to grow before they read the script's list.
    ASSERT_TRUE(PumpUntil([&] { return !fRecorder.fEvents.empty(); }));
    EXPECT_EQ(VaultEvents(), "[('OnVaultEvent', 3, (('vtVaultNodeRef', 40, 41),))]");

    // The notice carries the revision that the client already holds, and the change is still
    // reported to the script.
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
    // The object is unloaded before its modifier, and the queue is run so that both are gone when
    // the lookup below expects null.
    fMgr->Unload(Find("Vault_01", voSceneObject::Index()));
    fMgr->Unload(modKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(LoadedScriptMod("cPyVault_01"), nullptr);
    const std::string before = VaultEvents();
    // The same link can be added again because it was removed above.
    fPeer.SendVaultNodeAdded(Conn(), kFolder, kNote, 0);
    // The fourth event shows that the notice was fully handled. Without this wait, an unchanged
    // script list could merely mean that nothing had arrived yet.
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.fEvents.size() == 4; }));
    EXPECT_EQ(VaultEvents(), before);
}

} // namespace
