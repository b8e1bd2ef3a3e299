// The input-interface manager with the real dispatcher: input events pass
// down small layers of the test's own by priority and focus, control
// commands go out as control-event messages once a frame, layers come and go
// by message, and the cursor follows the layers' wishes.
#include "InputTestSupport.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "voInputCore/voDebugInputInterface.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voInputCore/voMouseDevice.h"
#include "voInputCore/voTelescopeInputInterface.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"

#include <gtest/gtest.h>

namespace inputtest {
namespace {

// Notes the code of each key event that no layer consumed. Tests install it in the manager by
// plain pointer and take it out again.
class CatcherDouble : public voDefaultKeyCatcher {
public:
    void HandleKeyEvent(voKeyEventMsg* event) override { fKeys.push_back(event->GetKeyCode()); }
    std::vector<int32_t> fKeys;
};

// A layer that notes its own destruction.
class MortalLayer : public TestLayer {
public:
    // Sits at priority 40. The flag behind gone is written by the destructor and so must outlive
    // the layer's last reference.
    MortalLayer(bool* gone, std::vector<std::string>* log)
        : TestLayer("mortal", 40, log), fGone(gone) {}
    ~MortalLayer() override { *fGone = true; }
    bool* fGone;
};

class MgrTest : public InputFixture {
protected:
    void SetUp() override {
        fMgr = new voInputInterfaceMgr; // its fixed key holds it after Init
        fMgr->Init();
        // The two receivers exist from here on but get no control events until Listen, or a player
        // page, has made their keys known to the manager.
        fAvatar = AddReceiver("Avatar", &fAvatarKey);
        fCamera = AddReceiver("Camera", &fCameraKey);
    }
    void TearDown() override {
        // Asks for the current instance and does not use fMgr: a test may already have shut the
        // manager down, and fMgr would then point to a destroyed object.
        if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
            mgr->Shutdown();
        // The network double is local to the test that installs it and must not stay behind as the
        // instance.
        voNetApp::SetInstance(nullptr);
    }

    // A layer of the test's own, added through the manager's message. The
    // test keeps a reference as well.
    TestLayer* Add(const char* name, uint32_t priority) {
        crRef<TestLayer> layer(new TestLayer(name, priority, &fLog), crStealRef);
        AddByMsg(layer.Get());
        // This second reference keeps the returned pointer valid after the manager has dropped the
        // layer, and lets a test look at the layer afterwards.
        fLayers.push_back(layer);
        return layer.Get();
    }
    static void AddByMsg(voInputInterface* layer) {
        auto* msg = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kAddInterface);
        msg->SetIFace(layer);
        Send(msg);
    }
    static void RemoveByMsg(voInputInterface* layer) {
        auto* msg = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kRemoveInterface);
        msg->SetIFace(layer);
        Send(msg);
    }
    // Asks for control events, as the avatar and the camera do.
    static void Listen(const voKey& key, int cmd = voCmdIfaceModMsg::kAdd) {
        auto* msg = new voCmdIfaceModMsg;
        msg->SetCmd(cmd);
        msg->SetSender(key);
        Send(msg);
    }
    static void SendKey(voKeyDef key, bool down, KeyOpts opts = {}) {
        // Release gives up the reference held by the smart pointer, so Send gets a message to
        // dispose of, just like the ones made with new elsewhere.
        Send(KeyMsg(key, down, opts).Release());
    }
    static void SendMouse(int16_t button = 0) {
        auto* msg = new voMouseEventMsg;
        msg->SetButton(button);
        Send(msg);
    }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        // Swapping empties the log without replacing fLog itself, to which every layer holds a
        // pointer.
        out.swap(fLog);
        return out;
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> names;
        // The cast holds only while every layer in the stack is a TestLayer. Tests that add the
        // telescope or debug layer must not call this.
        for (size_t i = 0; i < fMgr->GetNumInterfaces(); ++i)
            names.push_back(static_cast<TestLayer*>(fMgr->GetInputInterface(i))->Name());
        return names;
    }

    voInputInterfaceMgr* fMgr = nullptr;
    // Declared before fLayers and so destroyed after it: the log outlives the layer references
    // kept by the test.
    std::vector<std::string> fLog;
    std::vector<crRef<TestLayer>> fLayers;
    voKey fAvatarKey, fCameraKey;
    ControlReceiver* fAvatar = nullptr;
    ControlReceiver* fCamera = nullptr;
};

// ---- Routing ---------------------------------------------------------------------

