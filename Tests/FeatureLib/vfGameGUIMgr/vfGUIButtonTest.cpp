// The push button: its notification table (on the press, on the release,
// on both; releases inside and outside), its press and mouse-over
// animations and sounds, its cursor, and dragging its draggable off the
// held button and back.
#include "GUITestSupport.h"

#include "vfGameGUIMgr/vfGUIDialogNotifyProc.h"
#include "vfGameGUIMgr/vfGUIDraggableMod.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "voInputCore/voInputInterface.h"
#include "voMessage/voAnimCmdMsg.h"

namespace {

using guitest::NotingCtrlProc;
using scenetest::TestAudible;

// Sends mouse events to a push button in a dialog and records what comes out of it. Handler calls
// go straight into fLog, while animation commands, sounds and notifications are read after Deliver
// has emptied the message queue. SetUp hangs a noting handler on the button and a receiver on the
// animation key, and the noted strings are compared with whole expected lists. GUIButtonDragTest
// builds on this with a draggable that writes into the same log.
class GUIButtonTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        fAnim = fMgr->AddLoaded<test::RecordingReceiver>("Anim");
        // Notes an animation message as its name and the numbers of the commands set in it, in
        // rising order, such as "Press:0+11+15". Other messages convert to null and are passed
        // over.
        fAnim->fOnReceive = [this](voMessage* msg) {
            if (auto* a = voAnimCmdMsg::ConvertNoRef(msg)) {
                std::string cmds;
                for (int c = 0; c < voAnimCmdMsg::kNumCmds; ++c) {
                    if (a->Cmd(c))
                        cmds += (cmds.empty() ? "" : "+") + std::to_string(c);
                }
                fAnims.push_back(std::string(a->GetAnimName().c_str()) + ":" + cmds);
            }
        };
        fButton = Square<vfGUIButtonMod>("Button", 0, 0, 10, 1);
        Adopt({fButton});
        fButton->SetHandler(new NotingCtrlProc(&fLog));
    }
    void TearDown() override {
        // The pointer is null once a test has destroyed the button itself. Otherwise the handler,
        // which writes to fLog, is taken off before the dialog and its controls go.
        if (fButton)
            fButton->SetHandler(nullptr);
        GUIFixture::TearDown();
    }
    void Deliver() { fMgr->GetDispatch()->MsgQueueProcess(); }
    // Press on the button, release at (x, y).
    void Click(float x, float y) {
        // The press has to be taken by the button. The result of the release is not checked, since
        // it may fall outside.
        EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
        Mouse(vfGUIEvents::kMouseUp, x, y);
    }
    // Builds the chain the button plays through: an audio interface on the button's target and an
    // audible on that interface. The audible's log then shows which sounds were asked for.
    TestAudible* Audible() {
        auto* audio = fMgr->AddLoaded<voAudioInterface>("ButtonAudio");
        auto* audible = fMgr->AddLoaded<TestAudible>("ButtonAudible");
        Link(fButton->GetTarget(), audio, voObjRefMsg::kInterface);
        fMgr->AddViaNotify(
            audible->GetKey(),
            new voIntRefMsg(audio->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
            voRefFlags::kActiveRef);
        // Sound indices start at 1 while the audible counts from 0. Event 0, the press, gets index
        // 1 and is logged as Play(0); the release, mouse-over and mouse-leave events follow as
        // Play(1) to Play(3).
        for (uint32_t e = 0; e < 4; ++e)
            fButton->SetSoundIndex(e, int32_t(e + 1));
        return audible;
    }

    vfGUIButtonMod* fButton = nullptr;
    test::RecordingReceiver* fAnim = nullptr;
    std::vector<std::string> fLog;
    std::vector<std::string> fAnims;
};

