// The script methods of vtVaultSDLNode.
#include "vfPython/pySDL.h"
#include "vfPython/pyVaultNodeGlue.h"
#include "vfPython/pyVaultSDLNode.h"

#include "voSDL/voStateDataRecord.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <memory>

namespace {

using namespace pyVaultGlue;

// Returns 0 without a node, which a script cannot tell from a stored ident of 0.
PyObject* IGetIdent(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return PyLong_FromLong(node ? VaultSDLNode(node).GetSDLIdent() : 0);
}

PyObject* ISetIdent(PyObject* self, PyObject* args) {
    int ident = 0;
    if (!PyArg_ParseTuple(args, "i", &ident))
        return pyGlue::TypeError("setIdent expects an integer");
    if (RelVaultNode* node = INode(self))
        VaultSDLNode(node).SetSDLIdent(ident);
    Py_RETURN_NONE;
}

PyObject* IInitStateDataRecord(PyObject* self, PyObject* args) {
    ST::string name;
    int flags = 0;
    // Both arguments are required. The flags are parsed as a signed int and then passed on as 32
    // unsigned bits, so -1 arrives with every bit set.
    if (!PyArg_ParseTuple(args, "O&i", PyUnicode_STStringConverter, &name, &flags))
        return pyGlue::TypeError("initStateDataRecord expects a string and an int");
    if (RelVaultNode* node = INode(self))
        VaultSDLNode(node).InitStateDataRecord(name, static_cast<uint32_t>(flags));
    Py_RETURN_NONE;
}

// The record is read afresh from the node's data at every call; the script
// object owns the copy.
PyObject* IGetStateDataRecord(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    // The record is made on the heap because the script object is to own it. If the read below
    // fails, the unique_ptr frees it on the way out.
    auto rec = std::make_unique<voStateDataRecord>();
    // A node whose data yields no record gives None, just like an object without a node, so
    // scripts must test the result before using it.
    if (!VaultSDLNode(node).GetStateDataRecord(rec.get(), 0))
        Py_RETURN_NONE;
    return pySDLStateDataRecord::New(std::move(rec));
}

// The write options default to 0. The record's type is checked only once the parse has succeeded,
// when recObj is known to be set.
PyObject* ISetStateDataRecord(PyObject* self, PyObject* args) {
    PyObject* recObj = nullptr;
    int writeOptions = 0;
    if (!PyArg_ParseTuple(args, "O|i", &recObj, &writeOptions) ||
        !pySDLStateDataRecord::Check(recObj))
        return pyGlue::TypeError(
            "setStateDataRecord expects a vtSDLStateDataRecord and an optional int");
    // ConvertFrom cannot fail after the check above, but the wrapper may hold no record, hence the
    // test of rec below. The script object still owns the record; only a pointer is passed on.
    voStateDataRecord* rec = pySDLStateDataRecord::ConvertFrom(recObj)->GetRec();
    RelVaultNode* node = INode(self);
    if (node && rec)
        VaultSDLNode(node).SetStateDataRecord(rec, static_cast<uint32_t>(writeOptions));
    Py_RETURN_NONE;
}

PyMethodDef sMethods[] = {
    {"getIdent", IGetIdent, METH_NOARGS, "UNKNOWN"},
    {"setIdent", ISetIdent, METH_VARARGS, "Params: v\nUNKNOWN"},
    {"initStateDataRecord", IInitStateDataRecord, METH_VARARGS,
     "Params: filename,flags\nRead the SDL Rec from File if needed"},
    {"getStateDataRecord", IGetStateDataRecord, METH_NOARGS,
     "Returns the vtSDLStateDataRecord associated with this node"},
    {"setStateDataRecord", ISetStateDataRecord, METH_VARARGS,
     "Params: rec,writeOptions=0\nSets the vtSDLStateDataRecord"},
    {nullptr, nullptr, 0, nullptr},
};

// A new script object starts with its own local node of this type, so initStateDataRecord and the
// setters have something to work on straight away.
pyVaultNodeType sType({"Vosmar.vtVaultSDLNode", "Vosmar vault SDL node",
                       pyVaultNodeNew<pyVaultSDLNode, voVault::kNodeType_SDL>,
                       pyVaultNodeInitAnything, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultSDLNode, sType)
