// pyAgeVault and the script class vtAgeVault: the vault data of the age
// the player is in (its age-info node, folders, sub-age links, devices with
// their inboxes and its state record), read from the client's copy of the
// current age's nodes at each call. The engine side holds no state; the
// device operations report to an optional callback object.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class pyAgeVault {
public:
    static void AddVosmarClasses(PyObject* module);
};
