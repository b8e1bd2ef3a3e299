// Controls on generated geometry seen through the dialog's camera: their
// screen boxes and hit polygons, the text map they size, focus, sounds, and
// how the dialog routes the mouse (nearest control, capture, drag and drop)
// and copes with controls and dialogs going in either order.
#include "GUITestSupport.h"

#include "vnSceneObject/voAudioInterface.h"
#include "voGImage/voDynamicTextMap.h"
#include "voMessage/voRenderMsg.h"
#include "voSurface/voLayer.h"

namespace {

using guitest::GUIMgrDouble;
using guitest::NotingDialogProc;
using guitest::TestGUICtrl;
using scenetest::TestAudible;

// A square's last two numbers are its depth and half its side. The camera puts a point at screen x
// = 0.5 + x / (2 * depth) and y = 0.5 - y / (2 * depth), with (0.5, 0.5) the middle of the screen.
// So a square of half side 2 at depth 10 spans 0.4 to 0.6 on both axes, and the expected numbers
// below come from this rule.
class GUIControlTest : public guitest::GUIFixture {
protected:
    void TearDown() override {
        // The handlers write into fLog through a bare pointer, and fLog is destroyed before the
        // members of the base fixture. Dropping the handler first means nothing can log into a
        // vector that is gone.
        fDlg->SetHandler(nullptr);
        GUIFixture::TearDown();
    }
    static crPoint3 At(float x, float y) { return crPoint3(x, y, 0.f); }

