// The script methods of vtVaultNodeRef, the saver look-up among them.
#include "vfPython/pyVaultNodeRef.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyVaultNode.h"
#include "vfPython/pyVaultPlayerInfoNode.h"

#include "voVault/voVaultClient.h"
#include "voVault/voVaultDownload.h"
#include "voVault/voVaultNodeTypes.h"

#include <vector>

namespace {

using ptVaultNodeRef = pyGlue::Wrapper<pyVaultNodeRef>;

// The cast checks nothing, so self must already be a vtVaultNodeRef. Python verifies that before
// it calls a method from sMethods; code holding an arbitrary object has to go through ConvertFrom.
pyVaultNodeRef* IRef(PyObject* self) {
    return reinterpret_cast<ptVaultNodeRef*>(self)->fThis;
}

// A plain vtVaultNode of the node; a new local node when there is none.
PyObject* INodeObject(const crRef<RelVaultNode>& node) {
    // The local copy is needed because New takes a non-const reference. Whatever it does to its
    // argument, the link keeps its own reference and can be asked again.
    crRef<RelVaultNode> shared = node;
    return pyVaultNode::New(shared);
}

PyObject* IGetParent(PyObject* self, PyObject*) {
    return INodeObject(IRef(self)->fParent);
}
PyObject* IGetChild(PyObject* self, PyObject*) {
    return INodeObject(IRef(self)->fChild);
}
// Gives 0 for a missing parent, where getParent makes a new local node. Scripts can therefore test
// for an empty side with the id methods without creating anything.
PyObject* IGetParentID(PyObject* self, PyObject*) {
    const pyVaultNodeRef* ref = IRef(self);
    return PyLong_FromUnsignedLong(ref->fParent ? ref->fParent->GetNodeId() : 0);
}
PyObject* IGetChildID(PyObject* self, PyObject*) {
    const pyVaultNodeRef* ref = IRef(self);
    return PyLong_FromUnsignedLong(ref->fChild ? ref->fChild->GetNodeId() : 0);
}
PyObject* IGetSaverID(PyObject* self, PyObject*) {
    return PyLong_FromUnsignedLong(IRef(self)->GetSaverID());
}

// Turns the owner id into a player info node in two stages: first the nodes the client already
// holds, then a search on the server. None means no recorded owner or no node found in either
// place.
PyObject* IGetSaver(PyObject* self, PyObject*) {
    const uint32_t ownerId = IRef(self)->GetSaverID();
    if (ownerId == 0)
        Py_RETURN_NONE;
    // The same template serves the local look-up and the server search, so both look for the same
    // player.
    NetVaultNode templateNode = voVault::PlayerInfoTemplate(ownerId);
    crRef<RelVaultNode> saver = VaultGetNode(templateNode);
    if (!saver) {
        // Blocks until the server has answered the search and the fetches;
        // other completions and queued messages run meanwhile.
        std::vector<uint32_t> ids;
        VaultFindNodesAndWait(&templateNode, &ids);
        if (!ids.empty()) {
            // The search yields ids only. The nodes have to be fetched before VaultGetNode can
            // return the first of them; further matches are fetched but not used.
            VaultFetchNodesAndWait(ids.data(), static_cast<uint32_t>(ids.size()));
            saver = VaultGetNode(ids.front());
        }
    }
    // Reached with an empty saver when the search found nothing or the fetched node is still not
    // in the client's table.
    if (!saver)
        Py_RETURN_NONE;
    return pyVaultPlayerInfoNode::New(saver);
}

PyObject* IBeenSeen(PyObject*, PyObject*) {
    return PyLong_FromLong(0);
}
PyObject* ISetSeen(PyObject*, PyObject*) {
    Py_RETURN_NONE;
}

// Runs after the wrapper has been allocated. Returning -1 with the exception set makes the
// script's constructor call fail, and Python then releases the new object.
int IInitRefused(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtVaultNodeRef objects from Python");
    return -1;
}

PyMethodDef sMethods[] = {
    {"getParent", IGetParent, METH_NOARGS,
     "Returns a vtVaultNode that is the parent of the reference"},
    {"getChild", IGetChild, METH_NOARGS,
     "Returns a vtVaultNode that is the child of this reference"},
    {"getParentID", IGetParentID, METH_NOARGS, "Returns id of the parent node"},
    {"getChildID", IGetChildID, METH_NOARGS, "Returns id of the child node"},
    {"getSaver", IGetSaver, METH_NOARGS,
     "Returns a vtVaultPlayerInfoNode of player that created this relationship"},
    {"getSaverID", IGetSaverID, METH_NOARGS, "Returns id of player that created this relationship"},
    {"beenSeen", IBeenSeen, METH_NOARGS, "Returns true until we reimplement this"},
    {"setSeen", ISetSeen, METH_NOARGS, "Does nothing until we reimplement this"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sType({"Vosmar.vtVaultNodeRef", "Vault node relationship pseudo class",
                          sizeof(ptVaultNodeRef), pyGlue::WrapperNew<pyVaultNodeRef>, IInitRefused,
                          pyGlue::WrapperDealloc<pyVaultNodeRef>, sMethods});

} // namespace

// If no object can be made, both arguments are left untouched and still belong to the caller, who
// gets null.
PyObject* pyVaultNodeRef::New(crRef<RelVaultNode>& parent, crRef<RelVaultNode>& child) {
    PyObject* obj = sType.NewObject();
    if (obj) {
        IRef(obj)->fParent = std::move(parent);
        IRef(obj)->fChild = std::move(child);
    }
    return obj;
}

bool pyVaultNodeRef::Check(PyObject* obj) {
    return sType.Check(obj);
}

// CheckOrRaise has set the exception when this returns null, so a caller can return null to Python
// directly.
pyVaultNodeRef* pyVaultNodeRef::ConvertFrom(PyObject* obj) {
    return sType.CheckOrRaise(obj) ? IRef(obj) : nullptr;
}

void pyVaultNodeRef::AddVosmarClasses(PyObject* module) {
    sType.AddTo(module);
}
