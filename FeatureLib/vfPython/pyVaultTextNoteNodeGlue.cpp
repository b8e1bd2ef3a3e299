// The script methods of vtVaultTextNoteNode.
#include "vfPython/pyVaultNodeGlue.h"
#include "vfPython/pyVaultTextNoteNode.h"

#include "voVault/voVaultAgeFolders.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <memory>

namespace {

using namespace pyVaultGlue;

using Callback = pyVaultNode::pyVaultNodeOperationCallback;

// Writes a getter and a setter for one integer field. The Field word is pasted onto Get and Set,
// so NoteType calls GetNoteType and SetNoteType of the accessor class. The getter gives 0 without
// a node; the setter parses first, so a bad argument raises even then. IParseLong must leave the
// exception set, as the setter returns null at once.
#define NODE_INT(Access, Getter, Setter, Field, error)                                             \
    PyObject* Getter(PyObject* self, PyObject*) {                                                  \
        RelVaultNode* node = INode(self);                                                          \
        return PyLong_FromLong(node ? Access(node).Get##Field() : 0);                              \
    }                                                                                              \
    PyObject* Setter(PyObject* self, PyObject* args) {                                             \
        int32_t value = 0;                                                                         \
        if (!IParseLong(args, error, &value))                                                      \
            return nullptr;                                                                        \
        if (RelVaultNode* node = INode(self))                                                      \
            Access(node).Set##Field(value);                                                        \
        Py_RETURN_NONE;                                                                            \
    }

// Each use defines both functions named in it, and the method table below refers to them by those
// names. The accessor wraps the node of the object being called.
VAULT_NODE_TEXT(VaultTextNoteNode, IGetTitle, ISetTitle, NoteTitle, "setTitle expects a string")
VAULT_NODE_TEXT(VaultTextNoteNode, IGetText, ISetText, NoteText, "setText expects a string")
NODE_INT(VaultTextNoteNode, IGetNoteType, ISetNoteType, NoteType, "setNoteType expects a long")
NODE_INT(VaultTextNoteNode, IGetNoteSubType, ISetNoteSubType, NoteSubType,
         "setNoteSubType expects a long")

// The text names the device (its note's title), whatever this note holds;
// the inbox is always the device's own "DevInbox".
PyObject* ISetDeviceInbox(PyObject* self, PyObject* args) {
    ST::string deviceName;
    // Stays null when the script passes no callback, and the Callback below is built all the same.
    // The context likewise stays 0.
    PyObject* cbObj = nullptr;
    unsigned long context = 0;
    if (!PyArg_ParseTuple(args, "O&|Ok", PyUnicode_STStringConverter, &deviceName, &cbObj,
                          &context)) {
        // Puts one message in place of whatever the parser reported, whichever of the three
        // arguments was wrong.
        PyErr_SetString(PyExc_TypeError, "setDeviceInbox expects a string, an optional object, "
                                         "and an optional unsigned long");
        return nullptr;
    }
    // Although the note's contents are not used, the object must hold a node. Without one nothing
    // is requested, and the script's callback is told of neither start nor completion.
    if (!INode(self))
        Py_RETURN_NONE;
    // Owned by the unique_ptr until the start has been reported, so an exception thrown up to that
    // point still frees it.
    auto cb = std::make_unique<Callback>(cbObj);
    // The start is reported before the request is made, so it comes ahead of the completion even
    // if that should follow at once. The context is cut to its low 32 bits.
    cb->VaultOperationStarted(static_cast<uint32_t>(context));
    Callback* raw = cb.release(); // the one completion report deletes it
    // The lambda carries a bare pointer that nothing else owns by now. It must therefore run once:
    // without a run the callback object would stay allocated, and a second run would use a deleted
    // one.
    VaultAgeSetDeviceInbox(deviceName, "DevInbox",
                           [raw](ENetError result, crRef<RelVaultNode> inbox) {
                               // The node has to be set before completion is reported, because
                               // that report passes the result on and deletes the object. When no
                               // inbox came back, the callback keeps the node it had.
                               if (inbox)
                                   raw->SetNode(inbox);
                               raw->VaultOperationComplete(result);
                           });
    Py_RETURN_NONE;
}

// Python keeps pointers into this table for the methods it creates, so the table must live as long
// as the type. The entry of nulls marks its end.
PyMethodDef sMethods[] = {
    {"setTitle", ISetTitle, METH_VARARGS, "Params: title\nSets the title of this text note node."},
    {"getTitle", IGetTitle, METH_NOARGS, "Returns the title of this text note node."},
    {"setText", ISetText, METH_VARARGS, "Params: text\nSets text of the this text note node."},
    {"getText", IGetText, METH_NOARGS, "Returns the text of this text note node."},
    {"setNoteType", ISetNoteType, METH_VARARGS,
     "Params: type\nSets the type of text note for this text note node."},
    {"getNoteType", IGetNoteType, METH_NOARGS,
     "Returns the type of text note for this text note node."},
    {"setNoteSubType", ISetNoteSubType, METH_VARARGS,
     "Params: subType\nSets the subtype of the this text note node."},
    {"getNoteSubType", IGetNoteSubType, METH_NOARGS, "Returns the subtype of this text note node."},
    {"setDeviceInbox", ISetDeviceInbox, METH_VARARGS,
     "Params: inboxName,cb=None,cbContext=0\nSets the device inbox"},
    {"getDeviceInbox", pyGlue::AnswerNone, METH_NOARGS, "Returns a vtVaultFolderNode"},
    {nullptr, nullptr, 0, nullptr},
};

// A new script object starts with a local text note node, so its title and text can be set
// straight away.
pyVaultNodeType sType({"Vosmar.vtVaultTextNoteNode", "Vosmar vault text note node",
                       pyVaultNodeNew<pyVaultTextNoteNode, voVault::kNodeType_TextNote>,
                       pyVaultNodeInitAnything, sMethods, pyVaultNode::Type});

} // namespace

// Has to follow sType, which it uses, and to stand outside the unnamed namespace, because it
// defines members of the class declared in the header.
PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultTextNoteNode, sType)
