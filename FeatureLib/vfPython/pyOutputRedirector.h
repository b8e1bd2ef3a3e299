// The objects that replace sys.stdout, sys.stderr and sys.excepthook, so that
// everything a script prints is captured for the script log.
//
// Standard output and standard error share the output redirector's buffer
// in write order; the error redirector also keeps its own copy of error text
// (while fLog is set) for the traceback report. PythonInterface owns the one
// object of each class.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"

#include <string>

class pyOutputRedirector {
public:
    std::string fData; // UTF-8 text written since the last getOutputAndReset

    // A vtOutputRedirector made through the type's allocation (no __init__).
    static PyObject* New();
    static bool Check(PyObject* obj);
    static pyOutputRedirector* ConvertFrom(PyObject* obj);
};

class pyErrorRedirector {
public:
    std::string fData; // error text since the last report
    bool fLog = true;  // collect error text; cleared when the except hook is not installed

    static PyObject* New();
    static bool Check(PyObject* obj);
    static pyErrorRedirector* ConvertFrom(PyObject* obj);
};
