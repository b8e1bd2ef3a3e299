// pyNetLinkingMgr and the script class vtNetLinkingMgr: a thin face of the
// engine's one linking manager, through which scripts move the local player
// or another player between ages; the engine side holds no state. Also the
// linking rule enum class of the module "VosmarNetConstants".
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class pyNetLinkingMgr {
public:
    static void AddVosmarClasses(PyObject* module);
    // VtLinkingRules.
    static void AddVosmarConstantsClasses(PyObject* module);
};
