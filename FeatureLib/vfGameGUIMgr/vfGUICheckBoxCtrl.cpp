/*
 * Loads, saves and runs a two-state control that flips when a press on it is followed by a release
 * inside its bounds. HandleMouseDown sets fClicking, and HandleMouseUp clears it, toggles through
 * SetChecked and only then calls the handler, which therefore sees the new state. Read and Write
 * share one field order after the control record and must change together.
 */
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"

#include "CoreLib/crCheckedReader.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "voInputCore/voInputInterface.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voStatusLog/voStatusLog.h"

void vfGUICheckBoxCtrl::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadControlRecord(stream, mgr))
        return;
    crCheckedReader in(stream);
    std::vector<voKey> keys;
    ST::string name;
    uint8_t checked = 0;
    // The values land in locals, so a record cut short here keeps the old keys, name and state,
    // although the base control fields are already replaced.
    if (!vfGUIReadKeyList(stream, mgr, &keys) || !in.SafeString(&name, ST::check_validity) ||
        !in.Byte(&checked)) {
        voStatusLog::RefuseRecord(ClassName(), "animation keys, name or state cut short");
        return;
    }
    fAnimationKeys = std::move(keys);
    fAnimName = name;
    fChecked = checked != 0;
}

void vfGUICheckBoxCtrl::Write(crStream* stream, crResMgr* mgr) {
    vfGUIControlMod::Write(stream, mgr);
    vfGUIWriteKeyList(stream, mgr, fAnimationKeys);
    stream->WriteSafeString(fAnimName);
    stream->WriteByte(fChecked ? 1 : 0);
}

uint32_t vfGUICheckBoxCtrl::IGetDesiredCursor() const {
    return fClicking ? voInputInterface::kCursorClicked : voInputInterface::kCursorPoised;
}

void vfGUICheckBoxCtrl::UpdateBounds(const crMatrix44* invXformMatrix, bool force) {
    vfGUIControlMod::UpdateBounds(invXformMatrix, force);
    // The animated geometry moves.
    if (!fAnimationKeys.empty())
        IInvalidateBounds();
}

void vfGUICheckBoxCtrl::SetChecked(bool checked) {
    fChecked = checked;
    // Checking runs the animation forwards from its beginning, unchecking runs it backwards from
    // its end. An empty key list sends nothing.
    if (checked)
        ISendAnimCmd(
            fAnimationKeys, fAnimName,
            {voAnimCmdMsg::kContinue, voAnimCmdMsg::kSetForewards, voAnimCmdMsg::kGoToBegin});
    else
        ISendAnimCmd(
            fAnimationKeys, fAnimName,
            {voAnimCmdMsg::kContinue, voAnimCmdMsg::kSetBackwards, voAnimCmdMsg::kGoToEnd});
}

void vfGUICheckBoxCtrl::HandleMouseDown(const crPoint3&, uint8_t) {
    fClicking = true;
    if (fPlaySound)
        IPlaySound(kMouseDown, false);
}

void vfGUICheckBoxCtrl::HandleMouseUp(const crPoint3& pt, uint8_t) {
    if (!fClicking)
        return;
    fClicking = false;
    if (fPlaySound)
        IPlaySound(kMouseUp, false);
    if (PointInBounds(pt)) {
        SetChecked(!fChecked);
        DoSomething();
    }
}
