// pyColor and the script class vtColor: a colour handed between scripts and
// the engine by copy.
//
// The components are never clamped; the named-colour methods change the
// object they are called on and hand that same object back. Colours compare
// component by component (the integers 1 and 0), refuse ordering and have no
// hash. Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crColor.h"

class pyColor {
public:
    static PyObject* New(const crColorRGBA& color = crColorRGBA());
    static PyObject* New(float red, float green, float blue, float alpha);
    // The pyColor of a vtColor or subclass instance; else TypeError "object
    // is not a vtColor" and null.
    static pyColor* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    crColorRGBA fColor;
};
