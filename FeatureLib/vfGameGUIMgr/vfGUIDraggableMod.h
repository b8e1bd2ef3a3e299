// vfGUIDraggableMod: a control the player picks up and moves with the
// mouse. It reports the start of a drag, each movement (with
// kReportDragging), the drop (DoSomething) and a cancelled drag to its
// handler, and may snap back to where it was picked up. A push button can
// use a hidden draggable as what follows the mouse when the button is
// dragged. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"

class vfGUIDraggableMod : public vfGUIControlMod {
    VO_CREATABLE(vfGUIDraggableMod, vfGUIControlMod)
public:
    enum OurFlags {
        kReportDragging = kDerivedFlagsStart,
        kHideCursorWhileDragging,
        kAlwaysSnapBackToStart,
    };
    enum ExtendedEvents : uint32_t { kDragging = 0, kCancelled = 1, kStartingDrag = 2 };

    vfGUIDraggableMod() { SetFlag(kWantsInterest); }

    // Record: the control record alone.
    uint32_t IGetDesiredCursor() const override;
    // The draggable moves, so its bounds are never kept.
    void UpdateBounds(const crMatrix44* invXformMatrix = nullptr, bool force = false) override;
    void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseUp(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) override;

    // Ends a drag without the drop event; cancel reports kCancelled.
    void StopDragging(bool cancel);
    bool IsDragging() const { return fDragging; }
    const crPoint3& GetLastMousePt() const { return fLastMousePt; }

private:
    crPoint3 fDragOffset{0.f, 0.f, 0.f};  // screen centre minus the press point
    crPoint3 fLastMousePt{0.f, 0.f, 0.f}; // screen coordinates
    crPoint3 fOrigCenter{0.f, 0.f, 0.f};  // the screen centre when the drag began
    bool fDragging = false;
};