    // Shared by the dialog handler and the drop target of a test, so the entries of both would
    // appear in one order.
    std::vector<std::string> fLog;
};

// ---- Bounds and hit testing ------------------------------------------------------

TEST_F(GUIControlTest, BoxBoundsFollowTheCamera) {
    TestGUICtrl* ctrl = Square("Box", 0, 0, 10, 2);
    Adopt({ctrl});
    const crBounds3& b = ctrl->GetBounds();
    ASSERT_EQ(b.GetType(), kBoundsNormal);
    EXPECT_NEAR(b.GetMins().fX, 0.4f, 1e-5);
    EXPECT_NEAR(b.GetMaxs().fX, 0.6f, 1e-5);
    EXPECT_NEAR(b.GetMins().fY, 0.4f, 1e-5);
    EXPECT_NEAR(b.GetMaxs().fY, 0.6f, 1e-5);
    EXPECT_NEAR(b.GetMins().fZ, -1.f, 1e-5) << "widened to take the hit point's depth";
    // The hit box is widened toward the viewer, so the true depth has to be read from here. It is
    // what tells a near control from a far one when both lie under the mouse.
    EXPECT_NEAR(ctrl->GetScreenMinZ(), 10.f, 1e-4);
    EXPECT_EQ(ctrl->GetInitialBounds().GetType(), kBoundsNormal);

    // Screen y grows downward: a control above the axis shows higher up.
    TestGUICtrl* up = Square("Up", 0, 3, 10, 1);
    // The square covers y 2 to 4 at depth 10, so its screen edges are 0.5 - 4 / 20 = 0.3 and 0.5 -
    // 2 / 20 = 0.4. The larger world y gives the smaller screen y.
    Adopt({ctrl, up});
    EXPECT_NEAR(up->GetBounds().GetMaxs().fY, 0.4f, 1e-5);
    EXPECT_NEAR(up->GetBounds().GetMins().fY, 0.3f, 1e-5);

    // A mouse point has depth 0, which is inside the box only because its near side was moved to
    // -1; the control itself lies at depth 10.
    EXPECT_TRUE(ctrl->PointInBounds(At(0.5f, 0.5f)));
    EXPECT_FALSE(ctrl->PointInBounds(At(0.65f, 0.5f)));
    EXPECT_FALSE(ctrl->PointInBounds(crPoint3(0.5f, 0.5f, 20.f))) << "beyond its depth";
}

TEST_F(GUIControlTest, BoundsWaitForTheRenderModifier) {
    // A dialog of its own, with no camera yet.
    auto* dlg = fMgr->AddLoaded<vfGUIDialogMod>("Bare");
    TestGUICtrl* ctrl = Square("Waiting", 0, 0, 10, 2);
    // The slots must exist before the reference arrives, since the message names a slot by index
    // and an index outside the list is ignored.
    dlg->SetControlKeys({ctrl->GetKey()});
    fMgr->AddViaNotify(
        ctrl->GetKey(),
        new voGenRefMsg(dlg->GetKey(), voRefMsg::kOnCreate, 0, vfGUIDialogMod::kControlRef),
        voRefFlags::kActiveRef);
    EXPECT_EQ(ctrl->GetOwnerDlg(), dlg);
    EXPECT_FALSE(ctrl->PointInBounds(At(0.5f, 0.5f))) << "never hit before it has bounds";
    crPoint3 world;
    // Converting back needs the camera as well, so without one the call reports failure through
    // its result and the test does not look at the point.
    EXPECT_FALSE(dlg->ScreenToWorldPoint(0.5f, 0.5f, 10.f, world));
}

TEST_F(GUIControlTest, SquarePolygonKeepsFourCornersAndItsDiagonalIsOutside) {
    TestGUICtrl* ctrl = Square("Poly", 0, 0, 10, 2, {vfGUIControlMod::kBetterHitTesting});
    Adopt({ctrl});
    const std::vector<crPoint3>& pts = ctrl->GetBoundsPoints();
    ASSERT_EQ(pts.size(), 4u);
    // The fan (p0, p1, p2), (p0, p2, p3) shares the diagonal p0-p2. A point
    // exactly on it (the side test's cross product exactly 0) is outside,
    // though it lies within the square.
    const crPoint3 &p0 = pts[0], &p2 = pts[2];
    // The direction of the diagonal in screen space. The loop walks along it from p0 in steps of
    // one hundredth.
    const float dx = p2.fX - p0.fX, dy = p2.fY - p0.fY;
    bool found = false;
    // Starting at 10 and ending at 89 keeps the point clear of the corners. The square is 0.2 wide
    // on screen, so at i = 10 the point is 0.02 from the nearest sides and the 0.01 steps taken
    // below stay inside the square.
    for (int i = 10; i < 90 && !found; ++i) {
        const crPoint3 q(p0.fX + dx * float(i) / 100.f, p0.fY + dy * float(i) / 100.f, 0.f);
        // The same kind of cross product as in the side test, compared with exactly 0 and without
        // a tolerance. A point that rounding moved by the smallest amount falls into one of the
        // triangles and would not show the rule.
        if (dx * (q.fY - p0.fY) - dy * (q.fX - p0.fX) != 0.f)
            continue; // rounding put it beside the line
        found = true;
        EXPECT_FALSE(ctrl->PointInBounds(q)) << i;
        // Just beside it, on either side, is inside.
        EXPECT_TRUE(ctrl->PointInBounds(crPoint3(q.fX + 0.01f, q.fY + 0.01f, 0.f)));
        // Both offsets change x and y by the same sign, so they leave the line only while the
        // diagonal does not itself run that way. If the order of the square's corners changes,
        // these two checks have to change with it.
        EXPECT_TRUE(ctrl->PointInBounds(crPoint3(q.fX - 0.01f, q.fY - 0.01f, 0.f)));
    }
    // Without this the test would pass without checking anything if rounding moved every sampled
    // point off the line.
    ASSERT_TRUE(found) << "a point exactly on the diagonal";
    EXPECT_FALSE(ctrl->PointInBounds(At(0.39f, 0.5f)));
}

TEST_F(GUIControlTest, PolygonDropsCollinearAndConcaveCorners) {
    // A square with a vertex in the middle of each side: eight points, four
    // of them at 180 degrees.
    TestGUICtrl* ctrl = Control("Eight",
                                {{-2, -2, 10},
                                 {0, -2, 10},
                                 {2, -2, 10},
                                 {2, 0, 10},
                                 {2, 2, 10},
                                 {0, 2, 10},
                                 {-2, 2, 10},
                                 {-2, 0, 10}},
                                {vfGUIControlMod::kBetterHitTesting});
    Adopt({ctrl});
    // The four points in the middle of the sides add nothing to the outline, so only the real
    // corners are left.
    EXPECT_EQ(ctrl->GetBoundsPoints().size(), 4u);

    // A dart: the notch at (0, 0.5) points inward and goes.
    TestGUICtrl* dart = Control("Dart", {{-2, -2, 10}, {0, 0.5f, 10}, {2, -2, 10}, {0, 2, 10}},
                                {vfGUIControlMod::kBetterHitTesting});
    Adopt({ctrl, dart});
    // Taking the notch out leaves the triangle of the outer corners. The fan used for hit testing
    // needs a convex outline, so the area of the notch counts as part of the control.
    EXPECT_EQ(dart->GetBoundsPoints().size(), 3u);
}

TEST_F(GUIControlTest, VectorAngleIsSignedByTheScreenTurn) {
    const crPoint3 o(0, 0, 0);
    // The first argument is the corner and the other two are the ends of its arms. Turning from +x
    // to +y is a quarter turn, pi / 2 or about 1.5708, and swapping the arms only flips the sign.
    // That sign is what lets a concave corner be told from a convex one.
    EXPECT_NEAR(vfGUIControlMod::GetVectorAngle(o, crPoint3(1, 0, 0), crPoint3(0, 1, 0)), 1.5708f,
                1e-4);
    EXPECT_NEAR(vfGUIControlMod::GetVectorAngle(o, crPoint3(0, 1, 0), crPoint3(1, 0, 0)), -1.5708f,
                1e-4);
}

TEST_F(GUIControlTest, ScreenToLocalOnFlatBoundsGivesZeroOnThatAxis) {
    // A quad seen edge-on: every vertex at screen x 0.5.
    TestGUICtrl* edge = Control("Edge", {{0, -2, 8}, {0, 2, 8}, {0, 2, 12}, {0, -2, 12}});
    Adopt({edge});
    // The bounds have no width here, so dividing by their x extent would be a division by zero.
    // The y extent is normal, 0.375 to 0.625 from the nearer edge at depth 8.
    crPoint3 pt(0.5f, 0.5f, 3.f);
    edge->IScreenToLocalPt(pt);
    EXPECT_EQ(pt.fX, 0.f);
    EXPECT_TRUE(std::isfinite(pt.fY));
    // Depth is passed through as it came and is not scaled to the bounds.
    EXPECT_EQ(pt.fZ, 3.f);

    TestGUICtrl* box = Square("Box", 0, 0, 10, 2);
    Adopt({edge, box});
    // Local coordinates run from 0 to 1 across the box: x gives (0.6 - 0.4) / 0.2 = 1 and y gives
    // (0.4 - 0.4) / 0.2 = 0, the top right corner.
    crPoint3 corner(0.6f, 0.4f, 0.f);
    box->IScreenToLocalPt(corner);
    EXPECT_NEAR(corner.fX, 1.f, 1e-4);
    EXPECT_NEAR(corner.fY, 0.f, 1e-4);
}

TEST_F(GUIControlTest, ScreenAndWorldConvertBothWays) {
    const crPoint3 screen = fDlg->WorldToScreenPoint(crPoint3(3, -2, 10));
    EXPECT_NEAR(screen.fX, 0.65f, 1e-5);
    EXPECT_NEAR(screen.fY, 0.6f, 1e-5);
    EXPECT_NEAR(screen.fZ, 10.f, 1e-5);
    crPoint3 world;
    // The depth from the first conversion must go back in. A screen position alone stands for a
    // whole line of world points, and the depth picks the one at z = 10.
    ASSERT_TRUE(fDlg->ScreenToWorldPoint(screen.fX, screen.fY, screen.fZ, world));
    EXPECT_NEAR(world.fX, 3.f, 1e-4);
    EXPECT_NEAR(world.fY, -2.f, 1e-4);
    EXPECT_NEAR(world.fZ, 10.f, 1e-4);
}

// ---- Text map -------------------------------------------------------------------

// A pipeline whose screen is 800 x 600 pixels.
class Pipeline800 {
public:
    // The size comes from parameters shared by the whole program, so they are changed just for the
    // construction and put back at once. fSaved is declared before fPipe and is therefore filled
    // before anything is altered. An exception from the pipeline's constructor would skip the last
    // line and leave 800 x 600 behind.
    Pipeline800() : fSaved(voPipeline::fInitialPipeParams) {
        voPipeline::fInitialPipeParams.Windowed = true;
        voPipeline::fInitialPipeParams.Width = 800;
        voPipeline::fInitialPipeParams.Height = 600;
        fPipe = std::make_unique<test::RecordingPipeline>();
        voPipeline::fInitialPipeParams = fSaved;
    }
    voPipeline* Get() { return fPipe.get(); }

private:
    voPipeline::PipelineParams fSaved;
    std::unique_ptr<test::RecordingPipeline> fPipe;
};

TEST_F(GUIControlTest, TextMapIsSizedFromTheInitialBounds) {
    Pipeline800 pipe;
    ASSERT_EQ(pipe.Get()->Width(), 800u);
    struct Case {
        const char* what;
        bool scaled;
        uint32_t width;
    };
    // A control a hair wider than a quarter of the screen, so that the
    // camera's rounding cannot take the width below it.
    for (const Case& c :
         {Case{"scaled to 1024 x 768", true, 256}, Case{"the pipeline's 800 x 600", false, 200}}) {
        SCOPED_TRACE(c.what);
        // Each pass needs its own names, because the objects of the first pass are still there
        // during the second.
        const std::string name = c.scaled ? "Scaled" : "Native";
        TestGUICtrl* ctrl = Square(name, 0, 0, 8, 2.0005f);
        if (c.scaled)
            ctrl->SetFlag(vfGUIControlMod::kScaleTextWithResolution);
        Adopt({ctrl});
        auto* map = fMgr->AddLoaded<voDynamicTextMap>((name + "Map").c_str());
        auto* layer = fMgr->AddLoaded<voLayer>((name + "Layer").c_str());
        layer->InitToDefault();
        // Layer and map arrive as two separate references, and the control can set up the text
        // only once it has both.
        for (auto [obj, type] :
             {std::pair<crKeyedObject*, int8_t>{layer, vfGUIControlMod::kRefDynTextLayer},
              {map, vfGUIControlMod::kRefDynTextMap}}) {
            fMgr->AddViaNotify(obj->GetKey(),
                               new voGenRefMsg(ctrl->GetKey(), voRefMsg::kOnCreate, -1, type),
                               voRefFlags::kActiveRef);
        }
        ASSERT_EQ(ctrl->GetDynTextMap(), map);
        (new voRenderMsg(pipe.Get()))->Send();
        EXPECT_TRUE(map->HasCreateBeenCalled());
        EXPECT_EQ(map->GetVisibleWidth(), c.width);
        EXPECT_EQ(map->GetVisibleHeight(), c.scaled ? 192u : 150u);
        EXPECT_EQ(map->GetFontColor(), fDlg->GetColorScheme()->fForeColor) << "the dialog's scheme";
        EXPECT_TRUE(map->GetFontAntiAliasRGB());
        EXPECT_NE(layer->GetBlendFlags() & crGMatState::kBlendAlphaPremultiplied, 0u);
        // The image may be larger than its visible part, so the layer's scale maps the control's
        // surface onto the visible part alone.
        EXPECT_NEAR(layer->GetTransform().fMap[0][0],
                    float(map->GetVisibleWidth()) / float(map->GetWidth()), 1e-6);
        EXPECT_GE(ctrl->fUpdates, 1);

        // Only the first render message sets it up; a new device does again.
        map->Reset();
        (new voRenderMsg(pipe.Get()))->Send();
        EXPECT_FALSE(map->HasCreateBeenCalled());
        // The device message is sent by exact type and the queue is run afterwards, so the map is
        // checked only once delivery is over.
        auto* recreate = new voDeviceRecreateMsg(pipe.Get());
        recreate->SetBCastFlag(voMessage::kBCastByExactType);
        recreate->Send();
        fMgr->GetDispatch()->MsgQueueProcess();
        EXPECT_TRUE(map->HasCreateBeenCalled());
    }
}

TEST_F(GUIControlTest, TextMapGrowsByWhatTheControlAsks) {
    TestGUICtrl* ctrl =
        Square("Grow", 0, 0, 8, 2.0005f, {vfGUIControlMod::kScaleTextWithResolution});
    ctrl->fGrowBy = 300;
    Adopt({ctrl});
    auto* map = fMgr->AddLoaded<voDynamicTextMap>("GrowMap");
    auto* layer = fMgr->AddLoaded<voLayer>("GrowLayer");
    layer->InitToDefault();
    ctrl->SetDynTextMap(layer, map);
    crRef<voRenderMsg> render(new voRenderMsg(&fPipe), crStealRef);
    // Handed straight to the control and not broadcast, so no other receiver takes part.
    ctrl->MsgReceive(render.Get());
    EXPECT_EQ(map->GetVisibleWidth(), 256u) << "the visible size stays";
    // The 300 extra pixels are added to the visible 256, which makes at least 556. The layer shows
    // 256 of them, and 256 / 556 is about 0.46, hence the bound of 0.5 below.
    EXPECT_GE(map->GetWidth(), 556u) << "the image takes the extra";
    EXPECT_LT(layer->GetTransform().fMap[0][0], 0.5f);
}

// ---- Focus, visibility, sounds -------------------------------------------------------

TEST_F(GUIControlTest, AHiddenFocusedControlLosesTheFocus) {
    TestGUICtrl* a = Square("A", 0, 0, 10, 1);
    TestGUICtrl* b = Square("B", 3, 0, 10, 1);
    Adopt({a, b});
    fDlg->SetHandler(new NotingDialogProc(&fLog));
    fDlg->SetFocus(a);
    // Setting the same focus twice must not tell the handler again, which is why the log at the
    // end has one entry for A.
    fDlg->SetFocus(a);    // no change
    b->SetVisible(false); // not focused: the focus stays
    EXPECT_EQ(fDlg->GetFocus(), a);
    a->SetVisible(false);
    EXPECT_EQ(fDlg->GetFocus(), nullptr);
    EXPECT_FALSE(a->IsFocused());
    // Entries read as old control, then ">", then new control, with "-" for none. "Focus(->A)" is
    // the focus going from nothing to A.
    EXPECT_EQ(fLog, (std::vector<std::string>{"Focus(->A)", "Focus(A>-)"}));
}

TEST_F(GUIControlTest, FocusOnAControlOfAnotherDialogMovesThere) {
    TestGUICtrl* mine = Square("Mine", 0, 0, 10, 1);
    Adopt({mine});
    auto* other = fMgr->AddLoaded<vfGUIDialogMod>("Other");
    TestGUICtrl* theirs = Square("Theirs", 3, 0, 10, 1);
    other->SetControlKeys({theirs->GetKey()});
    fMgr->AddViaNotify(
        theirs->GetKey(),
        new voGenRefMsg(other->GetKey(), voRefMsg::kOnCreate, 0, vfGUIDialogMod::kControlRef),
        voRefFlags::kActiveRef);
    // The handler sits on fDlg alone, so it hears of Mine losing the focus but not of Theirs
    // gaining it in the other dialog.
    fDlg->SetHandler(new NotingDialogProc(&fLog));
    fDlg->SetFocus(mine);
    fDlg->SetFocus(theirs);
    EXPECT_EQ(fDlg->GetFocus(), nullptr);
    EXPECT_EQ(other->GetFocus(), theirs);
    EXPECT_TRUE(theirs->IsFocused());
    EXPECT_FALSE(mine->IsFocused());
    EXPECT_EQ(fLog.back(), "Focus(Mine>-)");
}

TEST_F(GUIControlTest, PlaySoundReachesTheAudible) {
    TestGUICtrl* ctrl = Square("Noisy", 0, 0, 10, 1);
    voSceneObject* so = ctrl->GetTarget();
    ASSERT_NE(so, nullptr);
    auto* audio = fMgr->AddLoaded<voAudioInterface>("NoisyAudio");
    auto* audible = fMgr->AddLoaded<TestAudible>("NoisyAudible");
    // The sound travels from the control to its scene object, then to the audio interface and on
    // to the audible, so each link has to be in place before PlaySound.
    Link(so, audio, voObjRefMsg::kInterface);
    fMgr->AddViaNotify(
        audible->GetKey(),
        new voIntRefMsg(audio->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
        voRefFlags::kActiveRef);
    // The first number is the event and the second the sound, counted from 1 so that 0 can mean
    // none. Event 0 was never given a sound, which is what the next call relies on.
    ctrl->SetSoundIndex(1, 3);
    ctrl->PlaySound(0); // index 0: no sound
    ctrl->PlaySound(5); // past the list
    EXPECT_EQ(audible->fLog.Count("Play"), 0u);
    ctrl->PlaySound(1, true);
    fMgr->GetDispatch()->MsgQueueProcess();
    EXPECT_EQ(audible->fLog.Count("SetTime(0,2)"), 1u);
    EXPECT_EQ(audible->fLog.Count("Play(2)"), 1u) << "1-based index 3 is sound 2";
    EXPECT_EQ(audible->fLog.Count("SetLooping(1,2)"), 1u);
}

// ---- Mouse routing ------------------------------------------------------------------

TEST_F(GUIControlTest, TheNearestControlWinsAndAtEqualDepthTheFirst) {
    // All four cover 0.4 to 0.6 on screen, since half side and depth grow together: 4 / 40, 2 / 20
    // and 1 / 10 are each 0.1. Depth, list order and the flag are then all that can decide between
    // them.
    TestGUICtrl* far = Square("Far", 0, 0, 20, 4);
    TestGUICtrl* first = Square("First", 0, 0, 10, 2);
    TestGUICtrl* second = Square("Second", 0, 0, 10, 2);
    TestGUICtrl* ghost = Square("Ghost", 0, 0, 5, 1, {vfGUIControlMod::kIntangible});
    Adopt({far, first, second, ghost});
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseMove, 0.5f, 0.5f));
    EXPECT_EQ(fDlg->GetMousedCtrl(), first);
    // The log gives screen positions in thousandths, so 0.5 is written as 500.
    EXPECT_EQ(first->fCalls, (std::vector<std::string>{"Hover(500,500)"}));
    EXPECT_TRUE(second->fCalls.empty());
    EXPECT_TRUE(ghost->fCalls.empty()) << "intangible controls are not hit";

