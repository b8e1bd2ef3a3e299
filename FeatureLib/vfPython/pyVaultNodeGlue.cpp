// The script methods of vtVaultNode: the node's own fields, its children,
// the operations that change the tree on the server and the conversions to
// the typed classes.
#include "vfPython/pyVaultNodeGlue.h"
#include "vfPython/pyVaultNode.h"

#include "vfPython/pySDL.h"
#include "vfPython/pyVaultAgeInfoNode.h"
#include "vfPython/pyVaultAgeLinkNode.h"
#include "vfPython/pyVaultChronicleNode.h"
#include "vfPython/pyVaultFolderNode.h"
#include "vfPython/pyVaultImageNode.h"
#include "vfPython/pyVaultMarkerGameNode.h"
#include "vfPython/pyVaultNodeRef.h"
#include "vfPython/pyVaultPlayerInfoNode.h"
#include "vfPython/pyVaultPlayerNode.h"
#include "vfPython/pyVaultSDLNode.h"
#include "vfPython/pyVaultSystemNode.h"
#include "vfPython/pyVaultTextNoteNode.h"

#include "vnUUID/voUUID.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voSDL/voSDL.h"
#include "voSDL/voStateDataRecord.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultOps.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using namespace pyVaultGlue;

using Callback = pyVaultNode::pyVaultNodeOperationCallback;

// Backs the Python class vtVaultNode: each method unwraps the script object's node and answers
// with a neutral value (0, empty text, None, False or an empty list) or does nothing when the
// object is empty. Getters and setters work on that node directly, while the operations build a
// callback object, report the start to it and then give up ownership with its single completion. A
// node with id 0 is local. Saving, sending or adding it as a child first creates it through
// ICreate, which swaps the node inside the script object, so code that needs the new id must read
// fNode again afterwards. The method table and the one static type object at the end tie these
// functions to Python, and the public pyVaultNode functions forward to that type.
PyObject* IUInt(uint32_t value) {
    // Unsigned on purpose: the id 4294967295 reaches the script as that number and not as -1.
    return PyLong_FromUnsignedLong(value);
}

// A new vtVaultNodeRef joining the two nodes (each may be empty).
PyObject* INewRef(const crRef<RelVaultNode>& parent, const crRef<RelVaultNode>& child) {
    // Copies, because New takes its nodes by non-const reference while the callers' references
    // must stay as they are.
    crRef<RelVaultNode> p = parent;
    crRef<RelVaultNode> c = child;
    return pyVaultNodeRef::New(p, c);
}

// The report of an operation that cannot start: started, then complete
// with kNetErrInternalError.
void IReportAtOnce(std::unique_ptr<Callback> cb, uint32_t context, ENetError result) {
    // The unique_ptr lets go before the first report, so nothing here touches or deletes the
    // callback object after its completion.
    Callback* raw = cb.release();
    raw->VaultOperationStarted(context);
    raw->VaultOperationComplete(context, result);
}

// The completion function handed to the vault operations: the pending
// operation owns the callback object until its one report.
auto ICompletion(std::unique_ptr<Callback> cb) {
    // A lambda holding a raw pointer can be copied; one that owned the unique_ptr could not. The
    // result is delivered without the context, which the callback was given with
    // VaultOperationStarted, so the start has to be reported before this completion can run.
    Callback* raw = cb.release();
    return [raw](ENetError result) { raw->VaultOperationComplete(result); };
}

// Creates the object's local node on the server from itself and points the
// object at the node the server made. The creation's result; a creation
// that gives no node is a failure even when its code says otherwise.
ENetError ICreate(pyVaultNode* obj) {
    ENetError result = kNetPending;
    crRef<RelVaultNode> created = VaultCreateNodeAndWait(obj->fNode.Get(), &result);
    if (created) {
        // Only this script object moves to the new node. Another script object that wraps the same
        // local node keeps the old one, still with id 0.
        obj->fNode = created;
        // A node that was made counts even when the code is not kNetSuccess. The object then has
        // its new node and the caller gets the code, which is why addNode tests the id afterwards
        // and not the result.
        return result;
    }
    return result == kNetSuccess ? kNetErrInternalError : result;
}

// save's rule: only a node without an id and with a type is created.
ENetError ICreateIfLocal(pyVaultNode* obj) {
    // Needs a non-null fNode; the callers check that first. Id 0 with type 0 answers kNetSuccess
    // although nothing was created, so a caller that needs an id must look for it itself, as
    // sendTo does.
    if (obj->fNode->GetNodeId() != 0 || obj->fNode->GetNodeType() == 0)
        return kNetSuccess;
    return ICreate(obj);
}

// ---- Fields ----