TEST_F(GUIButtonTest, NotificationTable) {
    struct Case {
        const char* what;
        int32_t notify;
        bool releaseInside;
        std::vector<std::string> calls; // "!" marks IsTriggering
    };
    // With kNotifyOnDown a release inside calls the handler a second time, but without the
    // triggering mark. With kNotifyOnUpAndDown the release triggers even outside the button.
    const Case cases[] = {
        {"on up, inside", vfGUIButtonMod::kNotifyOnUp, true, {"Do(Button)!"}},
        {"on up, outside", vfGUIButtonMod::kNotifyOnUp, false, {}},
        {"on down, inside", vfGUIButtonMod::kNotifyOnDown, true, {"Do(Button)!", "Do(Button)"}},
        {"on down, outside", vfGUIButtonMod::kNotifyOnDown, false, {"Do(Button)!"}},
        {"both, inside", vfGUIButtonMod::kNotifyOnUpAndDown, true, {"Do(Button)!", "Do(Button)!"}},
        {"both, outside",
         vfGUIButtonMod::kNotifyOnUpAndDown,
         false,
         {"Do(Button)!", "Do(Button)!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one button and one log, so the log is emptied before each.
        fLog.clear();
        fButton->SetNotifyType(c.notify);
        Click(c.releaseInside ? 0.51f : 0.9f, 0.5f);
        EXPECT_EQ(fLog, c.calls);
        EXPECT_FALSE(fButton->IsButtonDown());
        // IsTriggering holds only during a handler call, which is why the handler notes it and it
        // is false again here.
        EXPECT_FALSE(fButton->IsTriggering());
    }
}

TEST_F(GUIButtonTest, NotifyHandlerReportsOnlyTriggeringCalls) {
    auto* listener = fMgr->AddLoaded<test::RecordingReceiver>("Listener");
    std::vector<uint32_t> events;
    listener->fOnReceive = [&](voMessage* msg) {
        if (auto* n = vfGUINotifyMsg::ConvertNoRef(msg))
            events.push_back(n->fEvent);
    };
    // With this flag the button takes the handler given to the dialog, so its calls reach the
    // notify handler and not the noting one from SetUp.
    fButton->SetFlag(vfGUIControlMod::kInheritProcFromDlg);
    fDlg->SetHandler(new vfGUIDialogNotifyProc(listener->GetKey()));
    fButton->SetNotifyType(vfGUIButtonMod::kNotifyOnDown);
    Click(0.51f, 0.5f); // the press reports; the release inside calls again, untriggered
    Mouse(vfGUIEvents::kMouseDblClick, 0.5f, 0.5f);
    Deliver();
    // The click calls the handler twice but gives a single kAction, because the call on release is
    // not triggering. The focus change and the double click account for the other two events.
    EXPECT_EQ(events, (std::vector<uint32_t>{vfGUINotifyMsg::kAction, vfGUINotifyMsg::kFocusChange,
                                             vfGUINotifyMsg::kSpecialAction}));
    fDlg->SetHandler(nullptr);
}

TEST_F(GUIButtonTest, PressAndReleaseAnimateAndSound) {
    TestAudible* audible = Audible();
    fButton->SetAnimationKeys({fAnim->GetKey()}, "Press");
    Click(0.9f, 0.9f); // released outside: animation and sound, no handler
    Deliver();
    EXPECT_EQ(fAnims, (std::vector<std::string>{"Press:0+11+15", "Press:0+10+16"}));
    EXPECT_EQ(audible->fLog.Count("Play(0)"), 1u);
    EXPECT_EQ(audible->fLog.Count("Play(1)"), 1u);
    EXPECT_TRUE(fLog.empty());

    // Without keys nothing is animated, the sounds still play.
    fAnims.clear();
    // An empty key list stops the animation messages alone. The audible's log is not cleared, so
    // the second press brings Play(0) to 2.
    fButton->SetAnimationKeys({}, "Press");
    Click(0.5f, 0.5f);
    Deliver();
    EXPECT_TRUE(fAnims.empty());
    EXPECT_EQ(audible->fLog.Count("Play(0)"), 2u);
}

TEST_F(GUIButtonTest, MouseOverAnimatesOnEveryCall) {
    TestAudible* audible = Audible();
    fButton->SetMouseOverAnimKeys({fAnim->GetKey()}, "Glow");
    // There is no test for an unchanged state: two calls with true give two animations and two
    // mouse-over sounds, and the call with false gives the leaving pair.
    fButton->SetInteresting(true);
    fButton->SetInteresting(true); // unchanged, played again
    fButton->SetInteresting(false);
    Deliver();
    EXPECT_EQ(fAnims, (std::vector<std::string>{"Glow:0+11", "Glow:0+11", "Glow:0+10"}));
    EXPECT_EQ(audible->fLog.Count("Play(2)"), 2u);
    EXPECT_EQ(audible->fLog.Count("Play(3)"), 1u);
}

TEST_F(GUIButtonTest, CursorNeedsAHandler) {
    EXPECT_EQ(fButton->IGetDesiredCursor(), uint32_t(voInputInterface::kCursorPoised));
    // Holding the button changes the cursor from poised to clicked. Without a handler the button
    // has nothing to do when clicked, and it asks for no cursor.
    Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f);
    EXPECT_EQ(fButton->IGetDesiredCursor(), uint32_t(voInputInterface::kCursorClicked));
    Mouse(vfGUIEvents::kMouseUp, 0.5f, 0.5f);
    fButton->SetHandler(nullptr);
    EXPECT_EQ(fButton->IGetDesiredCursor(), uint32_t(voInputInterface::kNullCursor));
}

// Adds a draggable to the button. Both controls write into fLog, so the name in an entry tells
// which of them called.
class GUIButtonDragTest : public GUIButtonTest {
protected:
    void SetUp() override {
        GUIButtonTest::SetUp();
        fDrag = PlacedSquare<vfGUIDraggableMod>("Drag", 0, 0, 10, 0.5f);
        fDrag->SetHandler(new NotingCtrlProc(&fLog));
        // The reference type kRefDraggable is what makes the button take the object as its
        // draggable; on arrival it is hidden until a drag starts.
        fMgr->AddViaNotify(fDrag->GetKey(),
                           new voGenRefMsg(fButton->GetKey(), voRefMsg::kOnCreate, -1,
                                           vfGUIButtonMod::kRefDraggable),
                           voRefFlags::kActiveRef);
    }
    void TearDown() override {
        // The draggable's handler also writes to fLog, so it comes off while the draggable still
        // exists.
        fDrag->SetHandler(nullptr);
        GUIButtonTest::TearDown();
    }
    vfGUIDraggableMod* fDrag = nullptr;
};

TEST_F(GUIButtonDragTest, DraggingOffShowsTheDraggableAndComingBackCancels) {
    ASSERT_EQ(fButton->GetDraggable(), fDrag);
    EXPECT_FALSE(fDrag->IsVisible()) << "hidden when it arrives";
    // Kept to compare with later. The plain pointer stays good during the drag because the button
    // holds a reference while its own handler stands in.
    vfGUICtrlProcObject* own = fDrag->GetHandler();

    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.8f, 0.5f)); // off the button
    EXPECT_TRUE(fDrag->IsVisible());
    EXPECT_TRUE(fDrag->IsDragging());
    EXPECT_TRUE(fDrag->HasFlag(vfGUIDraggableMod::kReportDragging));
    EXPECT_NE(fDrag->GetHandler(), own) << "the drag handler stands in";
    EXPECT_EQ(fDlg->GetControlOfInterest(), fDrag);
    EXPECT_EQ(fLog, (std::vector<std::string>{"Ext(Drag,2)"})) << "kStartingDrag passes on";

    // Moving off further reports nothing (the draggable did not report
    // drags before); coming back over the button cancels.
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.85f, 0.5f));
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.5f, 0.5f));
    // The second entry is the cancel, passed on to the original handler before that handler is put
    // back.
    EXPECT_EQ(fLog, (std::vector<std::string>{"Ext(Drag,2)", "Ext(Drag,1)"}));
    EXPECT_FALSE(fDrag->IsVisible());
    EXPECT_FALSE(fDrag->IsDragging());
    EXPECT_EQ(fDrag->GetHandler(), own);
    EXPECT_EQ(own->GetRefCnt(), 1u) << "the button let go of its reference";
    // The button switched this flag on so as to hear of the moves, and it was off before the drag,
    // so it must be off again.
    EXPECT_FALSE(fDrag->HasFlag(vfGUIDraggableMod::kReportDragging));
    EXPECT_EQ(fDlg->GetControlOfInterest(), fButton);

    // The release over the button is an ordinary click.
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseUp, 0.5f, 0.5f));
    EXPECT_EQ(fLog.back(), "Do(Button)!");
}

