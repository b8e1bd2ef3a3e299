/*
 * Exposes koDraw to Python as Vosmar.vtDraw, whose objects only C++ code can make. A script's
 * vtDraw() call is refused in IDrawInit, while New asks sDrawType for an object directly. After
 * that, netForce sets a flag on the koDraw, and enable and disable both end in EnableT.
 */
#include "vfPython/koDraw.h"

#include "vfPython/pyGlue.h"

namespace {

using ptDraw = pyGlue::Wrapper<koDraw>;

koDraw* IThis(PyObject* self) {
    return reinterpret_cast<ptDraw*>(self)->fThis;
}

// Python runs this after allocation when a script calls the type; -1 with an exception set makes
// that call fail.
int IDrawInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtDraw objects from Python");
    return -1;
}

PyObject* INetForce(PyObject* self, PyObject* args) {
    if (!pyGlue::ParseNetForce(args, &IThis(self)->fNetForce))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* IEnable(PyObject* self, PyObject* args) {
    // The preset 1 survives when the argument is left out: enable() shows the object, and
    // enable(0) hides it just as disable() does.
    unsigned char state = 1;
    if (!PyArg_ParseTuple(args, "|b", &state)) {
        PyErr_SetString(PyExc_TypeError, "enable expects an optional boolean argument");
        return nullptr;
    }
    IThis(self)->EnableT(state != 0);
    Py_RETURN_NONE;
}

PyObject* IDisable(PyObject* self, PyObject*) {
    IThis(self)->EnableT(false);
    Py_RETURN_NONE;
}

PyMethodDef sDrawMethods[] = {
    {"netForce", INetForce, METH_VARARGS,
     "Params: forceFlag\nSpecify whether this object needs to use messages that are forced to "
     "the network\n- This is to be used if your Python program is running on only one client\n"
     "Such as a game master, only running on the client that owns a particular object"},
    {"enable", IEnable, METH_VARARGS,
     "Params: state=1\nSets the draw enable for the sceneobject attached"},
    {"disable", IDisable, METH_NOARGS,
     "Disables the draw on the sceneobject attached\nIn other words, makes it invisible"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sDrawType({"Vosmar.vtDraw", "Vosmar Draw class", sizeof(ptDraw),
                              pyGlue::WrapperNew<koDraw>, IDrawInit, pyGlue::WrapperDealloc<koDraw>,
                              sDrawMethods});

} // namespace

PyObject* koDraw::New() {
    return sDrawType.NewObject();
}

bool koDraw::Check(PyObject* obj) {
    return sDrawType.Check(obj);
}

// The type is checked before the cast because obj can be any Python object here, unlike the self
// of a method.
koDraw* koDraw::ConvertFrom(PyObject* obj) {
    return sDrawType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void koDraw::AddVosmarClasses(PyObject* module) {
    sDrawType.AddTo(module);
}
