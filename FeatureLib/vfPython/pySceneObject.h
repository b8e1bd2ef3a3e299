// pySceneObject and the script class vtSceneobject: the scripts' handle on
// scene objects, a list of scene object keys and the sender key of the
// messages sent on the script's behalf.
//
// Built here: the wrapper, its key list and the engine-side constructors
// that the script modifier hands its scripts.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vnKeyedObject/voKey.h"

#include <vector>

class pySceneObject {
public:
    // A new vtSceneobject naming objKey (when not empty) whose sender and
    // script-modifier keys are the key of selfKey; null, with no script
    // error, when selfKey is not a vtKey.
    static PyObject* New(const voKey& objKey, PyObject* selfKey);
    // The same with objKey as its own sender and no script-modifier key.
    static PyObject* New(const voKey& objKey);
    // The pySceneObject of a vtSceneobject or subclass instance; else
    // TypeError "object is not a vtSceneobject" and null.
    static pySceneObject* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // Appends a key to the handle's list (and to its helpers' lists, which
    // come with the helper classes).
    void IAddObjKeyToAll(const voKey& key);
    const std::vector<voKey>& GetKeys() const { return fSceneObjects; }
    const voKey& GetSenderKey() const { return fSenderKey; }
    const voKey& GetPyMod() const { return fPyMod; }

    std::vector<voKey> fSceneObjects; // never holds an empty key
    voKey fSenderKey;
    voKey fPyMod;
    bool fNetForce = false;
};