PyObject* IGetID(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return IUInt(node ? node->GetNodeId() : 0);
}
PyObject* IGetType(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return IUInt(node ? node->GetNodeType() : 0);
}
// Stands behind both getOwnerNodeID and getClientID; the node is not looked at, so the answer is 0
// for an empty object too.
PyObject* IZero(PyObject*, PyObject*) {
    return PyLong_FromLong(0);
}
PyObject* IGetModifyTime(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return IUInt(node ? node->GetModifyTime() : 0);
}
PyObject* IGetCreatorNodeID(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return IUInt(node ? node->GetCreatorId() : 0);
}
PyObject* IGetCreatorNode(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    // The creator is looked up by a player info template holding the creator id, so the answer is
    // the player info node that matches. None means that no such node was found.
    crRef<RelVaultNode> found = VaultGetNode(voVault::PlayerInfoTemplate(node->GetCreatorId()));
    if (!found)
        Py_RETURN_NONE;
    return pyVaultPlayerInfoNode::New(found);
}
PyObject* IGetCreateTime(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return IUInt(node ? node->GetCreateTime() : 0);
}
PyObject* IGetCreateAgeName(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return IText(node ? node->GetCreateAgeName() : ST::string());
}
PyObject* IGetCreateAgeGuid(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    // An empty object gives the text of the nil UUID, not an empty string, so a script can parse
    // the answer in either case.
    return IText(node ? node->GetCreateAgeUuid().AsString() : voUUID().AsString());
}
PyObject* IGetCreateAgeCoords(PyObject* self, PyObject*) {
    if (!INode(self))
        Py_RETURN_NONE;
    // The coordinates class belongs to the culture-coordinate scripts; it
    // is taken from the engine module, where it is registered when built.
    PyObject* module = PyImport_AddModule("Vosmar"); // borrowed
    // The module is borrowed and must not be released, while the attribute is a new reference that
    // pyObjectRef drops on every way out.
    pyObjectRef type(module ? PyObject_GetAttrString(module, "vtTevCoordinates") : nullptr);
    if (!type || !PyType_Check(type.Get())) {
        // A missing module or attribute leaves a Python exception set. Returning None with it
        // still pending would make the interpreter raise a SystemError, so it is cleared first.
        PyErr_Clear();
        Py_RETURN_NONE;
    }
    return PyObject_CallNoArgs(type.Get());
}
PyObject* IGetChildNodeRefList(PyObject* self, PyObject*) {
    pyObjectRef list(PyList_New(0));
    RelVaultNode* node = INode(self);
    // One exit for two cases: an empty object returns the empty list, and a list that could not be
    // made returns null with Python's exception still set.
    if (!list || !node)
        return list.Release();
    RelVaultNode::RefList children;
    // Depth 1 takes the direct children only; grandchildren are not listed.
    node->GetChildNodes(1, &children);
    for (const crRef<RelVaultNode>& child : children) {
        // PyList_Append takes a reference of its own, so the one held here is dropped at the end
        // of each round. On a failure the unfinished list is freed by its pyObjectRef and the
        // exception goes on to the script.
        pyObjectRef ref(INewRef(pyVaultNodeOf(self)->fNode, child));
        if (!ref || PyList_Append(list.Get(), ref.Get()) < 0)
            return nullptr;
    }
    return list.Release();
}
PyObject* IGetChildNodeCount(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    if (!node)
        return PyLong_FromLong(0);
    std::vector<uint32_t> ids;
    // Counts the ids of the direct children without making a script object for each.
    node->GetChildNodeIds(&ids, 1);
    return PyLong_FromSize_t(ids.size());
}