TEST_F(MgrTest, EventsPassDownByPriorityAndLowerLayersMissThem) {
    TestLayer* avatar = Add("avatar", 25);
    TestLayer* scene = Add("scene", 50);
    Add("console", 100);
    Add("debug", 60);
    Add("scene2", 50); // equal priority: below the one added first
    EXPECT_EQ(Order(), (std::vector<std::string>{"console", "debug", "scene", "scene2", "avatar"}));
    TakeLog();

    // The converted pointer serves as the answer: non-null for a key event, which is consumed
    // here, and null for a mouse event, which passes on down.
    scene->fConsume = [](voInputEventMsg* msg) { return voKeyEventMsg::ConvertNoRef(msg); };
    SendKey(KEY_W, true);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"console:saw", "debug:saw", "scene:saw",
                                                   "scene2:missed", "avatar:missed"}));

    // Nothing consumes a mouse event: everybody sees it, nobody misses it.
    SendMouse();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"console:saw", "debug:saw", "scene:saw",
                                                   "scene2:saw", "avatar:saw"}));

    // The focus goes first; when it consumes, every other layer misses it.
    avatar->fConsume = [](voInputEventMsg*) { return true; };
    // "avatar" is the lowest layer, so being asked first can only come from the focus.
    fMgr->SetCurrentFocus(avatar);
    SendMouse(kLeftButtonDown);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"avatar:saw", "console:missed", "debug:missed",
                                                   "scene:missed", "scene2:missed"}));
    // A focus that does not consume is not asked again in the stack, and is
    // never told that it missed.
    avatar->fConsume = nullptr;
    // The focus declines, the search starts at the top, and "scene" consumes the key. Of the
    // layers below it, "scene2" is told that it missed the event; "avatar" is left out because it
    // has already seen it.
    SendKey(KEY_W, false);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"avatar:saw", "console:saw", "debug:saw",
                                                   "scene:saw", "scene2:missed"}));
    fMgr->ReleaseCurrentFocus(scene); // not the holder: nothing changes
    EXPECT_EQ(fMgr->GetCurrentFocus(), avatar);
    fMgr->ReleaseCurrentFocus(avatar);
    EXPECT_EQ(fMgr->GetCurrentFocus(), nullptr);
}

TEST_F(MgrTest, DisabledLayersAreSkippedButStillMiss) {
    TestLayer* top = Add("top", 100);
    TestLayer* mid = Add("mid", 60);
    Add("low", 25)->SetEnabled(false);
    // "top" is disabled above the consuming layer and hears nothing at all. "low" is disabled
    // below it and is still told of the miss, so it can drop state that depended on the event.
    top->SetEnabled(false);
    mid->fConsume = [](voInputEventMsg*) { return true; };
    TakeLog();
    SendMouse();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"mid:saw", "low:missed"}));
}

TEST_F(MgrTest, UnconsumedKeysReachTheDefaultCatcher) {
    Add("avatar", 25);
    CatcherDouble catcher;
    SendKey(KEY_A, true); // no catcher installed: dropped
    fMgr->SetDefaultKeyCatcher(&catcher);
    SendKey(KEY_B, true);
    SendMouse(); // mouse events are never caught
    // From here on the layer takes everything, so C does not get as far as the catcher and B stays
    // the only key recorded.
    fLayers[0]->fConsume = [](voInputEventMsg*) { return true; };
    SendKey(KEY_C, true);
    EXPECT_EQ(catcher.fKeys, (std::vector<int32_t>{KEY_B}));
    // The catcher is a local object, while the manager lives on until TearDown; it is taken out
    // before it is destroyed.
    fMgr->SetDefaultKeyCatcher(nullptr);
}

// ---- Control commands --------------------------------------------------------------

