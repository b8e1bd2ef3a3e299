// pyCluster and the script class vtCluster: shows and hides one instanced
// cluster group by the no-draw property of the drawable made from it. It
// holds the group's key only and looks the group up at every call.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vnKeyedObject/voKey.h"

class pyCluster {
public:
    static void AddVosmarClasses(PyObject* module);

    // Nothing happens while the group or its drawable is not loaded.
    void SetVisible(bool visible) const;

    voKey fClusterKey;
};
