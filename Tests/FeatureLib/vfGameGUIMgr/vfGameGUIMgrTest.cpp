// The GUI manager over dialog pages of the level "GUI" written by the page
// writer and read by the real resource manager: loading by name with its
// log lines and the client's load message, waiting receivers, names that
// match without case, the aspect ratio, the active list with the input
// layer, modal routing; and the GUI input layer's wheel, keys and exit
// binding.
#include "GUITestSupport.h"

#include "support/PageResMgr.h"
#include "vfGameGUIMgr/vfGUITag.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfGameUIInputInterface.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voDispatchBase.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voScene/voSceneNode.h"

namespace {

using guitest::NotingCtrlProc;
using guitest::TestGUICtrl;

// Puts a real vfGameGUIMgr over two written pages, the modal TakYesNo and the plain TakMini.
// Recording receivers stand where the client, the input manager and three scripts would be, so
// what the manager sends can be read back.
class GUIMgrTest : public test::PageResMgrFixture {
protected:
    // The first two locations belong to the dialog pages, the third to the fixture's own
    // receivers, so unloading a dialog's page never touches the receivers that listen.
    static constexpr voLocation kLoc = voLocation(0x1B0);
    static constexpr voLocation kLoc2 = voLocation(0x1B1);
    static constexpr voLocation kOwnLoc = voLocation(0x1B2);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kOwnLoc, "Test", "Receivers"));
        fClient = new test::RecordingReceiver;
        fOwnKeys.push_back(fClient->RegisterAs(kClient_KEY));
        fInputMgr = new test::RecordingReceiver;
        fOwnKeys.push_back(fMgr->NewKey("InputMgr", fInputMgr, kOwnLoc));
        // The manager announces its input layer with messages of this type. Registering for the
        // exact type lets the receiver count them without an input manager at work.
        crgResMgr::Dispatch()->RegisterForExactType(voInputIfaceMgrMsg::Index(),
                                                    fInputMgr->GetKey());
        for (const char* name : {"ScriptA", "ScriptB", "ScriptC"}) {
            auto* r = new test::RecordingReceiver;
            fOwnKeys.push_back(fMgr->NewKey(name, r, kOwnLoc));
            fScripts.push_back(r);
            // Each notification becomes an entry of script name and event number, such as
            // "ScriptA:4". The name is captured by value because the loop variable is gone when
            // messages arrive.
            r->fOnReceive = [this, name](voMessage* msg) {
                if (auto* n = vfGUINotifyMsg::ConvertNoRef(msg))
                    fHeard.push_back(std::string(name) + ":" + std::to_string(n->fEvent));
            };
        }
        fGUI = new vfGameGUIMgr;
        // Under its fixed key the manager can be addressed by dialogs, so it has to be registered
        // before any of them is read.
        fOwnKeys.push_back(fGUI->RegisterAs(kGameGUIMgr_KEY));
        WriteDialogPage(kLoc, "TakYesNo", true);
        WriteDialogPage(kLoc2, "TakMini", false);
    }
    void TearDown() override {
        // The dialogs go while the manager is still alive, so that their leaving can be delivered
        // to it; the fixture's own objects follow. The queue is emptied after each stage, before
        // the receivers of its messages disappear.
        UnloadLoaded(fKeys);
        fKeys.clear();
        crgResMgr::Dispatch()->MsgQueueProcess();
        for (const voKey& key : fOwnKeys)
            fMgr->Unload(key);
        fOwnKeys.clear();
        crgResMgr::Dispatch()->MsgQueueProcess();
        PageResMgrFixture::TearDown();
    }

    // A page with a scene node, a render modifier, one control and the
    // dialog; written, dropped and registered.
    void WriteDialogPage(const voLocation& loc, const char* name, bool modal) {
        ASSERT_TRUE(fMgr->CreatePage(loc, "GUI", name));
        // The order of this list is used further down: 0 is the scene node, 1 the render modifier,
        // 2 the object, 3 the control and 4 the dialog. A new object inserted between them shifts
        // those indices.
        std::vector<voKey> keys;
        keys.push_back(fMgr->NewKey(ST::format("{}Node", name), new voSceneNode, loc));
        auto* render = new voPostEffectMod;
        // 60 by 45 degrees is a ratio of 4 to 3, the lowest the manager allows.
        render->SetFovX(60.f);
        render->SetFovY(45.f);
        keys.push_back(fMgr->NewKey(ST::format("{}Render", name), render, loc));
        auto* so = new voSceneObject;
        keys.push_back(fMgr->NewKey(ST::format("{}Obj", name), so, loc));
        auto* ctrl = new TestGUICtrl;
        keys.push_back(fMgr->NewKey(ST::format("{}Ctrl", name), ctrl, loc));
        so->AddModifier(ctrl);
        auto* dlg = new vfGUIDialogMod;
        keys.push_back(fMgr->NewKey(name, dlg, loc));
        dlg->SetName(name);
        if (modal)
            dlg->SetFlag(vfGUIDialogMod::kModal);
        dlg->SetRenderModKey(keys[1]);
        dlg->SetControlKeys({keys[3]});
        dlg->SetSceneNodeKey(keys[0]);
        const std::string path = WritePageFile(keys, loc, "GUI", name);
        // The originals have to go and their messages be handled before the page is registered.
        // Otherwise Arrive could get the objects made here instead of reading them from the file.
        for (const voKey& key : keys)
            fMgr->Unload(key);
        crgResMgr::Dispatch()->MsgQueueProcess();
        ASSERT_TRUE(fMgr->AddSinglePage(path.c_str()));
    }
    // Reads the dialog of a page, as the client's room loading does.
    vfGUIDialogMod* Arrive(const voLocation& loc, const char* name) {
        const voKey key = fMgr->FindKey(voUoid(loc, vfGUIDialogMod::Index(), name));
        // An ASSERT can't be used in a function that returns a value, so a missing key is reported
        // here and null is returned. Callers check for null themselves.
        EXPECT_TRUE(key);
        if (!key)
            return nullptr;
        // New keys go to the front, so the dialog that arrived last is fKeys.front().
        fKeys.insert(fKeys.begin(), key);
        auto* dlg = vfGUIDialogMod::ConvertNoRef(key->VerifyLoaded());
        // Once the queue has been handled the manager knows the dialog, and waiting receivers have
        // been told. A test can use lookups by name right after this returns.
        crgResMgr::Dispatch()->MsgQueueProcess();
        return dlg;
    }
    vfGameGUIMgr* fGUI = nullptr;
    test::RecordingReceiver* fClient = nullptr;
    test::RecordingReceiver* fInputMgr = nullptr;
    std::vector<test::RecordingReceiver*> fScripts;
    std::vector<voKey> fOwnKeys;
    std::vector<std::string> fHeard;
};

