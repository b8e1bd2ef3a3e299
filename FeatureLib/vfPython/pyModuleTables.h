// The tables of global functions of the engine module "Vosmar".
//
// The glue files register their functions by topic; the module offers them
// in tables of its own, in a fixed order that scripts and the stub writers
// see (the module's dictionary keeps the order in which they were added).
// The tables are made once, on the first start-up, from the glue's static
// entries, and kept for the interpreter's life.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace pyModuleTables {

// Runs addGlue on a scratch module to collect the glue's functions, then
// adds them to module table by table. A failure leaves the interpreter's
// error pending; what was added before it stays.
void AddVosmarMethods(PyObject* module, void (*addGlue)(PyObject*));

} // namespace pyModuleTables