    // Hidden or disabled controls are passed over.
    first->SetEnabled(false);
    second->SetVisible(false);
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
    EXPECT_EQ(fDlg->GetMousedCtrl(), far);
    EXPECT_EQ(fDlg->GetFocus(), far);
    // The wheel travels as the point's depth.
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseWheel, 0.5f, 0.5f, 120.f));
    EXPECT_EQ(far->fCalls.back(), "Wheel(500,500)");
    EXPECT_FALSE(Mouse(vfGUIEvents::kMouseMove, 0.95f, 0.95f)) << "nothing there";
}

TEST_F(GUIControlTest, ACapturedControlGetsMovesAndTheReleaseOutsideIt) {
    // Grab spans 0.45 to 0.55 and Other 0.65 to 0.75 in x, so the drag to 0.7 is well inside
    // Other. The flag is what makes the press capture the mouse.
    TestGUICtrl* grab = Square("Grab", 0, 0, 10, 1, {vfGUIControlMod::kWantsInterest});
    TestGUICtrl* other = Square("Other", 4, 0, 10, 1);
    Adopt({grab, other});
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
    EXPECT_EQ(fDlg->GetControlOfInterest(), grab);
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.7f, 0.5f)); // over Other
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseUp, 0.9f, 0.9f));   // over nothing
    EXPECT_EQ(grab->fCalls,
              (std::vector<std::string>{"Down(500,500)", "Drag(700,500)", "Up(900,900)"}));
    EXPECT_TRUE(other->fCalls.empty());
    // The release ends the capture even though it happened outside the control. Otherwise Grab
    // would go on taking the mouse for good.
    EXPECT_EQ(fDlg->GetControlOfInterest(), nullptr);
}