TEST_F(GUIMgrTest, LoadingAPageLogsAndAsksTheClient) {
    std::vector<const voClientMsg*> loads;
    std::vector<voLocation> rooms;
    fClient->fOnReceive = [&](voMessage* msg) {
        if (auto* c = voClientMsg::ConvertNoRef(msg)) {
            EXPECT_EQ(c->GetClientMsgFlag(), voClientMsg::kLoadRoomHold);
            rooms.insert(rooms.end(), c->GetRoomLocs().begin(), c->GetRoomLocs().end());
        }
    };
    fGUI->LoadDialog("TakYesNo");
    fGUI->LoadDialog("NoSuchDialog");
    crgResMgr::Dispatch()->MsgQueueProcess();
    // Two dialogs were asked for but a single room is requested: a name without a page ends in a
    // log line and sends the client nothing.
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0], kLoc);
    const std::string log = test::ReadLog("vosmardbg.0.log");
    EXPECT_NE(log.find("Loading Dialog TakYesNo GUI ... "), std::string::npos) << log;
    EXPECT_NE(log.find("Could not find page for dialog NoSuchDialog GUI"), std::string::npos);
}

TEST_F(GUIMgrTest, WaitingReceiversAndNames) {
    fGUI->LoadDialog("TakYesNo", fScripts[0]->GetKey());
    fGUI->LoadDialog("TakYesNo", fScripts[1]->GetKey());       // dropped: A waits already
    fGUI->LoadDialog("takyesno", fScripts[2]->GetKey());       // exact names only
    fGUI->SetDialogToNotify("TakMini", fScripts[1]->GetKey()); // not loaded: not kept
    vfGUIDialogMod* dlg = Arrive(kLoc, "TakYesNo");
    Arrive(kLoc2, "TakMini");
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_NE(dlg, nullptr);
    // Four requests, one notification: the second receiver for the same name, the name in another
    // case and the one for a dialog not yet loaded all leave nothing waiting.
    EXPECT_EQ(fHeard, (std::vector<std::string>{"ScriptA:4"})) << "only A hears kDialogLoaded";
    EXPECT_EQ(fGUI->GetNumDialogs(), 2u);
    // Once loaded, a dialog is found without regard to case, unlike the page search in LoadDialog.
    // The whole name must still match, so the beginning "TakYes" finds nothing.
    EXPECT_TRUE(fGUI->IsDialogLoaded("TAKYESNO"));
    EXPECT_EQ(fGUI->GetDialogFromString("takmini"), fGUI->GetDialogFromString("TakMini"));
    EXPECT_FALSE(fGUI->IsDialogLoaded("TakYes"));

    fHeard.clear();
    // For a dialog already loaded the new receiver gets event 4 straight away, and the name may
    // differ in case. Earlier, before the page had arrived, the same call was lost.
    fGUI->SetDialogToNotify("TAKMINI", fScripts[1]->GetKey());
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(fHeard, (std::vector<std::string>{"ScriptB:4"}));
}

