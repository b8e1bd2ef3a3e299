/*
 * Moves the bar's object with the mouse by keeping its centre at a fixed offset from the cursor
 * between press and release, and refreshes the dialog's control bounds after each move.
 */
#include "vfGameGUIMgr/vfGUIDragBarCtrl.h"

#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "voInputCore/voInputInterface.h"

uint32_t vfGUIDragBarCtrl::IGetDesiredCursor() const {
    if (fAnchored)
        return voInputInterface::kNullCursor;
    return fDragging ? voInputInterface::kCursor4WayDragging
                     : voInputInterface::kCursor4WayDraggable;
}

void vfGUIDragBarCtrl::UpdateBounds(const crMatrix44* invXformMatrix, bool force) {
    vfGUIControlMod::UpdateBounds(invXformMatrix, force);
    IInvalidateBounds();
}

void vfGUIDragBarCtrl::IMoveTo(const crPoint3& pt) {
    SetObjectCenter(pt.fX + fDragOffset.fX, pt.fY + fDragOffset.fY);
    if (vfGUIDialogMod* dlg = GetOwnerDlg())
        dlg->UpdateAllBounds();
}

void vfGUIDragBarCtrl::HandleMouseDown(const crPoint3& pt, uint8_t) {
    if (fAnchored)
        return;
    fDragging = true;
    const crPoint3& center = GetObjectCenter();
    // Keeps the bar from jumping to the cursor: a centre at x 0.50 pressed at 0.45 gives an offset
    // of 0.05, so a drag to 0.55 puts the centre at 0.60.
    fDragOffset = crPoint3(center.fX - pt.fX, center.fY - pt.fY, center.fZ - pt.fZ);
    IMoveTo(pt);
}

void vfGUIDragBarCtrl::HandleMouseDrag(const crPoint3& pt, uint8_t) {
    if (fAnchored)
        return;
    IMoveTo(pt);
}

void vfGUIDragBarCtrl::HandleMouseUp(const crPoint3& pt, uint8_t) {
    if (fAnchored)
        return;
    fDragging = false;
    IMoveTo(pt);
}
