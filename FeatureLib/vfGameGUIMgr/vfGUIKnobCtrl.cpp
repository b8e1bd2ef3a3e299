/*
 * Turns a mouse drag into a value and shows it through the animation. HandleMouseDown fixes how
 * the drag is measured: fDragRangeMin and fDragRangeMax hold the screen stretch that maps onto
 * fMin to fMax, or fDragRangeMin is -1 for a drag relative to the press. HandleMouseDrag computes
 * the value from that, stores it with SetCurrValue and may fire the handler; HandleMouseUp runs
 * the same path once more with the drag ended.
 */
#include "vfGameGUIMgr/vfGUIKnobCtrl.h"

#include "CoreLib/crCheckedReader.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voInputCore/voInputInterface.h"
#include "voStatusLog/voStatusLog.h"

namespace {

bool ReadPoint(crCheckedReader& in, crPoint3* pt) {
    float x = 0.f, y = 0.f, z = 0.f;
    if (!in.Float(&x) || !in.Float(&y) || !in.Float(&z))
        return false;
    *pt = crPoint3(x, y, z);
    return true;
}

void WritePoint(crStream* stream, const crPoint3& pt) {
    stream->WriteLEFloat(pt.fX);
    stream->WriteLEFloat(pt.fY);
    stream->WriteLEFloat(pt.fZ);
}

} // namespace

void vfGUIKnobCtrl::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadAnimValueRecord(stream, mgr))
        return;
    crCheckedReader in(stream);
    std::vector<voKey> keys;
    ST::string name;
    crPoint3 start, end;
    // Everything is read into locals first, so a record cut short here assigns none of the four
    // members below.
    if (!IReadAnimation(stream, mgr, in, &keys, &name) || !ReadPoint(in, &start) ||
        !ReadPoint(in, &end)) {
        voStatusLog::RefuseRecord(ClassName(), "animation keys, name or drag range cut short");
        return;
    }
    fAnimationKeys = std::move(keys);
    fAnimName = name;
    fAnimStartPos = start;
    fAnimEndPos = end;
}

void vfGUIKnobCtrl::Write(crStream* stream, crResMgr* mgr) {
    IWriteAnimValueRecord(stream, mgr);
    WritePoint(stream, fAnimStartPos);
    WritePoint(stream, fAnimEndPos);
}

uint32_t vfGUIKnobCtrl::IGetDesiredCursor() const {
    if (HasFlag(kLeftRightOrientation))
        return fDragging ? voInputInterface::kCursorLeftRightDragging
                         : voInputInterface::kCursorLeftRightDraggable;
    return fDragging ? voInputInterface::kCursorUpDownDragging
                     : voInputInterface::kCursorUpDownDraggable;
}

void vfGUIKnobCtrl::SetCurrValue(float v) {
    vfGUIValueCtrl::SetCurrValue(v);
    // IShowValue is not given the value, so it must follow the base call that sets it.
    IShowValue(HasFlag(kReverseValues), EmptyRange::kMinValue);
}

void vfGUIKnobCtrl::HandleMouseDown(const crPoint3& pt, uint8_t) {
    fDragStart = pt;
    fDragValue = fValue;
    fDragging = true;
    if (HasFlag(kMapToAnimationRange)) {
        crPoint3 start = fAnimStartPos, end = fAnimEndPos;
        voSceneObject* target = GetTarget();
        const voCoordinateInterface* ci = target ? target->GetCoordinateInterface() : nullptr;
        if (ci && ci->GetParent()) {
            // The points are in the space of the target's parent, so they go through its
            // local-to-world matrix and then the dialog to reach the mouse's screen coordinates.
            const crMatrix44& l2w = ci->GetParent()->GetLocalToWorld();
            start = l2w * start;
            end = l2w * end;
        }
        if (vfGUIDialogMod* dlg = GetOwnerDlg()) {
            start = dlg->WorldToScreenPoint(start);
            end = dlg->WorldToScreenPoint(end);
        }
        if (HasFlag(kLeftRightOrientation)) {
            fDragRangeMin = start.fX;
            fDragRangeMax = end.fX;
        } else {
            fDragRangeMin = start.fY;
            fDragRangeMax = end.fY;
        }
    } else if (HasFlag(kMapToScreenRange)) {
        fDragRangeMin = 0.f;
        fDragRangeMax = 1.f;
    } else {
        fDragRangeMin = -1.f;
    }
}

void vfGUIKnobCtrl::HandleMouseUp(const crPoint3& pt, uint8_t modifiers) {
    // Cleared first, so that the test at the end of HandleMouseDrag passes and the handler hears
    // the release even with kTriggerOnlyOnMouseUp.
    fDragging = false;
    HandleMouseDrag(pt, modifiers);
}

void vfGUIKnobCtrl::HandleMouseDrag(const crPoint3& pt, uint8_t) {
    float value = fValue;
    const bool horizontal = HasFlag(kLeftRightOrientation);
    if (fDragRangeMin == -1.f) {
        // Measured from the press and fDragValue, not from the last event, so repeated events do
        // not add up. From value 5, moving 0.1 to the right gives 7, or 3 with kReverseValues.
        const float delta =
            horizontal ? (pt.fX - fDragStart.fX) * 20.f : (fDragStart.fY - pt.fY) * 20.f;
        value = HasFlag(kReverseValues) ? fDragValue - delta : fDragValue + delta;
    } else {
        const float a = fDragRangeMin, b = fDragRangeMax;
        if (a == b) {
            // A range of no extent maps nowhere: the value stays.
        } else if (horizontal) {
            // With a 0.2, b 0.6 and values from 0 to 10, x 0.3 gives 10 * 0.1 / 0.4 = 2.5.
            if (pt.fX < a)
                value = fMin;
            else if (pt.fX > b)
                value = fMax;
            else
                value = fMin + (fMax - fMin) * (pt.fX - a) / (b - a);
        } else {
            if (pt.fY > a)
                value = fMin;
            else if (pt.fY < b)
                value = fMax;
            else
                value = fMin + (fMax - fMin) * (a - pt.fY) / (a - b);
        }
        // Mirrors the value within its range: 2.5 in 0 to 10 becomes 7.5. With a equal to b the
        // value is still the stored one, and mirroring it would flip it on each event.
        if (a != b && HasFlag(kReverseValues))
            value = fMax - (value - fMin);
    }
    SetCurrValue(value);
    if (!(fDragging && HasFlag(kTriggerOnlyOnMouseUp)))
        DoSomething();
}
