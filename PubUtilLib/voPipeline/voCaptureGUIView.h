// voCaptureGUIView: what screen capture needs of the GUI manager - its aspect
// ratio and the post-effect modifiers of the dialogs on screen - declared
// here so that the pipeline draws the dialogs without depending on the GUI
// library above it.
//
// The GUI manager installs itself with SetInstance while it lives and
// clears it when it goes; the instance is borrowed. Main thread only.
#pragma once

#include <vector>

class voPostEffectMod;

class voCaptureGUIView {
public:
    virtual ~voCaptureGUIView() = default;

    // The aspect ratio the dialogs are laid out for (width / height).
    virtual void SetAspectRatio(float aspect) = 0;
    // The post-effect modifiers of the active dialogs, in the dialogs'
    // list order (dialogs without one are left out).
    virtual std::vector<voPostEffectMod*> GetActivePostEffects() const = 0;

    static voCaptureGUIView* Instance() { return fInstance; }
    static void SetInstance(voCaptureGUIView* mgr) { fInstance = mgr; }

private:
    inline static voCaptureGUIView* fInstance = nullptr; // borrowed
};
