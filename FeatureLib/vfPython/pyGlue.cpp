#include "vfPython/pyGlue.h"

#include <cstring>

ST::string PyUnicode_AsSTString(PyObject* obj) {
    if (!obj || !PyUnicode_Check(obj))
        return {};
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &size);
    if (!utf8)
        return {}; // a lone surrogate: the encoding error stays pending
    return ST::string(utf8, static_cast<size_t>(size), ST::substitute_invalid);
}

int PyUnicode_STStringConverter(PyObject* obj, void* str) {
    if (!obj || !PyUnicode_Check(obj))
        return 0;
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &size);
    if (!utf8)
        return 0;
    *static_cast<ST::string*>(str) =
        ST::string(utf8, static_cast<size_t>(size), ST::substitute_invalid);
    return 1;
}

int PyUnicode_PlFileNameDecoder(PyObject* obj, void* filename) {
    auto* out = static_cast<voFileName*>(filename);
    if (obj && PyUnicode_Check(obj)) {
        *out = voFileName(PyUnicode_AsSTString(obj));
        return PyErr_Occurred() ? 0 : 1;
    }
    PyObject* decoded = nullptr;
    if (!PyUnicode_FSDecoder(obj, &decoded))
        return 0;
    *out = voFileName(PyUnicode_AsSTString(decoded));
    Py_DECREF(decoded);
    return PyErr_Occurred() ? 0 : 1;
}

namespace voPython::_detail {

pyObjectRef VectorcallObject(PyObject* callable, std::vector<PyObject*>& args, size_t nPositional,
                             PyObject* kwNames) {
    // A failed conversion left a null slot: the call cannot be made, and the
    // conversion's error is what the caller reports.
    bool complete = callable != nullptr;
    for (size_t i = 1; i < args.size(); ++i)
        complete = complete && args[i] != nullptr;
    const size_t nKw = args.size() - 1 - nPositional;
    if (nKw > 0 && !kwNames)
        complete = false;
    pyObjectRef result;
    if (complete)
        result.Reset(PyObject_Vectorcall(callable, args.data() + 1,
                                         nPositional | PY_VECTORCALL_ARGUMENTS_OFFSET, kwNames));
    for (size_t i = 1; i < args.size(); ++i)
        Py_XDECREF(args[i]);
    Py_XDECREF(kwNames);
    return result;
}

pyObjectRef VectorcallObject(PyObject* callable, PyObject* borrowed, pyObjectRef&& owned) {
    std::vector<PyObject*> args{nullptr, Py_XNewRef(borrowed), owned.Release()};
    return VectorcallObject(callable, args, 2, nullptr);
}

} // namespace voPython::_detail

void pyEnum::MakeEnum(PyObject* module, const char* name, std::vector<EnumValue>&& values) {
    if (!module)
        return;
    pyObjectRef enumModule(PyImport_ImportModule("enum"));
    if (!enumModule)
        return;
    pyObjectRef intEnum(PyObject_GetAttrString(enumModule.Get(), "IntEnum"));
    if (!intEnum)
        return;
    pyObjectRef members(PyList_New(static_cast<Py_ssize_t>(values.size())));
    if (!members)
        return;
    for (size_t i = 0; i < values.size(); ++i) {
        PyObject* pair = PyTuple_New(2);
        if (!pair)
            return;
        PyTuple_SET_ITEM(pair, 0, values[i].fName.Release());
        PyTuple_SET_ITEM(pair, 1, values[i].fValue.Release());
        PyList_SET_ITEM(members.Get(), static_cast<Py_ssize_t>(i), pair);
    }
    pyObjectRef enumClass = voPython::_detail::VectorcallObject(
        intEnum.Get(), pyObjectRef(PyUnicode_FromString(name)).Get(), std::move(members));
    if (!enumClass)
        return;
    // PyModule_AddObjectRef keeps its own reference either way.
    PyModule_AddObjectRef(module, name, enumClass.Get());
}

namespace pyGlue {

void InitType(PyTypeObject& type, const char* name, Py_ssize_t basicSize, const char* doc,
              newfunc newFunc, initproc initFunc, destructor dealloc, PyMethodDef* methods) {
    if (type.tp_name)
        return; // filled before; it may already be readied
    // A static type is never freed: it starts with the one reference the
    // program holds.
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&type), 1);
    type.tp_name = name;
    type.tp_basicsize = basicSize;
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    type.tp_doc = doc;
    type.tp_new = newFunc;
    type.tp_init = initFunc;
    type.tp_dealloc = dealloc;
    type.tp_methods = methods;
}

bool ReadyType(PyTypeObject& type, bool& ready) {
    if (!ready && PyType_Ready(&type) == 0)
        ready = true;
    return ready;
}

bool ParseNetForce(PyObject* args, bool* force, const char* error) {
    unsigned char forceFlag = 0;
    if (!PyArg_ParseTuple(args, "b", &forceFlag)) {
        TypeError(error);
        return false;
    }
    *force = forceFlag != 0;
    return true;
}

} // namespace pyGlue
