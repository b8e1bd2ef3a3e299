// The kinds of creature brain messages as scripts see them: the type number
// that OnAIMsg hands a script names one of the members of VtAIMsgType.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class pyAIMsg {
public:
    // VtAIMsgType of the constants module.
    static void AddVosmarConstantsClasses(PyObject* module);
};
