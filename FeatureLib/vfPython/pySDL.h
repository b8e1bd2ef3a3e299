// The constants scripts use with state records: the read and write options
// and the variable types, as classes of "VosmarConstants".
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace pySDL {

// VtSDLReadWriteOptions and VtSDLVarType.
void AddVosmarConstantsClasses(PyObject* module);

} // namespace pySDL
