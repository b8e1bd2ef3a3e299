// koInputInterface and the script class vtInputInterface: pushes and pops
// the telescope input layer, which turns the player's movement keys into
// camera pan and zoom. It holds the layer it pushed until it pops it;
// dropping the script object lets go of its reference without popping.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crRefCnt.h"

class voInputInterface;

class koInputInterface {
public:
    static void AddVosmarClasses(PyObject* module);

    // A new telescope layer to the input manager, unless one is held.
    void PushTelescope();
    // The held layer out of the input manager, if any.
    void PopTelescope();

    crRef<voInputInterface> fTelescopeInterface; // the layer pushed, or empty
};