TEST_F(GUIMgrTest, AspectRatioNeverBelowFourToThree) {
    vfGUIDialogMod* dlg = Arrive(kLoc, "TakYesNo");
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(dlg->GetRenderMod(), nullptr);
    // 1.0 is raised to 4/3, and the horizontal angle is the ratio times the vertical one:
    // 1.3333334 * 45 = 60.
    fGUI->SetAspectRatio(1.0f);
    EXPECT_EQ(fGUI->GetAspectRatio(), 1.3333334f);
    EXPECT_FLOAT_EQ(dlg->GetRenderMod()->GetFovX(), 1.3333334f * 45.f);
    // An angle of 1 serves as a marker. Asking for 1.0 again gives the 4/3 already in force, so
    // the dialogs are not touched and the marker survives; the following 1.6 overwrites it with
    // 72.
    dlg->GetRenderMod()->SetFovX(1.f);
    fGUI->SetAspectRatio(1.0f); // the same again: nothing changes
    EXPECT_EQ(dlg->GetRenderMod()->GetFovX(), 1.f);
    fGUI->SetAspectRatio(1.6f);
    EXPECT_FLOAT_EQ(dlg->GetRenderMod()->GetFovX(), 1.6f * 45.f);
    EXPECT_EQ(vfGameGUIMgrView::Instance(), fGUI);
}

