// Knobs, up/down pairs and progress bars: dragging relative and mapped, the
// handler at drags and releases, animation times from the loaded
// animations, ranges of no extent, buttons shown while the value can move
// their way, and a progress bar's animation, looping sound and stop timer.
#include "GUITestSupport.h"

#include "support/GameClock.h"
#include "vfGameGUIMgr/vfGUIKnobCtrl.h"
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfGUIUpDownPairMod.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnSceneObject/voAudioInterface.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voSurface/voLayerAnimation.h"

#include <cmath>
#include <limits>

namespace {

using guitest::NotingCtrlProc;
using scenetest::TestAudible;

// A copy of what one animation message asked for, taken in the receiver's hook so a test can look
// at it after the message itself is gone. The meaning of time follows the command: a point in the
// animation for goToTime, a fraction of it for playToPercentage, as in 0.5 for a bar sent halfway.
struct AnimCmd {
    bool goToTime = false;
    bool playToPercentage = false;
    float time = 0.f;
    std::string name;
};

// Base of the knob, pair and progress tests. The controls send their animation commands to the
// fAnim receiver, whose hook writes them to fAnims in the order they arrive. Control handlers note
// their calls in fLog instead.
class GUIValueTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        fAnim = fMgr->AddLoaded<test::RecordingReceiver>("Anim");
        fAnim->fOnReceive = [this](voMessage* msg) {
            if (auto* a = voAnimCmdMsg::ConvertNoRef(msg))
                fAnims.push_back({a->Cmd(voAnimCmdMsg::kGoToTime),
                                  a->Cmd(voAnimCmdMsg::kPlayToPercentage), a->fTime,
                                  a->GetAnimName().c_str()});
        };
    }
    // Animation and sound messages wait in the dispatch queue, so a check of fAnims or of an
    // audible's log counts for nothing until this has run.
    void Deliver() { fMgr->GetDispatch()->MsgQueueProcess(); }

    template <class T>
    T* Make(const char* name, float min, float max, std::initializer_list<int> flags = {}) {
        // The flags go in ahead of the range, so whatever SetRange recalculates already sees them.
        // The control gets no animation keys here, so this first SetRange adds nothing to fAnims.
        auto* ctrl = fMgr->AddLoaded<T>(name);
        for (int flag : flags)
            ctrl->SetFlag(flag);
        ctrl->SetRange(min, max);
        return ctrl;
    }
    // A layer animation running from begin to end, as an animation key.
    voKey LayerAnim(float begin, float end) {
        // Only the begin and end times matter: the controls read them to turn a value into an
        // animation time. The key goes into SetAnimationKeys next to that of fAnim, which does the
        // recording.
        auto* anim = fMgr->AddLoaded<voLayerAnimation>("LayerAnim");
        anim->GetTimeConvert().SetBegin(begin);
        anim->GetTimeConvert().SetEnd(end);
        return anim->GetKey();
    }
    // An audio interface with a recording audible on the control's object.
    TestAudible* Audible(vfGUIControlMod* ctrl) {
        // The control must already have a target object, because the interface is linked to it
        // first and the audible is then attached to the interface. The tests pass the bar made by
        // Square.
        auto* audio = fMgr->AddLoaded<voAudioInterface>("Audio");
        auto* audible = fMgr->AddLoaded<TestAudible>("Audible");
        Link(ctrl->GetTarget(), audio, voObjRefMsg::kInterface);
        fMgr->AddViaNotify(
            audible->GetKey(),
            new voIntRefMsg(audio->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
            voRefFlags::kActiveRef);
        return audible;
    }

    test::RecordingReceiver* fAnim = nullptr;
    std::vector<AnimCmd> fAnims;
    // Filled by NotingCtrlProc through a plain pointer, one entry for each call of the handler.
    // The tests that set such a handler take it off again before they end.
    std::vector<std::string> fLog;
};

// ---- Knobs ---------------------------------------------------------------------