TEST_F(MgrTest, CommandsGoOutOnceAFrame) {
    Listen(fAvatarKey);
    Listen(fAvatarKey); // added once
    Listen(fCameraKey);
    EXPECT_EQ(fMgr->GetReceivers().size(), 2u);

    TestLayer* avatar = Add("avatar", 25);
    // The control is added to the map first, as a row without keys; binding then fills in the key
    // that triggers it.
    avatar->Map()->AddCode(B_CONTROL_MOVE_FORWARD, kControlFlagNormal);
    avatar->Map()->BindKey({KEY_W, 0}, B_CONTROL_MOVE_FORWARD);
    EXPECT_FALSE(avatar->fQueueInInit);

    SendKey(KEY_W, true);
    // This control has no no-repeat flag, so the repeat queues a second command of its own.
    SendKey(KEY_W, true, {.fRepeat = true});
    EXPECT_TRUE(fAvatar->fEvents.empty()); // nothing before the frame
    EXPECT_EQ(fMgr->GetMessageQueue().size(), 2u);
    // The evaluation message empties the queue. Each command becomes one message per receiver, so
    // both receivers get both commands in the order they were queued.
    SendEval();
    EXPECT_EQ(fAvatar->Take(), (std::vector<std::string>{"Walk Forward+", "Walk Forward+"}));
    EXPECT_EQ(fCamera->Take(), (std::vector<std::string>{"Walk Forward+", "Walk Forward+"}));
    EXPECT_TRUE(fMgr->GetMessageQueue().empty());
    EXPECT_EQ(fAvatar->fFlags[0], voMessage::kLocalPropagate | voMessage::kPropagateToModifiers);
    EXPECT_EQ(fAvatar->fSenders[0], fMgr->GetKey());

    SendEval(); // an empty frame sends nothing
    EXPECT_TRUE(fAvatar->fEvents.empty());

    // The camera leaves before the key is released. It saw the walk start but gets no message for
    // its end.
    Listen(fCameraKey, voCmdIfaceModMsg::kRemove);
    SendKey(KEY_W, false);
    SendEval();
    EXPECT_EQ(fAvatar->Take(), (std::vector<std::string>{"Walk Forward-"}));
    EXPECT_TRUE(fCamera->fEvents.empty());
}

TEST_F(MgrTest, CommandsQueuedDuringTheFrameGoOutInTheSameFrame) {
    Listen(fAvatarKey);
    TestLayer* layer = Add("layer", 50);
    TestLayer* other = Add("other", 25);
    // Runs on the evaluation message, before the queue is sent, so its jump still makes this
    // frame.
    layer->fOnEval = [layer] { layer->Queue(B_CONTROL_JUMP, true); };
    // The layer handles its own walk command and queues two more for it.
    layer->fHandleCmd = [layer](voCtrlCmd* cmd) {
        if (cmd->fControlCode != S_SET_WALK_MODE)
            return false;
        layer->Queue(B_CONTROL_MOVE_FORWARD, true);
        layer->Queue(S_SET_CURSOR_UP, true);
        return true;
    };
    other->Queue(B_CONTROL_DIVE, true);
    layer->Queue(S_SET_WALK_MODE, true);
    // The queue starts as dive, walk mode; evaluation adds jump. Dive is sent, walk mode is
    // handled and appends two commands, then jump, walk forward and 47 (S_SET_CURSOR_UP) follow.
    // The loop therefore has to cope with a queue that grows under it.
    SendEval();
    EXPECT_EQ(fAvatar->Take(),
              (std::vector<std::string>{"Dive Key+", "Jump Key+", "Walk Forward+", "47+"}));
}

