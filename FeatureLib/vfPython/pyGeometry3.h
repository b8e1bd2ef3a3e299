// pyPoint3 and the script class vtPoint3: a position handed between scripts
// and the engine by copy.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crGeometry3.h"

class pyPoint3 {
public:
    static PyObject* New(const crPoint3& point = crPoint3());
    // The pyPoint3 of a vtPoint3 or subclass instance; else TypeError
    // "object is not a vtPoint3" and null.
    static pyPoint3* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    crPoint3 fPoint;
};
