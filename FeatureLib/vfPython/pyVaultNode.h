// pyVaultNode and the script class vtVaultNode: how scripts see one node of
// the client's vault tree, and the family of typed node classes built on it.
//
// A script object holds one pyVaultNode (made by its type's allocation,
// deleted with it), which holds a counted reference to the node it shows:
// the vault client's node table, every script object showing the node and
// every pending operation keep the node alive on their own. A new object
// shows a local node (in memory only, no id) of its class's node type until
// an operation creates that node on the server; vtVaultPlayerNode and
// vtVaultSystemNode objects made by scripts hold no node at all.
//
// Scripts change the tree only through the vault operations (creating,
// linking, removing, saving, sending); a setter changes the client's copy
// alone. Operations that the server completes later report through a
// pyVaultNodeOperationCallback, exactly once. Main thread only, with the
// interpreter lock held.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vfPython/pyGlue.h"

#include "CoreLib/crRefCnt.h"
#include "vnAsyncCore/voNetError.h"
#include "voVault/voRelVaultNode.h"

#include <cstdint>

class pyVaultNode {
public:
    pyVaultNode() = default;
    virtual ~pyVaultNode() = default;
    pyVaultNode(const pyVaultNode&) = delete;
    pyVaultNode& operator=(const pyVaultNode&) = delete;

    // Reports of one vault operation to the script's callback object: its
    // "vaultOperationStarted" (context) and "vaultOperationComplete"
    // (context, (node, node ref), result), each called when the object has
    // it as a callable attribute. An exception either raises is printed
    // through the error redirector and cleared. Made with new by the
    // operation; the report of completion deletes it.
    class pyVaultNodeOperationCallback {
    public:
        // Takes a new reference to cbObject (null or None: silent reports).
        explicit pyVaultNodeOperationCallback(PyObject* cbObject);
        ~pyVaultNodeOperationCallback();
        pyVaultNodeOperationCallback(const pyVaultNodeOperationCallback&) = delete;
        pyVaultNodeOperationCallback& operator=(const pyVaultNodeOperationCallback&) = delete;

        // Reporting
        void VaultOperationStarted(uint32_t context);
        // Reports and deletes this object.
        void VaultOperationComplete(uint32_t context, ENetError result);
        void VaultOperationComplete(ENetError result) { VaultOperationComplete(fContext, result); }

        // What the completion report shows
        void SetNode(const crRef<RelVaultNode>& node) { fNode = node; }
        crRef<RelVaultNode> GetNode() const { return fNode; }
        // Takes over the reference (a vtVaultNodeRef or null).
        void SetNodeRef(PyObject* nodeRef) { fPyNodeRef.Reset(nodeRef); }

        pyObjectRef fCbObject;     // the script's callback object; may be empty
        crRef<RelVaultNode> fNode; // args[0] of the completion report; may be empty
        pyObjectRef fPyNodeRef;    // args[1]: the vtVaultNodeRef the operation made; may be empty
        uint32_t fContext = 0;     // the script's context value

    private:
        void ICall(const char* method, pyObjectRef&& args);
    };

    // Making script objects. New takes over the caller's reference (left
    // empty); with an empty one the object keeps its new local node.
    static PyObject* New(crRef<RelVaultNode>& node);
    // True for vtVaultNode and every class derived from it.
    static bool Check(PyObject* obj);
    // The pyVaultNode of such an object; else TypeError "object is not a
    // vtVaultNode" and null.
    static pyVaultNode* ConvertFrom(PyObject* obj);
    // The readied vtVaultNode type (null when it cannot be readied).
    static PyTypeObject* Type();
    // Readies every class of the family and vtVaultNodeRef and adds them.
    static void AddVosmarClasses(PyObject* module);

    // A new counted reference to the shown node (empty when none).
    crRef<RelVaultNode> GetNode() const { return fNode; }
    // Neither holds a node, or both show nodes of one id, or this node
    // matches the other one taken as a template.
    bool operator==(const pyVaultNode& other) const;

    // A local node for a new object: NodeType set and marked unless 0.
    static crRef<RelVaultNode> NewLocalNode(uint32_t nodeType);

    crRef<RelVaultNode> fNode; // the shown node; may be empty
};