TEST_F(MgrTest, NetworkedCommandsReachOtherPlayersThroughTheLocalAvatar) {
    std::vector<NetSend> sent; // outlives the double that fills it
    crRef<test::NetAppDouble> net(new test::NetAppDouble, crStealRef);
    RecordNetSends(*net, sent);
    voNetApp::SetInstance(net.Get());
    net->fLocalPlayer = fAvatarKey;
    TestLayer* layer = Add("layer", 25);

    // Only the local player's own page adds its avatar as a receiver.
    auto page = [&](const voKey& player, bool unload) {
        auto* msg = new voPlayerPageMsg;
        msg->SetBCastFlag(voMessage::kBCastByExactType);
        msg->fPlayer = player;
        msg->fUnload = unload;
        Send(msg);
    };
    // Neither of these pages adds anything: the first belongs to another player, and the second is
    // the local player's but is an unload.
    page(fCameraKey, false);
    page(fAvatarKey, true);
    EXPECT_TRUE(fMgr->GetReceivers().empty());
    Listen(fCameraKey);
    page(fAvatarKey, false);
    EXPECT_EQ(fMgr->GetReceivers(), (std::vector<voKey>{fCameraKey, fAvatarKey}));

    // The last argument marks a command as networked. The emote is, the jump is not, so just one
    // of them may show up in sent.
    layer->Queue(B_CONTROL_EMOTE, true, true);
    layer->Queue(B_CONTROL_JUMP, true, false);
    SendEval();
    EXPECT_EQ(fAvatar->Take(), (std::vector<std::string>{"72+", "Jump Key+"}));
    EXPECT_EQ(fCamera->Take(), (std::vector<std::string>{"72+", "Jump Key+"}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fCode, B_CONTROL_EMOTE);
    // Both keys are receivers, but the networked copy is addressed to the local avatar alone. It
    // lacks the local flag because the receivers here have already been served by the ordinary
    // messages.
    EXPECT_EQ(sent[0].fReceivers, (std::vector<voKey>{fAvatarKey}));
    EXPECT_EQ(sent[0].fFlags, voMessage::kPropagateToModifiers | voMessage::kNetPropagate |
                                  voMessage::kNetUseRelevanceRegions);

    // Another player's page takes the key out again: the networked copy
    // finds no receiver and only the local message goes.
    page(fCameraKey, false);
    EXPECT_EQ(fMgr->GetReceivers(), (std::vector<voKey>{fAvatarKey}));
    // Changed only after the page above, which was to be taken as another player's. The new local
    // player is not among the receivers now.
    net->fLocalPlayer = fCameraKey;
    layer->Queue(B_CONTROL_EMOTE, false, true);
    SendEval();
    EXPECT_EQ(fAvatar->Take(), (std::vector<std::string>{"72-"}));
    EXPECT_EQ(sent.size(), 1u);
}

// ---- The stack ---------------------------------------------------------------------

TEST_F(MgrTest, LayersComeAndGoByMessage) {
    Listen(fAvatarKey);
    bool gone = false;
    {
        crRef<MortalLayer> mortal(new MortalLayer(&gone, &fLog), crStealRef);
        AddByMsg(mortal.Get());
    } // the manager holds it now
    // Borrowed from the manager and valid only up to RemoveByMsg; afterwards the test looks at the
    // flag and the log, not at the layer.
    auto* mortal = static_cast<MortalLayer*>(fMgr->GetInputInterface(0));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"mortal:init", "mortal:restore"}));
    TestLayer* stays = Add("stays", 25);

    mortal->Queue(B_CONTROL_DIVE, true);
    stays->Queue(B_CONTROL_JUMP, true);
    // Gives the manager a second pointer to the layer besides the stack. It has to be cleared on
    // removal, or the next event would go to a destroyed object.
    fMgr->SetCurrentFocus(mortal);
    RemoveByMsg(mortal);
    EXPECT_TRUE(gone);
    EXPECT_EQ(fMgr->GetCurrentFocus(), nullptr);
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"stays:init", "stays:restore", "mortal:shutdown"}));
    SendEval(); // the removed layer's command is gone with it
    EXPECT_EQ(fAvatar->Take(), (std::vector<std::string>{"Jump Key+"}));

    // Removing a layer that is not in the stack changes nothing.
    crRef<TestLayer> stranger(new TestLayer("stranger", 30, &fLog), crStealRef);
    RemoveByMsg(stranger.Get());
    EXPECT_EQ(Order(), (std::vector<std::string>{"stays"}));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(MgrTest, OtherMessagesAreOfferedToTheLayers) {
    TestLayer* layer = Add("layer", 25);
    int offered = 0;
    // Counts the messages it is offered and takes those of the interface-manager class. The count
    // is reached through a pointer because a local struct cannot use the test's local variables.
    struct Offering : TestLayer {
        using TestLayer::TestLayer;
        bool MsgReceive(voMessage* msg) override {
            ++*fCount;
            return voInputIfaceMgrMsg::ConvertNoRef(msg) != nullptr;
        }
        int* fCount = nullptr;
    };
    crRef<Offering> offering(new Offering("offering", 60, &fLog), crStealRef);
    offering->fCount = &offered;
    AddByMsg(offering.Get());
    (void)layer;

    EXPECT_FALSE(fMgr->IsClickEnabled());
    // The manager switches clicking itself and still offers the message to the layers. With the
    // book mode, the disabling and the control-code message that makes the 4 counted below; the
    // message that added the layer is not among them.
    Send(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kEnableClickables));
    EXPECT_TRUE(fMgr->IsClickEnabled());
    Send(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kSetOfferBookMode));
    Send(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kDisableClickables));
    EXPECT_FALSE(fMgr->IsClickEnabled());
    auto* modMsg = new voCmdIfaceModMsg; // neither add nor remove
    modMsg->SetCmd(voCmdIfaceModMsg::kDisableControlCode);
    Send(modMsg);
    EXPECT_EQ(offered, 4);
}

// ---- Cursor ------------------------------------------------------------------------

