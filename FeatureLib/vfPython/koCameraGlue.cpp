/*
 * Exposes koCamera to Python as Vosmar.vtCamera. The functions listed in sCameraMethods unpack
 * their arguments, reach the koCamera inside the wrapper through IThis, call the matching method
 * and return its result, or None, as a Python object; the aspect ratio pair calls static methods
 * and skips IThis. A failed parse ends in a TypeError and a null return before the camera is
 * touched. sCameraType ties the table to the wrapper's allocation and release, and
 * AddVosmarClasses puts the type into the module.
 */
#include "vfPython/koCamera.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"

namespace {

using ptCamera = pyGlue::Wrapper<koCamera>;

// The cast checks nothing. It relies on Python calling these functions through the type's method
// table, which admits only vtCamera objects as self.
koCamera* IThis(PyObject* self) {
    return reinterpret_cast<ptCamera*>(self)->fThis;
}

// Any arguments are accepted and ignored.
int ICameraInit(PyObject*, PyObject*, PyObject*) {
    return 0;
}

// The key of a one-key call, or null with the method's TypeError set.
const voKey* IKeyArg(PyObject* args, const char* error) {
    PyObject* keyObj = nullptr;
    // The parse has to come first: if it fails, keyObj may still be null, and the short-circuit
    // keeps Check from seeing it.
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        pyGlue::TypeError(error);
        return nullptr;
    }
    // Nothing here takes a reference: "O" only lends the object, and the argument tuple keeps it
    // alive during the call. Callers use the key at once and must not store the pointer.
    return &pyKey::ConvertFrom(keyObj)->getKey();
}

PyObject* ISave(PyObject* self, PyObject* args) {
    const voKey* key = IKeyArg(args, "save expects a vtKey object");
    if (!key)
        return nullptr;
    IThis(self)->Save(*key);
    Py_RETURN_NONE;
}

PyObject* IRestore(PyObject* self, PyObject* args) {
    const voKey* key = IKeyArg(args, "restore expects a vtKey object");
    if (!key)
        return nullptr;
    IThis(self)->Restore(*key);
    Py_RETURN_NONE;
}

PyObject* IControlKey(PyObject* self, PyObject* args) {
    long controlKey = 0;
    unsigned char activateFlag = 0;
    // "b" takes an integer from 0 to 255, with True and False counting as 1 and 0. So
    // controlKey(5, True) passes on 5 and true, while a flag of 256 or -1 fails the parse and
    // raises the TypeError.
    if (!PyArg_ParseTuple(args, "lb", &controlKey, &activateFlag))
        return pyGlue::TypeError("controlKey expects a long and a boolean");
    IThis(self)->ControlKey(static_cast<int32_t>(controlKey), activateFlag != 0);
    Py_RETURN_NONE;
}