TEST_F(GUIControlTest, HidingTheDialogClearsTheCapture) {
    TestGUICtrl* grab = Square("Grab", 0, 0, 10, 1, {vfGUIControlMod::kWantsInterest});
    Adopt({grab});
    // Stands in for the GUI manager and must exist before Show, as both Show and Hide are recorded
    // by it.
    GUIMgrDouble gui;
    fDlg->Show();
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
    ASSERT_EQ(fDlg->GetControlOfInterest(), grab);
    fDlg->Hide();
    EXPECT_EQ(fDlg->GetControlOfInterest(), nullptr);
    EXPECT_FALSE(Mouse(vfGUIEvents::kMouseMove, 0.9f, 0.9f)) << "no capture any more";
    EXPECT_EQ(gui.fCalls, (std::vector<std::string>{"Show", "Hide"}));
}

// A drop target that takes the elements it is told to.
class PickyTarget : public vfGUIDropTargetProc {
public:
    // With no element to refuse, everything is accepted, because the test never drags a null
    // element. The log is borrowed and must outlive the target.
    explicit PickyTarget(std::vector<std::string>* log, vfGUIListElement* refuse = nullptr)
        : fLog(log), fRefuse(refuse) {}
    bool CanEat(vfGUIListElement* element, vfGUIControlMod*) override {
        fLog->push_back("CanEat");
        return element != fRefuse;
    }
    void Eat(vfGUIListElement*, vfGUIControlMod* source, vfGUIControlMod* target) override {
        fLog->push_back("Eat(" + NotingDialogProc::Name(source) + ">" +
                        NotingDialogProc::Name(target) + ")");
    }

private:
    std::vector<std::string>* fLog;
    vfGUIListElement* fRefuse;
};