class CursorTest : public MgrTest {
protected:
    // CreateCursor makes the plate that Images() reads as the first entry, so it has to run before
    // any test body does.
    void SetUp() override {
        MgrTest::SetUp();
        voMouseDevice::ShowCursor(true);
        fMouse = std::make_unique<voMouseDevice>();
        fMouse->CreateCursor(fMouse->GetCursorID());
    }
    void TearDown() override {
        // The manager is shut down while the mouse device still exists, and the device goes while
        // the plate manager still does. The static hidden state is reset last, for the tests that
        // follow.
        MgrTest::TearDown();
        fMouse.reset();
        voMouseDevice::ShowCursor(true);
    }
    const std::vector<std::string>& Images() const { return fPlates.fPlates[0]->fImages; }

    PlateManagerDouble fPlates;
    std::unique_ptr<voMouseDevice> fMouse;
};

TEST_F(CursorTest, TheFirstInterestedLayerChoosesTheCursor) {
    TestLayer* top = Add("top", 100);
    TestLayer* low = Add("low", 25);
    top->fCursor = voInputInterface::kCursorGrab; // not interested
    // The cursor is chosen anew when an event comes in. The wish of a layer that is not interested
    // is ignored, even at the top, and with no wish at all the plain cursor is shown at full
    // opacity.
    SendMouse();
    EXPECT_EQ(Images().back(), "cursor_up.png");
    EXPECT_EQ(fMouse->GetCursorOpacity(), 1.f);

    low->fInteresting = true;
    low->fCursor = voInputInterface::kCursorPoised;
    low->fOpacity = 0.5f;
    SendMouse();
    EXPECT_EQ(Images().back(), "cursor_poised.png");
    EXPECT_EQ(fMouse->GetCursorOpacity(), 0.5f);
    EXPECT_EQ(fMgr->GetCurrentCursor(), voInputInterface::kCursorPoised);

    // The same wish again reloads nothing.
    const size_t loads = Images().size();
    SendMouse();
    EXPECT_EQ(Images().size(), loads);

    // Both layers are interested now and the higher one wins, with its own opacity as well: 0.5
    // from "low" gives way to 1. A key event updates the cursor just as a mouse event does.
    top->fInteresting = true;
    SendKey(KEY_A, true);
    EXPECT_EQ(Images().back(), "cursor_grab.png");
    EXPECT_EQ(fMouse->GetCursorOpacity(), 1.f);

    // A hidden cursor is shown again before the next image.
    top->fCursor = voInputInterface::kCursorHidden;
    SendMouse();
    EXPECT_TRUE(voMouseDevice::IsCursorHidden());
    top->fCursor = voInputInterface::kCursorUpward;
    SendMouse();
    EXPECT_FALSE(voMouseDevice::IsCursorHidden());
    EXPECT_EQ(Images().back(), "cursor_upward.png");
    EXPECT_TRUE(fPlates.fPlates[0]->fVisible);
}

TEST_F(CursorTest, ForcedHidingNests) {
    TestLayer* layer = Add("layer", 25);
    layer->fInteresting = true;
    layer->fOpacity = 0.75f;
    SendMouse();
    EXPECT_EQ(fMouse->GetCursorOpacity(), 0.75f);

    // Forced hiding is a count, and it shows as opacity 0 at the next event, whatever the layers
    // wish for. After two requests, one release is not enough to bring the 0.75 back.
    fMgr->ForceCursorHidden(true);
    fMgr->ForceCursorHidden(true);
    SendMouse();
    EXPECT_EQ(fMouse->GetCursorOpacity(), 0.f);
    fMgr->ForceCursorHidden(false);
    SendMouse();
    EXPECT_EQ(fMouse->GetCursorOpacity(), 0.f);
    fMgr->ForceCursorHidden(false);
    fMgr->ForceCursorHidden(false); // never below zero
    SendMouse();
    EXPECT_EQ(fMouse->GetCursorOpacity(), 0.75f);
    // Shows that the surplus release was ignored: from a count of -1 this request would only reach
    // 0 and the cursor would stay visible.
    fMgr->ForceCursorHidden(true);
    SendMouse();
    EXPECT_EQ(fMouse->GetCursorOpacity(), 0.f);
}

// ---- Key bindings ------------------------------------------------------------------

