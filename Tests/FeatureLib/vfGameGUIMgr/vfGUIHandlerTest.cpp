// Control handlers and the dialog notify handler: the console handler's
// line, the close-dialog handler, handlers shared by a dialog and the
// controls that inherit it, and the notifications a receiver hears for each
// dialog and control event.
#include "GUITestSupport.h"

#include "vfGameGUIMgr/vfGUIDialogNotifyProc.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vnDispatch/voDispatch.h"
#include "voMessage/voConsoleMsg.h"

namespace {

using guitest::GUIMgrDouble;
using guitest::NotingDialogProc;
using guitest::TestGUICtrl;

class GUIHandlerTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        fListener = fMgr->AddLoaded<test::RecordingReceiver>("Listener");
        fListener->fOnReceive = [this](voMessage* msg) {
            if (auto* n = vfGUINotifyMsg::ConvertNoRef(msg))
                fHeard.push_back({n->fEvent, n->fControlKey, n->GetSender()});
            if (auto* c = voConsoleMsg::ConvertNoRef(msg))
                fLines.push_back({c->GetCmd(), c->GetString()});
        };
    }
    void TearDown() override {
        fHeard.clear(); // its keys must go before the manager
        GUIFixture::TearDown();
    }
    void Deliver() { fMgr->GetDispatch()->MsgQueueProcess(); }

    struct Heard {
        uint32_t fEvent;
        voKey fControl;
        voKey fSender;
    };
    test::RecordingReceiver* fListener = nullptr;
    std::vector<std::string> fLog; // outlives the handlers: the dialog goes in the teardown
    std::vector<Heard> fHeard;
    std::vector<std::pair<uint32_t, ST::string>> fLines;
};

// ---- Control handlers ----------------------------------------------------------

TEST_F(GUIHandlerTest, ConsoleHandlerSendsItsLineToTheConsole) {
    fMgr->GetDispatch()->RegisterForExactType(voConsoleMsg::Index(), fListener->GetKey());
    TestGUICtrl* ctrl = Square("Quit", 0, 0, 10, 1);
    ctrl->SetHandler(new vfGUIConsoleCmdProc("App.Quit"));
    ctrl->DoSomething();
    Deliver();
    ASSERT_EQ(fLines.size(), 1u);
    EXPECT_EQ(fLines[0].first, uint32_t(voConsoleMsg::kExecuteLine));
    EXPECT_EQ(fLines[0].second, ST::string("App.Quit"));

    // Disabled controls call no handler; an empty command sends nothing.
    ctrl->SetEnabled(false);
    ctrl->DoSomething();
    ctrl->SetEnabled(true);
    ctrl->SetHandler(new vfGUIConsoleCmdProc(""));
    ctrl->DoSomething();
    Deliver();
    EXPECT_EQ(fLines.size(), 1u);
}

TEST_F(GUIHandlerTest, CloseDialogHandlerHidesOnlyAShownDialog) {
    TestGUICtrl* ctrl = Square("Close", 0, 0, 10, 1);
    Adopt({ctrl});
    ctrl->SetHandler(new vfGUICloseDlgProc);

    ctrl->DoSomething(); // no GUI manager: nothing at all
    {
        GUIMgrDouble gui;
        ctrl->DoSomething(); // hidden already
        EXPECT_TRUE(gui.fCalls.empty());
        fDlg->Show();
        ctrl->DoSomething();
        EXPECT_EQ(gui.fCalls, (std::vector<std::string>{"Show", "Hide"}));
        EXPECT_FALSE(fDlg->IsVisible());
    }
    fDlg->SetEnabled(true);
    fDlg->Hide(); // the manager is gone: the dialog stays as it is
    EXPECT_TRUE(fDlg->IsVisible());
}

TEST_F(GUIHandlerTest, AHandlerSharedByADialogAndTwoControlsGoesWithTheLastHolder) {
    TestGUICtrl* a = Square("A", -2, 0, 10, 1, {vfGUIControlMod::kInheritProcFromDlg});
    TestGUICtrl* b = Square("B", 2, 0, 10, 1, {vfGUIControlMod::kInheritProcFromDlg});
    TestGUICtrl* own = Square("Own", 0, 3, 10, 1);
    Adopt({a, b, own});
    int live = 0;
    auto* proc = new NotingDialogProc(&fLog, &live);
    fDlg->SetHandler(proc);
    EXPECT_EQ(proc->GetRefCnt(), 3u);
    EXPECT_EQ(a->GetHandler(), proc);
    EXPECT_EQ(own->GetHandler(), nullptr) << "only inheriting controls take it";
    EXPECT_EQ(proc->GetDialog(), fDlg);

    fDlg->SetHandler(proc); // the same again keeps it, with one reference from the dialog
    EXPECT_EQ(proc->GetRefCnt(), 3u);
    a->DoSomething();
    EXPECT_EQ(fLog, (std::vector<std::string>{"Do(A)"}));

    // Letting go, one holder at a time; a control given its own handler no
    // longer inherits.
    a->SetHandler(nullptr);
    EXPECT_FALSE(a->HasFlag(vfGUIControlMod::kInheritProcFromDlg));
    EXPECT_EQ(live, 1);
    b->ISetHandler(nullptr, false);
    EXPECT_EQ(live, 1);
    fDlg->SetHandler(nullptr);
    EXPECT_EQ(live, 0) << "deleted when the third holder let go";
}

