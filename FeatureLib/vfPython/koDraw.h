// koDraw and the script class vtDraw: shows and hides the drawables of the
// scene objects it lists, by enable messages. Only the engine makes one:
// every vtSceneobject owns one as its "draw" part and fills it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vfPython/koSceneHelper.h"

class koDraw : public koSceneHelper {
public:
    // Script side
    // A new vtDraw made by its type's allocation (no keys, net force off).
    static PyObject* New();
    // The koDraw of a vtDraw; else TypeError "object is not a vtDraw".
    static koDraw* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // One enable message to every receiver (none without receivers).
    void EnableT(bool state) const;
};