TEST_F(GUIMgrTest, ActiveListAndTheInputLayer) {
    vfGUIDialogMod* yes = Arrive(kLoc, "TakYesNo");
    vfGUIDialogMod* mini = Arrive(kLoc2, "TakMini");
    ASSERT_TRUE(yes && mini);
    // The input layer's add and remove messages, as the input manager hears them.
    const auto commands = [&] { return fInputMgr->Count(voInputIfaceMgrMsg::Index()); };
    fGUI->ShowDialog("takmini");
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_TRUE(fGUI->IsActivated());
    auto* layer = fGUI->GetInputConfig();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetPriorityLevel(), 75u);
    EXPECT_EQ(commands(), 1u);
    mini->Show(); // already shown: nothing more
    yes->Show();
    crgResMgr::Dispatch()->MsgQueueProcess();
    // The dialog shown last stands first in the list. This is the order the mouse routing depends
    // on, where the modal dialog has to be on top.
    EXPECT_EQ(fGUI->GetActiveDialogs(), (std::vector<vfGUIDialogMod*>{yes, mini}));
    EXPECT_EQ(commands(), 1u) << "one layer for any number of dialogs";
    EXPECT_TRUE(fGUI->IsModalBlocking());

    // Hiding one of two dialogs must leave the layer in place, since the other one still needs
    // input. The removal comes with the last hide.
    fGUI->HideDialog("TAKYESNO");
    EXPECT_TRUE(fGUI->IsActivated());
    mini->Hide();
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_FALSE(fGUI->IsActivated()) << "removed after the second hide";
    EXPECT_EQ(commands(), 2u);
    EXPECT_TRUE(fGUI->GetActiveDialogs().empty());

    // Messages by name; unknown names and commands are consumed quietly.
    for (uint8_t cmd : {uint8_t(vfGameGUIMsg::kShowDialog), uint8_t(7)}) {
        crRef<vfGameGUIMsg> msg(new vfGameGUIMsg, crStealRef);
        msg->fCommand = cmd;
        msg->fString = "TakMini";
        // The message is reported as handled even for command 7, which the manager doesn't know.
        // The dialog shown by the first round stays visible, so the unknown command had no effect
        // on it.
        EXPECT_TRUE(fGUI->MsgReceive(msg.Get()));
    }
    EXPECT_TRUE(mini->IsVisible());
    mini->Hide();
}

TEST_F(GUIMgrTest, AModalDialogKeepsTheMouseFromTheDialogsBelow) {
    vfGUIDialogMod* yes = Arrive(kLoc, "TakYesNo"); // modal
    vfGUIDialogMod* mini = Arrive(kLoc2, "TakMini");
    ASSERT_TRUE(yes && mini);
    // TakMini goes first so that the modal dialog, shown second, ends up on top of it.
    fGUI->ShowDialog(mini, false);
    fGUI->ShowDialog(yes, false);
    // A value the routing would not produce here, so the 0 read back proves that the cursor was
    // written.
    uint32_t cursor = 99;
    // Nothing is hit (the controls have no geometry): the modal dialog on
    // top still takes every event but an untaken mouse-up.
    for (uint32_t event :
         {vfGameGUIMgr::kMouseDown, vfGameGUIMgr::kMouseMove, vfGameGUIMgr::kMouseDrag,
          vfGameGUIMgr::kMouseDblClick, vfGameGUIMgr::kMouseWheel}) {
        EXPECT_TRUE(fGUI->IHandleMouse(event, 0.5f, 0.5f, 0.f, 0, &cursor)) << event;
        EXPECT_EQ(cursor, 0u);
    }
    // A release nobody took is passed on even under a modal dialog, so whatever took the press
    // outside the GUI still hears the button come up.
    EXPECT_FALSE(fGUI->IHandleMouse(vfGameGUIMgr::kMouseUp, 0.5f, 0.5f, 0.f, 0, &cursor));
    yes->SetEnabled(false); // (the list keeps it; hide through the manager)
    fGUI->HideDialog(yes);
    // With the modal dialog gone TakMini alone is active. It isn't modal, so a press that hits
    // none of its controls is left to whatever lies behind the GUI.
    EXPECT_FALSE(fGUI->IHandleMouse(vfGameGUIMgr::kMouseDown, 0.5f, 0.5f, 0.f, 0, &cursor));
    fGUI->HideDialog(mini);
}