TEST_F(GUIButtonDragTest, ADropPassesOnOnlyWhileTheButtonTriggers) {
    // Set before the drag starts, so the button has to remember it: moves now pass on as
    // "Ext(Drag,0)", and the flag must survive the end of the drag.
    fDrag->SetFlag(vfGUIDraggableMod::kReportDragging);
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.8f, 0.5f));
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.85f, 0.5f));
    EXPECT_EQ(fLog.back(), "Ext(Drag,0)") << "it reported drags before, so they pass on";
    // The drop: the button is still held (its release went to the
    // draggable), so the drop neither passes on nor ends the drag.
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseUp, 0.85f, 0.5f));
    EXPECT_EQ(std::count(fLog.begin(), fLog.end(), "Do(Drag)"), 0);
    EXPECT_TRUE(fDrag->IsVisible());
    EXPECT_TRUE(fButton->IsButtonDown());
    // The button's own release ends it, with the draggable's settings back.
    fButton->HandleMouseUp(crPoint3(0.85f, 0.5f, 0.f), 0);
    fButton->StopDragging(false);
    EXPECT_FALSE(fDrag->IsVisible());
    EXPECT_TRUE(fDrag->HasFlag(vfGUIDraggableMod::kReportDragging)) << "as it was before";
}

TEST_F(GUIButtonDragTest, AButtonThatGoesMidDragGivesTheDraggableItsHandlerBack) {
    vfGUICtrlProcObject* own = fDrag->GetHandler();
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.8f, 0.5f));
    ASSERT_NE(fDrag->GetHandler(), own);
    fButton->SetHandler(nullptr);
    // This destroys the button in the middle of a drag. It must put the draggable's own handler
    // back as it goes, or the draggable would keep one that belongs to a dead button.
    test::Imp(fButton->GetKey())->UnRegister(); // the button's page goes
    EXPECT_EQ(fDrag->GetHandler(), own);
    // Tells TearDown that there is no button left to touch.
    fButton = nullptr;
}

} // namespace