TEST_F(GUIHandlerTest, AControlArrivingLaterTakesTheDialogsHandler) {
    auto* proc = new NotingDialogProc(&fLog);
    fDlg->SetHandler(proc);
    TestGUICtrl* late = Square("Late", 0, 0, 10, 1, {vfGUIControlMod::kInheritProcFromDlg});
    Adopt({late});
    EXPECT_EQ(late->GetHandler(), proc);
    EXPECT_EQ(proc->GetRefCnt(), 2u);
}

// ---- Notify handler ------------------------------------------------------------

TEST_F(GUIHandlerTest, NotifyHandlerReportsDialogEvents) {
    TestGUICtrl* ctrl = Square("Ctrl", 0, 0, 10, 1, {vfGUIControlMod::kInheritProcFromDlg});
    Adopt({ctrl});
    auto* proc = new vfGUIDialogNotifyProc(fListener->GetKey());
    fDlg->SetHandler(proc);
    const voKey dlgKey = fDlg->GetKey();

    proc->OnInit();
    fDlg->SetEnabled(true);
    fDlg->SetEnabled(true); // no change, no event
    fDlg->SetEnabled(false);
    ctrl->DoSomething(); // a plain control changed its value
    ctrl->HandleExtendedEvent(0);
    proc->OnControlEvent(vfGUIDialogProc::kExitMode);
    proc->OnControlEvent(5);
    ctrl->SetNotifyOnInteresting(true);
    ctrl->SetInteresting(true);
    proc->DoSomething(nullptr);
    proc->HandleExtendedEvent(nullptr, 1);
    Deliver();

    const std::vector<std::pair<uint32_t, voKey>> expected = {
        {vfGUINotifyMsg::kDialogLoaded, dlgKey},
        {vfGUINotifyMsg::kShowHide, dlgKey},
        {vfGUINotifyMsg::kShowHide, dlgKey},
        {vfGUINotifyMsg::kValueChanged, ctrl->GetKey()},
        {vfGUINotifyMsg::kExitMode, dlgKey},
        {vfGUINotifyMsg::kInterestingEvent, ctrl->GetKey()},
    };
    ASSERT_EQ(fHeard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fHeard[i].fEvent, expected[i].first);
        EXPECT_EQ(fHeard[i].fControl, expected[i].second);
        EXPECT_EQ(fHeard[i].fSender, dlgKey);
    }
}

TEST_F(GUIHandlerTest, ClickOnEmptySpaceWithAFocusedControlReportsAFocusChangeWithoutKey) {
    TestGUICtrl* ctrl = Square("Field", 0, 0, 10, 1);
    Adopt({ctrl});
    fDlg->SetHandler(new vfGUIDialogNotifyProc(fListener->GetKey()));
    fDlg->SetEnabled(true);
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
    EXPECT_EQ(fDlg->GetFocus(), ctrl);
    fHeard.clear();
    Deliver();
    fHeard.clear();

    EXPECT_FALSE(Mouse(vfGUIEvents::kMouseDown, 0.9f, 0.9f)) << "a dialog below may take it";
    Deliver();
    EXPECT_EQ(fDlg->GetFocus(), nullptr);
    EXPECT_FALSE(ctrl->IsFocused());
    ASSERT_EQ(fHeard.size(), 1u);
    EXPECT_EQ(fHeard[0].fEvent, uint32_t(vfGUINotifyMsg::kFocusChange));
    EXPECT_FALSE(fHeard[0].fControl);
}

TEST_F(GUIHandlerTest, NotifyHandlerLetsGoOfItsReceiverWithItsLastHolder) {
    auto* proc = new vfGUIDialogNotifyProc(fListener->GetKey());
    fDlg->SetHandler(proc);
    EXPECT_TRUE(proc->GetReceiver());
    fDlg->SetHandler(nullptr); // deletes it; the sanitizers watch the key
    fDlg->SetEnabled(true);
    Deliver();
    EXPECT_TRUE(fHeard.empty());
}

} // namespace