TEST_F(GUIMgrTest, ADialogThatGoesLeavesTheManager) {
    vfGUIDialogMod* yes = Arrive(kLoc, "TakYesNo");
    ASSERT_NE(yes, nullptr);
    fGUI->ShowDialog(yes, false);
    ASSERT_TRUE(fGUI->IsActivated());
    // The dialog is unloaded while shown, without a Hide first. The manager has to drop it from
    // both lists and give up the input layer by itself. The key is erased so TearDown won't unload
    // it a second time.
    fMgr->Unload(fKeys.front());
    fKeys.erase(fKeys.begin());
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(fGUI->GetNumDialogs(), 0u);
    EXPECT_TRUE(fGUI->GetActiveDialogs().empty());
    EXPECT_FALSE(fGUI->IsActivated());
}

// ---- The GUI input layer -----------------------------------------------------------

class GUIInputTest : public GUIMgrTest {
protected:
    // Showing the modal dialog is what makes the manager create its input layer, so fLayer can be
    // fetched only after that.
    void SetUp() override {
        GUIMgrTest::SetUp();
        fYes = Arrive(kLoc, "TakYesNo");
        ASSERT_NE(fYes, nullptr);
        fGUI->ShowDialog(fYes, false);
        fLayer = fGUI->GetInputConfig();
        ASSERT_NE(fLayer, nullptr);
    }
    void TearDown() override {
        // The dialog is hidden before the base class unloads its page. A test may have hidden it
        // already, hence the check.
        if (fYes && fYes->IsVisible())
            fGUI->HideDialog(fYes);
        GUIMgrTest::TearDown();
    }
    // Hands the event straight to the layer, past any input manager, at the middle of the screen.
    // The result tells whether the GUI took it.
    bool Mouse(int16_t button, float wheel = 0.f) {
        crRef<voMouseEventMsg> msg(new voMouseEventMsg, crStealRef);
        msg->SetXPos(0.5f);
        msg->SetYPos(0.5f);
        msg->SetButton(button);
        msg->SetWheelDelta(wheel);
        return fLayer->InterpretInputEvent(msg.Get());
    }
    bool Key(int32_t code, char32_t ch, bool down = true) {
        crRef<voKeyEventMsg> msg(new voKeyEventMsg, crStealRef);
        msg->SetKeyCode(code);
        msg->SetKeyChar(ch);
        msg->SetKeyDown(down);
        return fLayer->InterpretInputEvent(msg.Get());
    }

    vfGUIDialogMod* fYes = nullptr;
    vfGameUIInputInterface* fLayer = nullptr;
};

TEST_F(GUIInputTest, WheelStepsGatherIntoWholeNotches) {
    // The modal dialog takes whatever reaches it: only the third step does.
    EXPECT_FALSE(Mouse(kWheelPos, 40.f));
    EXPECT_FALSE(Mouse(kWheelPos, 40.f));
    // The steps add up: 40 and 80 are held back, 120 makes a whole notch and is sent on, and the
    // modal dialog takes it. The sum then starts afresh, so a single step of -40 the other way is
    // held back again.
    EXPECT_TRUE(Mouse(kWheelPos, 40.f));
    EXPECT_TRUE(fLayer->HasInterestingCursorID());
    EXPECT_FALSE(Mouse(kWheelNeg, -40.f));
}

TEST_F(GUIInputTest, AModalDialogSwallowsUntakenKeys) {
    EXPECT_TRUE(Key(KEY_A, U'a'));
    EXPECT_TRUE(Key(KEY_A, U'a', false));
    // Without the flag a key no control wants is handed on to the layers below. The same dialog is
    // used for both halves, so the flag alone makes the difference.
    fYes->ClearFlag(vfGUIDialogMod::kModal);
    EXPECT_FALSE(Key(KEY_A, U'a'));
    // Shift only tracks the modifier.
    EXPECT_FALSE(Key(KEY_SHIFT, 0));
    // Press and release of Shift are both refused, so others can still see them, but the layer
    // keeps the state for the events that follow.
    EXPECT_EQ(fLayer->GetModifiers(), vfGameGUIMgr::kShiftDown);
    EXPECT_FALSE(Key(KEY_SHIFT, 0, false));
    EXPECT_EQ(fLayer->GetModifiers(), 0);
}