TEST_F(GUIValueTest, RelativeDraggingFollowsTheMouseTwentyTimesOver) {
    // A relative drag adds the distance moved times 20, and a smaller y raises the value. From 0.5
    // to 0.45 is 0.05, times 20 is 1, so 3 becomes 4. The next drag to y 0 would reach 13 and is
    // held at 10.
    auto* knob = Make<vfGUIKnobCtrl>("Knob", 0.f, 10.f);
    knob->SetCurrValue(3.f);
    knob->HandleMouseDown(crPoint3(0.5f, 0.5f, 0.f), 0);
    EXPECT_TRUE(knob->IsDragging());
    knob->HandleMouseDrag(crPoint3(0.5f, 0.45f, 0.f), 0);
    EXPECT_NEAR(knob->GetCurrValue(), 4.f, 1e-4f);
    knob->HandleMouseDrag(crPoint3(0.5f, 0.f, 0.f), 0);
    EXPECT_EQ(knob->GetCurrValue(), 10.f) << "clamped to the range";

    // Horizontal and reversed: right lowers the value.
    auto* h = Make<vfGUIKnobCtrl>(
        "H", 0.f, 10.f, {vfGUIKnobCtrl::kLeftRightOrientation, vfGUIKnobCtrl::kReverseValues});
    // Moving right by 0.1 is worth 2, and the reversal takes it off: 5 - 2 = 3. The large move in
    // y, 0.5 to 0.9, must count for nothing on a left/right knob.
    h->SetCurrValue(5.f);
    h->HandleMouseDown(crPoint3(0.5f, 0.5f, 0.f), 0);
    h->HandleMouseDrag(crPoint3(0.6f, 0.9f, 0.f), 0);
    EXPECT_NEAR(h->GetCurrValue(), 3.f, 1e-4f);
}

TEST_F(GUIValueTest, ScreenRangeMapsTheWholeWidth) {
    struct Case {
        float x;
        bool reverse;
        float expected;
    };
    // The mapped value is x times the range of 10, or (1 - x) times it when reversed: 0.25 gives
    // 2.5 or 7.5. Positions past either edge of the screen stop at the end of the range, so 1.2
    // gives 10, or 0 reversed.
    for (const Case& c :
         {Case{0.25f, false, 2.5f}, Case{0.25f, true, 7.5f}, Case{1.2f, false, 10.f},
          Case{-0.1f, false, 0.f}, Case{1.2f, true, 0.f}}) {
        SCOPED_TRACE(testing::Message() << c.x << (c.reverse ? " reversed" : ""));
        auto* knob = Make<vfGUIKnobCtrl>(
            c.reverse ? "R" : "K", 0.f, 10.f,
            {vfGUIKnobCtrl::kLeftRightOrientation, vfGUIKnobCtrl::kMapToScreenRange});
        if (c.reverse)
            knob->SetFlag(vfGUIKnobCtrl::kReverseValues);
        // The start value tells mapping from relative dragging. A relative drag from 0.5 to 0.25
        // would take 5 off and end at 0, while the mapped one ends at 2.5 wherever the value
        // began.
        knob->SetCurrValue(5.f);
        knob->HandleMouseDown(crPoint3(0.5f, 0.5f, 0.f), 0);
        knob->HandleMouseDrag(crPoint3(c.x, 0.5f, 0.f), 0);
        EXPECT_NEAR(knob->GetCurrValue(), c.expected, 1e-4f);
    }
}

TEST_F(GUIValueTest, AnEmptyAnimationRangeKeepsTheValue) {
    // Start and end on the same spot give a drag range of no extent.
    auto* knob = Square<vfGUIKnobCtrl>(
        "Knob", 0, 0, 10, 1,
        {vfGUIKnobCtrl::kMapToAnimationRange, vfGUIKnobCtrl::kLeftRightOrientation});
    // The animation range is given in world coordinates and has to be projected to the screen, so
    // this knob is placed in space and held by a dialog, unlike those from Make.
    Adopt({knob});
    knob->SetRange(0.f, 10.f);
    knob->SetAnimRange(crPoint3(1, 0, 10), crPoint3(1, 0, 10));
    knob->SetCurrValue(6.f);
    knob->HandleMouseDown(crPoint3(0.5f, 0.5f, 0.f), 0);
    // The spot at world x 1, depth 10, falls on screen x 0.55, so these positions lie left of it,
    // right on it and right of it. With start and end equal, a plain division by the extent would
    // give an infinity, or NaN on the spot itself.
    for (float x : {0.2f, 0.55f, 0.9f}) {
        knob->HandleMouseDrag(crPoint3(x, 0.5f, 0.f), 0);
        EXPECT_EQ(knob->GetCurrValue(), 6.f) << x;
    }
    // A real stretch maps: screen x 0.5 .. 0.6 (world x 0 .. 2 at depth 10).
    knob->SetAnimRange(crPoint3(0, 0, 10), crPoint3(2, 0, 10));
    knob->HandleMouseDown(crPoint3(0.5f, 0.5f, 0.f), 0);
    // 0.575 lies 0.075 into a stretch 0.1 wide, three quarters of the way, hence 7.5 of 10. The
    // tolerance is wider than in the other drag tests because the projection adds rounding of its
    // own.
    knob->HandleMouseDrag(crPoint3(0.575f, 0.5f, 0.f), 0);
    EXPECT_NEAR(knob->GetCurrValue(), 7.5f, 1e-3f);
}