PyObject* ISet(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    double time = 0.0;
    unsigned char save = 0;
    if (!PyArg_ParseTuple(args, "Odb", &keyObj, &time, &save) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("set expects a vtKey, double, and a boolean");
    IThis(self)->Set(pyKey::ConvertFrom(keyObj)->getKey(), time, save != 0);
    Py_RETURN_NONE;
}

// METH_NOARGS passes null as the second argument, so it stays unnamed and must not be read; the
// same holds for the other methods without arguments.
PyObject* IEnableFirstPersonOverride(PyObject* self, PyObject*) {
    IThis(self)->SetEnableFirstPersonOverride(true);
    Py_RETURN_NONE;
}

PyObject* IDisableFirstPersonOverride(PyObject* self, PyObject*) {
    IThis(self)->SetEnableFirstPersonOverride(false);
    Py_RETURN_NONE;
}

PyObject* IUndoFirstPerson(PyObject* self, PyObject*) {
    IThis(self)->UndoFirstPerson();
    Py_RETURN_NONE;
}

PyObject* IGetFOV(PyObject* self, PyObject*) {
    return PyFloat_FromDouble(IThis(self)->GetFOV());
}

PyObject* ISetFOV(PyObject* self, PyObject* args) {
    float fov = 0.f;
    double time = 0.0;
    if (!PyArg_ParseTuple(args, "fd", &fov, &time))
        return pyGlue::TypeError("setFOV expects a float and a double");
    IThis(self)->SetFOV(fov, time);
    Py_RETURN_NONE;
}

// A one-flag setter: parses "b" or raises the method's TypeError.
bool IFlagArg(PyObject* args, const char* error, bool* state) {
    // The caller's value is written only after a successful parse. Every nonzero byte counts as
    // true, so 2 turns a switch on just as 1 does.
    unsigned char flag = 0;
    if (!PyArg_ParseTuple(args, "b", &flag)) {
        pyGlue::TypeError(error);
        return false;
    }
    *state = flag != 0;
    return true;
}

// The null return hands on the TypeError that IFlagArg has already set; null without an exception
// would make Python raise a SystemError instead.
PyObject* ISetSmootherCam(PyObject* self, PyObject* args) {
    bool state = false;
    if (!IFlagArg(args, "setSmootherCam expects a boolean", &state))
        return nullptr;
    IThis(self)->SetSmootherCam(state);
    Py_RETURN_NONE;
}

PyObject* IIsSmootherCam(PyObject* self, PyObject*) {
    // This is False while no virtual camera is loaded, whatever the switch holds; the other two
    // switch queries behave the same way.
    return PyBool_FromLong(IThis(self)->IsSmootherCam() ? 1 : 0);
}

PyObject* ISetWalkAndVerticalPan(PyObject* self, PyObject* args) {
    bool state = false;
    if (!IFlagArg(args, "setWalkAndVerticalPan expects a boolean", &state))
        return nullptr;
    IThis(self)->SetWalkAndVerticalPan(state);
    Py_RETURN_NONE;
}

PyObject* IIsWalkAndVerticalPan(PyObject* self, PyObject*) {
    return PyBool_FromLong(IThis(self)->IsWalkAndVerticalPan() ? 1 : 0);
}

PyObject* ISetStayInFirstPerson(PyObject* self, PyObject* args) {
    bool state = false;
    if (!IFlagArg(args, "setStayInFirstPerson expects a boolean", &state))
        return nullptr;
    IThis(self)->SetStayInFirstPerson(state);
    Py_RETURN_NONE;
}

PyObject* IIsStayInFirstPerson(PyObject* self, PyObject*) {
    return PyBool_FromLong(IThis(self)->IsStayInFirstPerson() ? 1 : 0);
}

PyObject* IGetAspectRatio(PyObject*, PyObject*) {
    return PyFloat_FromDouble(koCamera::GetAspectRatio());
}

// The ratio belongs to the process, so self goes unused and a change made through one vtCamera
// shows in every other.
PyObject* ISetAspectRatio(PyObject*, PyObject* args) {
    float aspect = 0.f;
    if (!PyArg_ParseTuple(args, "f", &aspect))
        return pyGlue::TypeError("setAspectRatio expects a float");
    koCamera::SetAspectRatio(aspect);
    Py_RETURN_NONE;
}

PyObject* IRefreshFOV(PyObject* self, PyObject*) {
    IThis(self)->RefreshFOV();
    Py_RETURN_NONE;
}

// An entry's flag must match its function: METH_VARARGS delivers the tuple that PyArg_ParseTuple
// needs, METH_NOARGS delivers null. The entry of nulls ends the table, so new methods go before
// it.
PyMethodDef sCameraMethods[] = {
    {"save", ISave, METH_VARARGS,
     "Params: cameraKey\nSaves the current camera and sets the camera to cameraKey"},
    {"restore", IRestore, METH_VARARGS, "Params: cameraKey\nRestores camera to saved one"},
    {"controlKey", IControlKey, METH_VARARGS,
     "Params: controlKey,activateFlag\nSend a control key to the camera as if it was hit by the "
     "user.\nThis is for sending things like pan-up, pan-down, zoom-in, etc."},
    {"set", ISet, METH_VARARGS, "Params: cameraKey,time,save\nDO NOT USE"},
    {"enableFirstPersonOverride", IEnableFirstPersonOverride, METH_NOARGS,
     "Allows the user to override the camera and go to a first person camera."},
    {"disableFirstPersonOverride", IDisableFirstPersonOverride, METH_NOARGS,
     "Does _not_ allow the user to override the camera to go to first person camera."},
    {"undoFirstPerson", IUndoFirstPerson, METH_NOARGS,
     "If the user has overridden the camera to be in first person, this will take them out of "
     "first person.\nIf the user didn't override the camera, then this will do nothing."},
    {"getFOV", IGetFOV, METH_NOARGS, "Returns the current camera's FOV(h)"},
    {"setFOV", ISetFOV, METH_VARARGS,
     "Params: fov, time\nSets the current cameras FOV (based on h)"},
    {"setSmootherCam", ISetSmootherCam, METH_VARARGS, "Params: state\nSet the faster cams thing"},
    {"isSmootherCam", IIsSmootherCam, METH_NOARGS,
     "Returns true if we are using the faster cams thing"},
    {"setWalkAndVerticalPan", ISetWalkAndVerticalPan, METH_VARARGS,
     "Params: state\nSet Walk and chew gum"},
    {"isWalkAndVerticalPan", IIsWalkAndVerticalPan, METH_NOARGS,
     "Returns true if we are walking and chewing gum"},
    {"setStayInFirstPerson", ISetStayInFirstPerson, METH_VARARGS,
     "Params: state\nSet Stay In First Person Always"},
    {"isStayInFirstPerson", IIsStayInFirstPerson, METH_NOARGS, "Are we staying in first person?"},
    {"getAspectRatio", IGetAspectRatio, METH_NOARGS, "Get the global aspect ratio"},
    {"setAspectRatio", ISetAspectRatio, METH_VARARGS,
     "Params: aspect\nSet the global aspect ratio"},
    {"refreshFOV", IRefreshFOV, METH_NOARGS, "Refreshes the FOV"},
    {nullptr, nullptr, 0, nullptr},
};

// The size given here must be that of the struct IThis casts to, because it tells Python how much
// to allocate for an object.
pyGlue::ScriptType sCameraType({"Vosmar.vtCamera", "Vosmar camera class", sizeof(ptCamera),
                                pyGlue::WrapperNew<koCamera>, ICameraInit,
                                pyGlue::WrapperDealloc<koCamera>, sCameraMethods});

} // namespace

// This member is defined here because sCameraType is visible only inside this file's unnamed
// namespace.
void koCamera::AddVosmarClasses(PyObject* module) {
    sCameraType.AddTo(module);
}
