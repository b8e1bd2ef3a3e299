// vfGUIKnobCtrl: a knob or slider. The player drags it and the value
// follows the mouse, relative to where the drag began or mapped onto a
// stretch of the screen; an animation moved to the matching time shows the
// value. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vfGameGUIMgr/vfGUIAnimValueCtrl.h"

#include <vector>

class vfGUIKnobCtrl : public vfGUIAnimValueCtrl {
    VO_CREATABLE(vfGUIKnobCtrl, vfGUIValueCtrl)
public:
    enum OurFlags {
        kReverseValues = kDerivedFlagsStart, // the value runs from the maximum
        kLeftRightOrientation,               // horizontal drag
        kMapToScreenRange,                   // the whole screen maps onto the range
        kTriggerOnlyOnMouseUp,               // the handler hears only the release
        kMapToAnimationRange,                // the animation's start..end on screen maps
    };

    vfGUIKnobCtrl() { SetFlag(kWantsInterest); }

    // Record: the value record, u32 key count and the animation keys, safe
    // string animation name, the drag range's start and end points (three
    // f32 each). Reading sets the value to the minimum and forgets the
    // animation times.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    uint32_t IGetDesiredCursor() const override;
    void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseUp(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) override;
    // Keeps the value in range and moves the animation to it.
    void SetCurrValue(float v) override;

    void SetAnimRange(const crPoint3& start, const crPoint3& end) {
        fAnimStartPos = start;
        fAnimEndPos = end;
    }
    bool IsDragging() const { return fDragging; }

private:
    crPoint3 fDragStart; // screen point of the press
    float fDragValue = 0.f;
    bool fDragging = false;
    crPoint3 fAnimStartPos; // drag range along the animation, parent's space
    crPoint3 fAnimEndPos;
    float fDragRangeMin = 0.f; // -1: relative dragging
    float fDragRangeMax = 0.f;
};
