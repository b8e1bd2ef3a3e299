// pyLayer and the script class vtLayer: a script's handle on one material
// layer, whose texture it can read as a vtImage and replace with another.
//
// The object holds only the layer's key and finds the layer again on every
// call; an unloaded layer has no texture. A new texture travels as a layer
// reference message that the resource manager delivers once the image is
// loaded, so the layer need not be loaded when the script asks. Only this
// client's copy changes; nothing is sent over the network or saved.
// Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vnKeyedObject/voKey.h"

class voLayer;

class pyLayer {
public:
    // A vtLayer for the key.
    static PyObject* New(const voKey& layerKey);
    // The pyLayer of a vtLayer or subclass instance; else TypeError "object
    // is not a vtLayer" and null.
    static pyLayer* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);

    // Module contents: the class, and the global function VtFindLayer.
    static void AddVosmarClasses(PyObject* module);
    static const PyMethodDef* ModuleFunctions();

    // The layer: the key's loaded object when it is a layer, else null.
    voLayer* GetLayer() const;

    voKey fLayerKey; // empty until __init__ succeeds
};
