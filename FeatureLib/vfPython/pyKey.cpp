/*
 * Gives scripts a handle on engine objects: wrappers around a voKey that answer questions about
 * the object behind it and send it enable or disable messages. Engine code creates them through
 * New or NewCopy and gets at their contents with ConvertFrom. The handlers for scene objects and
 * parents look for a loaded modifier behind the key, so their answers depend on what is loaded at
 * that moment.
 */
#include "vfPython/pyKey.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pySceneObject.h"
#include "vfPython/voPythonFileMod.h"
#include "vnMessage/voEnableMsg.h"
#include "vnModifier/voModifier.h"
#include "vnSceneObject/voSceneObject.h"
#include "vogDispatch.h"

namespace {

using ptKey = pyGlue::Wrapper<pyKey>;

// Always fails, so vtKey() in a script raises. Engine code gets its instances from New, which goes
// through sKeyType.NewObject.
int IKeyInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtKey objects from Python");
    return -1;
}

pyKey* IThis(PyObject* self) {
    return reinterpret_cast<ptKey*>(self)->fThis;
}

// The flag belongs to this one vtKey, not to the object: another vtKey for the same object keeps
// its own setting. IEnable reads it when it sends.
PyObject* INetForce(PyObject* self, PyObject* args) {
    if (!pyGlue::ParseNetForce(args, &IThis(self)->fNetForce))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* IGetName(PyObject* self, PyObject*) {
    return voPython::ConvertFrom(IThis(self)->getName());
}

PyObject* IEnableMethod(PyObject* self, PyObject*) {
    IThis(self)->IEnable(true);
    Py_RETURN_NONE;
}

PyObject* IDisableMethod(PyObject* self, PyObject*) {
    IThis(self)->IEnable(false);
    Py_RETURN_NONE;
}

// The loaded modifier behind a key, or null.
voModifier* ILoadedModifier(const voKey& key) {
    return key ? voModifier::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

PyObject* IGetSceneObject(PyObject* self, PyObject*) {
    const voKey& key = IThis(self)->getKey();
    // An empty key names no object at all.
    if (!key)
        Py_RETURN_NONE;
    // A loaded modifier is answered with its first target, or None if it has no targets. Any other
    // key, including that of a modifier not yet loaded, is itself wrapped as a scene object.
    if (voModifier* mod = ILoadedModifier(key)) {
        voSceneObject* target = mod->GetNumTargets() > 0 ? mod->GetTarget(0) : nullptr;
        if (!target)
            Py_RETURN_NONE;
        return pySceneObject::New(target->GetKey());
    }
    return pySceneObject::New(key);
}

PyObject* IGetParentKey(PyObject* self, PyObject*) {
    voModifier* mod = ILoadedModifier(IThis(self)->getKey());
    voSceneObject* target = mod && mod->GetNumTargets() > 0 ? mod->GetTarget(0) : nullptr;
    if (!target)
        Py_RETURN_NONE;
    return pyKey::NewCopy(target->GetKey());
}

PyObject* IIsAttachedToClone(PyObject* self, PyObject*) {
    return PyBool_FromLong(IThis(self)->IsAttachedToClone() ? 1 : 0);
}

PyObject* IRichCompare(PyObject* a, PyObject* b, int op) {
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError, "invalid comparison for a vtKey object");
        return nullptr;
    }
    bool equal = false;
    // Anything that is not a vtKey counts as unequal, so key == 5 gives 0 and key != 5 gives 1.
    // Check has to come before IThis, whose cast holds for vtKeys only.
    if (pyKey::Check(a) && pyKey::Check(b))
        equal = *IThis(a) == *IThis(b);
    // One test serves both operators: for != on different keys, op == Py_EQ is false and equal is
    // false, the two match and the result is 1.
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

PyMethodDef sKeyMethods[] = {
    {"netForce", INetForce, METH_VARARGS,
     "Params: forceFlag\nSpecify whether this object needs to use messages that are forced to "
     "the network\n- This is to be used if your Python program is running on only one client\n"
     "Such as a game master, only running on the client that owns a particular object"},
    {"getName", IGetName, METH_NOARGS, "Get the name of the object that this vtKey is pointing to"},
    {"enable", IEnableMethod, METH_NOARGS,
     "Sends an enable message to whatever this vtKey is pointing to"},
    {"disable", IDisableMethod, METH_NOARGS,
     "Sends a disable message to whatever this vtKey is pointing to"},
    {"getSceneObject", IGetSceneObject, METH_NOARGS,
     "This will return a vtSceneobject object that is associated with this vtKey\n"
     "However, if this vtKey is _not_ a sceneobject, then unpredicatable results will ensue"},
    {"getParentKey", IGetParentKey, METH_NOARGS,
     "This will return a vtKey object that is the parent of this modifer\n"
     "However, if the parent is not a modifier or not loaded, then None is returned."},
    {"isAttachedToClone", IIsAttachedToClone, METH_NOARGS,
     "Returns whether the python file mod is attached to a clone"},
    {nullptr, nullptr, 0, nullptr},
};

// No hash of its own: with a comparison, the type is unhashable.
pyGlue::ScriptType sKeyType({"Vosmar.vtKey", "Vosmar Key class", sizeof(ptKey),
                             pyGlue::WrapperNew<pyKey>, IKeyInit, pyGlue::WrapperDealloc<pyKey>,
                             sKeyMethods, IRichCompare});

} // namespace

PyObject* pyKey::New(voKey& key) {
    return New(key, nullptr);
}

PyObject* pyKey::New(voKey& key, voPythonFileMod* pyMod) {
    PyObject* obj = sKeyType.NewObject();
    if (!obj)
        return nullptr;
    pyKey* self = IThis(obj);
    self->fKey = std::move(key);
    // Emptied explicitly, so the caller's key is sure to be empty whatever the move leaves behind.
    key = voKey();
    self->fPyFileMod = pyMod;
    return obj;
}

// New empties the key it is given, so it gets a local copy and the caller's key stays intact.
PyObject* pyKey::NewCopy(const voKey& key) {
    voKey copy = key;
    return New(copy);
}

bool pyKey::Check(PyObject* obj) {
    return sKeyType.Check(obj);
}

pyKey* pyKey::ConvertFrom(PyObject* obj) {
    return sKeyType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyKey::AddVosmarClasses(PyObject* module) {
    sKeyType.AddTo(module);
}

ST::string pyKey::getName() const {
    return fKey ? fKey->GetName() : ST::string("nil");
}

bool pyKey::operator==(const pyKey& other) const {
    // Two empty keys are equal, and an empty one differs from any set one. Settling this first
    // keeps GetUoid from being called through an empty key.
    if (!fKey || !other.fKey)
        return !fKey && !other.fKey;
    return fKey->GetUoid() == other.fKey->GetUoid();
}

void pyKey::IEnable(bool enable) const {
    auto* msg = new voEnableMsg;
    msg->AddReceiver(fKey);
    msg->SetCmd(enable ? voEnableMsg::kEnable : voEnableMsg::kDisable);
    // Without net force the message is propagated locally only; with it the local flag stays and
    // the two network flags are added, so the object on this machine is still addressed.
    msg->SetAllBCastFlags(fNetForce ? voMessage::kLocalPropagate | voMessage::kNetPropagate |
                                          voMessage::kNetForce
                                    : voMessage::kLocalPropagate);
    vogDispatch::MsgSend(msg);
}

bool pyKey::IsAttachedToClone() const {
    return fPyFileMod && fPyFileMod->AmIAttachedToClone();
}
