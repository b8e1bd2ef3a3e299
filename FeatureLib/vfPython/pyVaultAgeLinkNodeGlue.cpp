// The script methods of vtVaultAgeLinkNode.
#include "vfPython/pyVaultAgeLinkNode.h"
#include "vfPython/pyVaultNodeGlue.h"

#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyVaultAgeInfoNode.h"

#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <vector>

namespace {

using namespace pyVaultGlue;

// The spawn point record a vtSpawnPointInfo or vtSpawnPointInfoRef shows,
// else null (no error pending).
const voSpawnPointInfo* ISpawnPoint(PyObject* obj) {
    // The returned pointer leads into the script object itself, so it is good only while that
    // object lives. The callers use it before they return, while the argument tuple still holds
    // the object.
    if (pySpawnPointInfo::Check(obj))
        return &pySpawnPointInfo::ConvertFrom(obj)->fInfo;
    if (pySpawnPointInfoRef::Check(obj))
        return &pySpawnPointInfoRef::ConvertFrom(obj)->fInfo;
    return nullptr;
}

PyObject* IGetAgeInfo(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    // The counted reference keeps the child alive until the wrapper is made. What the script gets
    // is a vtVaultAgeInfoNode, the node itself; its asAgeInfoStruct gives the plain record.
    crRef<RelVaultNode> info = node->GetChildNode(voVault::kNodeType_AgeInfo, 1);
    if (!info)
        Py_RETURN_NONE;
    return pyVaultAgeInfoNode::New(info);
}

// The vault stores the opposite flag, unlocked, so the value is turned round here and again in
// IGetLocked. setLocked(1) stores unlocked 0, and getLocked then sees 0 and answers True.
PyObject* ISetLocked(PyObject* self, PyObject* args) {
    unsigned char state = 0;
    // The format "b" reads an integer from 0 to 255, so True and False pass as 1 and 0. A larger
    // or negative number fails the parse and ends in the same TypeError as a wrong type.
    if (!PyArg_ParseTuple(args, "b", &state))
        return pyGlue::TypeError("setLocked expects a boolean");
    if (RelVaultNode* node = INode(self))
        VaultAgeLinkNode(node).SetUnlocked(state == 0 ? 1 : 0);
    Py_RETURN_NONE;
}
PyObject* IGetLocked(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    // Without a node the answer is False, the same as for an unlocked link.
    return PyBool_FromLong(node && VaultAgeLinkNode(node).GetUnlocked() == 0);
}
PyObject* ISetVolatile(PyObject* self, PyObject* args) {
    unsigned char state = 0;
    if (!PyArg_ParseTuple(args, "b", &state))
        return pyGlue::TypeError("setVolatile expects a boolean");
    // Any nonzero state is stored as 1. Unlike the lock, this flag is stored the way the script
    // gives it.
    if (RelVaultNode* node = INode(self))
        VaultAgeLinkNode(node).SetVolatile(state != 0 ? 1 : 0);
    Py_RETURN_NONE;
}
PyObject* IGetVolatile(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return PyBool_FromLong(node && VaultAgeLinkNode(node).GetVolatile() != 0);
}

PyObject* IAddSpawnPoint(PyObject* self, PyObject* args) {
    PyObject* obj = nullptr;
    const voSpawnPointInfo* point = nullptr;
    // ISpawnPoint runs only when the parse has set obj. It leaves no error pending for an object
    // of another type, so the TypeError is raised here, with or without a node.
    if (!PyArg_ParseTuple(args, "O", &obj) || !(point = ISpawnPoint(obj)))
        return pyGlue::TypeError(
            "addSpawnPoint expects a vtSpawnPointInfo or a vtSpawnPointInfoRef");
    // Scripts tell spawn points apart by their name; the vault's own add
    // also keeps out a second point of one title.
    if (RelVaultNode* node = INode(self)) {
        VaultAgeLinkNode access(node);
        if (!access.HasSpawnPoint(point->GetName()))
            access.AddSpawnPoint(*point);
    }
    Py_RETURN_NONE;
}
PyObject* IRemoveSpawnPoint(PyObject* self, PyObject* args) {
    static const char* kError =
        "removeSpawnPoint expects a vtSpawnPointInfo, a vtSpawnPointInfoRef, or a string";
    PyObject* obj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &obj))
        return pyGlue::TypeError(kError);
    // Each accepted form is reduced to a name, and only the name decides what is removed. A
    // vtSpawnPointInfo whose other fields differ from the stored point therefore still removes it.
    ST::string name;
    if (const voSpawnPointInfo* point = ISpawnPoint(obj))
        name = point->GetName();
    else if (PyUnicode_Check(obj) && PyUnicode_STStringConverter(obj, &name))
        ;
    else {
        // A string that fails to convert may leave its own error pending; it is dropped so that
        // the script sees the one message that lists the accepted types.
        PyErr_Clear();
        return pyGlue::TypeError(kError);
    }
    if (RelVaultNode* node = INode(self))
        VaultAgeLinkNode(node).RemoveSpawnPoint(name);
    Py_RETURN_NONE;
}
PyObject* IHasSpawnPoint(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("hasSpawnPoint expects a string");
    RelVaultNode* node = INode(self);
    // Byte for byte: spawn point names keep their case.
    return PyBool_FromLong(node && VaultAgeLinkNode(node).HasSpawnPoint(name));
}
PyObject* IGetSpawnPoints(PyObject* self, PyObject*) {
    // The points are gathered before the list is built. Without a node the vector stays empty and
    // the script gets an empty list, not None, so it can loop over the result directly.
    std::vector<voSpawnPointInfo> points;
    if (RelVaultNode* node = INode(self))
        VaultAgeLinkNode(node).GetSpawnPoints(&points);
    pyObjectRef list(PyList_New(0));
    if (!list)
        return nullptr;
    for (const voSpawnPointInfo& point : points) {
        // PyList_Append takes a reference of its own, so item gives up its reference at the end of
        // each pass. If a step fails, list and item release what they hold, and the pending error
        // goes to the script.
        pyObjectRef item(pySpawnPointInfo::New(point));
        if (!item || PyList_Append(list.Get(), item.Get()) != 0)
            return nullptr;
    }
    return list.Release();
}
PyObject* IAsAgeLinkStruct(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    // The cast holds because this method is reached only through sType, whose objects are made
    // around a pyVaultAgeLinkNode.
    auto* link = static_cast<pyVaultAgeLinkNode*>(pyVaultNodeOf(self));
    // Overwrites the record kept in the wrapper, so each call shows the node as it is now. A
    // wrapper without a node has already answered None and keeps its earlier record.
    VaultAgeLinkNode(node).CopyTo(&link->fAgeLinkStruct);
    return pyAgeLinkStruct::New(&link->fAgeLinkStruct);
}