// Parses one argument of the format; else the method's TypeError.
template <typename T>
bool IParse(PyObject* args, const char* format, T* value, const char* error) {
    // The format and T must agree ("l" with long, "i" with int), as the compiler does not check
    // values passed through the variable arguments. Whatever exception the parser raised, an
    // overflow included, is replaced by the TypeError with the method's own message.
    if (!PyArg_ParseTuple(args, format, value)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    return true;
}

// Works on a node with an id as well, and the cast keeps the low 32 bits, so -1 becomes
// 4294967295. The id decides how other methods treat the node: after setID(5) on a local node,
// setType and setCreatorNodeID are ignored and save no longer creates it.
PyObject* ISetID(PyObject* self, PyObject* args) {
    long id = 0;
    if (!IParse(args, "l", &id, "setID expects an unsigned long"))
        return nullptr;
    if (RelVaultNode* node = INode(self))
        node->SetNodeId(static_cast<uint32_t>(id));
    Py_RETURN_NONE;
}
PyObject* ISetType(PyObject* self, PyObject* args) {
    int type = 0;
    if (!IParse(args, "i", &type, "setType expects an int"))
        return nullptr;
    // The type of a node the server holds is the server's.
    RelVaultNode* node = INode(self);
    // A node that has an id is left unchanged without an error; the script still gets None.
    if (node && node->GetNodeId() == 0)
        node->SetNodeType(static_cast<uint32_t>(type));
    Py_RETURN_NONE;
}
// The argument is checked so that a wrong type still raises, but the value is not kept:
// getOwnerNodeID answers 0 whatever was set.
PyObject* ISetOwnerNodeID(PyObject*, PyObject* args) {
    long id = 0;
    if (!IParse(args, "l", &id, "setOwnerNodeID expects an unsigned long"))
        return nullptr;
    Py_RETURN_NONE;
}
PyObject* ISetCreatorNodeID(PyObject* self, PyObject* args) {
    long id = 0;
    if (!IParse(args, "l", &id, "setCreatorNodeID expects an unsigned long"))
        return nullptr;
    RelVaultNode* node = INode(self);
    // The same rule as in setType: the creator can be chosen only while the node has no id, and a
    // later call is ignored silently.
    if (node && node->GetNodeId() == 0)
        node->SetCreatorId(static_cast<uint32_t>(id));
    Py_RETURN_NONE;
}
PyObject* ISetCreateAgeName(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("setCreateAgeName expects a string");
    // No test of the id here, unlike the type and the creator: the age name can be changed on a
    // node that already has one.
    if (RelVaultNode* node = INode(self))
        node->SetCreateAgeName(name);
    Py_RETURN_NONE;
}
PyObject* ISetCreateAgeGuid(PyObject* self, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("setCreateAgeGuid expects a string");
    if (RelVaultNode* node = INode(self))
        node->SetCreateAgeUuid(voUUID(text)); // text that does not parse: the nil UUID
    Py_RETURN_NONE;
}

// ---- Children ----

PyObject* IRemoveAllNodes(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    // The ids first: each removal changes the links walked.
    std::vector<uint32_t> ids;
    node->GetChildNodeIds(&ids, 1);
    const uint32_t parentId = node->GetNodeId();
    // No completion is passed, so the script hears nothing of a removal that fails; removeNode
    // with a callback object does report it.
    for (uint32_t childId : ids)
        VaultRemoveChildNode(parentId, childId, nullptr);
    Py_RETURN_NONE;
}
PyObject* IHasNode(PyObject* self, PyObject* args) {
    long id = 0;
    if (!IParse(args, "l", &id, "hasNode expects an unsigned long"))
        return nullptr;
    RelVaultNode* node = INode(self);
    // Looks at direct children only, so a grandchild gives False, and so does an empty object.
    return PyBool_FromLong(node && node->IsParentOf(static_cast<uint32_t>(id), 1));
}
PyObject* IGetNode(PyObject* self, PyObject* args) {
    long id = 0;
    if (!IParse(args, "l", &id, "getNode expects an unsigned long"))
        return nullptr;
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    // Only the id is set in the template, so the id alone decides the match. crStealRef takes over
    // the reference that comes with new; counting another would leave the template alive after
    // this call.
    crRef<NetVaultNode> templateNode(new NetVaultNode, crStealRef);
    templateNode->SetNodeId(static_cast<uint32_t>(id));
    crRef<RelVaultNode> child = node->GetChildNode(*templateNode, 1);
    if (!child)
        Py_RETURN_NONE;
    // The answer is the link, a vtVaultNodeRef of this node and the child, whereas findNode
    // answers with the found node itself.
    return INewRef(pyVaultNodeOf(self)->fNode, child);
}
PyObject* IFindNode(PyObject* self, PyObject* args, PyObject* kwds) {
    // The empty first name makes the template a positional-only argument; maxDepth may be given by
    // position or by name. The casts are there because the parser takes non-const names.
    static char* kwlist[] = {const_cast<char*>(""), const_cast<char*>("maxDepth"), nullptr};
    PyObject* templateObj = nullptr;
    unsigned int maxDepth = 1;
    // The order matters: when parsing fails, templateObj may still be null, and the || keeps Check
    // from seeing it. The format "I" does no overflow check, so maxDepth=-1 turns into 4294967295
    // and in effect lifts the depth limit.
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "O|I", kwlist, &templateObj, &maxDepth) ||
        !pyVaultNode::Check(templateObj))
        return pyGlue::TypeError("findNode expects a vtVaultNode and an optional unsigned integer");
    RelVaultNode* node = INode(self);
    RelVaultNode* templateNode = INode(templateObj);
    if (!node || !templateNode)
        Py_RETURN_NONE;
    // With the default depth of 1 only direct children are compared; 2 takes in their children as
    // well.
    crRef<RelVaultNode> found = node->GetChildNode(*templateNode, maxDepth);
    if (!found)
        Py_RETURN_NONE;
    return pyVaultNode::New(found);
}

