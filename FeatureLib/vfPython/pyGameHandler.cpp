#include "vfPython/pyGameHandler.h"

#include "vfPython/PythonInterface.h"

#include <variant>

template <class HandlerBase, class GlueClass>
pyGameHandler<HandlerBase, GlueClass>::pyGameHandler(PyObject* handlerObj)
    : fPyObj(Py_XNewRef(handlerObj)) {
    ISetGameCli(Py_None);
}

template <class HandlerBase, class GlueClass>
pyGameHandler<HandlerBase, GlueClass>::~pyGameHandler() {
    // After the interpreter has gone (a game manager destroyed at exit) the
    // references are only let go of.
    if (!Py_IsInitialized()) {
        (void)fPyObj.Release();
        (void)fCliObj.Release();
        return;
    }
    ISetGameCli(Py_None);
    fCliObj.Reset();
    fPyObj.Reset();
    // The base's destructor clears the client's pointer to this adapter,
    // should the client still exist.
}

template <class HandlerBase, class GlueClass>
void pyGameHandler<HandlerBase, GlueClass>::OnGameCliInstance(EGameJoinError result) {
    if (!Py_IsInitialized())
        return;
    // The client object is set before the method runs, for a failed join as
    // well: the client then ends right after this event.
    pyObjectRef cliObj(GlueClass::New(this->fCli));
    if (cliObj) {
        fCliObj = cliObj;
        ISetGameCli(cliObj.Get());
    } else {
        IPrintError();
    }
    ICallMethod("OnGameCliInstance", static_cast<int>(result));
}

template <class HandlerBase, class GlueClass>
void pyGameHandler<HandlerBase, GlueClass>::OnGameCliDelete() {
    if (Py_IsInitialized()) {
        // A client object the script kept must not reach the ended client.
        if (fCliObj && pyGameCli::Check(fCliObj.Get()))
            pyGameCli::ConvertFrom(fCliObj.Get())->fCli = nullptr;
        fCliObj.Reset();
        ISetGameCli(Py_None);
        ICallMethod("OnGameCliDelete");
    }
    delete this;
}

template <class HandlerBase, class GlueClass>
void pyGameHandler<HandlerBase, GlueClass>::ISetGameCli(PyObject* cliObj) {
    if (!fPyObj || !Py_IsInitialized())
        return;
    if (PyObject_SetAttrString(fPyObj.Get(), "gameCli", cliObj) < 0)
        IPrintError();
}

template <class HandlerBase, class GlueClass>
PyObject* pyGameHandler<HandlerBase, GlueClass>::ILookUp(const char* name) const {
    if (!fPyObj || !Py_IsInitialized())
        return nullptr;
    PyObject* method = PyObject_GetAttrString(fPyObj.Get(), name);
    if (!method) {
        // A handler without the method does not hear the event.
        PyErr_Clear();
        return nullptr;
    }
    if (!PyCallable_Check(method)) {
        Py_DECREF(method);
        return nullptr;
    }
    return method;
}

template <class HandlerBase, class GlueClass>
void pyGameHandler<HandlerBase, GlueClass>::IPrintError() {
    // Printed now, through the exception hook, so that the error cannot
    // surface in whatever calls into the interpreter next.
    PythonInterface::PrintError();
    PythonInterface::getOutputAndReset();
    PyErr_Clear();
}

template class pyGameHandler<vfGmBlueSpiralHandler, pyGmBlueSpiral>;
template class pyGameHandler<vfGmMarkerHandler, pyGmMarker>;
template class pyGameHandler<vfGmVarSyncHandler, pyGmVarSync>;

namespace {

// Owned, so that a handler without the method frees it unused.
pyObjectRef IValue(const vfGmVarSyncValue& value) {
    if (const auto* text = std::get_if<ST::string>(&value))
        return pyObjectRef(voPython::ConvertFrom(*text));
    return pyObjectRef(voPython::ConvertFrom(std::get<double>(value)));
}

} // namespace

void pyGmBlueSpiralHandler::OnClothOrder(const uint8_t order[7]) {
    if (!Py_IsInitialized())
        return;
    pyObjectRef tuple(PyTuple_New(7));
    for (Py_ssize_t i = 0; tuple && i < 7; ++i) {
        PyObject* item = PyLong_FromLong(order[i]);
        if (!item)
            tuple.Reset();
        else
            PyTuple_SET_ITEM(tuple.Get(), i, item);
    }
    if (!tuple) {
        PyErr_Clear();
        return;
    }
    ICallMethod("OnClothOrder", std::move(tuple));
}

void pyGmVarSyncHandler::OnVarChanged(uint32_t varID, const vfGmVarSyncValue& value) {
    if (!Py_IsInitialized())
        return;
    ICallMethod("OnVarChanged", varID, IValue(value));
}

void pyGmVarSyncHandler::OnVarCreated(const ST::string& name, uint32_t varID,
                                      const vfGmVarSyncValue& value) {
    if (!Py_IsInitialized())
        return;
    ICallMethod("OnVarCreated", name, varID, IValue(value));
}
