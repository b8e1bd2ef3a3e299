/*
 * Makes, frees and compares the script objects that wrap a pyVaultNode, and reports vault
 * operations to a script's callback object. A type's allocation builds the engine-side object
 * first; pyVaultNodeAlloc then ties it to the script object, which owns it until
 * pyVaultNodeDealloc. An operation's callback stores its context in the started report, and the
 * completion report hands over the node and node reference and ends the callback's life. Both
 * reports reach the script through ICall.
 */
#include "vfPython/pyVaultNode.h"

#include "vfPython/PythonInterface.h"
#include "vfPython/pyVaultNodeRef.h"

#include <cstring>
#include <utility>

// ---- The script types of the family ----

PyObject* pyVaultNodeAlloc(PyTypeObject* type, pyVaultNode* engineSide) {
    // Owns engineSide from the call on, so it must delete it when the script object cannot be
    // allocated.
    auto* self = reinterpret_cast<pyGlue::Wrapper<pyVaultNode>*>(type->tp_alloc(type, 0));
    if (!self) {
        delete engineSide;
        return nullptr;
    }
    self->fThis = engineSide;
    return reinterpret_cast<PyObject*>(self);
}

void pyVaultNodeDealloc(PyObject* obj) {
    auto* self = reinterpret_cast<pyGlue::Wrapper<pyVaultNode>*>(obj);
    delete self->fThis;
    self->fThis = nullptr;
    Py_TYPE(obj)->tp_free(obj);
}

int pyVaultNodeInitOptionalInt(PyObject*, PyObject* args, PyObject*) {
    int ignored = 0;
    if (!PyArg_ParseTuple(args, "|i", &ignored)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects an optional int");
        return -1;
    }
    return 0;
}

int pyVaultNodeInitAnything(PyObject*, PyObject*, PyObject*) {
    return 0;
}

PyObject* pyVaultNodeType::New(crRef<RelVaultNode>& node) {
    PyObject* obj = NewObject();
    // The reference is moved only once the object exists; if that fails, the caller still holds
    // its node.
    if (obj && node)
        pyVaultNodeOf(obj)->fNode = std::move(node);
    return obj;
}

// ---- pyVaultNode ----

crRef<RelVaultNode> pyVaultNode::NewLocalNode(uint32_t nodeType) {
    crRef<RelVaultNode> node(new RelVaultNode, crStealRef);
    if (nodeType != 0)
        node->SetNodeType(nodeType);
    return node;
}

bool pyVaultNode::operator==(const pyVaultNode& other) const {
    if (!fNode || !other.fNode)
        return !fNode && !other.fNode;
    if (fNode->GetNodeId() == other.fNode->GetNodeId())
        return true;
    // The operands have different roles here: the other node is the template.
    return fNode->Matches(*other.fNode);
}

// ---- The operation callback ----

using Callback = pyVaultNode::pyVaultNodeOperationCallback;

Callback::pyVaultNodeOperationCallback(PyObject* cbObject) {
    // None is stored as an empty reference, so the later tests for a silent callback need only one
    // check.
    if (cbObject && cbObject != Py_None)
        fCbObject.Reset(Py_NewRef(cbObject));
}

Callback::~pyVaultNodeOperationCallback() {
    // A report that never came (the network layer gone after the
    // interpreter) must not touch script objects any more.
    if (!Py_IsInitialized()) {
        (void)fCbObject.Release();
        (void)fPyNodeRef.Release();
    }
}

void Callback::ICall(const char* method, pyObjectRef&& args) {
    if (!fCbObject || !args)
        return;
    pyObjectRef func(PyObject_GetAttrString(fCbObject.Get(), method));
    if (!func || !PyCallable_Check(func.Get())) {
        // A missing method is no failure: the lookup error is cleared, so a script may implement
        // just one of the reports.
        PyErr_Clear();
        return;
    }
    pyObjectRef result(PyObject_CallObject(func.Get(), args.Get()));
    if (!result) {
        // Printed now through the error redirector, so the failure cannot
        // surface in whatever calls into the interpreter next.
        PythonInterface::PrintError();
        PythonInterface::getOutputAndReset();
    }
    PyErr_Clear();
}

void Callback::VaultOperationStarted(uint32_t context) {
    // Stored before the early return, because the completion overload without a context reads it
    // even for a silent callback.
    fContext = context;
    if (!fCbObject || !Py_IsInitialized())
        return;
    ICall("vaultOperationStarted", pyObjectRef(Py_BuildValue("(I)", context)));
}

void Callback::VaultOperationComplete(uint32_t context, ENetError result) {
    if (fCbObject && Py_IsInitialized()) {
        // New empties the reference it is given, so it gets a copy and fNode stays set.
        crRef<RelVaultNode> node = fNode;
        pyObjectRef pyNode(pyVaultNode::New(node));
        pyObjectRef pyRef = std::move(fPyNodeRef);
        if (!pyRef)
            pyRef.SetPyNone();
        if (pyNode) {
            pyObjectRef tuple(PyTuple_New(2));
            if (tuple) {
                // PyTuple_SET_ITEM takes over the references, hence Release. With context 7, no
                // node reference and result 0, the script receives (7, (node, None), 0).
                PyTuple_SET_ITEM(tuple.Get(), 0, pyNode.Release());
                PyTuple_SET_ITEM(tuple.Get(), 1, pyRef.Release());
                ICall("vaultOperationComplete",
                      pyObjectRef(
                          Py_BuildValue("(IOi)", context, tuple.Get(), static_cast<int>(result))));
            }
        }
        PyErr_Clear();
    }
    // Reached for silent callbacks too; the caller must not use the object afterwards.
    delete this;
}

// ---- Comparison ----

namespace {

PyObject* IBool(bool value) {
    return Py_NewRef(value ? Py_True : Py_False);
}

} // namespace

PyObject* pyVaultNodeRichCompare(PyObject* self, PyObject* other, int op) {
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_TypeError, "vtVaultNode comparison not supported");
        return nullptr;
    }
    // The interpreter hands the reflected form of a comparison written with
    // the other operand on the left: self is always one of ours.
    if (!pyVaultNode::Check(self))
        std::swap(self, other);
    const pyVaultNode* node = pyVaultNodeOf(self);
    bool equal = false;
    // Against a bool, a node counts as true when any field is set: a new object whose node type is
    // marked equals True, one without a node equals False.
    if (PyBool_Check(other)) {
        const bool inUse = node->fNode && node->fNode->GetFieldFlags() != 0;
        equal = inUse == (other == Py_True);
    } else if (pyVaultNode::Check(other)) {
        equal = *node == *pyVaultNodeOf(other);
    }
    return IBool(op == Py_EQ ? equal : !equal);
}