// ---- Operations ----

// An addNode or removeNode on its way: this node, the other one and the
// callback object that hears the result.
struct NodeOp {
    // Empty once the operation has been reported or handed to a completion, so it must not be used
    // after kReported.
    std::unique_ptr<Callback> cb;
    // Both pointers are borrowed from the script call, whose caller keeps self and the arguments
    // alive until the method returns. They stay null when the arguments were bad.
    pyVaultNode* parent = nullptr;
    pyVaultNode* child = nullptr;
};

// Tells addNode and removeNode how to end: null for kBadArguments so that the exception is raised,
// their own plain answer for kReported, and the real work only for kStarted.
enum class NodeOpStart {
    kBadArguments, // the TypeError is raised
    kReported,     // a side without a node: the failure is reported already
    kStarted,      // the callback has heard the start
};

// The start addNode and removeNode share. Their arguments: a node object,
// an optional callback object and an optional context.
NodeOpStart IStartNodeOp(PyObject* self, PyObject* args, const char* error, NodeOp* op) {
    PyObject* nodeObj = nullptr;
    PyObject* cbObj = nullptr;
    long ctx = 0;
    // Check runs only after parsing succeeded, as nodeObj is null before that. The callback object
    // and the context may be left out and are then null and 0.
    if (!PyArg_ParseTuple(args, "O|Ol", &nodeObj, &cbObj, &ctx) || !pyVaultNode::Check(nodeObj)) {
        PyErr_SetString(PyExc_TypeError, error);
        return NodeOpStart::kBadArguments;
    }
    const auto context = static_cast<uint32_t>(ctx);
    // Made even when the script gave no callback object, so the steps that follow can report
    // without asking whether anybody listens.
    op->cb = std::make_unique<Callback>(cbObj);
    op->parent = pyVaultNodeOf(self);
    op->child = pyVaultNodeOf(nodeObj);
    if (!op->parent->fNode || !op->child->fNode) {
        IReportAtOnce(std::move(op->cb), context, kNetErrInternalError);
        return NodeOpStart::kReported;
    }
    // From here on the caller owes the callback exactly one completion, on its failure paths too.
    op->cb->VaultOperationStarted(context);
    return NodeOpStart::kStarted;
}

// Adds the child in up to two server steps: a local child is created first, then the link is made.
// The new vtVaultNodeRef is returned at once, while the link's result goes to the callback object.
// None means that a side was empty or the creation failed, and the callback has then already heard
// the failure.
PyObject* IAddNode(PyObject* self, PyObject* args) {
    NodeOp op;
    const NodeOpStart start = IStartNodeOp(
        self, args, "addNode expects a vtVaultNode, and an optional object and unsigned long", &op);
    if (start == NodeOpStart::kBadArguments)
        return nullptr;
    if (start == NodeOpStart::kReported)
        Py_RETURN_NONE;
    // Short names for the parts of op. The callback is a reference to op.cb, so a release or move
    // through it empties op as well.
    pyVaultNode* parent = op.parent;
    pyVaultNode* child = op.child;
    std::unique_ptr<Callback>& cb = op.cb;
    if (child->fNode->GetNodeId() == 0) {
        // Blocks until the server has answered; other completions and
        // queued messages run meanwhile.
        const ENetError result = ICreate(child);
        // The id is asked and not the result: a creation that returns an error code but did give a
        // node with an id goes on to be linked.
        if (child->fNode->GetNodeId() == 0) {
            // Without an id there is nothing to link: the creation's failure
            // is the report.
            cb->SetNode(child->fNode);
            cb.release()->VaultOperationComplete(result == kNetSuccess ? kNetErrInternalError
                                                                       : result);
            Py_RETURN_NONE;
        }
    }
    // Built only after the creation, because ICreate may have replaced child->fNode; a reference
    // made earlier would hold the local node with id 0.
    pyObjectRef ref(INewRef(parent->fNode, child->fNode));
    if (!ref) {
        cb.release()->VaultOperationComplete(kNetErrInternalError);
        return nullptr;
    }
    // The callback gets a reference of its own. The one in ref is the method's return value and
    // has to survive even if the completion runs and drops the callback's before the return.
    cb->SetNodeRef(Py_NewRef(ref.Get()));
    cb->SetNode(child->fNode);
    // The completion may run before the call returns (a local link, or one
    // refused as circular).
    VaultAddChildNode(parent->fNode->GetNodeId(), child->fNode->GetNodeId(),
                      NetCommGetPlayer().playerInt, ICompletion(std::move(cb)));
    return ref.Release();
}

