// pyMarkerMgr and the script class vtMarkerMgr: the marker game's scripts
// drive the one in-world marker manager through it. The object holds
// nothing; every call fetches the manager (making it on first use).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class pyMarkerMgr {
public:
    static void AddVosmarClasses(PyObject* module);
    // VtMarkerMsgType of the constants module.
    static void AddVosmarConstantsClasses(PyObject* module);
};
