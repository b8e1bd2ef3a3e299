// pyMatrix44 and the script class vtMatrix44: the engine's 4x4 transform,
// handed between scripts and the engine by copy.
//
// The methods change the matrix in place, build the standard transforms,
// read axes and translation and multiply with matrices, points and vectors
// (m * x, the matrix on the left). The identity mark of crMatrix44 is kept
// exactly as each operation says, since products and transforms take its
// shortcut. Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crMatrix44.h"

class pyMatrix44 {
public:
    static PyObject* New(const crMatrix44& matrix = crMatrix44());
    // The pyMatrix44 of a vtMatrix44 or subclass instance; else TypeError
    // "object is not a vtMatrix44" and null.
    static pyMatrix44* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    crMatrix44 fMatrix;
};
