/*
 * Lets Python import modules whose code lies in a pack. The finder's find_spec tests the pack for
 * a name and builds a ModuleSpec that carries the loader and, as its origin, the entry's name in
 * the pack. The loader's exec_module later reads that origin back, fetches the code object and
 * runs it in the module's dictionary. Both rest on a shared ModuleSpec class, which has to be set
 * before a packed module can be found, and on a set of interned names that is made on first use
 * and dropped when that class is cleared.
 */
#include "vfPython/pyModulePackFinder.h"

#include "vfPython/voPythonPack.h"

#include <memory>

namespace {

using ptFinder = pyGlue::Wrapper<pyModulePackFinder>;
using ptLoader = pyGlue::Wrapper<pyModulePackLoader>;

PyObject* sModuleSpecClass = nullptr; // owned

// The names every import looks up, interned once and held as long as the
// ModuleSpec class (SetModuleSpecClass(nullptr) at finalisation drops both): an
// import then makes no text objects of its own for them.
struct LookupNames {
    pyObjectRef fSpec;     // "__spec__"
    pyObjectRef fOrigin;   // "origin"
    pyObjectRef fBuiltins; // "__builtins__"
    pyObjectRef fKwNames;  // ("origin", "is_package"), ModuleSpec's keywords
};
// Null until the first import needs the names; once set, it is complete.
LookupNames* sNames = nullptr; // owned

// Null, the error pending, when the names cannot be made.
const LookupNames* INames() {
    if (sNames)
        return sNames;
    auto names = std::make_unique<LookupNames>();
    names->fSpec.Reset(PyUnicode_InternFromString("__spec__"));
    names->fOrigin.Reset(PyUnicode_InternFromString("origin"));
    names->fBuiltins.Reset(PyUnicode_InternFromString("__builtins__"));
    pyObjectRef isPackage(PyUnicode_InternFromString("is_package"));
    // PyTuple_Pack must not be given null. A failure of either string leaves fKwNames empty, which
    // is why the test below need not look at fOrigin. The tuple keeps its own reference to
    // is_package after the local one goes.
    if (names->fOrigin && isPackage)
        names->fKwNames.Reset(PyTuple_Pack(2, names->fOrigin.Get(), isPackage.Get()));
    if (!names->fSpec || !names->fBuiltins || !names->fKwNames)
        return nullptr;
    // Published only when complete. After a failure the unique_ptr frees the partial set, and the
    // next call starts again.
    sNames = names.release();
    return sNames;
}

int IFinderInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtModulePackFinder objects from Python");
    return -1;
}

int ILoaderInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtModulePackLoader objects from Python");
    return -1;
}

// ModuleSpec(name, loader, origin=origin, is_package=isPackage); name is the
// str find_spec was given, origin a str.
PyObject* IInitModuleSpec(PyObject* name, PyObject* origin, PyObject* loader, bool isPackage) {
    if (!sModuleSpecClass) {
        PyErr_SetString(PyExc_ImportError, "module spec class missing");
        return nullptr;
    }
    const LookupNames* names = INames();
    if (!names)
        return nullptr;
    // One spare slot before the arguments, as every call into scripts has.
    PyObject* args[] = {nullptr, name, loader, origin, isPackage ? Py_True : Py_False};
    // The 2 counts the positional arguments, name and loader. The two values after them are
    // matched to fKwNames by position, so the array and that tuple must keep the same order. The
    // offset flag lets the callee use the slot before args + 1 for a moment, which is why the
    // array starts with a spare entry.
    return PyObject_Vectorcall(sModuleSpecClass, args + 1, 2 | PY_VECTORCALL_ARGUMENTS_OFFSET,
                               names->fKwNames.Get());
}

