#include "vfPython/pySceneObject.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"

namespace {

using ptSceneobject = pyGlue::Wrapper<pySceneObject>;

PyTypeObject sSceneobjectType{}; // filled by ISceneobjectType
bool sSceneobjectReady = false;

int IInitNothing(PyObject*, PyObject*, PyObject*) {
    return 0;
}

PyMethodDef sSceneobjectMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject* ISceneobjectType() {
    pyGlue::InitType(sSceneobjectType, "Vosmar.vtSceneobject", sizeof(ptSceneobject),
                     "Params: objKey, selfKey\nVosmar Sceneobject class",
                     pyGlue::WrapperNew<pySceneObject>, IInitNothing,
                     pyGlue::WrapperDealloc<pySceneObject>, sSceneobjectMethods);
    if (!pyGlue::ReadyType(sSceneobjectType, sSceneobjectReady))
        return nullptr;
    return &sSceneobjectType;
}

pySceneObject* INewObject(PyObject** obj) {
    PyTypeObject* type = ISceneobjectType();
    *obj = type ? type->tp_new(type, nullptr, nullptr) : nullptr;
    return *obj ? reinterpret_cast<ptSceneobject*>(*obj)->fThis : nullptr;
}

} // namespace

PyObject* pySceneObject::New(const voKey& objKey, PyObject* selfKey) {
    if (!pyKey::Check(selfKey))
        return nullptr;
    PyObject* obj = nullptr;
    pySceneObject* self = INewObject(&obj);
    if (!self)
        return nullptr;
    if (objKey)
        self->IAddObjKeyToAll(objKey);
    self->fSenderKey = pyKey::ConvertFrom(selfKey)->getKey();
    self->fPyMod = self->fSenderKey;
    return obj;
}

PyObject* pySceneObject::New(const voKey& objKey) {
    PyObject* obj = nullptr;
    pySceneObject* self = INewObject(&obj);
    if (!self)
        return nullptr;
    if (objKey)
        self->IAddObjKeyToAll(objKey);
    self->fSenderKey = objKey;
    return obj;
}

bool pySceneObject::Check(PyObject* obj) {
    return obj && sSceneobjectReady && PyObject_TypeCheck(obj, &sSceneobjectType);
}

pySceneObject* pySceneObject::ConvertFrom(PyObject* obj) {
    if (!Check(obj)) {
        PyErr_SetString(PyExc_TypeError, "object is not a vtSceneobject");
        return nullptr;
    }
    return reinterpret_cast<ptSceneobject*>(obj)->fThis;
}

void pySceneObject::AddVosmarClasses(PyObject* module) {
    if (ISceneobjectType())
        PyModule_AddObjectRef(module, "vtSceneobject",
                              reinterpret_cast<PyObject*>(&sSceneobjectType));
}

void pySceneObject::IAddObjKeyToAll(const voKey& key) {
    if (key)
        fSceneObjects.push_back(key);
}
