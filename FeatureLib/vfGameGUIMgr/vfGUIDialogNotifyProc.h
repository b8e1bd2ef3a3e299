// vfGUIDialogNotifyProc: the dialog handler that reports every dialog and
// control event as a vfGUINotifyMsg to one receiver key.
//
// This is how a script, or any keyed object, follows a dialog: the GUI
// manager installs one for whoever asked to hear about a dialog that loads,
// and a dialog whose record names a procedure receiver gets one when it is
// read. Controls that inherit their dialog's handler report through it too.
// Counted like every handler; it holds the receiver key until it goes.
// Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>

class vfGUIDialogNotifyProc : public vfGUIDialogProc {
public:
    explicit vfGUIDialogNotifyProc(const voKey& receiver) : fReceiver(receiver) {}

    const voKey& GetReceiver() const { return fReceiver; }

    // Control events: a triggering push button, a list box or an edit box
    // reports kAction, any other control kValueChanged; the edit boxes' and
    // the button's extended events their own notifications.
    void DoSomething(vfGUIControlMod* ctrl) override;
    void HandleExtendedEvent(vfGUIControlMod* ctrl, uint32_t event) override;

    // Dialog events
    void OnInit() override;
    void OnShow() override;
    void OnHide() override;
    void OnDestroy() override {}
    void OnCtrlFocusChange(vfGUIControlMod* oldCtrl, vfGUIControlMod* newCtrl) override;
    void OnControlEvent(uint32_t event) override;
    void OnInterestingEvent(vfGUIControlMod* ctrl) override;

private:
    // Sends one notification from the dialog's key, at once.
    void ISendNotify(const voKey& ctrlKey, uint32_t event);

    voKey fReceiver; // who hears the dialog
};
