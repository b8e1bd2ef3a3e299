/*
 * Lets scripts hide and show an instanced cluster group by way of its drawable. __init__ stores a
 * key in the wrapped pyCluster, and setVisible walks from that key to the loaded group, from the
 * group to its drawable's key, and from there to the loaded spans. A link missing on the way ends
 * the walk quietly, so the script gets None whether or not anything changed.
 */
#include "vfPython/pyCluster.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vnSceneObject/voObjInterface.h"
#include "voDrawable/voClusterGroup.h"
#include "voDrawable/voDrawableSpans.h"

void pyCluster::SetVisible(bool visible) const {
    voClusterGroup* group =
        fClusterKey ? voClusterGroup::ConvertNoRef(fClusterKey->ObjectIsLoaded()) : nullptr;
    // Without a group the reference binds to a temporary empty key, which C++ keeps alive as long
    // as the reference, so the next test can read it.
    const voKey& drawableKey = group ? group->GetDrawable() : voKey();
    voDrawableSpans* spans =
        drawableKey ? voDrawableSpans::ConvertNoRef(drawableKey->ObjectIsLoaded()) : nullptr;
    // Property 0, the disable of every interface, is the drawable's no-draw:
    // it hides or shows every span.
    if (spans)
        spans->SetProperty(voObjInterface::kDisable, !visible);
}

namespace {

using ptCluster = pyGlue::Wrapper<pyCluster>;

pyCluster* IThis(PyObject* self) {
    return reinterpret_cast<ptCluster*>(self)->fThis;
}

int IClusterInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects a vtKey");
        return -1;
    }
    IThis(self)->fClusterKey = pyKey::ConvertFrom(keyObj)->getKey();
    return 0;
}

PyObject* ISetVisible(PyObject* self, PyObject* args) {
    unsigned char visible = 0;
    // "b" takes integers from 0 to 255, True and False among them; 256 does not parse and ends in
    // the TypeError below.
    if (!PyArg_ParseTuple(args, "b", &visible)) {
        PyErr_SetString(PyExc_TypeError, "setVisible expects a boolean");
        return nullptr;
    }
    IThis(self)->SetVisible(visible != 0);
    Py_RETURN_NONE;
}

PyMethodDef sClusterMethods[] = {
    {"setVisible", ISetVisible, METH_VARARGS, "Params: visible\nShows or hides the cluster object"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sClusterType({"Vosmar.vtCluster", "Params: key\nCreates a new vtCluster",
                                 sizeof(ptCluster), pyGlue::WrapperNew<pyCluster>, IClusterInit,
                                 pyGlue::WrapperDealloc<pyCluster>, sClusterMethods});

} // namespace

void pyCluster::AddVosmarClasses(PyObject* module) {
    sClusterType.AddTo(module);
}
