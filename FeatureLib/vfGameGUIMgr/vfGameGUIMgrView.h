// vfGameGUIMgrView: what the renderer needs of the GUI manager - its aspect
// ratio and the post-effect modifiers of the dialogs on screen - as an
// abstract interface, so that screen capture can draw the dialogs without
// the pipeline depending on the GUI library; and what dialogs and their
// handlers ask of it, showing and hiding a dialog, so that a dialog with no
// manager (none made yet, or already gone) simply stays as it is.
//
// The GUI manager installs itself with SetInstance while it lives and
// clears it when it goes; the instance is borrowed. Main thread only.
#pragma once

#include <vector>

class vfGUIDialogMod;
class voPostEffectMod;

class vfGameGUIMgrView {
public:
    virtual ~vfGameGUIMgrView() = default;

    // The aspect ratio the dialogs are laid out for (width / height).
    virtual void SetAspectRatio(float aspect) = 0;
    // The post-effect modifiers of the active dialogs, in the dialogs'
    // list order (dialogs without one are left out).
    virtual std::vector<voPostEffectMod*> GetActivePostEffects() const = 0;

    // Shows dlg (enabled and first in the active list), resetting every
    // input layer's clickable state first when resetClickables.
    virtual void ShowDialog(vfGUIDialogMod* dlg, bool resetClickables) = 0;
    // Hides dlg and takes it out of the active list.
    virtual void HideDialog(vfGUIDialogMod* dlg) = 0;
    // dlg is being destroyed: it leaves every list at once, whether or not
    // its removal notice can be delivered before it is gone.
    virtual void ForgetDialog(vfGUIDialogMod* dlg) = 0;

    static vfGameGUIMgrView* Instance() { return fInstance; }
    static void SetInstance(vfGameGUIMgrView* mgr) { fInstance = mgr; }

private:
    inline static vfGameGUIMgrView* fInstance = nullptr; // borrowed
};
