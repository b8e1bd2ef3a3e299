#include "vfPython/pyOutputRedirector.h"

#include "vfPython/PythonInterface.h"
#include "vfPython/pyGlue.h"

namespace {

using ptOutputRedirector = pyGlue::Wrapper<pyOutputRedirector>;
using ptErrorRedirector = pyGlue::Wrapper<pyErrorRedirector>;

int IInitAnything(PyObject*, PyObject*, PyObject*) {
    return 0;
}

bool IParseText(PyObject* args, ST::string* text) {
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, text)) {
        PyErr_SetString(PyExc_TypeError, "write expects a string");
        return false;
    }
    return true;
}

PyObject* IOutputWrite(PyObject* self, PyObject* args) {
    ST::string text;
    if (!IParseText(args, &text))
        return nullptr;
    reinterpret_cast<ptOutputRedirector*>(self)->fThis->fData.append(text.data(), text.size());
    Py_RETURN_NONE;
}

PyObject* IErrorWrite(PyObject* self, PyObject* args) {
    ST::string text;
    if (!IParseText(args, &text))
        return nullptr;
    if (pyOutputRedirector::Check(PythonInterface::stdOut))
        pyOutputRedirector::ConvertFrom(PythonInterface::stdOut)
            ->fData.append(text.data(), text.size());
    pyErrorRedirector* err = reinterpret_cast<ptErrorRedirector*>(self)->fThis;
    if (err->fLog)
        err->fData.append(text.data(), text.size());
    Py_RETURN_NONE;
}

PyObject* IExceptHook(PyObject* self, PyObject* args) {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    if (!PyArg_ParseTuple(args, "OOO", &type, &value, &traceback))
        return nullptr;
    // The standard display goes to sys.stderr, that is, through write above.
    PyErr_Display(type, value, traceback);
    pyErrorRedirector* err = reinterpret_cast<ptErrorRedirector*>(self)->fThis;
    PythonInterface::ReportTraceback(
        ST::string(err->fData.data(), err->fData.size(), ST::substitute_invalid));
    if (err->fLog)
        err->fData.clear();
    Py_RETURN_NONE;
}

PyObject* IFlush(PyObject*, PyObject*) {
    Py_RETURN_NONE;
}

PyMethodDef sOutputMethods[] = {
    {"write", IOutputWrite, METH_VARARGS, "Adds text to the output object"},
    {"flush", IFlush, METH_NOARGS, "Flushes the output (currently a no-op)"},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef sErrorMethods[] = {
    {"write", IErrorWrite, METH_VARARGS, "Adds text to the output object"},
    {"excepthook", IExceptHook, METH_VARARGS, "Handles exceptions"},
    {"flush", IFlush, METH_NOARGS, "Flushes the output (currently a no-op)"},
    {nullptr, nullptr, 0, nullptr},
};

// Readied on first use only; in no module.
pyGlue::ScriptType
    sOutputType({"Vosmar.vtOutputRedirector", "A class that is used to redirect stdout and stderr",
                 sizeof(ptOutputRedirector), pyGlue::WrapperNew<pyOutputRedirector>, IInitAnything,
                 pyGlue::WrapperDealloc<pyOutputRedirector>, sOutputMethods});
pyGlue::ScriptType
    sErrorType({"Vosmar.vtErrorRedirector", "A class that is used to redirect stdout and stderr",
                sizeof(ptErrorRedirector), pyGlue::WrapperNew<pyErrorRedirector>, IInitAnything,
                pyGlue::WrapperDealloc<pyErrorRedirector>, sErrorMethods});

} // namespace

PyObject* pyOutputRedirector::New() {
    return sOutputType.NewObject();
}

bool pyOutputRedirector::Check(PyObject* obj) {
    return sOutputType.Check(obj);
}

pyOutputRedirector* pyOutputRedirector::ConvertFrom(PyObject* obj) {
    return sOutputType.CheckOrRaise(obj) ? reinterpret_cast<ptOutputRedirector*>(obj)->fThis
                                         : nullptr;
}

PyObject* pyErrorRedirector::New() {
    return sErrorType.NewObject();
}

bool pyErrorRedirector::Check(PyObject* obj) {
    return sErrorType.Check(obj);
}

pyErrorRedirector* pyErrorRedirector::ConvertFrom(PyObject* obj) {
    return sErrorType.CheckOrRaise(obj) ? reinterpret_cast<ptErrorRedirector*>(obj)->fThis
                                        : nullptr;
}
