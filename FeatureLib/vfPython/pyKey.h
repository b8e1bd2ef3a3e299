// pyKey and the script class vtKey: how scripts hold and pass engine object
// identities. Scripts cannot make keys; the engine hands them out.
//
// A vtKey compares by unique object id (the integers 1 and 0, not bools),
// refuses ordering and has no hash, so it is never a dictionary key.
// Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"

class voPythonFileMod;

class pyKey {
public:
    // A new vtKey that takes over key (left empty); fPyFileMod set to the
    // script modifier of the second form.
    static PyObject* New(voKey& key);
    static PyObject* New(voKey& key, voPythonFileMod* pyMod);
    // A new vtKey of a copy of key.
    static PyObject* NewCopy(const voKey& key);
    // The pyKey of a vtKey or subclass instance; else TypeError "object is
    // not a vtKey" and null.
    static pyKey* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    // Readies the type and adds it to the module.
    static void AddVosmarClasses(PyObject* module);

    const voKey& getKey() const { return fKey; }
    // The object name, "nil" for an empty key.
    ST::string getName() const;
    bool operator==(const pyKey& other) const;
    bool operator!=(const pyKey& other) const { return !(*this == other); }
    // Sends an enable or disable message to the key's object at once.
    void IEnable(bool enable) const;
    bool IsAttachedToClone() const;
    // The script modifier forgets itself when it goes, before the script's
    // copies of its key do.
    void ClearPyFileMod() { fPyFileMod = nullptr; }

    voKey fKey;
    voPythonFileMod* fPyFileMod = nullptr; // not owned; cleared at its destruction
    bool fNetForce = false;
};