TEST_F(GUIInputTest, EscapeAndBackspaceAreTheExitBinding) {
    // The binding is looked up only after the defaults are restored. Both keys are bound with no
    // modifier, so Shift or Ctrl held makes a different combination.
    fLayer->RestoreDefaultKeyMappings();
    voKeyBinding* exit = fLayer->GetKeyMap()->FindBinding(B_CONTROL_EXIT_GUI_MODE);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->GetCodeFlags(), 3u);
    EXPECT_EQ(exit->GetKey1(), voKeyCombo(KEY_BACKSPACE, 0));
    EXPECT_EQ(exit->GetKey2(), voKeyCombo(KEY_ESCAPE, 0));

    fGUI->SetDialogToNotify("TakYesNo", fScripts[0]->GetKey());
    crgResMgr::Dispatch()->MsgQueueProcess();
    // Registering for a dialog already loaded sends event 4 at once; it is removed so the exit
    // event stands alone in the list.
    fHeard.clear();
    EXPECT_TRUE(fLayer->IControlCodeEnabled(B_CONTROL_EXIT_GUI_MODE));
    voCtrlCmd cmd(fLayer);
    cmd.fControlCode = B_CONTROL_EXIT_GUI_MODE;
    // Marks the command as the key going down, the half that asks the dialog to leave.
    cmd.fControlActivated = true;
    EXPECT_TRUE(fLayer->IHandleCtrlCmd(&cmd));
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(fHeard, (std::vector<std::string>{"ScriptA:6"})) << "kExitMode";

    // A focused control that takes special keys keeps them.
    vfGUIControlMod* ctrl = fYes->GetControl(0);
    ASSERT_NE(ctrl, nullptr);
    // With such a control in focus the binding must be off, or Escape and Backspace would close
    // the dialog instead of reaching the control.
    ctrl->SetFlag(vfGUIControlMod::kTakesSpecialKeys);
    fYes->SetFocus(ctrl);
    EXPECT_FALSE(fLayer->IControlCodeEnabled(B_CONTROL_EXIT_GUI_MODE));
    // Without a modal dialog the binding does nothing.
    fYes->SetFocus(nullptr);
    // The focus was cleared first, so the refusal that follows can come only from the missing
    // modal dialog. The console command shows that other codes remain enabled in the same state.
    fYes->ClearFlag(vfGUIDialogMod::kModal);
    EXPECT_FALSE(fLayer->IControlCodeEnabled(B_CONTROL_EXIT_GUI_MODE));
    EXPECT_TRUE(fLayer->IControlCodeEnabled(B_CONTROL_CONSOLE_COMMAND));
}

// ---- Through the real input interface manager -------------------------------------