// Links by id alone, so the child need not be known to this client. The id is read as a signed int
// and then cast: an id above 2147483647 does not fit, and its negative counterpart, such as -1 for
// 4294967295, is the form that reaches it.
PyObject* ILinkToNode(PyObject* self, PyObject* args) {
    int nodeId = 0;
    PyObject* cbObj = nullptr;
    long ctx = 0;
    if (!PyArg_ParseTuple(args, "i|Ol", &nodeId, &cbObj, &ctx))
        return pyGlue::TypeError(
            "linkToNode expects an int, and an optional object and unsigned long");
    const auto context = static_cast<uint32_t>(ctx);
    auto cb = std::make_unique<Callback>(cbObj);
    pyVaultNode* parent = pyVaultNodeOf(self);
    // Id 0 stands for a local node and cannot be linked, so it is reported as a failure just like
    // an empty object.
    if (!parent->fNode || nodeId == 0) {
        IReportAtOnce(std::move(cb), context, kNetErrInternalError);
        Py_RETURN_NONE;
    }
    cb->VaultOperationStarted(context);
    const auto childId = static_cast<uint32_t>(nodeId);
    // The lookup serves only the callback, which gets the node and the link if the child is found.
    // The link is requested either way.
    if (crRef<RelVaultNode> child = VaultGetNode(childId)) {
        cb->SetNode(child);
        cb->SetNodeRef(INewRef(parent->fNode, child));
        // INewRef may have failed and left an exception set. The link does not depend on it, and
        // returning None with an exception pending would be an error of its own.
        PyErr_Clear();
    }
    VaultAddChildNode(parent->fNode->GetNodeId(), childId, NetCommGetPlayer().playerInt,
                      ICompletion(std::move(cb)));
    Py_RETURN_NONE;
}

// True means that the removal was requested, not that it succeeded; the outcome goes to the
// callback object. False means that one side has no node, which the callback has already heard as
// a failure.
PyObject* IRemoveNode(PyObject* self, PyObject* args) {
    NodeOp op;
    const NodeOpStart start = IStartNodeOp(
        self, args, "removeNode expects a vtVaultNode, and an optional object and unsigned long",
        &op);
    if (start == NodeOpStart::kBadArguments)
        return nullptr;
    if (start == NodeOpStart::kReported)
        Py_RETURN_FALSE;
    op.cb->SetNode(op.child->fNode);
    // The new reference goes straight to the callback, as this method does not return the link and
    // needs none itself. Should making it fail, the removal still goes ahead and the exception is
    // cleared on the next line.
    op.cb->SetNodeRef(INewRef(op.parent->fNode, op.child->fNode));
    PyErr_Clear();
    // Both ids are read as they are now; unlike addNode, this creates nothing on the server for a
    // local child.
    VaultRemoveChildNode(op.parent->fNode->GetNodeId(), op.child->fNode->GetNodeId(),
                         ICompletion(std::move(op.cb)));
    Py_RETURN_TRUE;
}

