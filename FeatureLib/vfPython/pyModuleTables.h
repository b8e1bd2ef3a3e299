// The tables of global functions of the engine module "Vosmar".
//
// The glue files register their functions by topic; the module offers them
// in tables of its own, in a fixed order that scripts and the stub writers
// see (the module's dictionary keeps the order in which they were added).
// The tables are made once, from the glue files' own tables of entries, and
// kept for the program's life.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>
#include <vector>

namespace pyModuleTables {

// Adds the functions to module table by table. When the tables and the glue
// do not match (Misplaced), nothing is added and a RuntimeError naming each
// mismatch is left pending for the module's creation to report; a failure
// while adding leaves the interpreter's error pending, and what was added
// before it stays.
void AddVosmarMethods(PyObject* module);

// One line for each glue function that no table of the module places (or
// two do) and each name a table lists that no glue table defines; empty
// when every function has exactly one place.
std::vector<std::string> Misplaced();

} // namespace pyModuleTables