TEST_F(GUIControlTest, ADropRefusedByOneElementDoesNothing) {
    TestGUICtrl* source = Square("Source", -4, 0, 10, 1);
    TestGUICtrl* bin = Square("Bin", 4, 0, 10, 1);
    Adopt({source, bin});
    // The elements are only handed on, never looked into.
    int a = 0, b = 0;
    // The two addresses serve only as distinct identities. Reading through these pointers would be
    // undefined, so the path of a drop may compare and pass them on but nothing more.
    auto* first = reinterpret_cast<vfGUIListElement*>(&a);
    auto* second = reinterpret_cast<vfGUIListElement*>(&b);

    for (const bool refuseSecond : {true, false}) {
        SCOPED_TRACE(refuseSecond ? "one refused" : "all taken");
        fLog.clear();
        bin->SetDropTargetHdlr(new PickyTarget(&fLog, refuseSecond ? second : nullptr));
        // Empties what the pass before left, so that entering drag mode with nothing to drag is
        // really tested in both passes.
        fDlg->ClearDragList();
        fDlg->EnterDragMode(source);
        EXPECT_FALSE(fDlg->IsInDragMode()) << "nothing to drag";
        fDlg->AddToDragList(first);
        fDlg->AddToDragList(second);
        fDlg->EnterDragMode(source);
        ASSERT_TRUE(fDlg->IsInDragMode());
        EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.7f, 0.5f));
        EXPECT_TRUE(Mouse(vfGUIEvents::kMouseUp, 0.7f, 0.5f));
        EXPECT_FALSE(fDlg->IsInDragMode());
        // All elements are asked before any is eaten. In the refused case the first one was
        // accepted, yet it is not eaten either: a drop goes through whole or not at all.
        if (refuseSecond)
            EXPECT_EQ(fLog, (std::vector<std::string>{"CanEat", "CanEat"}));
        else
            EXPECT_EQ(fLog, (std::vector<std::string>{"CanEat", "CanEat", "Eat(Source>Bin)",
                                                      "Eat(Source>Bin)"}));
        EXPECT_TRUE(bin->fCalls.empty()) << "a drag is not a click";
    }
}

