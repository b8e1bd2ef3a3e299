// The script methods of vtVaultAgeInfoNode.
#include "vfPython/pyVaultAgeInfoNode.h"
#include "vfPython/pyVaultNodeGlue.h"

#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyVaultAgeLinkNode.h"
#include "vfPython/pyVaultFolderNode.h"

#include "vnUUID/voUUID.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

namespace {

using namespace pyVaultGlue;

// A wrapper without a node answers None before the lookup, because the lookup goes through the
// node pointer. The other folder getters and getParentAgeLink keep the same order.
PyObject* IGetCanVisitFolder(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    return IWrapOrNone<pyVaultPlayerInfoListNode>(
        node->GetChildPlayerInfoListNode(voVault::kCanVisitFolder, 1));
}
PyObject* IGetAgeOwnersFolder(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    return IWrapOrNone<pyVaultPlayerInfoListNode>(
        node->GetChildPlayerInfoListNode(voVault::kAgeOwnersFolder, 1));
}
// The child is wrapped as a pyVaultAgeInfoListNode, while the two getters above wrap theirs as
// pyVaultPlayerInfoListNode. The wrapper class has to agree with the kind of list the lookup asks
// for.
PyObject* IGetChildAgesFolder(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    return IWrapOrNone<pyVaultAgeInfoListNode>(
        node->GetChildAgeInfoListNode(voVault::kChildAgesFolder, 1));
}
// The link is looked up from the node on each call and not kept here, so a script that asks again
// sees the current parent.
PyObject* IGetParentAgeLink(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    return IWrapOrNone<pyVaultAgeLinkNode>(node->GetParentAgeLink());
}

// The sequence number and the language read -1 without a node: 0 is a
// sequence number and a language of its own.
#define AGEINFO_INT(Getter, Setter, Field, error)                                                  \
    PyObject* Getter(PyObject* self, PyObject*) {                                                  \
        RelVaultNode* node = INode(self);                                                          \
        return PyLong_FromLong(node ? VaultAgeInfoNode(node).Get##Field() : -1);                   \
    }                                                                                              \
    PyObject* Setter(PyObject* self, PyObject* args) {                                             \
        int32_t value = 0;                                                                         \
        if (!IParseLong(args, error, &value))                                                      \
            return nullptr;                                                                        \
        if (RelVaultNode* node = INode(self))                                                      \
            VaultAgeInfoNode(node).Set##Field(value);                                              \
        Py_RETURN_NONE;                                                                            \
    }

// Each line below defines a getter and a setter as free functions, and the method table refers to
// them by the names given here. In the integer pairs the setter parses its argument before it
// looks for the node, so a wrong type raises TypeError even on a wrapper without a node, while a
// good value is then silently dropped and None is returned.
VAULT_NODE_TEXT(VaultAgeInfoNode, IGetAgeFilename, ISetAgeFilename, AgeFilename,
                "setAgeFilename expects a string")
VAULT_NODE_TEXT(VaultAgeInfoNode, IGetAgeInstanceName, ISetAgeInstanceName, AgeInstanceName,
                "setAgeInstanceName expects a string")
VAULT_NODE_TEXT(VaultAgeInfoNode, IGetAgeUserDefinedName, ISetAgeUserDefinedName,
                AgeUserDefinedName, "setAgeUserDefinedName expects a string")
VAULT_NODE_UUID(VaultAgeInfoNode, IGetAgeInstanceGuid, ISetAgeInstanceGuid, AgeInstanceGuid,
                "setAgeInstanceGuid expects a string")
VAULT_NODE_UUID(VaultAgeInfoNode, IGetParentAgeInstanceGuid, ISetParentAgeInstanceGuid,
                ParentAgeInstanceGuid, "setParentAgeInstanceGuid expects a string")
VAULT_NODE_TEXT(VaultAgeInfoNode, IGetAgeDescription, ISetAgeDescription, AgeDescription,
                "setAgeDescription expects a string")
AGEINFO_INT(IGetAgeSequenceNumber, ISetAgeSequenceNumber, AgeSequenceNumber,
            "setAgeSequenceNumber expects a long")
AGEINFO_INT(IGetAgeLanguage, ISetAgeLanguage, AgeLanguage, "setAgeLanguage expects a long")

PyObject* IZero(PyObject*, PyObject*) {
    // Serves both getAgeID and getCzarID, which answer 0 whatever the node holds.
    return PyLong_FromLong(0);
}
// The argument is parsed only so that a wrong type still raises TypeError. The value goes nowhere:
// after setAgeID(5), getAgeID still answers 0.
PyObject* ISetAgeID(PyObject*, PyObject* args) {
    int32_t ignored = 0;
    if (!IParseLong(args, "setAgeID expects an unsigned long", &ignored))
        return nullptr;
    Py_RETURN_NONE;
}
PyObject* IIsPublic(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    // The null test comes first, so a wrapper without a node reads as False and the accessor is
    // never built on a null pointer. A nonzero field of whatever size reads as True.
    return PyBool_FromLong(node && VaultAgeInfoNode(node).GetIsPublic() != 0);
}

// The user-defined name, the sequence number in brackets and the instance
// name, as the vault node shows an age instance.
PyObject* IGetDisplayName(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    // Without a node the answer is an empty string, not None, so a script can join or show the
    // result without testing it.
    if (!node)
        return IText(ST::string());
    VaultAgeInfoNode access(node);
    ST::string userName = access.GetAgeUserDefinedName();
    ST::string instance = access.GetAgeInstanceName();
    int32_t sequence = access.GetAgeSequenceNumber();
    // Only a positive sequence number is shown. Zero and negative numbers give an empty text, so
    // no empty brackets or "(0)" appear in the name.
    ST::string sequenceText = sequence > 0 ? ST::format("({})", sequence) : ST::string();
    // With user name "Ann's", sequence 2 and instance "Garden" this gives "Ann's(2) Garden"; with
    // sequence 0 it gives "Ann's Garden". The space before the instance name is fixed, so it
    // remains at the end when the instance name is empty.
    if (!userName.empty())
        return IText(ST::format("{}{} {}", userName, sequenceText, instance));
    // Without a user-defined name the number moves behind the instance name: instance "Garden"
    // with sequence 2 gives "Garden(2)", and with sequence 0 just "Garden".
    return IText(ST::format("{}{}", instance, sequenceText));
}

// Without a node the script still gets a struct, built from a default-constructed record, where
// asAgeLinkStruct of the link node answers None.
PyObject* IAsAgeInfoStruct(PyObject* self, PyObject*) {
    voAgeInfoStruct info;
    if (RelVaultNode* node = INode(self))
        VaultAgeInfoNode(node).CopyTo(&info);
    // The record lives on this function's stack, so its address is good only until the return. New
    // has to take what it needs during the call and must not keep the pointer.
    return pyAgeInfoStruct::New(&info);
}

// The names here are what scripts call, so renaming one breaks the scripts that use it. getAgeSDL
// and getCzar share a handler that ignores the node. Python keeps pointers into this table, so it
// must have static storage, and the null entry at its end marks where the methods stop.
PyMethodDef sMethods[] = {
    {"getCanVisitFolder", IGetCanVisitFolder, METH_NOARGS,
     "Returns a vtVaultPlayerInfoList of the players that can visit this age"},
    {"getAgeOwnersFolder", IGetAgeOwnersFolder, METH_NOARGS,
     "Returns a vtVaultPlayerInfoList of the players that own this age"},
    {"getChildAgesFolder", IGetChildAgesFolder, METH_NOARGS,
     "Returns a vtVaultFolderNode of the child ages of this age"},
    {"getAgeSDL", pyGlue::AnswerNone, METH_NOARGS, "Returns a vtVaultSDLNode of the age's SDL"},
    {"getCzar", pyGlue::AnswerNone, METH_NOARGS,
     "Returns vtVaultPlayerInfoNode of the player that is the Czar"},
    {"getParentAgeLink", IGetParentAgeLink, METH_NOARGS,
     "Returns vtVaultAgeLinkNode of the age's parent age, or None if not a child age"},
    {"getAgeFilename", IGetAgeFilename, METH_NOARGS, "Returns the age filename"},
    {"setAgeFilename", ISetAgeFilename, METH_VARARGS, "Params: fileName\nSets the filename"},
    {"getAgeInstanceName", IGetAgeInstanceName, METH_NOARGS,
     "Returns the instance name of the age"},
    {"setAgeInstanceName", ISetAgeInstanceName, METH_VARARGS,
     "Params: instanceName\nSets the instance name"},
    {"getAgeUserDefinedName", IGetAgeUserDefinedName, METH_NOARGS,
     "Returns the user define part of the age name"},
    {"setAgeUserDefinedName", ISetAgeUserDefinedName, METH_VARARGS,
     "Params: udname\nSets the user defined part of the name"},
    {"getAgeInstanceGuid", IGetAgeInstanceGuid, METH_NOARGS, "Returns the age instance guid"},
    {"setAgeInstanceGuid", ISetAgeInstanceGuid, METH_VARARGS,
     "Params: guid\nSets the age instance GUID"},
    {"getParentAgeInstanceGuid", IGetParentAgeInstanceGuid, METH_NOARGS,
     "Type: () -> str\nReturns the parent age instance guid"},
    {"setParentAgeInstanceGuid", ISetParentAgeInstanceGuid, METH_VARARGS,
     "Type: (guid: str)\nSets the parent age instance GUID"},
    {"getAgeDescription", IGetAgeDescription, METH_NOARGS, "Returns the description of the age"},
    {"setAgeDescription", ISetAgeDescription, METH_VARARGS,
     "Params: description\nSets the description of the age"},
    {"getAgeSequenceNumber", IGetAgeSequenceNumber, METH_NOARGS,
     "Returns the sequence number of this instance of the age"},
    {"setAgeSequenceNumber", ISetAgeSequenceNumber, METH_VARARGS,
     "Params: seqNumber\nSets the sequence number"},
    {"getAgeLanguage", IGetAgeLanguage, METH_NOARGS, "Returns the age's language (integer)"},
    {"setAgeLanguage", ISetAgeLanguage, METH_VARARGS,
     "Params: lang\nSets the age's language (integer)"},
    {"getAgeID", IZero, METH_NOARGS, "Returns the age ID"},
    {"setAgeID", ISetAgeID, METH_VARARGS, "Params: ageID\nSets the age ID"},
    {"getCzarID", IZero, METH_NOARGS, "Returns the ID of the age's czar"},
    {"isPublic", IIsPublic, METH_NOARGS, "Returns whether the age is Public or Not"},
    {"getDisplayName", IGetDisplayName, METH_NOARGS,
     "Returns the displayable version of the age name"},
    {"asAgeInfoStruct", IAsAgeInfoStruct, METH_NOARGS,
     "Returns this vtVaultAgeInfoNode as a vtAgeInfoStruct"},
    {nullptr, nullptr, 0, nullptr},
};

// The template arguments tie the wrapper class to the node type a new object gets. They must
// change together: the methods above read the node through VaultAgeInfoNode, which expects the
// fields of an age-info node.
pyVaultNodeType sType({"Vosmar.vtVaultAgeInfoNode", "Params: n=0\nVosmar vault age info node",
                       pyVaultNodeNew<pyVaultAgeInfoNode, voVault::kNodeType_AgeInfo>,
                       pyVaultNodeInitOptionalInt, sMethods, pyVaultNode::Type});

} // namespace

// Stands outside the unnamed namespace because it defines members of a class declared at global
// scope; sType is still visible here, as it belongs to the same translation unit.
PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultAgeInfoNode, sType)
