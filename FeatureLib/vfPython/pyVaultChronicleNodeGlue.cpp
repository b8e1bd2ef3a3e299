// The script methods of vtVaultChronicleNode.
#include "vfPython/pyVaultChronicleNode.h"
#include "vfPython/pyVaultNodeGlue.h"

#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

namespace {

using namespace pyVaultGlue;

// Both entry fields are plain text to this class. A script that keeps a number in the value
// converts it to a string before setValue and back after getValue.
VAULT_NODE_TEXT(VaultChronicleNode, IGetName, ISetName, EntryName, "setName expects a string")
VAULT_NODE_TEXT(VaultChronicleNode, IGetValue, ISetValue, EntryValue, "setValue expects a string")

PyObject* ISetEntryType(PyObject* self, PyObject* args) {
    int32_t value = 0;
    // The argument is checked before the node is looked up, so a wrong type raises TypeError even
    // without a node; a good value is then dropped.
    if (!IParseLong(args, "setEntryType expects an unsigned long", &value))
        return nullptr;
    if (RelVaultNode* node = INode(self))
        VaultChronicleNode(node).SetEntryType(value);
    Py_RETURN_NONE;
}
// The entry type is the user's own number, read back unsigned.
PyObject* IGetEntryType(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    // The field is a signed 32-bit number. The cast to uint32_t comes before the widening to
    // unsigned long, so a stored -1 reads as 4294967295 even where long has 64 bits. Without a
    // node the type reads 0.
    return PyLong_FromUnsignedLong(
        node ? static_cast<uint32_t>(VaultChronicleNode(node).GetEntryType()) : 0);
}

PyMethodDef sMethods[] = {
    {"setName", ISetName, METH_VARARGS, "Params: name\nSets the name of the chronicle node."},
    {"getName", IGetName, METH_NOARGS, "Returns the name of the chronicle node."},
    {"setValue", ISetValue, METH_VARARGS,
     "Params: value\nSets the chronicle to a value that is a string"},
    {"getValue", IGetValue, METH_NOARGS, "Returns the value as a string of this chronicle node."},
    {"setEntryType", ISetEntryType, METH_VARARGS,
     "Params: type\nSets this chronicle node to a user defined type."},
    {"getEntryType", IGetEntryType, METH_NOARGS,
     "Returns the user defined type of the chronicle node."},
    {nullptr, nullptr, 0, nullptr},
};

// The methods above go through VaultChronicleNode, so new objects must get a chronicle node; the
// node type here has to stay matched to that accessor.
pyVaultNodeType sType({"Vosmar.vtVaultChronicleNode", "Params: n=0\nVosmar vault chronicle node",
                       pyVaultNodeNew<pyVaultChronicleNode, voVault::kNodeType_Chronicle>,
                       pyVaultNodeInitOptionalInt, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultChronicleNode, sType)
