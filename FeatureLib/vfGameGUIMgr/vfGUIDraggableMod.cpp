/*
 * Moves a control with the mouse between a press and a release, keeping the grabbed point under
 * the pointer. fDragging gates each step: a press starts a drag only when none is running, and the
 * later steps do nothing without one.
 */
#include "vfGameGUIMgr/vfGUIDraggableMod.h"

#include "voInputCore/voInputInterface.h"

uint32_t vfGUIDraggableMod::IGetDesiredCursor() const {
    if (!fDragging)
        return voInputInterface::kCursor4WayDraggable;
    return HasFlag(kHideCursorWhileDragging) ? voInputInterface::kCursorHidden
                                             : voInputInterface::kCursor4WayDragging;
}

void vfGUIDraggableMod::UpdateBounds(const crMatrix44* invXformMatrix, bool force) {
    vfGUIControlMod::UpdateBounds(invXformMatrix, force);
    IInvalidateBounds();
}

void vfGUIDraggableMod::HandleMouseDown(const crPoint3& pt, uint8_t) {
    if (fDragging)
        return;
    fLastMousePt = pt;
    fDragging = true;
    fOrigCenter = GetObjectCenter();
    // Centre minus press point, so the control does not jump: centre x 0.50 pressed at 0.53 gives
    // -0.03, and a drag to 0.60 puts the centre at 0.57.
    fDragOffset = crPoint3(fOrigCenter.fX - pt.fX, fOrigCenter.fY - pt.fY, fOrigCenter.fZ - pt.fZ);
    SetObjectCenter(pt.fX + fDragOffset.fX, pt.fY + fDragOffset.fY);
    HandleExtendedEvent(kStartingDrag);
}

void vfGUIDraggableMod::HandleMouseDrag(const crPoint3& pt, uint8_t) {
    if (!fDragging)
        return;
    fLastMousePt = pt;
    SetObjectCenter(pt.fX + fDragOffset.fX, pt.fY + fDragOffset.fY);
    if (HasFlag(kReportDragging))
        HandleExtendedEvent(kDragging);
}

void vfGUIDraggableMod::HandleMouseUp(const crPoint3& pt, uint8_t) {
    if (!fDragging)
        return;
    fLastMousePt = pt;
    // Cleared before the drop event, so a StopDragging call from the handler returns at once and
    // sends no kCancelled.
    fDragging = false;
    SetObjectCenter(pt.fX + fDragOffset.fX, pt.fY + fDragOffset.fY);
    DoSomething(); // the drop
    // Follows the drop event, so the handler still finds the control where it was dropped.
    if (HasFlag(kAlwaysSnapBackToStart))
        SetObjectCenter(fOrigCenter.fX, fOrigCenter.fY);
}

void vfGUIDraggableMod::StopDragging(bool cancel) {
    if (!fDragging)
        return;
    fDragging = false;
    if (cancel)
        HandleExtendedEvent(kCancelled);
    if (HasFlag(kAlwaysSnapBackToStart))
        SetObjectCenter(fOrigCenter.fX, fOrigCenter.fY);
}