class GUIRealInputTest : public GUIMgrTest {
protected:
    // The input manager has to exist before the dialog is shown, because showing it sends the
    // message that adds the GUI layer. Clicks are enabled first, since the manager withholds mouse
    // events from the GUI while they are off.
    void SetUp() override {
        GUIMgrTest::SetUp();
        fInput = new voInputInterfaceMgr;
        fInput->Init(); // its fixed key holds it
        Send(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kEnableClickables));
        fYes = Arrive(kLoc, "TakYesNo"); // modal
        ASSERT_NE(fYes, nullptr);
        fGUI->SetDialogToNotify("TakYesNo", fScripts[0]->GetKey());
        fYes->Show();
        crgResMgr::Dispatch()->MsgQueueProcess();
        // Drops the notifications caused by registering and showing, so a test sees just those it
        // brings about.
        fHeard.clear();
    }
    void TearDown() override {
        if (fYes && fYes->IsVisible())
            fYes->Hide();
        // Hiding only queues the layer's removal. It has to be delivered while the input manager
        // still runs, so the queue is handled before Shutdown and again after it.
        crgResMgr::Dispatch()->MsgQueueProcess();
        fInput->Shutdown();
        crgResMgr::Dispatch()->MsgQueueProcess();
        GUIMgrTest::TearDown();
    }
    void Send(voMessage* msg) {
        msg->Send();
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
    bool Offer(voInputEventMsg* msg) {
        // Takes over the reference that came with new, so the event is released on return. It is
        // given to the manager directly rather than sent, because the test needs the answer.
        crRef<voInputEventMsg> held(msg, crStealRef);
        return fInput->MsgReceive(msg);
    }
    bool Wheel(float delta) {
        auto* msg = new voMouseEventMsg;
        msg->SetXPos(0.5f);
        msg->SetYPos(0.5f);
        msg->SetButton(delta > 0 ? kWheelPos : kWheelNeg);
        msg->SetWheelDelta(delta);
        return Offer(msg);
    }
    bool Key(int32_t code, char32_t ch) {
        auto* msg = new voKeyEventMsg;
        msg->SetKeyCode(code);
        msg->SetKeyChar(ch);
        msg->SetKeyDown(true);
        return Offer(msg);
    }
    // One frame: the queued control commands are handled.
    void Frame() {
        // A bound key only queues its command; the evaluation carries it out and the dispatch then
        // delivers the resulting notification. Checking fHeard right after Key would find nothing.
        fInput->IEval(0.0, 0.f, 0);
        crgResMgr::Dispatch()->MsgQueueProcess();
    }

    voInputInterfaceMgr* fInput = nullptr;
    vfGUIDialogMod* fYes = nullptr;
};

TEST_F(GUIRealInputTest, TheLayerJoinsAtPriority75AndLeavesWithTheLastDialog) {
    vfGameUIInputInterface* layer = fGUI->GetInputConfig();
    ASSERT_NE(layer, nullptr);
    bool inStack = false;
    // The manager's own list is searched, which shows that the add message was acted on and not
    // merely sent. The same search after the hide must no longer meet the layer.
    for (size_t i = 0; i < fInput->GetNumInterfaces(); ++i)
        inStack |= fInput->GetInputInterface(i) == layer;
    EXPECT_TRUE(inStack);
    EXPECT_EQ(layer->GetPriorityLevel(), uint32_t(voInputInterface::kGUISystemPriority));
    fYes->Hide();
    crgResMgr::Dispatch()->MsgQueueProcess();
    for (size_t i = 0; i < fInput->GetNumInterfaces(); ++i)
        EXPECT_NE(fInput->GetInputInterface(i), layer);
}

TEST_F(GUIRealInputTest, WheelStepsAndDisabledClicks) {
    // Whether the GUI took the last mouse event: the layer's interesting
    // cursor follows the routing's answer.
    vfGameUIInputInterface* layer = fGUI->GetInputConfig();
    ASSERT_NE(layer, nullptr);
    Wheel(40.f);
    EXPECT_FALSE(layer->HasInterestingCursorID());
    Wheel(40.f);
    EXPECT_FALSE(layer->HasInterestingCursorID());
    Wheel(40.f);
    EXPECT_TRUE(layer->HasInterestingCursorID()) << "one wheel event of 120 after the third step";
    Send(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kDisableClickables));
    // Four steps rather than three matter here. If the layer heard them, the third would complete
    // a notch and be taken, and the fourth would be held back and clear the flag. That it is still
    // set shows none arrived.
    for (int i = 0; i < 4; ++i)
        Wheel(-40.f);
    EXPECT_TRUE(layer->HasInterestingCursorID()) << "clicks disabled: the GUI hears nothing";
}

TEST_F(GUIRealInputTest, BackspaceAndEscapeLeaveTheModalDialog) {
    for (const int32_t code : {int32_t(KEY_BACKSPACE), int32_t(KEY_ESCAPE)}) {
        SCOPED_TRACE(code);
        fHeard.clear();
        // The key press (its character, if any, follows as an event of its own).
        Key(code, 0);
        Frame();
        // The dialog is told that the user wants to leave but is not hidden by the manager. It
        // therefore stays modal for the second round and for the key after the loop.
        EXPECT_EQ(fHeard, (std::vector<std::string>{"ScriptA:6"})) << "kExitMode";
    }
    // A modal dialog swallows a key nothing takes.
    EXPECT_TRUE(Key(KEY_A, U'a'));
}

