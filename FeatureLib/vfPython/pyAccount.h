// The account functions of the engine module: the logged-in account's
// players and name, the active player, and the player and password
// requests, whose outcomes come back as account-update messages (the
// script event OnAccountUpdate).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class pyAccount {
public:
    static const PyMethodDef* ModuleFunctions();
    // VtAccountUpdateType of the constants module.
    static void AddVosmarConstantsClasses(PyObject* module);
};
