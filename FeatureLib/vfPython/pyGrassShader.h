// pyGrassShader and the script class vtGrassShader: a level script's
// control of the four waves of a grass shader modifier.
//
// It holds only the modifier's key and finds the loaded modifier again on
// every call; the wave values live in the modifier alone, which copies
// them into its vertex shader whenever they change. Nothing is sent to the
// network or saved. Main thread only, where the shader constants are
// written too.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vnKeyedObject/voKey.h"

class voGrassShaderMod;

class pyGrassShader {
public:
    // The pyGrassShader of a vtGrassShader or subclass instance; else
    // TypeError "object is not a vtGrassShader" and null.
    static pyGrassShader* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // The loaded modifier behind the key, or null.
    voGrassShaderMod* GetMod() const;

    voKey fShaderKey; // empty until __init__ succeeds
};
