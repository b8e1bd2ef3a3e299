// koAnimation and the script class vtAnimation: plays, stops, loops,
// reverses and positions the animations of the animation modifiers it
// lists. Each command is one animation command message to all of them; the
// object keeps no playback state of its own. Main thread only.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"
#include "vfPython/koSceneHelper.h"

#include <functional>

class voAnimCmdMsg;

class koAnimation : public koSceneHelper {
public:
    // Script side
    // A new vtAnimation with those receivers (the sender left empty).
    static PyObject* New(const std::vector<voKey>& receivers = {});
    // The koAnimation of a vtAnimation; else TypeError "object is not a
    // vtAnimation".
    static koAnimation* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // One message to every receiver (none without receivers), naming
    // fAnimName when it is not empty.
    void PlayToTime(float time) const;
    void SkipToTime(float time) const;
    void IRunOneCmd(int cmd) const;
    // The same with the command bits and fields that fill sets.
    void ISend(const std::function<void(voAnimCmdMsg*)>& fill) const;

    ST::string fAnimName; // empty: every animation of the receivers
};
