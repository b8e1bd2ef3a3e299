#include "vfPython/koAvatar.h"

#include "vfPython/pyGlue.h"

namespace {

using ptAvatar = pyGlue::Wrapper<koAvatar>;

PyTypeObject sAvatarType{}; // filled by IAvatarType
bool sAvatarReady = false;

int IAvatarInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtAvatar objects from Python");
    return -1;
}

PyMethodDef sAvatarMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject* IAvatarType() {
    pyGlue::InitType(sAvatarType, "Vosmar.vtAvatar", sizeof(ptAvatar), "Vosmar avatar class",
                     pyGlue::WrapperNew<koAvatar>, IAvatarInit, pyGlue::WrapperDealloc<koAvatar>,
                     sAvatarMethods);
    if (!pyGlue::ReadyType(sAvatarType, sAvatarReady))
        return nullptr;
    return &sAvatarType;
}

} // namespace

PyObject* koAvatar::New() {
    PyTypeObject* type = IAvatarType();
    return type ? type->tp_new(type, nullptr, nullptr) : nullptr;
}

bool koAvatar::Check(PyObject* obj) {
    return obj && sAvatarReady && PyObject_TypeCheck(obj, &sAvatarType);
}

koAvatar* koAvatar::ConvertFrom(PyObject* obj) {
    if (!Check(obj)) {
        PyErr_SetString(PyExc_TypeError, "object is not a vtAvatar");
        return nullptr;
    }
    return reinterpret_cast<ptAvatar*>(obj)->fThis;
}

void koAvatar::AddVosmarClasses(PyObject* module) {
    if (IAvatarType())
        PyModule_AddObjectRef(module, "vtAvatar", reinterpret_cast<PyObject*>(&sAvatarType));
}