// ---- Either may go first ---------------------------------------------------------------

TEST_F(GUIControlTest, AControlThatGoesTakesTheFocusAndCaptureWithIt) {
    TestGUICtrl* grab = Square("Grab", 0, 0, 10, 1, {vfGUIControlMod::kWantsInterest});
    Adopt({grab});
    ASSERT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
    ASSERT_EQ(fDlg->GetFocus(), grab);
    // The control's reference goes away, as when its page is unloaded.
    RefToDialog(grab, vfGUIDialogMod::kControlRef, 0, voRefMsg::kOnRemove);
    EXPECT_EQ(fDlg->GetControl(0), nullptr);
    EXPECT_EQ(fDlg->GetFocus(), nullptr);
    EXPECT_EQ(fDlg->GetControlOfInterest(), nullptr);
    EXPECT_EQ(grab->GetOwnerDlg(), nullptr);
    EXPECT_FALSE(Mouse(vfGUIEvents::kMouseMove, 0.5f, 0.5f));
    // An index outside the list is ignored.
    RefToDialog(grab, vfGUIDialogMod::kControlRef, 7, voRefMsg::kOnCreate);
    EXPECT_EQ(grab->GetOwnerDlg(), nullptr);
}

TEST_F(GUIControlTest, ADialogThatGoesFirstLeavesItsControlsWithoutOwner) {
    TestGUICtrl* ctrl = Square("Stays", 0, 0, 10, 1);
    {
        // The reference takes over the count that new gave, so the dialog is destroyed at the
        // closing brace while the control lives on. It has no key, and the message is therefore
        // built and handed over by hand.
        crRef<vfGUIDialogMod> dlg(new vfGUIDialogMod, crStealRef);
        dlg->SetControlKeys({ctrl->GetKey()});
        crRef<voGenRefMsg> ref(
            new voGenRefMsg(voKey(), voRefMsg::kOnCreate, 0, vfGUIDialogMod::kControlRef),
            crStealRef);
        ref->SetRef(ctrl);
        dlg->MsgReceive(ref.Get());
        ASSERT_EQ(ctrl->GetOwnerDlg(), dlg.Get());
        // The dialog goes while this control has its focus, the case in which both sides still
        // point at each other.
        dlg->SetFocus(ctrl);
    }
    EXPECT_EQ(ctrl->GetOwnerDlg(), nullptr);
    // Nothing it does now reaches the dialog that went.
    ctrl->SetVisible(false);
    // Each of these calls would normally turn to the owner, so each would touch a destroyed dialog
    // if the owner pointer had been kept.
    ctrl->SetInteresting(true);
    EXPECT_EQ(ctrl->GetColorScheme(), nullptr);
}

} // namespace