PyObject* IFindSpec(PyObject* self, PyObject* args) {
    ST::string name;
    PyObject* path = nullptr;
    PyObject* target = nullptr;
    // The path is accepted because the import system passes one, but it plays no part in the
    // search; the target is only checked for its type.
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
    // The name given (a str, or the converter had refused it) serves as the
    // ModuleSpec's name, and as the origin of a plain module.
    pyObjectRef nameObj(PyUnicode_CheckExact(PyTuple_GET_ITEM(args, 0))
                            ? Py_NewRef(PyTuple_GET_ITEM(args, 0))
                            : voPython::ConvertFrom(name));
    // A subclass of str is not reused but converted to a plain str, so the spec holds an ordinary
    // string.
    if (!nameObj)
        return nullptr;
    // A plain module wins over a package of the same name. For a module foo the pack is asked for
    // foo and, failing that, for foo.__init__; the second case gives the name foo, the origin
    // foo.__init__ and is_package true.
    if (PythonPack::IsItPythonPacked(name))
        return IInitModuleSpec(nameObj.Get(), nameObj.Get(), loader, false);
    const ST::string package = ST::format("{}.__init__", name);
    if (PythonPack::IsItPythonPacked(package)) {
        pyObjectRef origin(voPython::ConvertFrom(package));
        return origin ? IInitModuleSpec(nameObj.Get(), origin.Get(), loader, true) : nullptr;
    }
    // None is not an error: it tells the import system to try its next finder.
    Py_RETURN_NONE;
}

PyObject* ICreateModule(PyObject*, PyObject* args) {
    PyObject* spec = nullptr;
    // Until the ModuleSpec class is set, the check falls back to object, which any argument
    // satisfies.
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
    const LookupNames* names = INames();
    if (!names)
        return nullptr;
    // The module's name, asked only for an error's text.
    auto moduleName = [module] {
        pyObjectRef name(PyObject_GetAttrString(module, "__name__"));
        // A module without __name__ leaves an error behind, which is dropped here. The lambda runs
        // while the arguments of PyErr_Format are being worked out, so it cannot wipe out the
        // ImportError being raised.
        PyErr_Clear();
        return PyUnicode_AsSTString(name.Get());
    };
    pyObjectRef spec(PyObject_GetAttr(module, names->fSpec.Get()));
    if (!spec) {
        PyErr_SetString(PyExc_ImportError, "module spec missing");
        return nullptr;
    }
    pyObjectRef origin(PyObject_GetAttr(spec.Get(), names->fOrigin.Get()));
    if (!origin || !PyUnicode_Check(origin.Get())) {
        PyErr_Format(PyExc_ImportError, "origin missing or invalid in ModuleSpec for module %s",
                     moduleName().c_str());
        return nullptr;
    }
    // The origin is the pack entry's name as IFindSpec stored it, so a package asks for its
    // __init__ entry and not for its own name.
    pyObjectRef code(voPythonPack::Instance().OpenPacked(PyUnicode_AsSTString(origin.Get())));
    if (!code || !PyCode_Check(code.Get())) {
        PyErr_Format(PyExc_ImportError, "Could not load packed code for module %s",
                     moduleName().c_str());
        return nullptr;
    }
    PyObject* dict = PyModule_GetDict(module); // borrowed
    // A null result without an error means that the key is absent, and only then are the builtins
    // added; a module that already has its own keeps them. The dictionary takes its own reference
    // to the borrowed builtins.
    if (!PyDict_GetItemWithError(dict, names->fBuiltins.Get()) && !PyErr_Occurred())
        PyDict_SetItem(dict, names->fBuiltins.Get(), PyEval_GetBuiltins());
    // Drops a failure of the lookup or the insertion, because code must not start running with an
    // error pending.
    PyErr_Clear();
    // One dictionary serves as both globals and locals, so names assigned at the top level become
    // attributes of the module. An exception from the code passes to the importer unchanged.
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
    // The finder takes its own reference to the loader, and the caller keeps the one it had. A
    // null loader is accepted and leaves a finder that finds nothing.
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
    // The new class is referenced and stored before the old one is released. Setting the same
    // class again therefore cannot destroy it, and code run by the release already sees the new
    // value.
    PyObject* old = sModuleSpecClass;
    sModuleSpecClass = Py_XNewRef(specClass);
    Py_XDECREF(old);
    // The names go only when the class is cleared, not when it is replaced. Deleting them releases
    // Python strings, so the call has to come while the interpreter is still up.
    if (!specClass) {
        delete sNames;
        sNames = nullptr;
    }
}
