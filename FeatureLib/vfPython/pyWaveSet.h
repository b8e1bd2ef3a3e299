// pyWaveSet and the script class vtWaveSet: a level script's reading and
// tuning of one water surface while the game runs.
//
// It holds only the wave set's key (a counted reference on the key, never
// on the wave set) and finds the loaded wave set again on every call; an
// unloaded wave set is simply not there until it loads again. Every
// property goes through the wave set's own timed setters and getters, so a
// change may blend over a number of seconds; buoys go through the wave
// set's own buoy requests. Nothing is sent to the network or saved. Main
// thread only, where the wave set reads its timed values too.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vnKeyedObject/voKey.h"

class voWaveSet7;

class pyWaveSet {
public:
    // The pyWaveSet of a vtWaveSet or subclass instance; else TypeError
    // "object is not a vtWaveSet" and null.
    static pyWaveSet* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // The loaded wave set behind the key, or null.
    voWaveSet7* GetWaveSet() const;

    voKey fWaterKey; // empty until __init__ succeeds
};
