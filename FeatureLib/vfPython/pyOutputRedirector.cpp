#include "vfPython/pyOutputRedirector.h"

#include "vfPython/PythonInterface.h"
#include "vfPython/pyGlue.h"

namespace {

using ptOutputRedirector = pyGlue::Wrapper<pyOutputRedirector>;
using ptErrorRedirector = pyGlue::Wrapper<pyErrorRedirector>;

PyTypeObject sOutputType{}; // filled by pyGlue::InitType
PyTypeObject sErrorType{};  // filled by pyGlue::InitType
bool sOutputReady = false;
bool sErrorReady = false;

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

// Readied on first use only.
PyTypeObject* IOutputType() {
    pyGlue::InitType(sOutputType, "Vosmar.vtOutputRedirector", sizeof(ptOutputRedirector),
                     "A class that is used to redirect stdout and stderr",
                     pyGlue::WrapperNew<pyOutputRedirector>, IInitAnything,
                     pyGlue::WrapperDealloc<pyOutputRedirector>, sOutputMethods);
    if (!sOutputReady && PyType_Ready(&sOutputType) == 0)
        sOutputReady = true;
    return sOutputReady ? &sOutputType : nullptr;
}

PyTypeObject* IErrorType() {
    pyGlue::InitType(sErrorType, "Vosmar.vtErrorRedirector", sizeof(ptErrorRedirector),
                     "A class that is used to redirect stdout and stderr",
                     pyGlue::WrapperNew<pyErrorRedirector>, IInitAnything,
                     pyGlue::WrapperDealloc<pyErrorRedirector>, sErrorMethods);
    if (!sErrorReady && PyType_Ready(&sErrorType) == 0)
        sErrorReady = true;
    return sErrorReady ? &sErrorType : nullptr;
}

} // namespace

PyObject* pyOutputRedirector::New() {
    PyTypeObject* type = IOutputType();
    return type ? type->tp_new(type, nullptr, nullptr) : nullptr;
}

bool pyOutputRedirector::Check(PyObject* obj) {
    return obj && sOutputReady && PyObject_TypeCheck(obj, &sOutputType);
}

pyOutputRedirector* pyOutputRedirector::ConvertFrom(PyObject* obj) {
    if (!Check(obj)) {
        PyErr_SetString(PyExc_TypeError, "object is not a vtOutputRedirector");
        return nullptr;
    }
    return reinterpret_cast<ptOutputRedirector*>(obj)->fThis;
}

PyObject* pyErrorRedirector::New() {
    PyTypeObject* type = IErrorType();
    return type ? type->tp_new(type, nullptr, nullptr) : nullptr;
}

bool pyErrorRedirector::Check(PyObject* obj) {
    return obj && sErrorReady && PyObject_TypeCheck(obj, &sErrorType);
}

pyErrorRedirector* pyErrorRedirector::ConvertFrom(PyObject* obj) {
    if (!Check(obj)) {
        PyErr_SetString(PyExc_TypeError, "object is not a vtErrorRedirector");
        return nullptr;
    }
    return reinterpret_cast<ptErrorRedirector*>(obj)->fThis;
}
