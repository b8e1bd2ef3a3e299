// The global functions that reach the vault and the auth server: public
// age instances, the public-age list, friend invitations, the waiting vault
// downloads and the local player's device level.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class pyVaultRequests {
public:
    static const PyMethodDef* ModuleFunctions();
};
