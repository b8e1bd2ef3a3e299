// voGLEnumerate: the OpenGL pipeline's graphics device enumerator.
//
// Makes a throw-away OpenGL context through EGL and, when the current
// display helper is the X11 one, another through GLX, and appends one device
// record per context whose driver offers OpenGL 3.3 or later: EGL first.
// Every failure only ends its own probe, silently.
//
// OpenGL, EGL and GLX are reached through libepoxy, which loads the drivers
// at run time; the X calls go through the display helper's run-time
// bindings. Constructing a voGLEnumerate registers Enumerate with the device
// selector: the one static instance lives in the list header
// vfGLPipelineCreatable.h, which a program includes once. Runs on the thread
// that enumerates devices; it leaves no context current.
#pragma once

#include "CoreLib/crWindowHndl.h"
#include "CoreLib/stString.h"
#include "voPipeline/crG3DDeviceSelector.h"

#include <vector>

class voGLEnumerate {
public:
    // Registers Enumerate with the device selector.
    voGLEnumerate();

    // Appends the EGL record, then the GLX record, when each can be made.
    static void Enumerate(std::vector<crG3DDeviceRecord>& records, crDisplayHndl display);

    // Fills record from the context that is current; false, record
    // untouched, when the context offers less than OpenGL 3.3. Public for
    // the probes' helpers and tests.
    static bool FillRecord(crG3DDeviceRecord& record, const ST::string& driverName,
                           uint32_t provider, crDisplayHndl display);

    // The mode part of filling a record: the current display helper's modes
    // at 32 bits with the first as default, else one 800 x 600 x 32 mode and
    // no default.
    static void IFillModes(crG3DDeviceRecord& record, crDisplayHndl display);

private:
    static void IEnumEGL(std::vector<crG3DDeviceRecord>& records, crDisplayHndl display);
    static void IEnumGLX(std::vector<crG3DDeviceRecord>& records, crDisplayHndl display);
};
