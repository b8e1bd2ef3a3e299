#include "vfPython/pyGeometry3.h"

#include "vfPython/pyGlue.h"

namespace {

using ptPoint3 = pyGlue::Wrapper<pyPoint3>;

PyTypeObject sPoint3Type{}; // filled by IPoint3Type
bool sPoint3Ready = false;

int IInitNothing(PyObject*, PyObject*, PyObject*) {
    return 0;
}

PyMethodDef sPoint3Methods[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject* IPoint3Type() {
    pyGlue::InitType(sPoint3Type, "Vosmar.vtPoint3", sizeof(ptPoint3),
                     "Params: x=0, y=0, z=0\nVosmar Point class", pyGlue::WrapperNew<pyPoint3>,
                     IInitNothing, pyGlue::WrapperDealloc<pyPoint3>, sPoint3Methods);
    if (!pyGlue::ReadyType(sPoint3Type, sPoint3Ready))
        return nullptr;
    return &sPoint3Type;
}

} // namespace

PyObject* pyPoint3::New(const crPoint3& point) {
    PyTypeObject* type = IPoint3Type();
    PyObject* obj = type ? type->tp_new(type, nullptr, nullptr) : nullptr;
    if (obj)
        reinterpret_cast<ptPoint3*>(obj)->fThis->fPoint = point;
    return obj;
}

bool pyPoint3::Check(PyObject* obj) {
    return obj && sPoint3Ready && PyObject_TypeCheck(obj, &sPoint3Type);
}

pyPoint3* pyPoint3::ConvertFrom(PyObject* obj) {
    if (!Check(obj)) {
        PyErr_SetString(PyExc_TypeError, "object is not a vtPoint3");
        return nullptr;
    }
    return reinterpret_cast<ptPoint3*>(obj)->fThis;
}

void pyPoint3::AddVosmarClasses(PyObject* module) {
    if (IPoint3Type())
        PyModule_AddObjectRef(module, "vtPoint3", reinterpret_cast<PyObject*>(&sPoint3Type));
}
