// vfGUIDragBarCtrl: a handle by which the player moves a whole dialog. It
// moves its own scene object with the mouse (the dialog's controls move
// with that object) and makes every control of its dialog recompute its
// bounds, so that they keep reacting where they are shown. An anchored bar
// ignores the mouse. No handler is ever called. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"

class vfGUIDragBarCtrl : public vfGUIControlMod {
    VO_CREATABLE(vfGUIDragBarCtrl, vfGUIControlMod)
public:
    vfGUIDragBarCtrl() { SetFlag(kWantsInterest); }

    // Record: the control record alone.
    uint32_t IGetDesiredCursor() const override;
    // The bar moves, so its bounds are never kept.
    void UpdateBounds(const crMatrix44* invXformMatrix = nullptr, bool force = false) override;
    void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseUp(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) override;

    virtual void SetAnchored(bool anchored) { fAnchored = anchored; }
    virtual bool IsAnchored() const { return fAnchored; }
    bool IsDragging() const { return fDragging; }

private:
    // Moves the bar to the point plus the offset and brings every control
    // of the dialog up to date.
    void IMoveTo(const crPoint3& pt);

    crPoint3 fDragOffset{0.f, 0.f, 0.f}; // screen centre minus the press point
    bool fDragging = false;
    bool fAnchored = false;
};