TEST_F(GUIInputTest, OnlyPrintableCharactersAreTyped) {
    auto* ctrl = TestGUICtrl::ConvertNoRef(fYes->GetControl(0));
    ASSERT_NE(ctrl, nullptr);
    fYes->SetFocus(ctrl);
    // Gaining the focus may itself be noted by the control, so the record is emptied before the
    // first key.
    ctrl->fCalls.clear();
    EXPECT_TRUE(Key(KEY_A, U'a'));
    EXPECT_TRUE(Key(KEY_ENTER, U'\r'));     // a key event alone
    EXPECT_TRUE(Key(KEY_BACKSPACE, U'\b')); // likewise
    // Each press reaches the control as a key, the second number being its code, and a printable
    // character follows as a separate Char entry. Carriage return and backspace carry characters
    // too, 13 and 8, but as control characters they add no entry.
    EXPECT_EQ(ctrl->fCalls,
              (std::vector<std::string>{"Key(4,4)", "Char(97)", "Key(4,158)", "Key(4,42)"}));
}

// Ctrl alone never types (Ctrl+C gives the character 3, and a control
// combination is a command), but Ctrl with either Alt held is how some
// layouts report AltGr: its printable characters are typed.
TEST_F(GUIInputTest, AltGrCharactersReportedAsCtrlAltAreTyped) {
    auto* ctrl = TestGUICtrl::ConvertNoRef(fYes->GetControl(0));
    ASSERT_NE(ctrl, nullptr);
    fYes->SetFocus(ctrl);
    // The cases pair up: '@' is refused with Ctrl alone and typed with Alt added, while character
    // 3 is refused either way. So both the modifiers and the character decide.
    struct Case {
        voKeyDef alt; // KEY_UNMAPPED: no Alt held
        int32_t code;
        char32_t ch;
        bool typed;
    };
    const Case cases[] = {
        {KEY_UNMAPPED, KEY_C, U'\x03', false}, // Ctrl+C
        {KEY_UNMAPPED, KEY_2, U'@', false},    // Ctrl with a printable character
        {KEY_ALT, KEY_Q, U'@', true},
        {static_cast<voKeyDef>(230), KEY_7, U'{', true}, // the right-hand Alt
        {KEY_ALT, KEY_E, U'\u20ac', true},
        {KEY_ALT, KEY_C, U'\x03', false}, // never a control character
    };
    // The key message built below says only that Ctrl is held. Alt is made known by pressing it on
    // this device, so the device has to live through the loop.
    voKeyboardDevice keyboard;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alt << " " << c.code);
        if (c.alt != KEY_UNMAPPED)
            keyboard.HandleKeyEvent(c.alt, true, false, 0);
        ctrl->fCalls.clear();
        crRef<voKeyEventMsg> msg(new voKeyEventMsg, crStealRef);
        msg->SetKeyCode(c.code);
        msg->SetKeyChar(c.ch);
        msg->SetKeyDown(true);
        msg->SetCtrlKeyDown(true);
        EXPECT_TRUE(fLayer->InterpretInputEvent(msg.Get()));
        // The key event is expected in every case, since the control hears the press whether or
        // not it types anything. Just the Char entry depends on the case.
        std::vector<std::string> expected{"Key(4," + std::to_string(c.code) + ")"};
        if (c.typed)
            expected.push_back("Char(" + std::to_string(uint32_t(c.ch)) + ")");
        EXPECT_EQ(ctrl->fCalls, expected);
        // Releases Alt again, or it would count as held in the next case.
        if (c.alt != KEY_UNMAPPED)
            keyboard.HandleKeyEvent(c.alt, false, false, 0);
    }
}

} // namespace
