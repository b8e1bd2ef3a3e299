// The script methods of vtVaultPlayerInfoNode.
#include "vfPython/pyVaultNodeGlue.h"
#include "vfPython/pyVaultPlayerInfoNode.h"

#include "vnUUID/voUUID.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

namespace {

using namespace pyVaultGlue;

// The argument is parsed before the node is looked up, so a bad one raises even on an object
// without a node. With a good argument such an object changes nothing and the script gets None.
// The other setters here follow the same order.
PyObject* ISetID(PyObject* self, PyObject* args) {
    long id = 0;
    if (!PyArg_ParseTuple(args, "l", &id))
        return pyGlue::TypeError("playerSetID expects an unsigned long");
    if (RelVaultNode* node = INode(self))
        VaultPlayerInfoNode(node).SetPlayerId(static_cast<uint32_t>(id));
    Py_RETURN_NONE;
}
// Gives 0 when the object holds no node, so a script cannot tell that case from a stored id of 0.
PyObject* IGetID(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return PyLong_FromUnsignedLong(node ? VaultPlayerInfoNode(node).GetPlayerId() : 0);
}
PyObject* ISetName(PyObject* self, PyObject* args) {
    ST::string name;
    // IParseText has to leave the Python exception set when it fails, because the null returned
    // here goes straight back to the interpreter.
    if (!IParseText(args, "playerSetName expects a string", &name))
        return nullptr;
    if (RelVaultNode* node = INode(self))
        VaultPlayerInfoNode(node).SetPlayerName(name);
    Py_RETURN_NONE;
}
PyObject* IGetName(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    // The accessor is a temporary wrapped around the node for this one call. Without a node the
    // script gets an empty string, not None.
    return IText(node ? VaultPlayerInfoNode(node).GetPlayerName() : ST::string());
}
PyObject* ISetAgeInstanceName(PyObject* self, PyObject* args) {
    ST::string name;
    if (!IParseText(args, "playerSetAgeInstanceName expects a string", &name))
        return nullptr;
    if (RelVaultNode* node = INode(self))
        VaultPlayerInfoNode(node).SetAgeInstName(name);
    Py_RETURN_NONE;
}
PyObject* IGetAgeInstanceName(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return IText(node ? VaultPlayerInfoNode(node).GetAgeInstName() : ST::string());
}
// Text that is no UUID raises nothing: the argument only has to be a string, and the previous
// value is overwritten in that case too.
PyObject* ISetAgeGuid(PyObject* self, PyObject* args) {
    ST::string text;
    if (!IParseText(args, "playerSetAgeGuid expects a string", &text))
        return nullptr;
    if (RelVaultNode* node = INode(self))
        VaultPlayerInfoNode(node).SetAgeInstUuid(voUUID(text)); // unparsed: the nil UUID
    Py_RETURN_NONE;
}
PyObject* IGetAgeGuid(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    // Without a node the text comes from a default-built voUUID, where the name getters fall back
    // to an empty string.
    return IText(node ? VaultPlayerInfoNode(node).GetAgeInstUuid().AsString()
                      : voUUID().AsString());
}
PyObject* ISetOnline(PyObject* self, PyObject* args) {
    unsigned char state = 0;
    // The "b" format takes an integer from 0 to 255, and True and False count as 1 and 0. A value
    // such as 256 fails the parse and raises.
    if (!PyArg_ParseTuple(args, "b", &state))
        return pyGlue::TypeError("playerSetOnline expects a boolean");
    // The state is reduced to 0 or 1 before it is stored, so playerSetOnline(5) stores 1.
    if (RelVaultNode* node = INode(self))
        VaultPlayerInfoNode(node).SetOnline(state != 0 ? 1 : 0);
    Py_RETURN_NONE;
}
PyObject* IIsOnline(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    // The node test comes first and guards the read. Any nonzero stored value counts as online,
    // and the script gets a real bool.
    return PyBool_FromLong(node && VaultPlayerInfoNode(node).GetOnline() != 0);
}
// Read only for scripts: the table below has no matching setter. Without a node the level is 0.
PyObject* IGetQSALevel(PyObject* self, PyObject*) {
    RelVaultNode* node = INode(self);
    return PyLong_FromLong(node ? VaultPlayerInfoNode(node).GetQSALevel() : 0);
}

PyMethodDef sMethods[] = {
    {"playerSetID", ISetID, METH_VARARGS,
     "Params: playerID\nNot sure this should be used. Sets the playerID for this player info "
     "node."},
    {"playerGetID", IGetID, METH_NOARGS, "Returns the player ID for this player info node."},
    {"playerSetName", ISetName, METH_VARARGS,
     "Params: name\nNot sure this should be used. Sets the player name of this player info "
     "node."},
    {"playerGetName", IGetName, METH_NOARGS, "Returns the player name of this player info node."},
    {"playerSetAgeInstanceName", ISetAgeInstanceName, METH_VARARGS,
     "Params: name\nNot sure this should be used. Sets the name of the age where the player is "
     "for this player info node."},
    {"playerGetAgeInstanceName", IGetAgeInstanceName, METH_NOARGS,
     "Returns the name of the Age where the player is for this player info node."},
    {"playerSetAgeGuid", ISetAgeGuid, METH_VARARGS,
     "Params: guidString\nNot sure this should be used. Sets the guid for this player info "
     "node."},
    {"playerGetAgeGuid", IGetAgeGuid, METH_NOARGS,
     "Returns the guid as a string of where the player is for this player info node."},
    {"playerSetOnline", ISetOnline, METH_VARARGS,
     "Params: state\nNot sure this should be used. Sets the state of the player online status "
     "for this player info node."},
    {"playerIsOnline", IIsOnline, METH_NOARGS,
     "Returns the online status of the player for this player info node."},
    {"playerGetQSALevel", IGetQSALevel, METH_NOARGS,
     "Returns the qsa level of the player for this player info node."},
    {nullptr, nullptr, 0, nullptr},
};

// The node type argument makes each new script object start with a local node of that type. Naming
// pyVaultNode::Type as the base lets the general node methods work on these objects too.
pyVaultNodeType sType({"Vosmar.vtVaultPlayerInfoNode", "Vosmar vault folder node",
                       pyVaultNodeNew<pyVaultPlayerInfoNode, voVault::kNodeType_PlayerInfo>,
                       pyVaultNodeInitAnything, sMethods, pyVaultNode::Type});

} // namespace

// Supplies the members that the class macro in the header declares. It has to stand outside the
// unnamed namespace, and after sType, which it uses.
PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultPlayerInfoNode, sType)