TEST_F(MgrTest, BindingsGoToTheRoutedKeyMap) {
    TestLayer* console = Add("console", 100);
    TestLayer* avatar = Add("avatar", 25);
    // A binding goes to the layer whose map already holds the control. The two maps therefore get
    // different codes, and the console commands belong to "avatar".
    avatar->Map()->AddCode(B_CONTROL_MOVE_FORWARD, kControlFlagNormal);
    avatar->Map()->AddConsoleCommand("Game.EnterChatMode");
    console->Map()->AddCode(B_SET_CONSOLE_MODE, kControlFlagNormal);
    TakeLog();

    fMgr->BindAction({KEY_W, 0}, {KEY_UP, 0}, B_CONTROL_MOVE_FORWARD);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"console:refresh", "avatar:refresh"}));
    // The pointer is kept and read again after later bindings: rebinding changes this row in
    // place.
    const voKeyBinding* forward = fMgr->FindBinding(B_CONTROL_MOVE_FORWARD);
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(forward->GetKey1(), voKeyCombo(KEY_W, 0));
    EXPECT_EQ(forward->GetKey2(), voKeyCombo(KEY_UP, 0));

    // Rebinding a key takes it from its old control.
    fMgr->BindAction({KEY_UP, 0}, B_SET_CONSOLE_MODE);
    EXPECT_EQ(console->Map()->FindBinding(B_SET_CONSOLE_MODE)->GetKey1(), voKeyCombo(KEY_UP, 0));
    fMgr->BindAction({KEY_W, 0}, B_CONTROL_MOVE_FORWARD);
    EXPECT_EQ(forward->GetKey1(), voKeyCombo(KEY_W, 0)); // W already there: freed, then bound again

    fMgr->BindConsoleCmd({KEY_T, 0}, "Game.EnterChatMode");
    // This command was never added to a map. Binding it creates the row, in the same map that
    // holds the other console command.
    fMgr->BindConsoleCmd({KEY_Y, voKeyCombo::kCtrl}, "Game.Other");
    // The lookup ignores case: the command was added and bound as "Game.EnterChatMode".
    const voKeyBinding* chat = fMgr->FindBindingByConsoleCmd("game.enterchatmode");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->GetKey1(), voKeyCombo(KEY_T, 0));
    const voKeyBinding* other = fMgr->FindBindingByConsoleCmd("Game.Other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetKey1(), voKeyCombo(KEY_Y, voKeyCombo::kCtrl));
    EXPECT_EQ(fMgr->IGetRoutedKeyMap(B_CONTROL_CONSOLE_COMMAND), avatar->Map());
    EXPECT_EQ(fMgr->FindBinding(B_CONTROL_DIVE), nullptr);

    // No layer routes the code: nothing is bound, every layer refreshes.
    TakeLog();
    fMgr->BindAction({KEY_D, 0}, B_CONTROL_DIVE);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"console:refresh", "avatar:refresh"}));
    EXPECT_EQ(avatar->Map()->FindBindingByKey({KEY_D, 0}), nullptr);

    // All layers restore their defaults before the first one refreshes, so a refresh already sees
    // the finished maps of every layer.
    fMgr->InitDefaultKeyMap();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"console:restore", "avatar:restore",
                                                   "console:refresh", "avatar:refresh"}));
    fMgr->ClearAllKeyMaps();
    EXPECT_EQ(avatar->Map()->GetNumBindings(), 0u);
    EXPECT_EQ(console->Map()->GetNumBindings(), 0u);
}

TEST_F(MgrTest, ArrowKeysGetNumberPadTwinsOnceAtInitComplete) {
    Add("console", 100);
    TestLayer* avatar = Add("avatar", voInputInterface::kAvatarInputPriority);
    voKeyMap* map = avatar->Map();
    map->AddCode(B_CONTROL_MOVE_FORWARD, kControlFlagNormal);
    map->AddCode(B_CONTROL_ROTATE_LEFT, kControlFlagNormal);
    map->BindKey({KEY_UP, 0}, B_CONTROL_MOVE_FORWARD);
    // The twin works both ways: a control on the up arrow gains number pad 8, and one on number
    // pad 4 gains the left arrow, each in the free second slot.
    map->BindKey({KEY_NUMPAD4, 0}, B_CONTROL_ROTATE_LEFT);

    auto initComplete = [] {
        auto* msg = new voClientMsg(voClientMsg::kInitComplete);
        msg->SetBCastFlag(voMessage::kBCastByType);
        Send(msg);
    };
    initComplete();
    EXPECT_EQ(map->FindBinding(B_CONTROL_MOVE_FORWARD)->GetKey2(), voKeyCombo(KEY_NUMPAD8, 0));
    EXPECT_EQ(map->FindBinding(B_CONTROL_ROTATE_LEFT)->GetKey2(), voKeyCombo(KEY_LEFT, 0));

    // Empties the slot again by hand. If the second message added twins once more, number pad 8
    // would be back; a player who removed it would then find it returned.
    map->FindBinding(B_CONTROL_MOVE_FORWARD)->SetKey2(voKeyCombo::kUnmapped);
    initComplete();
    EXPECT_EQ(map->FindBinding(B_CONTROL_MOVE_FORWARD)->GetKey2(), voKeyCombo::kUnmapped);
}