// The optional callback object and context of save, saveAll and sendTo.
bool IParseCallback(PyObject* args, const char* error, PyObject** cb, uint32_t* context) {
    long ctx = 0;
    // Both arguments are optional: without them *cb keeps the null its caller set and the context
    // is 0. The object is borrowed from args.
    if (!PyArg_ParseTuple(args, "|Ol", cb, &ctx)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *context = static_cast<uint32_t>(ctx);
    return true;
}

// save and saveAll: the node is created on the server when it is local; a
// node the server holds is saved with its children by the background save
// of changed nodes, or at once by forceSave. The report names the node.
PyObject* ISaveNode(PyObject* self, PyObject* args, const char* error) {
    PyObject* cbObj = nullptr;
    uint32_t context = 0;
    if (!IParseCallback(args, error, &cbObj, &context))
        return nullptr;
    auto cb = std::make_unique<Callback>(cbObj);
    pyVaultNode* obj = pyVaultNodeOf(self);
    if (!obj->fNode) {
        IReportAtOnce(std::move(cb), context, kNetErrInternalError);
        Py_RETURN_NONE;
    }
    // The creation blocks and is finished before the callback hears anything, so the script gets
    // start and completion directly after each other.
    const ENetError result = ICreateIfLocal(obj);
    // Set after the creation, since that may have swapped the node; set earlier, the callback
    // would name the local node without an id.
    cb->SetNode(obj->fNode);
    IReportAtOnce(std::move(cb), context, result);
    Py_RETURN_NONE;
}

PyObject* ISave(PyObject* self, PyObject* args) {
    return ISaveNode(self, args, "save expects an optional object and unsigned long");
}

// A node's children are always nodes the server holds, so saving all is
// saving the node: a success report never stands for a local node that was
// not created.
PyObject* ISaveAll(PyObject* self, PyObject* args) {
    return ISaveNode(self, args, "saveAll expects an optional object and unsigned long");
}

PyObject* IForceSave(PyObject* self, PyObject*) {
    pyVaultNode* obj = pyVaultNodeOf(self);
    if (!obj->fNode)
        Py_RETURN_NONE;
    // The same test as in ICreateIfLocal, but there is no callback here: the results of both ways
    // are dropped and the script gets None whether the save worked or not.
    if (obj->fNode->GetNodeId() == 0 && obj->fNode->GetNodeType() != 0)
        ICreate(obj);
    else
        VaultForceSaveNodeAndWait(obj->fNode.Get()); // at once when nothing changed
    Py_RETURN_NONE;
}

PyObject* ISendTo(PyObject* self, PyObject* args) {
    long destId = 0;
    PyObject* cbObj = nullptr;
    long ctx = 0;
    if (!PyArg_ParseTuple(args, "l|Ol", &destId, &cbObj, &ctx))
        return pyGlue::TypeError(
            "sendTo expects an unsigned long, and an optional object and unsigned long");
    const auto context = static_cast<uint32_t>(ctx);
    auto cb = std::make_unique<Callback>(cbObj);
    pyVaultNode* obj = pyVaultNodeOf(self);
    if (!obj->fNode) {
        IReportAtOnce(std::move(cb), context, kNetErrInternalError);
        Py_RETURN_NONE;
    }
    // May block while a local node is created. The callback hears the start only afterwards, in
    // contrast to addNode, which reports the start before it creates the child.
    ENetError result = ICreateIfLocal(obj);
    cb->VaultOperationStarted(context);
    // The server can deliver only a node it holds: without an id nothing is
    // sent, and the report says so.
    if (obj->fNode->GetNodeId() != 0)
        VaultSendNode(obj->fNode.Get(), static_cast<uint32_t>(destId));
    else if (result == kNetSuccess)
        result = kNetErrInternalError;
    // Nothing is taken back from VaultSendNode, so success says that the node has an id and was
    // passed on for sending, not that it arrived.
    cb.release()->VaultOperationComplete(result);
    Py_RETURN_NONE;
}

// ---- Conversions ----

using NewTyped = PyObject* (*)(crRef<RelVaultNode>&);

// Gives a new script object of the typed class when the node's type is among those listed, else
// None without an exception. A node of type kNodeType_AgeInfoList, for example, passes
// upcastToFolderNode and upcastToAgeInfoListNode but gives None from upcastToImageNode.
PyObject* IUpcast(PyObject* self, std::initializer_list<uint32_t> types, NewTyped make) {
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    for (uint32_t type : types) {
        if (node->GetNodeType() == type) {
            // Both script objects then share one node, so a field set through one shows in the
            // other. A local copy is passed because make takes a non-const reference, and it keeps
            // the object's own fNode out of reach.
            crRef<RelVaultNode> shared = pyVaultNodeOf(self)->fNode;
            return make(shared);
        }
    }
    Py_RETURN_NONE;
}

using namespace voVault;

PyObject* IToFolder(PyObject* self, PyObject*) {
    // The two list types are accepted as folders too, so a script can treat them alike; the list
    // conversions below accept only their own type.
    return IUpcast(self, {kNodeType_Folder, kNodeType_PlayerInfoList, kNodeType_AgeInfoList},
                   pyVaultFolderNode::New);
}
PyObject* IToPlayerInfoList(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_PlayerInfoList}, pyVaultPlayerInfoListNode::New);
}
PyObject* IToImage(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_Image}, pyVaultImageNode::New);
}
PyObject* IToTextNote(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_TextNote}, pyVaultTextNoteNode::New);
}
PyObject* IToAgeLink(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_AgeLink}, pyVaultAgeLinkNode::New);
}
PyObject* IToChronicle(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_Chronicle}, pyVaultChronicleNode::New);
}
PyObject* IToPlayerInfo(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_PlayerInfo}, pyVaultPlayerInfoNode::New);
}
PyObject* IToMarkerGame(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_MarkerGame}, pyVaultMarkerGameNode::New);
}
PyObject* IToAgeInfo(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_AgeInfo}, pyVaultAgeInfoNode::New);
}
PyObject* IToAgeInfoList(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_AgeInfoList}, pyVaultAgeInfoListNode::New);
}
PyObject* IToSDL(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_SDL}, pyVaultSDLNode::New);
}
PyObject* IToPlayer(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_VNodeMgrPlayer}, pyVaultPlayerNode::New);
}
PyObject* IToSystem(PyObject* self, PyObject*) {
    return IUpcast(self, {kNodeType_System}, pyVaultSystemNode::New);
}