TEST_F(GUIValueTest, TriggerOnlyOnMouseUpTellsTheHandlerOnce) {
    // Both rounds make the same moves and end at the same value, 0.1 * 20 = 2; the flag changes
    // just who hears of it. Without it the two drags and the release each call the handler, three
    // in all; with it the release alone does.
    for (bool onlyUp : {true, false}) {
        SCOPED_TRACE(onlyUp);
        fLog.clear();
        auto* knob = Make<vfGUIKnobCtrl>(onlyUp ? "Up" : "Every", 0.f, 10.f);
        if (onlyUp)
            knob->SetFlag(vfGUIKnobCtrl::kTriggerOnlyOnMouseUp);
        knob->SetHandler(new NotingCtrlProc(&fLog));
        knob->HandleMouseDown(crPoint3(0.5f, 0.5f, 0.f), 0);
        knob->HandleMouseDrag(crPoint3(0.5f, 0.45f, 0.f), 0);
        knob->HandleMouseDrag(crPoint3(0.5f, 0.40f, 0.f), 0);
        knob->HandleMouseUp(crPoint3(0.5f, 0.40f, 0.f), 0);
        EXPECT_FALSE(knob->IsDragging());
        EXPECT_EQ(fLog.size(), onlyUp ? 1u : 3u);
        EXPECT_NEAR(knob->GetCurrValue(), 2.f, 1e-4f);
        knob->SetHandler(nullptr);
    }
}

TEST_F(GUIValueTest, KnobCursorsFollowOrientationAndDrag) {
    auto* v = Make<vfGUIKnobCtrl>("V", 0.f, 1.f);
    auto* h = Make<vfGUIKnobCtrl>("H", 0.f, 1.f, {vfGUIKnobCtrl::kLeftRightOrientation});
    // Orientation picks the cursor, 14 for the upright knob and 16 for the left/right one, and a
    // drag in progress raises either by one. A mouse-down is enough to count as dragging, with no
    // move needed.
    EXPECT_EQ(v->IGetDesiredCursor(), 14u);
    EXPECT_EQ(h->IGetDesiredCursor(), 16u);
    v->HandleMouseDown(crPoint3(0.5f, 0.5f, 0.f), 0);
    h->HandleMouseDown(crPoint3(0.5f, 0.5f, 0.f), 0);
    EXPECT_EQ(v->IGetDesiredCursor(), 15u);
    EXPECT_EQ(h->IGetDesiredCursor(), 17u);
}

TEST_F(GUIValueTest, TheKnobMovesItsAnimationToTheValuesTime) {
    auto* knob = Make<vfGUIKnobCtrl>("Knob", 0.f, 10.f);
    // Without animation keys nothing is sent.
    knob->SetCurrValue(2.f);
    Deliver();
    EXPECT_TRUE(fAnims.empty());

    const voKey layer = LayerAnim(1.f, 3.f);
    // The two keys do different jobs: the layer animation supplies the times 1 and 3, the receiver
    // records the command. Value 5 of 0 .. 10 is halfway, so the time is 1 + 0.5 * 2 = 2.
    knob->SetAnimationKeys({fAnim->GetKey(), layer}, "Turn");
    knob->SetCurrValue(5.f);
    Deliver();
    ASSERT_EQ(fAnims.size(), 1u);
    EXPECT_TRUE(fAnims[0].goToTime);
    EXPECT_EQ(fAnims[0].name, "Turn");
    EXPECT_FLOAT_EQ(fAnims[0].time, 2.f) << "halfway along 1 .. 3";
    EXPECT_FLOAT_EQ(knob->GetAnimBegin(), 1.f);
    EXPECT_FLOAT_EQ(knob->GetAnimEnd(), 3.f);

    // Setting the flag sends nothing by itself; the command comes with the next value. Reversed,
    // the top of the range lies at the start of the animation, so value 10 goes to time 1 rather
    // than 3.
    knob->SetFlag(vfGUIKnobCtrl::kReverseValues);
    knob->SetCurrValue(10.f);
    Deliver();
    ASSERT_EQ(fAnims.size(), 2u);
    EXPECT_FLOAT_EQ(fAnims[1].time, 1.f);

    // A range of no extent sends the minimum itself.
    knob->SetRange(4.f, 4.f);
    // SetRange alone is enough to send a command. The 4 is the range's minimum passed on unmapped,
    // although the animation runs from 1 to 3; a progress bar sends the animation's begin in the
    // same situation.
    Deliver();
    ASSERT_EQ(fAnims.size(), 3u);
    EXPECT_FLOAT_EQ(fAnims[2].time, 4.f);
    EXPECT_FALSE(std::isnan(fAnims[2].time));
}