// ---- The whole path: keyboard, manager, telescope, avatar ---------------------------

TEST_F(MgrTest, TelescopeAboveTheAvatar) {
    Listen(fCameraKey);
    crRef<voDebugInputInterface> debug(new voDebugInputInterface, crStealRef);
    AddByMsg(debug.Get());
    TestLayer* avatar = Add("avatar", voInputInterface::kAvatarInputPriority);
    // Consumes all keys that get this far, so "avatar:saw" in the log means that the telescope let
    // the key pass.
    avatar->fConsume = [](voInputEventMsg* msg) { return voKeyEventMsg::ConvertNoRef(msg); };
    crRef<voTelescopeInputInterface> scope(new voTelescopeInputInterface, crStealRef);
    AddByMsg(scope.Get());
    debug->SetEnabled(true); // changes no routing
    TakeLog();

    // A real device: each press goes through the dispatcher to the manager and down the stack,
    // just as the keys of a running client would.
    voKeyboardDevice keyboard;
    auto press = [&](voKeyDef key, bool down, bool repeat = false) {
        keyboard.HandleKeyEvent(key, down, repeat, 0);
    };
    press(KEY_NUMPAD8, true);
    press(KEY_NUMPAD8, true, true);
    press(KEY_NUMPAD8, false);
    press(KEY_C, true);
    press(KEY_C, false);
    press(KEY_NUMPAD5, true);
    press(KEY_NUMPAD5, false);
    // The telescope took them all; the avatar layer below missed them.
    EXPECT_EQ(TakeLog(), std::vector<std::string>(7, "avatar:missed"));
    press(KEY_BACKSPACE, true);
    // Leaving has the no-repeat flag. The repeat makes no command and is not consumed either, so
    // it drops through to the avatar layer, while the press and the release stay with the
    // telescope.
    press(KEY_BACKSPACE, true, true); // the repeat passes on
    press(KEY_BACKSPACE, false);
    press(KEY_W, true); // not the telescope's
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"avatar:missed", "avatar:saw", "avatar:missed",
                                                   "avatar:saw"}));
    SendEval();
    // Panning may repeat and so starts twice. C and number pad 5 are two keys of the same control
    // and give the same pair of commands. Backspace gives one pair despite its repeat.
    EXPECT_EQ(fCamera->Take(),
              (std::vector<std::string>{"Camera Pan Up+", "Camera Pan Up+", "Camera Pan Up-",
                                        "Camera Recenter+", "Camera Recenter-", "Camera Recenter+",
                                        "Camera Recenter-", "Exit Mode+", "Exit Mode-"}));

    // Popped: its keys reach the avatar layer, which consumes them.
    RemoveByMsg(scope.Get());
    press(KEY_NUMPAD8, true);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"avatar:saw"}));
}

