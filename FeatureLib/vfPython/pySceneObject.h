// pySceneObject and the script class vtSceneobject: the scripts' handle on
// scene objects, a list of scene object keys and the sender key of the
// messages sent on the script's behalf.
//
// The handle owns four part objects (vtDraw, vtPhysics, vtAvatar and
// vtParticle, its read-only attributes draw, physics, avatar and particle);
// each holds its own copy of the key list as its receivers, the sender key
// and the net-force flag, which the handle keeps in step. It holds counted
// references on keys only, never on objects, and looks the objects up again
// at every call (without loading them). Main thread only.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vfPython/pyGlue.h"
#include "vnKeyedObject/voKey.h"

#include <vector>

class koAvatar;
class koDraw;
class koParticleSys;
class koPhysics;
class voSceneObject;

class pySceneObject {
public:
    // Four new part objects, no keys, net force off.
    pySceneObject();

    // Making handles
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

    // Keeping the parts in step
    // Appends a key (when not empty) to the handle's list and to each part's
    // receivers.
    void IAddObjKeyToAll(const voKey& key);
    // fSenderKey into each part's sender.
    void ISetAllSenderKeys();
    void SetNetForce(bool state);

    // Reading
    const std::vector<voKey>& GetKeys() const { return fSceneObjects; }
    const voKey& GetSenderKey() const { return fSenderKey; }
    const voKey& GetPyMod() const { return fPyMod; }
    // The first key; empty when the list is.
    voKey getObjKey() const;
    // The first key's loaded scene object, or null.
    voSceneObject* IFirstObject() const;
    // Compares the first keys' object identities only.
    bool operator==(const pySceneObject& other) const;
    bool operator!=(const pySceneObject& other) const { return !(*this == other); }
    // The key of the first image-library modifier of the first object; empty
    // when there is none.
    voKey IFirstImageLibMod() const;

    // The parts' engine objects (null only when making a part failed).
    koDraw* Draw() const;
    koPhysics* Physics() const;
    koAvatar* Avatar() const;
    koParticleSys* Particle() const;

    std::vector<voKey> fSceneObjects; // never holds an empty key
    voKey fSenderKey;
    voKey fPyMod;
    bool fNetForce = false;
    pyObjectRef fDraw;
    pyObjectRef fPhysics;
    pyObjectRef fAvatar;
    pyObjectRef fParticle;
};