// ---- Up/down pairs ---------------------------------------------------------------

class GUIUpDownTest : public GUIValueTest {
protected:
    // The buttons reach the pair as reference messages, the type telling up from down. The noting
    // handler is set last, so fLog starts empty and holds just what a test causes.
    void SetUp() override {
        GUIValueTest::SetUp();
        fPair = Make<vfGUIUpDownPairMod>("Pair", 0.f, 3.f);
        fPair->SetStep(1.f);
        fUp = fMgr->AddLoaded<vfGUIButtonMod>("UpBtn");
        fDown = fMgr->AddLoaded<vfGUIButtonMod>("DownBtn");
        Adopt({fUp, fDown}); // the dialog holds them too, as on a page
        Request(fUp, vfGUIUpDownPairMod::kRefUpControl);
        Request(fDown, vfGUIUpDownPairMod::kRefDownControl);
        fPair->SetHandler(new NotingCtrlProc(&fLog));
    }
    void Request(vfGUIButtonMod* button, int8_t type) {
        fMgr->AddViaNotify(button->GetKey(),
                           new voGenRefMsg(fPair->GetKey(), voRefMsg::kOnCreate, -1, type),
                           voRefFlags::kActiveRef);
    }
    // The up button comes first, the down button second. The pair changes their visibility
    // directly, so this can be read without a Deliver.
    std::pair<bool, bool> Shown() const { return {fUp->IsVisible(), fDown->IsVisible()}; }

    vfGUIUpDownPairMod* fPair = nullptr;
    vfGUIButtonMod* fUp = nullptr;
    vfGUIButtonMod* fDown = nullptr;
};

TEST_F(GUIUpDownTest, ButtonsShowWhileTheValueCanMoveTheirWay) {
    ASSERT_EQ(fPair->GetUpControl(), fUp);
    ASSERT_EQ(fPair->GetDownControl(), fDown);
    // On taking a button the pair gives it its own handler and clears the flag for inheriting one
    // from the dialog. Without that, a button held by a dialog as well could end up calling the
    // dialog's handler instead of stepping the pair.
    EXPECT_EQ(fUp->GetHandler(), fPair->GetButtonProc());
    EXPECT_FALSE(fUp->HasFlag(vfGUIControlMod::kInheritProcFromDlg));

    fPair->SetCurrValue(3.f);
    EXPECT_EQ(Shown(), std::make_pair(false, true)) << "at the maximum only down shows";

    // The buttons call their handler as a click does.
    for (int i = 0; i < 5; ++i)
        fDown->DoSomething();
    // Three presses go from 3 down to 0 and the other two change nothing, yet all five reach the
    // pair's handler. The earlier SetCurrValue(3) is not among the entries: a value set from code
    // does not call it.
    EXPECT_EQ(fPair->GetCurrValue(), 0.f) << "stops at the minimum";
    EXPECT_EQ(Shown(), std::make_pair(true, false));
    EXPECT_EQ(fLog.size(), 5u) << "the pair's handler hears every press";

    fUp->DoSomething();
    EXPECT_EQ(fPair->GetCurrValue(), 1.f);
    EXPECT_EQ(Shown(), std::make_pair(true, true));

    fPair->SetEnabled(false);
    EXPECT_EQ(Shown(), std::make_pair(false, false)) << "a disabled pair hides both";
    fPair->SetEnabled(true);
    // The value is still 1 from the press of the up button. Shrinking the range to 0 .. 1 makes
    // that the maximum, so the up button must go without any change of value.
    fPair->SetRange(0.f, 1.f);
    EXPECT_EQ(Shown(), std::make_pair(false, true));
    fPair->SetHandler(nullptr);
}

