/*
 * Turns the calls a dialog and its controls make on their handler into vfGUINotifyMsg messages for
 * one receiver key. Each callback that reports something picks a control key and an event code,
 * and ISendNotify builds and sends the message with the dialog's key as sender. Control callbacks
 * sort the control by class first, because the same call or event number means different things
 * for different controls.
 */
#include "vfGameGUIMgr/vfGUIDialogNotifyProc.h"

#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "voCreatableIndex.h"

namespace {

// Control classes the notifications tell apart, by class index, so that the
// handler needs none of their headers.
bool Is(const vfGUIControlMod* ctrl, uint16_t classIndex) {
    return const_cast<vfGUIControlMod*>(ctrl)->GetInterface(classIndex) != nullptr;
}

// Extended events of the edit boxes and the push button.
enum : uint32_t {
    kEditWantAutocomplete = 1,
    kEditWantMessageHistoryUp = 2,
    kEditWantMessageHistoryDown = 3,
    // Shares the value 3 with kEditWantMessageHistoryDown, so an event number can be read only
    // once the control's class is known.
    kMultiLineLinkClicked = 3,
    kButtonDoubleClick = 0,
};

// A null object gives an empty key, so a notification that concerns no control can still be built.
voKey KeyOf(const crKeyedObject* obj) {
    return obj ? obj->GetKey() : voKey();
}

} // namespace

void vfGUIDialogNotifyProc::ISendNotify(const voKey& ctrlKey, uint32_t event) {
    auto* msg = new vfGUINotifyMsg;
    msg->SetSender(KeyOf(fDialog));
    msg->AddReceiver(fReceiver);
    msg->fControlKey = ctrlKey;
    msg->fEvent = event;
    msg->Send();
}

void vfGUIDialogNotifyProc::DoSomething(vfGUIControlMod* ctrl) {
    if (!ctrl)
        return;
    if (const vfGUIButtonMod* button = vfGUIButtonMod::ConvertNoRef(ctrl)) {
        // Buttons (menu items too) report only the call that triggers them.
        if (button->IsTriggering())
            ISendNotify(ctrl->GetKey(), vfGUINotifyMsg::kAction);
        // A button that is not triggering stops here too, so it never falls through to
        // kValueChanged.
        return;
    }
    if (Is(ctrl, vfGUIListBoxModIDX) || Is(ctrl, vfGUIEditBoxModIDX)) {
        ISendNotify(ctrl->GetKey(), vfGUINotifyMsg::kAction);
        return;
    }
    ISendNotify(ctrl->GetKey(), vfGUINotifyMsg::kValueChanged);
}

void vfGUIDialogNotifyProc::HandleExtendedEvent(vfGUIControlMod* ctrl, uint32_t event) {
    if (!ctrl)
        return;
    // Zero here means nothing to send, whereas event 0 is a real event: from a button it becomes
    // kSpecialAction.
    uint32_t notify = 0;
    if (Is(ctrl, vfGUIEditBoxModIDX)) {
        if (event == kEditWantAutocomplete)
            notify = vfGUINotifyMsg::kSpecialAction;
        else if (event == kEditWantMessageHistoryUp)
            notify = vfGUINotifyMsg::kMessageHistoryUp;
        else if (event == kEditWantMessageHistoryDown)
            notify = vfGUINotifyMsg::kMessageHistoryDown;
    } else if (Is(ctrl, vfGUIMultiLineEditCtrlIDX)) {
        if (event == kMultiLineLinkClicked)
            notify = vfGUINotifyMsg::kAction;
    } else if (Is(ctrl, vfGUIButtonModIDX)) {
        if (event == kButtonDoubleClick)
            notify = vfGUINotifyMsg::kSpecialAction;
    }
    if (notify != 0)
        ISendNotify(ctrl->GetKey(), notify);
}

void vfGUIDialogNotifyProc::OnInit() {
    ISendNotify(KeyOf(fDialog), vfGUINotifyMsg::kDialogLoaded);
}

void vfGUIDialogNotifyProc::OnShow() {
    ISendNotify(KeyOf(fDialog), vfGUINotifyMsg::kShowHide);
}

void vfGUIDialogNotifyProc::OnHide() {
    // The same event as in OnShow, so the event code alone does not tell showing from hiding.
    ISendNotify(KeyOf(fDialog), vfGUINotifyMsg::kShowHide);
}

void vfGUIDialogNotifyProc::OnCtrlFocusChange(vfGUIControlMod* oldCtrl, vfGUIControlMod* newCtrl) {
    (void)oldCtrl;
    // With a null newCtrl the message still goes out, carrying an empty control key.
    ISendNotify(KeyOf(newCtrl), vfGUINotifyMsg::kFocusChange);
}

void vfGUIDialogNotifyProc::OnControlEvent(uint32_t event) {
    if (event == kExitMode)
        ISendNotify(KeyOf(fDialog), vfGUINotifyMsg::kExitMode);
}

void vfGUIDialogNotifyProc::OnInterestingEvent(vfGUIControlMod* ctrl) {
    ISendNotify(KeyOf(ctrl), vfGUINotifyMsg::kInterestingEvent);
}
