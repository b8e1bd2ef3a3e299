// The importer of packed modules: a finder and a loader following the
// interpreter's module-spec protocol, appended to sys.meta_path at start-up.
//
// find_spec answers from voPythonPack's index (a plain module before a
// package of the same name); exec_module runs the packed code in the module
// the import system made. Both classes are engine-only: scripts cannot make
// them. The finder keeps the one loader; both live as long as the
// interpreter.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vfPython/pyGlue.h"

// Engine side of vtModulePackLoader: no state.
class pyModulePackLoader {
public:
    static PyObject* New();
    static bool Check(PyObject* obj);
    static bool AddVosmarClasses(PyObject* module);
    static PyTypeObject* Type();
};

// Engine side of vtModulePackFinder.
class pyModulePackFinder {
public:
    pyObjectRef fLoader;

    // Makes a finder holding another reference to the loader.
    static PyObject* New(PyObject* loader);
    static bool Check(PyObject* obj);
    static bool AddVosmarClasses(PyObject* module);
    static PyTypeObject* Type();

    // The interpreter's ModuleSpec class, taken from _frozen_importlib at
    // start-up; dropped at finalisation.
    static void SetModuleSpecClass(PyObject* specClass);
};