TEST_F(GUIUpDownTest, ButtonsOutliveThePair) {
    fPair->SetCurrValue(1.f);
    fPair->SetHandler(nullptr);
    // Unregistering the pair leaves the buttons alive with its handler still set, so the handler
    // must notice that its pair is gone. fPair is cleared at once because it would point at a
    // destroyed object.
    test::Imp(fPair->GetKey())->UnRegister(); // the pair's page goes
    fPair = nullptr;
    Deliver();
    // The buttons still hold the pair's handler, which reaches no pair.
    fUp->DoSomething();
    fDown->DoSomething();
    // And a button going first is forgotten by a pair.
    auto* pair = Make<vfGUIUpDownPairMod>("Pair2", 0.f, 3.f);
    // Request can't be used here: it addresses fPair, which is null by now.
    fMgr->AddViaNotify(
        fUp->GetKey(),
        new voGenRefMsg(pair->GetKey(), voRefMsg::kOnCreate, -1, vfGUIUpDownPairMod::kRefUpControl),
        voRefFlags::kActiveRef);
    ASSERT_EQ(pair->GetUpControl(), fUp);
    test::Imp(fUp->GetKey())->UnRegister();
    fUp = nullptr;
    Deliver();
    EXPECT_EQ(pair->GetUpControl(), nullptr);
    // The second pair has lost its up button and was never given a down button, so updating what
    // is shown must cope with both being null. The down button pressed next still carries the
    // first pair's handler.
    pair->SetCurrValue(2.f);
    fDown->DoSomething();
}

// ---- Progress bars ---------------------------------------------------------------

class GUIProgressTest : public GUIValueTest {
protected:
    void SetUp() override {
        GUIValueTest::SetUp();
        // The timer manager is global, so one is added only where none exists yet. fTimers may
        // therefore stay null, and the tests go through Mgr() instead.
        if (!vogTimerCallbackMgr::Mgr())
            fTimers = fMgr->AddLoaded<voTimerCallbackManager>("Timers");
        fBar = Square<vfGUIProgressCtrl>("Bar", 0, 0, 10, 1);
        fBar->SetRange(0.f, 10.f);
    }
    size_t Timers() const { return vogTimerCallbackMgr::Mgr()->GetNumCallbacks(); }

    voTimerCallbackManager* fTimers = nullptr;
    vfGUIProgressCtrl* fBar = nullptr;
};

