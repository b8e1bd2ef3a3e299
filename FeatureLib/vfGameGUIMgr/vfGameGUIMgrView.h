// vfGameGUIMgrView: the GUI manager as the layers below and the dialogs see
// it. What screen capture needs is declared by the pipeline
// (voCaptureGUIView); on top of it, what dialogs and their handlers ask of
// the manager, showing and hiding a dialog, so that a dialog with no manager
// (none made yet, or already gone) simply stays as it is.
//
// The GUI manager installs itself with SetInstance while it lives and
// clears it when it goes, which also makes it the pipeline's capture view;
// the instance is borrowed. Main thread only.
#pragma once

#include "voPipeline/voCaptureGUIView.h"

class vfGUIDialogMod;

class vfGameGUIMgrView : public voCaptureGUIView {
public:
    // Shows dlg (enabled and first in the active list), resetting every
    // input layer's clickable state first when resetClickables.
    virtual void ShowDialog(vfGUIDialogMod* dlg, bool resetClickables) = 0;
    // Hides dlg and takes it out of the active list.
    virtual void HideDialog(vfGUIDialogMod* dlg) = 0;
    // dlg is being destroyed: it leaves every list at once, whether or not
    // its removal notice can be delivered before it is gone.
    virtual void ForgetDialog(vfGUIDialogMod* dlg) = 0;

    static vfGameGUIMgrView* Instance() { return fInstance; }
    static void SetInstance(vfGameGUIMgrView* mgr) {
        fInstance = mgr;
        voCaptureGUIView::SetInstance(mgr);
    }

private:
    inline static vfGameGUIMgrView* fInstance = nullptr; // borrowed
};
