// The controls the pointer alone drives: the click map's local points and
// reports, the drag bar (moving, anchored) and the draggable (reports,
// snapping back, a second press).
#include "GUITestSupport.h"

#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUIDragBarCtrl.h"
#include "vfGameGUIMgr/vfGUIDraggableMod.h"
#include "voInputCore/voInputInterface.h"

namespace {

using guitest::NotingCtrlProc;

// Handlers set by these tests append to fLog through a raw pointer, so each test that sets one
// takes it off again before it ends.
class GUIPointerCtrlTest : public guitest::GUIFixture {
protected:
    // One entry per call a handler gets, in order: "Do(name)" or "Ext(name,code)". Comparing the
    // whole vector also catches extra reports and wrong order.
    std::vector<std::string> fLog;
};

TEST_F(GUIPointerCtrlTest, ClickMapReportsZeroAndOneAtItsEdges) {
    auto* map = Square<vfGUIClickMapCtrl>("Map", 0, 0, 10, 2); // screen 0.4 .. 0.6
    // The last argument is half the side: at depth 10 the view is 20 units wide, so 2 units either
    // way give 0.5 - 0.1 to 0.5 + 0.1.
    Adopt({map});
    map->SetHandler(new NotingCtrlProc(&fLog));
    const crBounds3 b = map->GetBounds();

    map->HandleMouseUp(crPoint3(0.5f, 0.5f, 0.f), 0); // no press on it before
    EXPECT_TRUE(fLog.empty());

    // This press on the left edge starts the tracking that the next drag and release depend on.
    map->HandleMouseDown(crPoint3(b.GetMins().fX, 0.5f, 0.f), 0);
    map->HandleMouseDrag(crPoint3(0.5f, 0.5f, 0.f), 0);
    EXPECT_TRUE(fLog.empty()) << "drags are stored, not reported";
    EXPECT_NEAR(map->GetLastMouseDragPt().fX, 0.5f, 1e-4);
    // The release at the far corner must give exactly 1 in both directions, hence EXPECT_EQ rather
    // than a tolerance.
    map->HandleMouseUp(crPoint3(b.GetMaxs().fX, b.GetMaxs().fY, 0.f), 0);
    EXPECT_EQ(map->GetLastMouseUpPt().fX, 1.f);
    EXPECT_EQ(map->GetLastMouseUpPt().fY, 1.f);
    EXPECT_EQ(fLog, (std::vector<std::string>{"Do(Map)"}));

    // Set only now, so that the first drag could show the unflagged behaviour.
    map->SetFlag(vfGUIClickMapCtrl::kReportDragging);
    map->SetFlag(vfGUIClickMapCtrl::kReportHovering);
    map->HandleMouseHover(crPoint3(b.GetMins().fX, b.GetMins().fY, 0.f), 0);
    EXPECT_EQ(map->GetLastMousePt().fX, 0.f);
    EXPECT_EQ(map->GetLastMousePt().fY, 0.f);
    // Dragging reports are on by now, so the unchanged log shows that the release ended the
    // tracking.
    map->HandleMouseDrag(crPoint3(0.5f, 0.5f, 0.f), 0); // not tracking any more
    EXPECT_EQ(fLog, (std::vector<std::string>{"Do(Map)", "Ext(Map,1)"}));

    EXPECT_FALSE(map->HasFlag(vfGUIControlMod::kWantsInterest));
    EXPECT_EQ(map->IGetDesiredCursor(), uint32_t(voInputInterface::kCursorPoised));
    // A custom cursor replaces the poised one used by default.
    map->SetCustomCursor(voInputInterface::kCursorUp);
    EXPECT_EQ(map->IGetDesiredCursor(), uint32_t(voInputInterface::kCursorUp));
    map->SetHandler(nullptr);
}

TEST_F(GUIPointerCtrlTest, DragBarMovesItsObjectUnlessAnchored) {
    auto* bar = PlacedSquare<vfGUIDragBarCtrl>("Bar", 0, 0, 10, 1);
    // Spans 0.6 to 0.7 across the screen, the stretch in which both drags of the bar end.
    auto* other = Square("Other", 3, 0, 10, 1);
    Adopt({bar, other});
    const crPoint3 start = bar->GetObjectCenter();
    EXPECT_NEAR(start.fX, 0.5f, 1e-5);

    bar->SetAnchored(true);
    // An anchored bar still takes the press, drag and release; only its position stays put.
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.7f, 0.5f));
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseUp, 0.7f, 0.5f));
    EXPECT_NEAR(bar->GetObjectCenter().fX, 0.5f, 1e-5);
    EXPECT_EQ(bar->IGetDesiredCursor(), uint32_t(voInputInterface::kNullCursor));

    bar->SetAnchored(false);
    EXPECT_EQ(bar->IGetDesiredCursor(), uint32_t(voInputInterface::kCursor4WayDraggable));
    // Pressed 0.01 right of the centre. The bar keeps that distance while dragged, so the pointer
    // at 0.61 puts the centre at 0.6, not 0.61.
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.51f, 0.5f));
    EXPECT_EQ(bar->IGetDesiredCursor(), uint32_t(voInputInterface::kCursor4WayDragging));
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.61f, 0.45f));
    EXPECT_NEAR(bar->GetObjectCenter().fX, 0.6f, 1e-4);
    EXPECT_NEAR(bar->GetObjectCenter().fY, 0.45f, 1e-4);
    // Its object moved: the world position under the new centre.
    const crMatrix44 l2w = bar->GetTarget()->GetLocalToWorld();
    // 0.1 of the screen to the right is 0.1 * 20 = 2 units at depth 10. The next line's 0.05
    // upwards is 1 unit, positive because screen y grows downwards.
    EXPECT_NEAR(l2w.fMap[0][3], 2.f, 1e-3);
    EXPECT_NEAR(l2w.fMap[1][3], 1.f, 1e-3);
    // New centre 0.6 less the half width 1 / 20 = 0.05.
    EXPECT_NEAR(bar->GetBounds().GetMins().fX, 0.55f, 1e-4) << "its bounds follow";
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseUp, 0.61f, 0.45f));
    EXPECT_FALSE(bar->IsDragging());
}