TEST_F(GUIProgressTest, AnimateToPercentagePlaysToTheFraction) {
    TestAudible* audible = Audible(fBar);
    // The sound set as 2 here shows up in the audible's log as 1, in the Play, SetLooping and Stop
    // entries alike.
    fBar->SetSoundIndex(vfGUIProgressCtrl::kAnimateSound, 2);
    fBar->SetAnimationKeys({fAnim->GetKey(), LayerAnim(0.f, 4.f)}, "Fill");
    fBar->SetCurrValue(0.f); // finds the animation's times
    Deliver();
    // Setting the value has also sent a command of its own. It is dropped here so the counts below
    // cover AnimateToPercentage alone.
    fAnims.clear();

    // Outside 0 .. 1, NaN included: nothing.
    for (float bad : {1.5f, -0.1f, std::numeric_limits<float>::quiet_NaN()}) {
        // NaN fails every comparison, so a check written as "below 0 or above 1" would let it
        // through; the value must be accepted only when it is shown to lie inside.
        fBar->AnimateToPercentage(bad);
        EXPECT_EQ(fBar->GetCurrValue(), 0.f) << bad;
    }
    Deliver();
    EXPECT_TRUE(fAnims.empty());
    EXPECT_EQ(Timers(), 0u);

    const size_t before = Timers();
    test::GameClock clock;
    fBar->AnimateToPercentage(0.5f);
    Deliver();
    EXPECT_EQ(fBar->GetCurrValue(), 5.f);
    // The value jumps to 5 at once while the animation plays there. Just one command may arrive: a
    // go-to-time sent for the new value as well would move the animation straight to its end
    // point.
    ASSERT_EQ(fAnims.size(), 1u);
    EXPECT_TRUE(fAnims[0].playToPercentage);
    EXPECT_FLOAT_EQ(fAnims[0].time, 0.5f);
    EXPECT_EQ(fAnims[0].name, "Fill");
    EXPECT_EQ(audible->fLog.Count("Play(1"), 1u);
    EXPECT_EQ(audible->fLog.Count("SetLooping(1"), 1u) << "looping";

    ASSERT_EQ(Timers(), before + 1);
    // No callback was pending before, so the first in the manager is the one the bar has just
    // added.
    const voTimerCallback* cb = vogTimerCallbackMgr::Mgr()->GetCallback(0);
    auto* timer = voTimerCallbackMsg::ConvertNoRef(cb->fMsg);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->fID, 99);
    ASSERT_EQ(timer->GetNumReceivers(), 1u);
    EXPECT_EQ(timer->GetReceiver(0), fBar->GetKey());
    EXPECT_TRUE(timer->HasBCastFlag(voMessage::kLocalPropagate));
    // The delay is the part of the animation that gets played: 0.5 of the 0 .. 4 seconds is 2
    // seconds.
    EXPECT_NEAR(cb->fTime - test::GameClock::Now(), 2.0, 1e-3) << "half of 4 seconds";

    // The timer's message stops the sound.
    crRef<voTimerCallbackMsg> arrived(new voTimerCallbackMsg(fBar->GetKey(), 99), crStealRef);
    // The message is handed to the bar directly, which saves waiting for the clock. The id must
    // match: 99 stops the sound, and the 98 below must leave the number of stops at one.
    fBar->MsgReceive(arrived.Get());
    Deliver();
    EXPECT_EQ(audible->fLog.Count("Stop(1"), 1u);
    // Another id does not.
    crRef<voTimerCallbackMsg> other(new voTimerCallbackMsg(fBar->GetKey(), 98), crStealRef);
    fBar->MsgReceive(other.Get());
    Deliver();
    EXPECT_EQ(audible->fLog.Count("Stop("), 1u);
}

TEST_F(GUIProgressTest, DontPlaySoundsStartsNoTimer) {
    TestAudible* audible = Audible(fBar);
    fBar->SetSoundIndex(vfGUIProgressCtrl::kAnimateSound, 1);
    fBar->SetAnimationKeys({fAnim->GetKey()}, "Fill");
    // A sound is assigned and an animation key is present, so this call is what keeps the bar
    // silent. The timer exists to stop the looping sound, so it goes as well, while the value and
    // the animation command stay.
    fBar->DontPlaySounds();
    const size_t before = Timers();
    fBar->AnimateToPercentage(1.f);
    Deliver();
    EXPECT_EQ(fBar->GetCurrValue(), 10.f);
    EXPECT_EQ(fAnims.size(), 1u);
    EXPECT_EQ(Timers(), before);
    EXPECT_EQ(audible->fLog.Count("Play("), 0u);
}

TEST_F(GUIProgressTest, WithoutKeysOnlyTheValueChanges) {
    const size_t before = Timers();
    fBar->AnimateToPercentage(0.25f);
    // The second value shows that the bar still works after animating with nothing to animate:
    // 0.25 first makes it 2.5, then it takes 7, and neither step sends a command.
    fBar->SetCurrValue(7.f);
    Deliver();
    EXPECT_TRUE(fAnims.empty());
    EXPECT_EQ(Timers(), before);
    EXPECT_EQ(fBar->GetCurrValue(), 7.f);
}

TEST_F(GUIProgressTest, AnEmptyRangeShowsTheStartOfTheAnimation) {
    fBar->SetAnimationKeys({fAnim->GetKey(), LayerAnim(0.f, 4.f)}, "Fill");
    fBar->SetRange(3.f, 3.f);
    Deliver();
    ASSERT_EQ(fAnims.size(), 1u);
    EXPECT_EQ(fAnims[0].time, 0.f) << "frame 0, not a division by zero";
    // Any fraction of an empty range is its one value: 3 + 0.5 * 0 = 3.
    fBar->AnimateToPercentage(0.5f);
    EXPECT_EQ(fBar->GetCurrValue(), 3.f);
}

} // namespace
