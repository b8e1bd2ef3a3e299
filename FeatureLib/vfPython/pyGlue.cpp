/*
 * Implements the shared plumbing between engine and scripts: text conversion, calls into script
 * callables, enum creation and the types of the script classes. Calls and MakeEnum funnel into one
 * VectorcallObject, which consumes the argument references whatever the outcome. A script class
 * starts as a static description; its first Get turns that into a readied Python type, which
 * NewObject and AddTo then use and Check tests against.
 */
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
        // An empty text is also the valid result for an empty str, so only the pending error tells
        // a failed encoding apart.
        return PyErr_Occurred() ? 0 : 1;
    }
    PyObject* decoded = nullptr;
    // Handles bytes and path objects and raises TypeError for the rest; decoded is a new reference
    // that must be released here.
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
    // Slot 0 is the spare one, so it is left out: f(1, 2, k=3) arrives with four slots and
    // nPositional 2, giving nKw 1. args must hold at least that slot or the subtraction wraps.
    const size_t nKw = args.size() - 1 - nPositional;
    if (nKw > 0 && !kwNames)
        complete = false;
    pyObjectRef result;
    if (complete)
        result.Reset(PyObject_Vectorcall(callable, args.data() + 1,
                                         nPositional | PY_VECTORCALL_ARGUMENTS_OFFSET, kwNames));
    // The call only borrows its arguments, so they are released here, also when it was skipped;
    // Py_XDECREF passes over null slots.
    for (size_t i = 1; i < args.size(); ++i)
        Py_XDECREF(args[i]);
    Py_XDECREF(kwNames);
    return result;
}

pyObjectRef VectorcallObject(PyObject* callable, PyObject* borrowed, pyObjectRef&& owned) {
    // The extra reference balances the release in the general overload, so the caller's borrowed
    // one stays intact.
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
        // PyTuple_SET_ITEM steals the reference, so Release must empty the holder; otherwise its
        // destructor would drop the same reference again.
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

PyTypeObject* ScriptType::Get() {
    if (fReady)
        return &fType;
    PyTypeObject* base = nullptr;
    // The base must be filled and readied before PyType_Ready sees it as tp_base. If it fails,
    // this type is still untouched.
    if (fInfo.fBase) {
        base = fInfo.fBase();
        if (!base)
            return nullptr;
    }
    // tp_name doubles as the mark that the fields are filled, so a retry after a failed
    // PyType_Ready skips this block.
    if (!fType.tp_name) {
        // A static type is never freed: it starts with the one reference
        // the program holds.
        Py_SET_REFCNT(reinterpret_cast<PyObject*>(&fType), 1);
        fType.tp_name = fInfo.fName;
        fType.tp_basicsize = fInfo.fBasicSize;
        fType.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
        fType.tp_doc = fInfo.fDoc;
        fType.tp_new = fInfo.fNew;
        fType.tp_init = fInfo.fInit;
        fType.tp_dealloc = fInfo.fDealloc;
        fType.tp_methods = fInfo.fMethods;
        fType.tp_richcompare = fInfo.fCompare;
        fType.tp_getset = fInfo.fGetSet;
        fType.tp_as_number = fInfo.fNumber;
        fType.tp_as_mapping = fInfo.fMapping;
        fType.tp_base = base;
    }
    if (PyType_Ready(&fType) < 0)
        return nullptr;
    fReady = true;
    return &fType;
}

PyObject* ScriptType::NewObject() {
    PyTypeObject* type = Get();
    return type ? type->tp_new(type, nullptr, nullptr) : nullptr;
}

bool ScriptType::Check(PyObject* obj) const {
    // Until the type is readied no instance of it can exist, so false is the right answer then.
    return obj && fReady && PyObject_TypeCheck(obj, const_cast<PyTypeObject*>(&fType));
}

bool ScriptType::CheckOrRaise(PyObject* obj) const {
    if (Check(obj))
        return true;
    PyErr_Format(PyExc_TypeError, "object is not a %s", ClassName());
    return false;
}

bool ScriptType::AddTo(PyObject* module) {
    PyTypeObject* type = Get();
    return type &&
           PyModule_AddObjectRef(module, ClassName(), reinterpret_cast<PyObject*>(type)) == 0;
}

const char* ScriptType::ClassName() const {
    // For "Vosmar.vtPoint3" the result points at "vtPoint3" inside the same string; a name without
    // a dot is used whole.
    const char* dot = std::strrchr(fInfo.fName, '.');
    return dot ? dot + 1 : fInfo.fName;
}

bool ParseNetForce(PyObject* args, bool* force, const char* error) {
    unsigned char forceFlag = 0;
    // Format b takes integers from 0 to 255, with True and False counting as 1 and 0. So 5 forces
    // as well, while 256 gets the TypeError in place of the parser's overflow error, and force is
    // left unwritten.
    if (!PyArg_ParseTuple(args, "b", &forceFlag)) {
        TypeError(error);
        return false;
    }
    *force = forceFlag != 0;
    return true;
}

} // namespace pyGlue
