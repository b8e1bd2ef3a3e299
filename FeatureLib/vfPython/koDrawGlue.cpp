#include "vfPython/koDraw.h"

#include "vfPython/pyGlue.h"

namespace {

using ptDraw = pyGlue::Wrapper<koDraw>;

PyTypeObject sDrawType{}; // filled by IDrawType
bool sDrawReady = false;

koDraw* IThis(PyObject* self) {
    return reinterpret_cast<ptDraw*>(self)->fThis;
}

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

PyTypeObject* IDrawType() {
    pyGlue::InitType(sDrawType, "Vosmar.vtDraw", sizeof(ptDraw), "Vosmar Draw class",
                     pyGlue::WrapperNew<koDraw>, IDrawInit, pyGlue::WrapperDealloc<koDraw>,
                     sDrawMethods);
    if (!pyGlue::ReadyType(sDrawType, sDrawReady))
        return nullptr;
    return &sDrawType;
}

} // namespace

PyObject* koDraw::New() {
    PyTypeObject* type = IDrawType();
    return type ? type->tp_new(type, nullptr, nullptr) : nullptr;
}

bool koDraw::Check(PyObject* obj) {
    return obj && sDrawReady && PyObject_TypeCheck(obj, &sDrawType);
}

koDraw* koDraw::ConvertFrom(PyObject* obj) {
    if (!Check(obj)) {
        PyErr_SetString(PyExc_TypeError, "object is not a vtDraw");
        return nullptr;
    }
    return IThis(obj);
}

void koDraw::AddVosmarClasses(PyObject* module) {
    if (IDrawType())
        PyModule_AddObjectRef(module, "vtDraw", reinterpret_cast<PyObject*>(&sDrawType));
}
