/*
 * Exposes koInputInterface to Python as Vosmar.vtInputInterface, with two argument-free methods
 * that forward to PushTelescope and PopTelescope. Both return None whether or not a layer was
 * pushed or popped, so a script cannot tell a repeated call from the first.
 */
#include "vfPython/koInputInterface.h"

#include "vfPython/pyGlue.h"
#include "voInputCore/voInputInterface.h"

namespace {

using ptInputInterface = pyGlue::Wrapper<koInputInterface>;

koInputInterface* IThis(PyObject* self) {
    return reinterpret_cast<ptInputInterface*>(self)->fThis;
}

// Any arguments are accepted and ignored.
int IInputInterfaceInit(PyObject*, PyObject*, PyObject*) {
    return 0;
}

// The held layer is kept per object: a second push on the same object does nothing until it pops,
// while two vtInputInterface objects each push a layer of their own.
PyObject* IPushTelescope(PyObject* self, PyObject*) {
    IThis(self)->PushTelescope();
    Py_RETURN_NONE;
}

PyObject* IPopTelescope(PyObject* self, PyObject*) {
    IThis(self)->PopTelescope();
    Py_RETURN_NONE;
}

PyMethodDef sInputInterfaceMethods[] = {
    {"pushTelescope", IPushTelescope, METH_NOARGS, "pushes on the telescope interface"},
    {"popTelescope", IPopTelescope, METH_NOARGS,
     "pops off the telescope interface and gos back to previous interface"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sInputInterfaceType({"Vosmar.vtInputInterface", "Vosmar input interface class",
                                        sizeof(ptInputInterface),
                                        pyGlue::WrapperNew<koInputInterface>, IInputInterfaceInit,
                                        pyGlue::WrapperDealloc<koInputInterface>,
                                        sInputInterfaceMethods});

} // namespace

void koInputInterface::AddVosmarClasses(PyObject* module) {
    sInputInterfaceType.AddTo(module);
}
