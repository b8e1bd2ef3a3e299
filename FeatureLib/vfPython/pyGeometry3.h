// pyPoint3 and pyVector3, the script classes vtPoint3 and vtVector3:
// positions and directions handed between scripts and the engine by copy.
//
// All arithmetic is single precision. Neither class has a comparison of its
// own: two objects are equal only when they are the same object, and both
// hash by identity. Main thread only, like all script code.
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

class pyVector3 {
public:
    static PyObject* New(const crVector3& vector = crVector3());
    // The pyVector3 of a vtVector3 or subclass instance; else TypeError
    // "object is not a vtVector3" and null.
    static pyVector3* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    crVector3 fVector;
};