// Python calls this when a script calls the class; -1 with the exception set makes that call fail.
// Script objects are made from C++ through pyVaultNode::New instead.
int IInitRefused(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtVaultNode objects from Python");
    return -1;
}

// The flags of a row must fit the function's signature: findNode takes a third argument for
// keywords, so it needs METH_KEYWORDS and the cast through a plain function pointer. The table is
// static because the type goes on using it, and the row of nulls marks its end.
PyMethodDef sMethods[] = {
    {"getID", IGetID, METH_NOARGS, "Returns the unique ID of this vtVaultNode."},
    {"getType", IGetType, METH_NOARGS,
     "Returns the type of vtVaultNode this is.\nSee VosmarVaultTypes.py"},
    {"getOwnerNodeID", IZero, METH_NOARGS, "Returns the node ID of the owner of this node"},
    {"getOwnerNode", pyGlue::AnswerNone, METH_NOARGS,
     "Returns a vtVaultNode of the owner of this node"},
    {"getModifyTime", IGetModifyTime, METH_NOARGS,
     "Returns the modified time of this node, that is useable by python's time library."},
    {"getCreatorNodeID", IGetCreatorNodeID, METH_NOARGS, "Returns the creator's node ID"},
    {"getCreatorNode", IGetCreatorNode, METH_NOARGS, "Returns the creator's node"},
    {"getCreateTime", IGetCreateTime, METH_NOARGS,
     "Returns the when this node was created, that is useable by python's time library."},
    {"getCreateAgeTime", IGetCreateTime, METH_NOARGS,
     "Returns the time in the Age that the node was created...(?)"},
    {"getCreateAgeName", IGetCreateAgeName, METH_NOARGS,
     "Returns the name of the Age where this node was created."},
    {"getCreateAgeGuid", IGetCreateAgeGuid, METH_NOARGS,
     "Returns the guid as a string of the Age where this node was created."},
    {"getCreateAgeCoords", IGetCreateAgeCoords, METH_NOARGS,
     "Returns the location in the Age where this node was created."},
    {"getChildNodeRefList", IGetChildNodeRefList, METH_NOARGS,
     "Returns a list of vtVaultNodeRef that are the children of this node."},
    {"getChildNodeCount", IGetChildNodeCount, METH_NOARGS,
     "Returns how many children this node has."},
    {"getClientID", IZero, METH_NOARGS, "Returns the client's ID."},
    {"setID", ISetID, METH_VARARGS, "Params: id\nSets ID of this vtVaultNode."},
    {"setType", ISetType, METH_VARARGS, "Params: type\nSet the type of vtVaultNode this is."},
    {"setOwnerNodeID", ISetOwnerNodeID, METH_VARARGS,
     "Params: id\nSet node ID of the owner of this node"},
    {"setCreatorNodeID", ISetCreatorNodeID, METH_VARARGS, "Params: id\nSet creator's node ID"},
    {"setCreateAgeName", ISetCreateAgeName, METH_VARARGS,
     "Params: name\nSet name of the Age where this node was created."},
    {"setCreateAgeGuid", ISetCreateAgeGuid, METH_VARARGS,
     "Params: guid\nSet guid as a string of the Age where this node was created."},
    {"removeAllNodes", IRemoveAllNodes, METH_NOARGS, "Removes all the child nodes on this node."},
    {"hasNode", IHasNode, METH_VARARGS, "Params: id\nReturns true if node if a child node"},
    {"getNode", IGetNode, METH_VARARGS,
     "Params: id\nReturns vtVaultNodeRef if is a child node, or None"},
    {"findNode", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(IFindNode)),
     METH_VARARGS | METH_KEYWORDS,
     "Type: (templateNode: vtVaultNode, /, maxDepth: int = 1) -> Optional[vtVaultNode]\nReturns "
     "vtVaultNode if child node found matching template, or None"},
    {"addNode", IAddNode, METH_VARARGS,
     "Params: node,cb=None,cbContext=0\nAdds 'node'(vtVaultNode) as a child to this node."},
    {"linkToNode", ILinkToNode, METH_VARARGS,
     "Params: nodeID,cb=None,cbContext=0\nAdds a link to the node designated by nodeID"},
    {"removeNode", IRemoveNode, METH_VARARGS,
     "Params: node,cb=None,cbContext=0\nRemoves the child 'node'(vtVaultNode) from this node."},
    {"save", ISave, METH_VARARGS,
     "Params: cb=None,cbContext=0\nSave the changes made to this node."},
    {"saveAll", ISaveAll, METH_VARARGS,
     "Params: cb=None,cbContext=0\nSaves this node and all its children nodes."},
    {"forceSave", IForceSave, METH_NOARGS, "Force the current node to save immediately"},
    {"sendTo", ISendTo, METH_VARARGS,
     "Params: destID,cb=None,cbContext=0\nSend this node to inbox at 'destID'"},
    {"upcastToFolderNode", IToFolder, METH_NOARGS, "Returns this vtVaultNode as vtVaultFolderNode"},
    {"upcastToPlayerInfoListNode", IToPlayerInfoList, METH_NOARGS,
     "Returns this vtVaultNode as vtVaultPlayerInfoListNode"},
    {"upcastToImageNode", IToImage, METH_NOARGS, "Returns this vtVaultNode as vtVaultImageNode"},
    {"upcastToTextNoteNode", IToTextNote, METH_NOARGS,
     "Returns this vtVaultNode as vtVaultTextNoteNode"},
    {"upcastToAgeLinkNode", IToAgeLink, METH_NOARGS,
     "Returns this vtVaultNode as vtVaultAgeLinkNode"},
    {"upcastToChronicleNode", IToChronicle, METH_NOARGS,
     "Returns this vtVaultNode as vtVaultChronicleNode"},
    {"upcastToPlayerInfoNode", IToPlayerInfo, METH_NOARGS,
     "Returns this vtVaultNode as vtVaultPlayerInfoNode"},
    {"upcastToMarkerGameNode", IToMarkerGame, METH_NOARGS,
     "Returns this vtVaultNode as vtVaultMarkerNode"},
    {"upcastToAgeInfoNode", IToAgeInfo, METH_NOARGS,
     "Returns this vtVaultNode as vtVaultAgeInfoNode"},
    {"upcastToAgeInfoListNode", IToAgeInfoList, METH_NOARGS,
     "Returns this vtVaultNode as vtVaultAgeInfoListNode"},
    {"upcastToSDLNode", IToSDL, METH_NOARGS, "Returns this vtVaultNode as a vtVaultSDLNode"},
    {"upcastToPlayerNode", IToPlayer, METH_NOARGS,
     "Returns this vtVaultNode as a vtVaultPlayerNode"},
    {"upcastToSystemNode", IToSystem, METH_NOARGS,
     "Returns this vtVaultNode as a vtVaultSystemNode"},
    {nullptr, nullptr, 0, nullptr},
};

