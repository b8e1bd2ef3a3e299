/*
 * Turns the screen points of mouse events into control-local ones, stores them and then notifies
 * the handler, which can thus read the current point. A press sets fTracking; drags and releases
 * without it are ignored, while hovering needs no press.
 */
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"

#include "voInputCore/voInputInterface.h"

uint32_t vfGUIClickMapCtrl::IGetDesiredCursor() const {
    return fCustomCursor == -1 ? uint32_t(voInputInterface::kCursorPoised)
                               : static_cast<uint32_t>(fCustomCursor);
}

void vfGUIClickMapCtrl::HandleMouseDown(const crPoint3& pt, uint8_t) {
    crPoint3 local = pt;
    IScreenToLocalPt(local);
    fLastMousePt = fLastMouseDragPt = local;
    fTracking = true;
}

void vfGUIClickMapCtrl::HandleMouseDrag(const crPoint3& pt, uint8_t) {
    if (!fTracking)
        return;
    crPoint3 local = pt;
    IScreenToLocalPt(local);
    fLastMousePt = fLastMouseDragPt = local;
    if (HasFlag(kReportDragging))
        HandleExtendedEvent(kMouseDragged);
}

void vfGUIClickMapCtrl::HandleMouseUp(const crPoint3& pt, uint8_t) {
    if (!fTracking)
        return;
    crPoint3 local = pt;
    IScreenToLocalPt(local);
    fLastMousePt = fLastMouseUpPt = fLastMouseDragPt = local;
    // fTracking is still true while the handler runs and is cleared only afterwards.
    DoSomething();
    fTracking = false;
}

void vfGUIClickMapCtrl::HandleMouseHover(const crPoint3& pt, uint8_t) {
    crPoint3 local = pt;
    IScreenToLocalPt(local);
    fLastMousePt = local;
    if (HasFlag(kReportHovering))
        HandleExtendedEvent(kMouseHovered);
}
