#include "vfPython/pyModulePackFinder.h"

#include "vfPython/voPythonPack.h"

namespace {

using ptFinder = pyGlue::Wrapper<pyModulePackFinder>;
using ptLoader = pyGlue::Wrapper<pyModulePackLoader>;

PyObject* sModuleSpecClass = nullptr; // owned

int IFinderInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtModulePackFinder objects from Python");
    return -1;
}

int ILoaderInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtModulePackLoader objects from Python");
    return -1;
}

// ModuleSpec(name, loader, origin=origin, is_package=isPackage)
PyObject* IInitModuleSpec(const ST::string& name, const ST::string& origin, PyObject* loader,
                          bool isPackage) {
    if (!sModuleSpecClass) {
        PyErr_SetString(PyExc_ImportError, "module spec class missing");
        return nullptr;
    }
    return voPython::CallObject(
               sModuleSpecClass, name, Py_NewRef(loader),
               voPython::KwArg("origin", pyObjectRef(voPython::ConvertFrom(origin))),
               voPython::KwArg("is_package", pyObjectRef(PyBool_FromLong(isPackage))))
        .Release();
}

PyObject* IFindSpec(PyObject* self, PyObject* args) {
    ST::string name;
    PyObject* path = nullptr;
    PyObject* target = nullptr;
    if (!PyArg_ParseTuple(args, "O&|OO", PyUnicode_STStringConverter, &name, &path, &target) ||
        (target && target != Py_None && !PyModule_Check(target))) {
        PyErr_SetString(
            PyExc_TypeError,
            "find_spec expects a string, and optional object, and an optional module object");
        return nullptr;
    }
    // A finder made without its loader (by __new__ alone) has nothing to
    // load with, so it finds nothing.
    PyObject* loader = reinterpret_cast<ptFinder*>(self)->fThis->fLoader.Get();
    if (!loader)
        Py_RETURN_NONE;
    if (PythonPack::IsItPythonPacked(name))
        return IInitModuleSpec(name, name, loader, false);
    const ST::string package = ST::format("{}.__init__", name);
    if (PythonPack::IsItPythonPacked(package))
        return IInitModuleSpec(name, package, loader, true);
    Py_RETURN_NONE;
}

PyObject* ICreateModule(PyObject*, PyObject* args) {
    PyObject* spec = nullptr;
    if (!PyArg_ParseTuple(args, "O!",
                          sModuleSpecClass ? reinterpret_cast<PyTypeObject*>(sModuleSpecClass)
                                           : &PyBaseObject_Type,
                          &spec))
        return nullptr;
    // None: the import system makes an ordinary module.
    Py_RETURN_NONE;
}

PyObject* IExecModule(PyObject*, PyObject* args) {
    PyObject* module = nullptr;
    if (!PyArg_ParseTuple(args, "O", &module) || !PyModule_Check(module)) {
        PyErr_SetString(PyExc_TypeError, "exec_module expects a module object");
        return nullptr;
    }
    pyObjectRef moduleName(PyObject_GetAttrString(module, "__name__"));
    PyErr_Clear();
    pyObjectRef spec(PyObject_GetAttrString(module, "__spec__"));
    if (!spec) {
        PyErr_SetString(PyExc_ImportError, "module spec missing");
        return nullptr;
    }
    pyObjectRef origin(PyObject_GetAttrString(spec.Get(), "origin"));
    if (!origin || !PyUnicode_Check(origin.Get())) {
        PyErr_Format(PyExc_ImportError, "origin missing or invalid in ModuleSpec for module %s",
                     PyUnicode_AsSTString(moduleName.Get()).c_str());
        return nullptr;
    }
    pyObjectRef code(voPythonPack::Instance().OpenPacked(PyUnicode_AsSTString(origin.Get())));
    if (!code || !PyCode_Check(code.Get())) {
        PyErr_Format(PyExc_ImportError, "Could not load packed code for module %s",
                     PyUnicode_AsSTString(moduleName.Get()).c_str());
        return nullptr;
    }
    PyObject* dict = PyModule_GetDict(module); // borrowed
    if (!PyDict_GetItemString(dict, "__builtins__"))
        PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins());
    pyObjectRef result(PyEval_EvalCode(code.Get(), dict, dict));
    if (!result)
        return nullptr;
    Py_RETURN_NONE;
}

PyMethodDef sFinderMethods[] = {
    {"find_spec", IFindSpec, METH_VARARGS, ""},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef sLoaderMethods[] = {
    {"create_module", ICreateModule, METH_VARARGS, ""},
    {"exec_module", IExecModule, METH_VARARGS, ""},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sFinderType({"Vosmar.vtModulePackFinder",
                                "PEP 451 module finder for voPythonPack", sizeof(ptFinder),
                                pyGlue::WrapperNew<pyModulePackFinder>, IFinderInit,
                                pyGlue::WrapperDealloc<pyModulePackFinder>, sFinderMethods});
pyGlue::ScriptType sLoaderType({"Vosmar.vtModulePackLoader",
                                "PEP 451 module loader for voPythonPack", sizeof(ptLoader),
                                pyGlue::WrapperNew<pyModulePackLoader>, ILoaderInit,
                                pyGlue::WrapperDealloc<pyModulePackLoader>, sLoaderMethods});

} // namespace

PyTypeObject* pyModulePackLoader::Type() {
    return sLoaderType.Get();
}
PyTypeObject* pyModulePackFinder::Type() {
    return sFinderType.Get();
}

PyObject* pyModulePackLoader::New() {
    return sLoaderType.NewObject();
}

bool pyModulePackLoader::Check(PyObject* obj) {
    return sLoaderType.Check(obj);
}

bool pyModulePackLoader::AddVosmarClasses(PyObject* module) {
    return sLoaderType.AddTo(module);
}

PyObject* pyModulePackFinder::New(PyObject* loader) {
    PyObject* obj = sFinderType.NewObject();
    if (obj)
        reinterpret_cast<ptFinder*>(obj)->fThis->fLoader.Reset(Py_XNewRef(loader));
    return obj;
}

bool pyModulePackFinder::Check(PyObject* obj) {
    return sFinderType.Check(obj);
}

bool pyModulePackFinder::AddVosmarClasses(PyObject* module) {
    return sFinderType.AddTo(module);
}

void pyModulePackFinder::SetModuleSpecClass(PyObject* specClass) {
    PyObject* old = sModuleSpecClass;
    sModuleSpecClass = Py_XNewRef(specClass);
    Py_XDECREF(old);
}