// The single type object behind New, Check, ConvertFrom and Type, so they agree on what counts as
// a vtVaultNode.
pyVaultNodeType sType({"Vosmar.vtVaultNode", "Vault node class", pyVaultNodeNew<pyVaultNode, 0>,
                       IInitRefused, sMethods, nullptr});

} // namespace

PyObject* pyVaultGlue::IUpdateSDLNode(PyObject* args, const char* error,
                                      crRef<RelVaultNode> (*findNode)()) {
    PyObject* obj = nullptr;
    // The type check comes after the parse, which sets obj; a wrong object is refused before the
    // node is looked up.
    if (!PyArg_ParseTuple(args, "O", &obj) || !pySDLStateDataRecord::Check(obj))
        return pyGlue::TypeError(error);
    voStateDataRecord* rec = pySDLStateDataRecord::ConvertFrom(obj)->GetRec();
    // Held in a crRef until the end, so the node stays alive while VaultSDLNode works on the raw
    // pointer.
    crRef<RelVaultNode> sdl = findNode();
    // A missing record or node is not an error for the script: nothing is written and the method
    // answers None as usual.
    if (rec && sdl)
        VaultSDLNode(sdl.Get()).SetStateDataRecord(rec,
                                                   voSDL::kDirtyOnly | voSDL::kTimeStampOnRead);
    Py_RETURN_NONE;
}

PyObject* pyVaultNode::New(crRef<RelVaultNode>& node) {
    return sType.New(node);
}

// findNode, addNode and removeNode ask this before they take a node out of a script argument,
// which could be an object of any class.
bool pyVaultNode::Check(PyObject* obj) {
    return sType.Check(obj);
}

pyVaultNode* pyVaultNode::ConvertFrom(PyObject* obj) {
    return sType.ConvertFrom(obj);
}

PyTypeObject* pyVaultNode::Type() {
    return sType.Get();
}

void pyVaultNode::AddVosmarClasses(PyObject* module) {
    // The derived classes have registration functions of their own; a type
    // readies its base first, whichever is added first.
    sType.AddTo(module);
}
