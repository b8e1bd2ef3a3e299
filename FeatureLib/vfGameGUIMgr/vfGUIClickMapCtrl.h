// vfGUIClickMapCtrl: reports where inside its area the mouse was pressed,
// dragged, hovered or released, in coordinates local to the control (0 to 1
// across its bounds). It draws nothing; scripts and the journal book read
// the last points it stored. It does not capture the mouse: a release
// reaches it only while the pointer is over it. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"

class vfGUIClickMapCtrl : public vfGUIControlMod {
    VO_CREATABLE(vfGUIClickMapCtrl, vfGUIControlMod)
public:
    enum OurFlags { kReportDragging = kDerivedFlagsStart, kReportHovering };
    enum ExtendedEvents : uint32_t { kMouseDragged = 0, kMouseHovered = 1 };

    vfGUIClickMapCtrl() = default;

    // Record: the control record alone.
    uint32_t IGetDesiredCursor() const override;
    void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseUp(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseHover(const crPoint3& pt, uint8_t modifiers) override;

    const crPoint3& GetLastMousePt() const { return fLastMousePt; }
    const crPoint3& GetLastMouseUpPt() const { return fLastMouseUpPt; }
    const crPoint3& GetLastMouseDragPt() const { return fLastMouseDragPt; }
    // -1 restores the default cursor.
    void SetCustomCursor(int32_t cursor = -1) { fCustomCursor = cursor; }

private:
    crPoint3 fLastMousePt{0.f, 0.f, 0.f};
    crPoint3 fLastMouseUpPt{0.f, 0.f, 0.f};
    crPoint3 fLastMouseDragPt{0.f, 0.f, 0.f};
    bool fTracking = false;     // a press on the map is in progress
    int32_t fCustomCursor = -1; // -1: the default
};
