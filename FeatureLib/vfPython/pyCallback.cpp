#include "vfPython/pyCallback.h"

#include "vfPython/PythonInterface.h"
#include "vfPython/pyGlue.h"
#include "voStatusLog/voStatusLog.h"

#include <memory>
#include <string>

namespace {

// The one reference to the callable that every copy of the callback shares.
struct CallableHolder {
    CallableHolder(const char* name, PyObject* callable)
        : fName(name), fCallable(Py_NewRef(callable)) {}
    ~CallableHolder() {
        // Past the interpreter's end the reference is gone with it.
        if (!Py_IsInitialized())
            (void)fCallable.Release();
    }
    CallableHolder(const CallableHolder&) = delete;
    CallableHolder& operator=(const CallableHolder&) = delete;

    void Call(int32_t result) const {
        if (!Py_IsInitialized() || !fCallable)
            return;
        pyObjectRef answer = voPython::CallObject(fCallable.Get(), result);
        if (answer)
            return;
        // The text names the callable by its repr, which must be taken with
        // the error put aside.
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* traceback = nullptr;
        PyErr_Fetch(&type, &value, &traceback);
        pyObjectRef repr(PyObject_Repr(fCallable.Get()));
        const ST::string text = repr ? PyUnicode_AsSTString(repr.Get()) : ST::string();
        PyErr_Clear();
        if (voStatusLog* log = PythonInterface::GetLog())
            log->AddLineF("Error executing '{}' callback for '{}'", text, fName);
        PyErr_Restore(type, value, traceback);
        PythonInterface::PrintError();
        PythonInterface::getOutputAndReset();
        PyErr_Clear();
    }

    std::string fName;
    pyObjectRef fCallable;
};

} // namespace

namespace voPython {

std::function<void(int32_t)> BuildCallback(const char* functionName, PyObject* callable) {
    auto holder = std::make_shared<CallableHolder>(functionName, callable);
    return [holder](int32_t result) { holder->Call(result); };
}

} // namespace voPython