TEST_F(GUIPointerCtrlTest, DraggableDropsAndSnapsBack) {
    auto* drag = PlacedSquare<vfGUIDraggableMod>("Drag", 0, 0, 10, 1,
                                                 {vfGUIDraggableMod::kAlwaysSnapBackToStart});
    Adopt({drag});
    drag->SetHandler(new NotingCtrlProc(&fLog));
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.52f, 0.5f));
    EXPECT_TRUE(drag->IsDragging());
    // Called directly while the first press is still held. Had it been accepted, the grab distance
    // would be 0.9 - 0.5 = 0.4 and the coming drag would put the centre at 0.32 instead of 0.7.
    drag->HandleMouseDown(crPoint3(0.9f, 0.9f, 0.f), 0); // a second press changes nothing
    EXPECT_EQ(drag->GetLastMousePt().fX, 0.52f);
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.72f, 0.3f));
    EXPECT_NEAR(drag->GetObjectCenter().fX, 0.7f, 1e-4);
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseUp, 0.72f, 0.3f));
    // Code 2 comes with the press, and Do marks the drop.
    EXPECT_EQ(fLog, (std::vector<std::string>{"Ext(Drag,2)", "Do(Drag)"}))
        << "drags are not reported without kReportDragging";
    EXPECT_NEAR(drag->GetObjectCenter().fX, 0.5f, 1e-4) << "back where it was picked up";
    EXPECT_NEAR(drag->GetObjectCenter().fY, 0.5f, 1e-4);

    // A cancelled drag reports kCancelled and snaps back too, without a drop.
    fLog.clear();
    drag->SetFlag(vfGUIDraggableMod::kReportDragging);
    drag->SetFlag(vfGUIDraggableMod::kHideCursorWhileDragging);
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDown, 0.5f, 0.5f));
    EXPECT_EQ(drag->IGetDesiredCursor(), uint32_t(voInputInterface::kCursorHidden));
    EXPECT_TRUE(Mouse(vfGUIEvents::kMouseDrag, 0.6f, 0.6f));
    // Passing true cancels: code 0 is the one reported drag, code 1 the cancel, and no Do follows.
    drag->StopDragging(true);
    EXPECT_EQ(fLog, (std::vector<std::string>{"Ext(Drag,2)", "Ext(Drag,0)", "Ext(Drag,1)"}));
    EXPECT_NEAR(drag->GetObjectCenter().fX, 0.5f, 1e-4);
    // The hiding flag is still set, but it counts only during a drag, so the idle cursor is back.
    EXPECT_EQ(drag->IGetDesiredCursor(), uint32_t(voInputInterface::kCursor4WayDraggable));
    drag->SetHandler(nullptr);
}

} // namespace