PyMethodDef sMethods[] = {
    {"getAgeInfo", IGetAgeInfo, METH_NOARGS, "Returns the ageInfo as a vtAgeInfoStruct"},
    {"setLocked", ISetLocked, METH_VARARGS,
     "Params: state\nSets whether the link is locked or not"},
    {"getLocked", IGetLocked, METH_NOARGS, "Returns whether the link is locked or not"},
    {"setVolatile", ISetVolatile, METH_VARARGS,
     "Params: state\nSets the state of the volitility of the link"},
    {"getVolatile", IGetVolatile, METH_NOARGS, "Returns whether the link is volatile or not"},
    {"addSpawnPoint", IAddSpawnPoint, METH_VARARGS,
     "Params: point\nAdds the specified vtSpawnPointInfo or vtSpawnPointInfoRef"},
    {"removeSpawnPoint", IRemoveSpawnPoint, METH_VARARGS,
     "Params: point\nRemoves the specified spawn point based on a vtSpawnPointInfo, "
     "vtSpawnPointInfoRef, or string"},
    {"hasSpawnPoint", IHasSpawnPoint, METH_VARARGS,
     "Params: spawnPtName\nReturns true if this link has the specified spawn point"},
    {"getSpawnPoints", IGetSpawnPoints, METH_NOARGS, "Returns a list of vtSpawnPointInfo objects"},
    {"asAgeLinkStruct", IAsAgeLinkStruct, METH_NOARGS,
     "Returns this vtVaultAgeLinkNode as a vtAgeLinkStruct"},
    {nullptr, nullptr, 0, nullptr},
};

// The engine-side class and the node type given here belong together: IAsAgeLinkStruct casts to
// that class, and the accessors read the fields of an age-link node.
pyVaultNodeType sType({"Vosmar.vtVaultAgeLinkNode", "Params: n=0\nVosmar vault age link node",
                       pyVaultNodeNew<pyVaultAgeLinkNode, voVault::kNodeType_AgeLink>,
                       pyVaultNodeInitOptionalInt, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultAgeLinkNode, sType)