// The allocation and release shared by the family.
PyObject* pyVaultNodeAlloc(PyTypeObject* type, pyVaultNode* engineSide);
void pyVaultNodeDealloc(PyObject* obj);
// vtVaultNode's comparison, inherited by the family: only == and !=.
PyObject* pyVaultNodeRichCompare(PyObject* self, PyObject* other, int op);

// The script type of one class of the family. Each class keeps one, readied
// on first use, after its base class; a Python subclass of a script class is
// made by the same allocation. Only vtVaultNode compares (and has no hash,
// so the family is unhashable).
class pyVaultNodeType : public pyGlue::ScriptType {
public:
    struct Info {
        const char* fName; // "Vosmar.vtVaultFolderNode"
        const char* fDoc;  // the class documentation
        newfunc fNew;      // the allocation (pyVaultNodeNew of the class)
        initproc fInit;    // construction from a script
        PyMethodDef* fMethods;
        PyTypeObject* (*fBase)(); // the script base class; null for vtVaultNode
    };

    constexpr explicit pyVaultNodeType(const Info& info)
        : pyGlue::ScriptType({info.fName, info.fDoc, sizeof(pyGlue::Wrapper<pyVaultNode>),
                              info.fNew, info.fInit, pyVaultNodeDealloc, info.fMethods,
                              info.fBase ? nullptr : pyVaultNodeRichCompare, nullptr, nullptr,
                              nullptr, info.fBase}) {}

    // A new object of this class; with a node given, the object takes over
    // the caller's reference (left empty) in place of its local node.
    PyObject* New(crRef<RelVaultNode>& node);
    // The engine-side object of an object of this class (or a subclass);
    // else TypeError "object is not a <class>" and null.
    pyVaultNode* ConvertFrom(PyObject* obj) {
        return pyGlue::ConvertWrapper<pyVaultNode>(*this, obj);
    }
};

// The engine-side object of an object of the family, unchecked.
inline pyVaultNode* pyVaultNodeOf(PyObject* obj) {
    return reinterpret_cast<pyGlue::Wrapper<pyVaultNode>*>(obj)->fThis;
}

// The allocation of a class whose engine-side object is T with a local node
// of that type (0: no field set; holdsNode false: no node at all).
template <class T, uint32_t NodeType, bool HoldsNode = true>
PyObject* pyVaultNodeNew(PyTypeObject* type, PyObject*, PyObject*) {
    auto* engineSide = new T;
    if (HoldsNode)
        engineSide->fNode = pyVaultNode::NewLocalNode(NodeType);
    return pyVaultNodeAlloc(type, engineSide);
}

// The construction rules of the family: refused with the class's own text,
// one optional int that is ignored, or any arguments ignored.
int pyVaultNodeInitOptionalInt(PyObject* self, PyObject* args, PyObject* kwds);
int pyVaultNodeInitAnything(PyObject* self, PyObject* args, PyObject* kwds);

// Declares the engine-side operations every typed class of the family has.
#define PYVAULTNODE_TYPED_CLASS(Class)                                                             \
    static PyObject* New(crRef<RelVaultNode>& node);                                               \
    static bool Check(PyObject* obj);                                                              \
    static Class* ConvertFrom(PyObject* obj);                                                      \
    static PyTypeObject* Type();                                                                   \
    static void AddVosmarClasses(PyObject* module)

// Defines them over the class's pyVaultNodeType (named by typeObject).
#define PYVAULTNODE_TYPED_CLASS_DEFINE(Class, typeObject)                                          \
    PyObject* Class::New(crRef<RelVaultNode>& node) {                                              \
        return typeObject.New(node);                                                               \
    }                                                                                              \
    bool Class::Check(PyObject* obj) {                                                             \
        return typeObject.Check(obj);                                                              \
    }                                                                                              \
    Class* Class::ConvertFrom(PyObject* obj) {                                                     \
        return static_cast<Class*>(typeObject.ConvertFrom(obj));                                   \
    }                                                                                              \
    PyTypeObject* Class::Type() {                                                                  \
        return typeObject.Get();                                                                   \
    }                                                                                              \
    void Class::AddVosmarClasses(PyObject* module) {                                               \
        typeObject.AddTo(module);                                                                  \
    }
