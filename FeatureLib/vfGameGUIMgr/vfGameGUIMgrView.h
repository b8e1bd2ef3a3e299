// vfGameGUIMgrView: what the renderer needs of the GUI manager - its aspect
// ratio and the post-effect modifiers of the dialogs on screen - as an
// abstract interface, so that screen capture can draw the dialogs without
// the pipeline depending on the GUI library.
//
// The GUI manager installs itself with SetInstance while it lives and
// clears it when it goes; the instance is borrowed. Main thread only.
#pragma once

#include <vector>

class voPostEffectMod;

class vfGameGUIMgrView {
public:
    virtual ~vfGameGUIMgrView() = default;

    // The aspect ratio the dialogs are laid out for (width / height).
    virtual void SetAspectRatio(float aspect) = 0;
    // The post-effect modifiers of the active dialogs, in the dialogs'
    // list order (dialogs without one are left out).
    virtual std::vector<voPostEffectMod*> GetActivePostEffects() const = 0;

    static vfGameGUIMgrView* Instance() { return fInstance; }
    static void SetInstance(vfGameGUIMgrView* mgr) { fInstance = mgr; }

private:
    inline static vfGameGUIMgrView* fInstance = nullptr; // borrowed
};