TEST_F(MgrTest, TelescopeAndDebugLayers) {
    crRef<voTelescopeInputInterface> scope(new voTelescopeInputInterface, crStealRef);
    crRef<voDebugInputInterface> debug(new voDebugInputInterface, crStealRef);
    EXPECT_TRUE(scope->IsEnabled());
    EXPECT_FALSE(debug->IsEnabled());
    EXPECT_EQ(voDebugInputInterface::GetInstance(), debug.Get());
    EXPECT_EQ(scope->GetPriorityLevel(), 26u);
    EXPECT_EQ(debug->GetPriorityLevel(), 60u);
    // The constructor adds the eight controls without keys; the default keys arrive when the layer
    // is added to the manager.
    EXPECT_EQ(scope->GetKeyMap()->GetNumBindings(), 8u);
    // No keys until the manager initialises it.
    EXPECT_EQ(scope->GetKeyMap()->FindBindingByKey({KEY_C, 0}), nullptr);

    AddByMsg(scope.Get());
    AddByMsg(debug.Get());
    struct Row {
        ControlEventCode fCode;
        uint32_t fFlags;
        voKeyCombo fKey1, fKey2;
    };
    // The order counts: row i is compared with binding i of the map. An empty pair of braces is a
    // slot without a key.
    const Row rows[] = {
        {B_CONTROL_EXIT_MODE, kControlFlagNormal | kControlFlagNoRepeat, {KEY_BACKSPACE, 0}, {}},
        {B_CAMERA_PAN_LEFT, kControlFlagNormal, {KEY_NUMPAD4, 0}, {}},
        {B_CAMERA_PAN_RIGHT, kControlFlagNormal, {KEY_NUMPAD6, 0}, {}},
        {B_CAMERA_PAN_UP, kControlFlagNormal, {KEY_NUMPAD8, 0}, {}},
        {B_CAMERA_PAN_DOWN, kControlFlagNormal, {KEY_NUMPAD2, 0}, {}},
        {B_CAMERA_RECENTER,
         kControlFlagNormal | kControlFlagNoRepeat,
         {KEY_NUMPAD5, 0},
         {KEY_C, 0}},
        {B_CAMERA_ZOOM_IN, kControlFlagNormal, {KEY_NUMPAD_ADD, 0}, {}},
        {B_CAMERA_ZOOM_OUT, kControlFlagNormal, {KEY_NUMPAD_SUBTRACT, 0}, {}},
    };
    const voKeyMap* map = scope->GetKeyMap();
    // Has to stop the test on a mismatch, because the loop below uses the size of the table to
    // index the map.
    ASSERT_EQ(map->GetNumBindings(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const voKeyBinding* row = map->GetBinding(i);
        EXPECT_EQ(row->GetCode(), rows[i].fCode);
        EXPECT_EQ(row->GetCodeFlags(), rows[i].fFlags);
        EXPECT_EQ(row->GetKey1(), rows[i].fKey1) << i;
        EXPECT_EQ(row->GetKey2(), rows[i].fKey2) << i;
    }

    // Restoring the defaults after a rebinding puts them back.
    fMgr->BindAction({KEY_X, 0}, B_CAMERA_ZOOM_IN);
    // Restoring has to remove as well as add: X must lose its control, not merely share it with
    // the default key.
    fMgr->InitDefaultKeyMap();
    EXPECT_EQ(map->FindBinding(B_CAMERA_ZOOM_IN)->GetKey1(), voKeyCombo(KEY_NUMPAD_ADD, 0));
    EXPECT_EQ(map->FindBindingByKey({KEY_X, 0}), nullptr);
}

// ---- Identity ----------------------------------------------------------------------

// The manager is a single modifier and answers for each of its bases.
TEST_F(MgrTest, TheManagerIsASingleModifier) {
    for (uint16_t index : {voInputInterfaceMgrIDX, voSingleModifierIDX, voModifierIDX,
                           voSynchedObjectIDX, crKeyedObjectIDX, voReceiverIDX}) {
        SCOPED_TRACE(index);
        // Each base has to lead back to the same object. The cast brings fMgr to the type that
        // GetInterface returns, so the two pointers can be compared.
        EXPECT_EQ(fMgr->GetInterface(index), static_cast<voCreatable*>(fMgr));
    }
    EXPECT_EQ(voSingleModifier::ConvertNoRef(fMgr), fMgr);
    // A multi modifier is a sibling and not a base, so the answer is null; a match here would let
    // a conversion produce a wrongly typed pointer.
    EXPECT_EQ(fMgr->GetInterface(voMultiModifierIDX), nullptr);
}

// ---- Shutdown ----------------------------------------------------------------------

TEST_F(MgrTest, TheInputManagerShutsTheInterfaceManagerDown) {
    Listen(fAvatarKey);
    TestLayer* top = Add("top", 100);
    Add("low", 25);
    // Left in the queue on purpose: shutting down has to discard it, as the check at the end
    // shows.
    top->Queue(B_CONTROL_JUMP, true);
    TakeLog();
    {
        crRef<voInputManager> input(new voInputManager, crStealRef);
        // When the block ends, the input manager's destructor shuts the interface manager down.
        // fMgr points to a destroyed object from then on, so the checks below go through
        // GetInstance and fLayers.
        input->SetInterfaceMgr(fMgr);
    }
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"top:shutdown", "low:shutdown"}));
    EXPECT_EQ(voInputInterfaceMgr::GetInstance(), nullptr); // its key let it go
    EXPECT_EQ(fLayers[0]->RefCnt(), 1);                     // the manager's reference is gone
    // The layer is still alive through the test's reference, so its pointer to the manager's queue
    // must have been cleared.
    EXPECT_EQ(fLayers[0]->GetMessageQueue(), nullptr);

    // Nothing is routed or sent any more.
    SendKey(KEY_W, true);
    // Would have sent the jump queued before the shutdown, had the manager still been registered
    // with the dispatcher.
    SendEval();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(fAvatar->fEvents.empty());
}

} // namespace
} // namespace inputtest
